/*
 * Turns a place in a list, or a number put into a listed path template, into a path and loads the
 * file there. A failed step on the way, such as an unlisted name or a number that cannot be put
 * in, ends in the same empty FileContents as an unreadable file. Data blocks also depend on the
 * cached ink combination, which picks their template.
 */
#include "services/data_files.h"

#include "services/ink_combination.h"
#include "services/string_files.h"

namespace quilset {
namespace {

constexpr StringFile kDataFileList{5003};

constexpr StringFile kBlockTemplates{5000};
constexpr int32_t kStandardTemplateEntry = 4;
constexpr int32_t kAlternateTemplateEntry = 9;

std::optional<std::string> ListedPath(std::string_view root, StringFile list, int32_t entry) {
    const auto name = GetStringEntry(list, entry);
    if (!name) return std::nullopt;
    return std::string(root) + *name;
}

FileContents LoadNumbered(std::optional<std::string> nameTemplate, int32_t number) {
    if (!nameTemplate || !SetBinNumber(*nameTemplate, number)) return {};
    return LoadWholeFile(*nameTemplate);
}

}  // namespace

std::optional<std::string> BuildDataPath(DataFile file, std::string_view root) {
    if (file == DataFile::kStringFileBase) return StringFileBase(root);
    // The list's entries run one ahead of the enum: kEngineDescription (0) reads entry 1,
    // kCalibrationTemplate (15) entry 16.
    return ListedPath(root, kDataFileList, static_cast<int32_t>(file) + 1);
}

std::optional<std::string> CalibrationTablePath(int32_t mediaNumber) {
    auto path = BuildDataPath(DataFile::kCalibrationTemplate);
    if (!path || !SetPathNumber(*path, mediaNumber)) return std::nullopt;
    return path;
}

FileContents LoadDataFile(DataFile file) {
    const auto path = BuildDataPath(file);
    return path ? LoadWholeFile(*path) : FileContents();
}

FileContents LoadTableFile(int32_t number) {
    return LoadNumbered(BuildDataPath(DataFile::kRasterTableTemplate), number);
}

FileContents LoadDataBlock(int32_t number) {
    const auto inkSet = InkSetOf(GetInkCombination());
    // Combinations without an ink set stop here, before a template is chosen.
    if (!inkSet) return {};
    const int32_t entry =
        inkSet == InkSet::kStandard ? kStandardTemplateEntry : kAlternateTemplateEntry;
    return LoadNumbered(ListedPath(GetPathPrefix(), kBlockTemplates, entry), number);
}

}  // namespace quilset
