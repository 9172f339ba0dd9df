/*
 * Moves one test into a fresh folder by redirecting the current directory and a set of environment
 * variables, and undoes both on destruction. Changes to the environment go through SetEnvironment,
 * which records the old values in a map that the destructor replays. The install and registry
 * helpers fill paths under that folder, and the free functions at the end read and write whole
 * files for them and for tests.
 */
#include "support/sandbox.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace quilset::test {
namespace {

namespace fs = std::filesystem;

void Assign(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

}  // namespace

Sandbox::Sandbox()
    : root_(printer_data::MakeFreshFolder("quilset-test")),
      previousFolder_(fs::current_path()),
      printer_(root_ / "Sample") {
    fs::create_directory(HostFolder());
    fs::create_directory(TemporaryFolder());
    fs::current_path(root_);
    SetEnvironment("QUILSET_HOST_DIR", HostFolder());
    SetEnvironment("QUILSET_REGISTRY", RegistryFile());
    SetEnvironment("QUILSET_PRINTER", PrinterFile());
    SetEnvironment("TMPDIR", TemporaryFolder());
    SetEnvironment("XDG_CONFIG_HOME", root_ / "config");
    SetEnvironment("XDG_DATA_HOME", root_ / "data");
    SetEnvironment("XDG_DATA_DIRS", root_ / "system-data");
    SetEnvironment("LC_ALL", "C");
}

Sandbox::~Sandbox() {
    // A variable that did not exist before is recorded as nullopt, so Assign unsets it rather than
    // leaving it empty.
    for (const auto& [name, value] : previousEnvironment_) Assign(name, value);
    std::error_code ignored;
    // The process leaves the folder before it is removed. The error_code overloads keep a failed
    // cleanup from throwing out of the destructor.
    fs::current_path(previousFolder_, ignored);
    fs::remove_all(root_, ignored);
}

void Sandbox::InstallSamplePrinter() const {
    printer_.CopyFrom(printer_data::PrinterFolder(BuiltFile("share/quilset/Sample")));
}

void Sandbox::InstallPlugin(const fs::path& library, std::string_view name) const {
    // create_symlink fails on a name that exists, so an earlier plugin is removed first; removing
    // a missing one is no error.
    fs::remove(HostFolder() / name);
    fs::create_symlink(library, HostFolder() / name);
}

void Sandbox::WriteRegistry(int inkCombination, std::string_view more) const {
    std::string text = "[Software\\NORVA\\Quilset\\Printer]\nInkCombination=";
    WriteText(RegistryFile(),
              text.append(std::to_string(inkCombination)).append("\n").append(more));
}

void Sandbox::SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
    const char* current = std::getenv(name.c_str());
    // try_emplace keeps the first value only: after LC_ALL is set to "C" and then to something
    // else, the map still holds what it was before the Sandbox.
    previousEnvironment_.try_emplace(
        name, current != nullptr ? std::optional<std::string>(current) : std::nullopt);
    Assign(name, value);
}

fs::path BuiltFile(std::string_view name) { return fs::path(QUILSET_BUILD_DIR) / name; }

Bytes ReadFile(const fs::path& path) {
    Bytes bytes(fs::file_size(path));
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
    if (!file) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

std::string ReadText(const fs::path& path) {
    const Bytes bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

void WriteText(const fs::path& path, std::string_view text) {
    printer_data::WriteFile(path, printer_data::ToBytes(text));
}

}  // namespace quilset::test
