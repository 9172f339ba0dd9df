#include "support/sandbox.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace quilset::test {
namespace {

namespace fs = std::filesystem;

fs::path MakeFreshFolder() {
    std::string path = fs::temp_directory_path() / "quilset-test-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("cannot create " + path);
    return path;
}

void Assign(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

}  // namespace

Sandbox::Sandbox()
    : root_(MakeFreshFolder()), previousFolder_(fs::current_path()), printer_(root_ / "Sample") {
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
    for (const auto& [name, value] : previousEnvironment_) Assign(name, value);
    std::error_code ignored;
    fs::current_path(previousFolder_, ignored);
    fs::remove_all(root_, ignored);
}

void Sandbox::InstallSamplePrinter() const {
    const printer_data::PrinterFolder built(BuiltFile("share/quilset/Sample"));
    for (const std::string_view part : {"_res", "_data"}) {
        // A signal, such as a fuzzer's timer, may cut a copy short: it starts again.
        for (;;) {
            std::error_code error;
            fs::copy(built.PathOf(part), printer_.PathOf(part), fs::copy_options::recursive, error);
            if (!error) break;
            if (error != std::errc::interrupted) {
                throw fs::filesystem_error("cannot install the sample printer", built.PathOf(part),
                                           error);
            }
            fs::remove_all(printer_.PathOf(part));
        }
    }
    fs::create_directories(printer_.PathOf(printer_data::kWorkFolderName));
}

void Sandbox::InstallPlugin(const fs::path& library, std::string_view name) const {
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
