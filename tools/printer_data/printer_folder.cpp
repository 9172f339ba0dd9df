/*
 * Builds the backslash-separated names of a printer's files, turns them into paths under a prefix
 * and writes the files there. The same name functions and constants serve the file lists and the
 * writes, so what the lists announce agrees with what lands on disk. Writes by name pass through
 * PathOf to WriteFile, which makes the folders they need. An object holds nothing but its prefix,
 * so its writing methods do not depend on an order of calls.
 */
#include "printer_data/printer_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace quilset::printer_data {
namespace {

constexpr int kBlockTemplateList = 5000;
constexpr int kDataFileList = 5003;

// Pads with zeros to digitCount but never cuts: with four digits, 42 becomes 0042 and 12345 stays
// whole. Without the min, the unsigned subtraction would wrap around for such a long number.
std::string Numbered(std::string stem, int number, size_t digitCount) {
    const std::string digits = std::to_string(number);
    return stem.append(digitCount - std::min(digitCount, digits.size()), '0').append(digits);
}

}  // namespace

std::string StringFileName(int number, char language) {
    return Numbered(std::string(R"(_res\STR\)") + language + R"(\STR)", number, 5);
}

std::string RasterTableName(int number) {
    return Numbered(R"(_data\Raster\TBL)", number, 4) + ".BIN";
}

std::string DataBlockName(InkSet inkSet, int number) {
    const char* stem =
        inkSet == InkSet::kStandard ? R"(_data\Standard\BLK)" : R"(_data\Alternate\BLK)";
    return Numbered(stem, number, 5) + ".BIN";
}

std::string CalibrationTableName(int mediaNumber) {
    return Numbered(R"(_work\Calibration)", mediaNumber, 3);
}

std::string StringFileText(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) {
        text += '"';
        // A quote inside an entry is doubled, so that it does not read as the closing one.
        for (const char c : entry) text.append(c == '"' ? 2 : 1, c);
        text += "\"\n";
    }
    return text;
}

PrinterFolder::PrinterFolder(std::string prefix) : prefix_(std::move(prefix)) {}

// Backslashes in the prefix become slashes too, not just those in the name.
std::filesystem::path PrinterFolder::PathOf(std::string_view name) const {
    std::string path = prefix_ + std::string(name);
    std::ranges::replace(path, '\\', '/');
    return path;
}

void PrinterFolder::Write(std::string_view name, std::span<const uint8_t> bytes) const {
    WriteFile(PathOf(name), bytes);
}

void PrinterFolder::WriteRasterTable(int number, std::span<const uint8_t> bytes) const {
    Write(RasterTableName(number), bytes);
}

void PrinterFolder::WriteDataBlock(InkSet inkSet, int number,
                                   std::span<const uint8_t> bytes) const {
    Write(DataBlockName(inkSet, number), bytes);
}

void PrinterFolder::WriteStrings(int number, const std::vector<std::string>& entries) const {
    const Bytes text = ToBytes(StringFileText(entries));
    // The string_view leaves out the literal's final null, which a loop over the bare literal
    // would take for one more language.
    for (const char language : std::string_view("EFGIJPS")) {
        Write(StringFileName(number, language), text);
    }
}

void PrinterFolder::WriteOptionList(int number, std::vector<std::string> items) const {
    // The count is taken before the insertion, so it leaves itself out: three items give "3" and
    // four lines.
    items.insert(items.begin(), std::to_string(items.size()));
    WriteStrings(number, items);
}

void PrinterFolder::WriteFileLists() const {
    // An entry's position tells what it names. Positions left unset are still written, as empty
    // quoted lines, so the later ones keep their places.
    std::vector<std::string> dataFiles(16);
    dataFiles[0] = kEngineDescriptionName;
    dataFiles[2] = RasterTableName(0);
    dataFiles[7] = kProfileFolderName;
    dataFiles[8] = kUserProfileFolderName;
    dataFiles[10] = kFactoryMediaTableName;
    dataFiles[11] = kWorkingMediaTableName;
    dataFiles[13] = kFactoryPaperTableName;
    dataFiles[14] = kWorkingPaperTableName;
    dataFiles[15] = CalibrationTableName(0);
    WriteStrings(kDataFileList, dataFiles);

    std::vector<std::string> blockTemplates(9);
    blockTemplates[3] = DataBlockName(InkSet::kStandard, 0);
    blockTemplates[8] = DataBlockName(InkSet::kAlternate, 0);
    WriteStrings(kBlockTemplateList, blockTemplates);

    std::filesystem::create_directories(PathOf(kWorkFolderName));
}

void PrinterFolder::CopyFrom(const PrinterFolder& source) const {
    for (const std::string_view part : {"_res", "_data"}) {
        // A signal, such as a fuzzer's timer, may cut a copy short: it starts again.
        for (;;) {
            std::error_code error;
            std::filesystem::copy(source.PathOf(part), PathOf(part),
                                  std::filesystem::copy_options::recursive, error);
            if (!error) break;
            if (error != std::errc::interrupted) {
                throw std::filesystem::filesystem_error("cannot copy a printer",
                                                        source.PathOf(part), error);
            }
            // The copy refuses files that already exist, so a retry must first clear what the
            // interrupted one left. This deletes the whole destination part, including anything
            // that was there before the call.
            std::filesystem::remove_all(PathOf(part));
        }
    }
    std::filesystem::create_directories(PathOf(kWorkFolderName));
}

std::filesystem::path MakeFreshFolder(std::string_view stem) {
    std::string path = std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX");
    // mkdtemp replaces the six X's in place, so path holds the real name afterwards.
    if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("cannot create " + path);
    return path;
}

void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    // Closing flushes the buffer, so the check below also catches a disk that fills up at the last
    // moment, besides a failed open or write.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace quilset::printer_data
