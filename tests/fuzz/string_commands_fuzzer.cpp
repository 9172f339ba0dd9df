// External commands, run on a module started over string files of any content. The first byte of
// an input says which string file the rest replaces, the second how many of the bytes after it
// are the command; the rest is the file. The started module then runs the command, takes a media
// by name as the page device does, and takes the saved settings as the dialog hands them back.

#include <quilset/options.h>
#include <quilset/page_device.h>

#include <array>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "job/module.h"
#include "settings/print_options.h"

namespace quilset::fuzz {
namespace {

// The string files that starting, the commands and the options read.
constexpr std::array<int, 11> kStringFiles = {4000, 4100, 5003, 5000, 2112, 6000,
                                              6001, 6002, 6003, 6250, 6251};
constexpr std::string_view kLanguages = "EFGIJPS";
constexpr int32_t kIoParameter = 7;
constexpr int32_t kAnswerRoom = 8;

test::Bytes Seed(size_t file, std::string_view command, const test::Bytes& text) {
    test::Bytes seed{static_cast<uint8_t>(file), static_cast<uint8_t>(command.size())};
    seed.insert(seed.end(), command.begin(), command.end());
    seed.insert(seed.end(), text.begin(), text.end());
    return seed;
}

void RunCommand(std::string_view command) {
    std::array<char, kAnswerRoom + 1> answer{};
    int32_t capacity = kAnswerRoom;
    static_cast<void>(RIP_ExternalCommand(nullptr, command.data(),
                                          static_cast<int32_t>(command.size()), answer.data(),
                                          &capacity, nullptr));
}

}  // namespace

void Run(ByteSpan input) {
    if (input.size() < 2) return;
    const int file = kStringFiles[input[0] % kStringFiles.size()];
    const std::string_view rest = AsText(input.subspan(2));
    const std::string_view command = rest.substr(0, input[1]);
    const std::string_view text = rest.substr(command.size());

    const test::Sandbox sandbox;
    sandbox.InstallSamplePrinter();
    sandbox.WriteRegistry(0);
    for (const char language : kLanguages) {
        sandbox.Printer().Write(printer_data::StringFileName(file, language), AsBytes(text));
    }
    const HostRecord host{};
    const HostMessageSink sink{.send = [](HostMessage*) {}};
    if (StartModule(sandbox.Printer().Prefix(), kIoParameter, &sink, &host) == Status::kOk) {
        RunCommand(command);
        Module& module = *CurrentModule();
        static_cast<void>(module.Back().SelectMediaByName(command));
        PrinterSettingRecord settings{};
        DefaultOptionValues(settings);
        static_cast<void>(module.Back().SetOption(kOptionSettings, 0, 0, &settings));
        int32_t value = 0;
        int32_t value2 = 0;
        static_cast<void>(module.Back().GetOption(kOptionMediaFactors, &value, &value2, nullptr));
    }
    StopModule();
}

std::vector<test::Bytes> Seeds() {
    const test::Sandbox sandbox;
    sandbox.InstallSamplePrinter();
    std::vector<test::Bytes> seeds;
    constexpr std::array<std::string_view, 5> kCommands = {"B1,O1728,12", "00,K1", "A1,B3,N2",
                                                           "B01", "dumpengine"};
    for (size_t file = 0; file < kStringFiles.size(); ++file) {
        const auto path =
            sandbox.Printer().PathOf(printer_data::StringFileName(kStringFiles[file]));
        const test::Bytes text =
            std::filesystem::exists(path) ? test::ReadFile(path) : test::Bytes();
        seeds.push_back(Seed(file, kCommands[file % kCommands.size()], text));
    }
    return seeds;
}

}  // namespace quilset::fuzz
