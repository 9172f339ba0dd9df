// A machine of its own for one test: while a Sandbox lives, the current folder, the host folder,
// the registry, the temporary folder and the printer all lie in a fresh folder.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "printer_data/printer_folder.h"

namespace quilset::test {

using printer_data::Bytes;

class Sandbox {
public:
    Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    ~Sandbox();

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path HostFolder() const { return root_ / "host"; }
    std::filesystem::path TemporaryFolder() const { return root_ / "tmp"; }
    std::filesystem::path RegistryFile() const { return root_ / "registry.ini"; }
    std::filesystem::path PrinterFile() const { return root_ / "printer.prn"; }

    // The printer's files, none at first. Give its Prefix() to BeNew or SetPathPrefix.
    const printer_data::PrinterFolder& Printer() const { return printer_; }

    // Brings in the sample printer as it was built. Its files may then be replaced or removed.
    void InstallSamplePrinter() const;

    // Puts a built library into the host folder, where it is found before any other of that name.
    // Tests that link the module's code directly need this for the real plugins too.
    void InstallPlugin(const std::filesystem::path& library, std::string_view name) const;

    // Replaces the registry by one with this ink combination, and whatever `more` adds.
    void WriteRegistry(int inkCombination, std::string_view more = {}) const;

    // Sets an environment variable, or unsets it, until the end of the test.
    void SetEnvironment(const std::string& name, const std::optional<std::string>& value);

private:
    std::filesystem::path root_;
    std::filesystem::path previousFolder_;
    printer_data::PrinterFolder printer_;
    std::map<std::string, std::optional<std::string>> previousEnvironment_;
};

// A path in the build folder, such as "lib/libquilset.so".
std::filesystem::path BuiltFile(std::string_view name);

// Each throws std::runtime_error when it fails.
Bytes ReadFile(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, std::string_view text);

}  // namespace quilset::test
