// The host's side of the module: its exports called in any order with any values, while the
// printer fails its writes and the printer's files are damaged between the calls. An input is a
// script of calls, each an operation byte and the values it takes; every input starts the
// machine afresh and ends with BeDelete, so that no input sees another's traces.
//
// A value in the script is a byte that says how it is given: one of the extreme values below,
// a small number, four raw bytes, or the value of a sound job.

#include <dlfcn.h>
#include <fcntl.h>
#include <quilset/color_adjust.h>
#include <quilset/job.h>
#include <quilset/options.h>
#include <quilset/page_device.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "page_device/page_device_fixture.h"
#include "printer_data/calibration_files.h"
#include "printer_data/sample_media.h"

namespace quilset::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::array<int32_t, 16> kExtremes = {
    std::numeric_limits<int32_t>::min(),
    std::numeric_limits<int32_t>::min() + 1,
    -65536,
    -32769,
    -32768,
    -256,
    -2,
    -1,
    0,
    1,
    2,
    255,
    32767,
    65536,
    std::numeric_limits<int32_t>::max() - 1,
    std::numeric_limits<int32_t>::max(),
};

// The options of both exports, and some that neither knows.
constexpr std::array<int32_t, 36> kOptions = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12,  13,  14,  15,  16,  17,
    18, 19, 20, 21, 22, 23, 24, 25, 26, 255, 256, 257, 258, 259, 260, 261, 262, 512};

enum class Op : uint8_t {
    kNew,
    kDelete,
    kJobBegin,
    kPageBegin,
    kBand,
    kPageEnd,
    kJobEnd,
    kSetOption,
    kGetOption,
    kTray,
    kCommand,
    kPageCallbacks,
    kAdjust,
    kPageDevice,
    kDamageFile,
    kPrinter,
};
constexpr uint8_t kOpCount = 16;

// The largest band a host hands over, in bytes: a band is the host's memory.
constexpr int64_t kLargestBand = int64_t{8} << 20;
constexpr int32_t kIoParameter = 7;

// The sound job that the values of a script start from: a small gray page.
constexpr HostJobDescription kSoundJob{
    .mediaIndex = 0,
    .colorMode = kColorModeGray,
    .horizontalResolution = printer_data::kHostResolution,
    .verticalResolution = printer_data::kHostResolution,
    .paperWidth = 72,
    .paperLength = 36,
    .rasterWidth = 200,
    .rasterHeight = 100,
    .lineLength = 200,
    .copies = 1,
};

class Script {
public:
    explicit Script(ByteSpan input) : input_(input) {}

    bool Done() const { return input_.empty(); }

    uint8_t Byte() {
        if (input_.empty()) return 0;
        const uint8_t byte = input_[0];
        input_ = input_.subspan(1);
        return byte;
    }

    int32_t Value(int32_t sound) {
        const uint8_t how = Byte();
        switch (how % 4) {
        case 0: return kExtremes[Byte() % kExtremes.size()];
        case 1: return static_cast<int8_t>(Byte());
        case 2: {
            uint32_t raw = 0;
            for (int i = 0; i < 4; ++i) raw = raw << 8 | Byte();
            return static_cast<int32_t>(raw);
        }
        default: return sound;
        }
    }

    std::string Text(size_t longest) {
        const size_t length = std::min<size_t>(Byte(), longest);
        std::string text;
        for (size_t i = 0; i < length && !Done(); ++i) text.push_back(static_cast<char>(Byte()));
        return text;
    }

private:
    ByteSpan input_;
};

// The libraries that the module loads by name. Each is loaded here once for good: the module
// unloads what it loaded at BeDelete, and the fuzzer would then count the coverage of a library
// that is gone. The module's own loads find the same file, and so the same library.
constexpr std::array<const char*, 2> kPlugins = {"libKvIO_Lib.so", "libZERivADU.so"};

void KeepPluginsLoaded() {
    static const bool kept = [] {
        for (const char* plugin : kPlugins) {
            const std::string path = test::BuiltFile("lib").append(plugin).string();
            static_cast<void>(dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE));
        }
        return true;
    }();
    static_cast<void>(kept);
}

// One run of a script against a fresh machine.
class Host {
public:
    explicit Host(Script& script) : script_(script) {
        KeepPluginsLoaded();
        sandbox_.InstallSamplePrinter();
        for (const char* plugin : kPlugins) {
            sandbox_.InstallPlugin(test::BuiltFile("lib").append(plugin), plugin);
        }
        sandbox_.WriteRegistry(0);
        // The printer's files and the registry; not the libraries, which the loader reads.
        for (const auto& entry : fs::recursive_directory_iterator(sandbox_.Root())) {
            const bool library = entry.path().parent_path() == sandbox_.HostFolder();
            if (entry.is_regular_file() && !library) files_.push_back(entry.path());
        }
        std::ranges::sort(files_);
        record_.statusCallback = [](void*, HostStatus*) { return cancelAnswer; };
        sink_.send = [](HostMessage*) {};
        cancelAnswer = 0;
    }

    ~Host() { static_cast<void>(BeDelete(nullptr)); }

    void Step() {
        switch (static_cast<Op>(script_.Byte() % kOpCount)) {
        case Op::kNew: {
            // A host may give no message function, or no records at all.
            const int32_t ioParameter = script_.Value(kIoParameter);
            const uint8_t records = script_.Byte() % 4;
            HostMessageSink silent{};
            HostMessageSink* sink = records == 1 ? &silent : records == 2 ? nullptr : &sink_;
            static_cast<void>(BeNew(sandbox_.Printer().Prefix().c_str(), ioParameter, sink,
                                    records == 3 ? nullptr : &record_));
            break;
        }
        case Op::kDelete: static_cast<void>(BeDelete(nullptr)); break;
        case Op::kJobBegin: {
            const HostJobDescription job = Job();
            lineLength_ = job.lineLength;
            static_cast<void>(BeJobBegin(&job, nullptr));
            break;
        }
        case Op::kPageBegin: {
            HostJobDescription job = Job();
            job.restart = static_cast<int16_t>(script_.Byte() % 3);
            if (job.restart == 1) lineLength_ = job.lineLength;
            static_cast<void>(BePageBegin(&job, nullptr));
            break;
        }
        case Op::kBand: Band(); break;
        case Op::kPageEnd: static_cast<void>(BePageEnd(nullptr)); break;
        case Op::kJobEnd: static_cast<void>(BeJobEnd(nullptr)); break;
        case Op::kSetOption: SetOption(); break;
        case Op::kGetOption: GetOption(); break;
        case Op::kTray: {
            EngineRecord engine{};
            engine.inputTrays = script_.Value(3);
            TrayDetails details{};
            static_cast<void>(RIP_GetTrayDetails(&engine, script_.Value(1), &details));
            break;
        }
        case Op::kCommand: Command(); break;
        case Op::kPageCallbacks:
            RIP_BeginPage();
            static_cast<void>(RIP_EndPage(nullptr, nullptr, script_.Value(1)));
            static_cast<void>(RIP_GetConfirmation(nullptr, nullptr));
            cancelAnswer = script_.Value(0);
            break;
        case Op::kAdjust: Adjust(); break;
        case Op::kPageDevice: PageDevice(); break;
        case Op::kDamageFile: DamageFile(); break;
        case Op::kPrinter: {
            // The printer as a full device, as a folder that cannot be opened, or as it was.
            const uint8_t which = script_.Byte() % 3;
            const std::string printer = which == 0   ? std::string("/dev/full")
                                        : which == 1 ? sandbox_.Root().string()
                                                     : sandbox_.PrinterFile().string();
            sandbox_.SetEnvironment("QUILSET_PRINTER", printer);
            break;
        }
        }
    }

    static int32_t cancelAnswer;

private:
    HostJobDescription Job() {
        HostJobDescription job = kSoundJob;
        for (int32_t* field : {&job.mediaIndex, &job.colorMode, &job.horizontalResolution,
                               &job.verticalResolution, &job.paperWidth, &job.paperLength,
                               &job.rasterWidth, &job.rasterHeight, &job.lineLength}) {
            *field = script_.Value(*field);
        }
        job.spoolMode = static_cast<int16_t>(script_.Value(job.spoolMode));
        job.copies = static_cast<int16_t>(script_.Value(job.copies));
        return job;
    }

    void Band() {
        const int32_t first = script_.Value(0);
        const int32_t count = script_.Value(kSoundJob.rasterHeight);
        const uint8_t fill = script_.Byte();
        // The host's band holds all its lines: a band larger than a host would have is not sent.
        const int64_t bytes = int64_t{std::max(count, 0)} * std::max(lineLength_, 0);
        if (bytes > kLargestBand) return;
        band_.assign(static_cast<size_t>(std::max<int64_t>(bytes, 1)), fill);
        for (size_t i = 0; i < band_.size(); i += 97) band_[i] = script_.Byte();
        static_cast<void>(BePrintBand(band_.data(), first, count, nullptr));
    }

    // The record that an option reads or writes, or none. A host hands each option the record
    // that it takes: the settings to option 256, a text to option 261, one value to the others.
    void* Record(int32_t option, PrinterSettingRecord& settings, int16_t& paper) {
        const uint8_t how = script_.Byte();
        if (how % 4 == 0) return nullptr;
        if (option == kOptionSettings) {
            for (int16_t& value : settings.values) value = static_cast<int16_t>(script_.Value(1));
            return &settings;
        }
        if (option == kOptionCalibrate) {
            measurements_ =
                how % 4 == 1
                    ? sandbox_.Printer().PathOf(printer_data::kSampleMeasurementName).string()
                : how % 4 == 2 ? files_[script_.Byte() % files_.size()].string()
                               : script_.Text(64);
            return measurements_.data();
        }
        paper = static_cast<int16_t>(script_.Value(0));
        return &paper;
    }

    int32_t Option() {
        const uint8_t which = script_.Byte();
        return which < 224 ? kOptions[which % kOptions.size()] : script_.Value(0);
    }

    void SetOption() {
        const int32_t option = Option();
        int32_t value = script_.Value(0);
        const int32_t value2 = script_.Value(0);
        PrinterSettingRecord settings{};
        int16_t paper = 0;
        void* record = Record(option, settings, paper);
        // The value of option 15 is a descriptor that the host opened: one of its own files,
        // never whatever this process happens to have open.
        int sent = -1;
        if (option == kOptionSendFile && value >= 0) {
            sent = open(files_[size_t(value) % files_.size()].c_str(), O_RDONLY | O_CLOEXEC);
            value = sent;
        }
        static_cast<void>(BeSetPrOptions(option, value, value2, record));
        if (sent >= 0) close(sent);
    }

    void GetOption() {
        const int32_t option = Option();
        int32_t value = script_.Value(0);
        int32_t value2 = script_.Value(0);
        PrinterSettingRecord settings{};
        int16_t paper = 0;
        void* record = Record(option, settings, paper);
        const bool values = script_.Byte() % 4 != 0;
        static_cast<void>(
            BeGetPrOptions(option, values ? &value : nullptr, values ? &value2 : nullptr, record));
    }

    void Command() {
        std::string command = script_.Text(120);
        const int32_t length = script_.Value(static_cast<int32_t>(command.size()));
        // The host's text holds the length it gives, when that length is one it could have.
        if (length > 0 && length < 4096) command.resize(static_cast<size_t>(length), 'A');
        const int32_t room = std::clamp(script_.Value(8), -2, 256);
        std::vector<char> answer(static_cast<size_t>(std::max(room, 0)) + 1);
        int32_t capacity = room;
        static_cast<void>(RIP_ExternalCommand(nullptr, command.data(), length, answer.data(),
                                              &capacity, nullptr));
    }

    void Adjust() {
        const int32_t pixels = std::clamp(script_.Value(16), -4, 1024);
        ColorAdjustRequest request{};
        request.pixelCount = script_.Byte() % 2 == 0 ? pixels : script_.Value(pixels);
        request.layout = script_.Value(kLayoutInterleaved);
        request.inputKind = script_.Value(0);
        request.work = script_.Value(1);
        request.bitsPerSample = script_.Value(8);
        request.maximumValue = script_.Value(255);
        request.objectKind = script_.Value(0);
        request.selector = static_cast<uint32_t>(script_.Value(0));
        // Room for the pixels that the request may name, at 16 bits and four samples a pixel.
        if (request.pixelCount > 1024) return;
        for (auto& plane : pixels_) plane.assign(1024 * 8, script_.Byte());
        for (size_t p = 0; p < pixels_.size(); ++p) request.planes[p] = pixels_[p].data();
        static_cast<void>(CSOCAAdjust(&request, nullptr));
    }

    void PageDevice() {
        test::EntryBuilder dictionary;
        const auto number = [this](float sound) {
            const uint8_t how = script_.Byte();
            if (how % 2 == 0) return sound;
            constexpr std::array<float, 8> kFloats = {0,
                                                      -1,
                                                      1e-30F,
                                                      1e30F,
                                                      std::numeric_limits<float>::infinity(),
                                                      std::numeric_limits<float>::quiet_NaN(),
                                                      16777216,
                                                      3e9F};
            return kFloats[script_.Byte() % kFloats.size()];
        };
        dictionary.Pair("PageSize", number(72), number(36));
        dictionary.Integer("OutputPage", script_.Value(1));
        dictionary.Integer("NumCopies", script_.Value(1));
        EngineRecord engine{};
        engine.colorModel = script_.Value(0);
        engine.bitsPerColor = script_.Value(8);
        engine.resolution = {number(360), number(360)};
        engine.inputTrays = script_.Value(3);
        RIP_SetPageDevice(&engine, dictionary.First(), script_.Value(kPageDeviceApply),
                          script_.Value(0), nullptr);
    }

    // A printer file cut short, with a byte changed, or gone.
    void DamageFile() {
        const fs::path& path = files_[script_.Byte() % files_.size()];
        std::error_code error;
        const auto size = fs::file_size(path, error);
        if (error) return;
        switch (script_.Byte() % 3) {
        case 0:
            fs::resize_file(path, size == 0 ? 0 : size_t(script_.Value(0)) % size, error);
            break;
        case 1: {
            if (size == 0) break;
            test::Bytes bytes = test::ReadFile(path);
            bytes[size_t(script_.Value(0)) % bytes.size()] = script_.Byte();
            printer_data::WriteFile(path, bytes);
            break;
        }
        default: fs::remove(path, error); break;
        }
    }

    Script& script_;
    test::Sandbox sandbox_;
    std::vector<fs::path> files_;
    HostRecord record_{};
    HostMessageSink sink_{};
    int32_t lineLength_ = kSoundJob.lineLength;
    std::vector<uint8_t> band_;
    std::string measurements_;
    std::array<std::vector<uint8_t>, 4> pixels_;
};

int32_t Host::cancelAnswer = 0;

// Where options 261 and 262 stand in the list of options.
constexpr uint8_t kCalibrateAt = 33;
constexpr uint8_t kCommandFilesAt = 34;
static_assert(kOptions[kCalibrateAt] == kOptionCalibrate);
static_assert(kOptions[kCommandFilesAt] == kOptionSendCommandFiles);

// A script's operation byte, and a value given as the sound job's.
constexpr uint8_t kSound = 3;
test::Bytes Call(Op op, std::initializer_list<uint8_t> rest = {}) {
    test::Bytes call{static_cast<uint8_t>(op)};
    call.insert(call.end(), rest.begin(), rest.end());
    return call;
}

// The values of a job as the sound job's, one byte each, and the copies.
test::Bytes SoundJob(Op op) {
    test::Bytes call = Call(op);
    call.insert(call.end(), 11, kSound);
    return call;
}

}  // namespace

void Run(ByteSpan input) {
    Script script(input);
    Host host(script);
    while (!script.Done()) host.Step();
}

std::vector<test::Bytes> Seeds() {
    const auto join = [](std::initializer_list<test::Bytes> calls) {
        test::Bytes script;
        for (const auto& call : calls) script.insert(script.end(), call.begin(), call.end());
        return script;
    };
    const test::Bytes start = Call(Op::kNew, {kSound, 0});
    const test::Bytes band = Call(Op::kBand, {kSound, kSound, 0x80});
    const test::Bytes page = join({SoundJob(Op::kPageBegin), band, Call(Op::kPageEnd)});
    // With the extreme values: a first line of INT32_MAX, and option 7's largest value.
    const test::Bytes farBand = Call(Op::kBand, {0, 15, 1, 8, 0x80});
    const test::Bytes largestMedia = Call(Op::kSetOption, {kOptionMedia, 0, 15, kSound, 0});
    return {
        join({start, SoundJob(Op::kJobBegin), page, page, Call(Op::kJobEnd), Call(Op::kDelete)}),
        join({start, SoundJob(Op::kJobBegin), SoundJob(Op::kPageBegin), farBand, Call(Op::kPageEnd),
              Call(Op::kJobEnd)}),
        join({start, largestMedia, Call(Op::kSetOption, {kCommandFilesAt, 0, 15, kSound, 0}),
              Call(Op::kSetOption, {kCalibrateAt, 0, 0, kSound, 1})}),
        join({start, Call(Op::kPrinter, {0}), SoundJob(Op::kJobBegin), page, Call(Op::kJobEnd)}),
        join({start, Call(Op::kDamageFile, {0, 0, 0, 8}), SoundJob(Op::kJobBegin), page}),
        join({start, Call(Op::kPageDevice), Call(Op::kCommand, {5, 'B', '1', ',', '1', '2'}),
              Call(Op::kAdjust), Call(Op::kTray), Call(Op::kPageCallbacks)}),
    };
}

}  // namespace quilset::fuzz
