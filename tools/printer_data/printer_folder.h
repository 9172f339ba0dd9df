// Writes a printer's files under a path prefix, with the names that the module will look for:
//
//     <prefix>_res/STR/<language>/    string files
//     <prefix>_data/                  what comes with the printer and never changes
//     <prefix>_work/                  what the module writes: working tables, calibrations
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "printer_data/byte_writer.h"

namespace quilset::printer_data {

enum class InkSet { kStandard, kAlternate };  // ink combinations 0 and 1
constexpr InkSet kInkSets[] = {InkSet::kStandard, InkSet::kAlternate};

// Names relative to the prefix. The factory tables of the alternate ink set end in "PPI".
constexpr std::string_view kEngineDescriptionName = R"(_data\Engine.BIN)";
constexpr std::string_view kFactoryMediaTableName = R"(_data\MediaTable)";
constexpr std::string_view kFactoryPaperTableName = R"(_data\PaperTable)";
constexpr std::string_view kProfileFolderName = R"(_data\Profiles)";
constexpr std::string_view kWorkFolderName = "_work";
constexpr std::string_view kUserProfileFolderName = R"(_work\Profiles)";  // searched first
constexpr std::string_view kWorkingMediaTableName = R"(_work\MediaTable)";
constexpr std::string_view kWorkingPaperTableName = R"(_work\PaperTable)";

std::string StringFileName(int number, char language = 'E');
std::string RasterTableName(int number);
std::string DataBlockName(InkSet inkSet, int number);
std::string CalibrationTableName(int mediaNumber);

// The text of a string file with these entries.
std::string StringFileText(const std::vector<std::string>& entries);

// Every operation throws std::runtime_error when it fails.
class PrinterFolder {
public:
    explicit PrinterFolder(std::string prefix);

    const std::string& Prefix() const { return prefix_; }
    std::filesystem::path PathOf(std::string_view name) const;

    void Write(std::string_view name, std::span<const uint8_t> bytes) const;
    void WriteRasterTable(int number, std::span<const uint8_t> bytes) const;
    void WriteDataBlock(InkSet inkSet, int number, std::span<const uint8_t> bytes) const;

    // The same entries for every language: the module does not fall back to English by itself.
    void WriteStrings(int number, const std::vector<std::string>& entries) const;
    // A string file whose first entry counts the others.
    void WriteOptionList(int number, std::vector<std::string> items) const;

    // The two string files through which the module finds all of the names above.
    void WriteFileLists() const;

    // Copies the string files and data of another printer, such as the sample printer as it was
    // built, and makes an empty work folder.
    void CopyFrom(const PrinterFolder& source) const;

private:
    std::string prefix_;
};

// A new, empty folder in the temporary folder, its name starting with `stem`.
std::filesystem::path MakeFreshFolder(std::string_view stem);

// Creates the file's folder if need be. A symbolic link is replaced, not written through.
void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace quilset::printer_data
