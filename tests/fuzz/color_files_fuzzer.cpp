// The files that colour matching and calibration read from outside: ICC profiles, and the
// calibration's reference tables and measurement files. The first byte of an input says which
// one the rest is. A measurement file is also put through a whole calibration on the sample
// printer, whose calibration file is then read back as a job would.

#include <vector>

#include "calibration/calibration.h"
#include "calibration/reference_files.h"
#include "colormatch/profile_ramps.h"
#include "fuzz/fuzz_target.h"
#include "printer_data/calibration_files.h"
#include "printer_data/icc_profile.h"
#include "services/ink_combination.h"
#include "services/paths.h"

namespace quilset::fuzz {
namespace {

// Passes the input to the reader that its first byte selects, and supplies sound counterparts
// where a reader needs more than one file. Sample holds the sample printer's calibration files in
// memory for the whole process; Run and Seeds both draw on it. Profiles and calibration runs go
// through real files in a sandbox made for that one input, while the other kinds are parsed
// straight from memory. Returned errors are dropped, as damaged files are expected to fail.
enum class Kind : uint8_t {
    kProfile,
    kFileIndex,
    kPatchLayout,
    kRampIndex,
    kTemplate,
    kMeasurements,
    kCalibrationRun
};
// Must equal the number of enumerators in Kind. Run reduces the first byte by it, so 9 selects 9 %
// 7 = 2, a patch layout.
constexpr uint8_t kKindCount = 7;
constexpr int32_t kCalibratedMedia = 1;
constexpr int32_t kSevenInks = 7;
constexpr int32_t kXyz = 3;

// Three grid points on four CMYK inputs make 3 * 3 * 3 * 3 = 81 nodes, which keeps the seeds short
// and easy to mutate.
test::Bytes SmallProfile(printer_data::LutKind kind, printer_data::ConnectionSpace connection) {
    return printer_data::CmykProfile({.model = printer_data::PressInks(),
                                      .kind = kind,
                                      .connection = connection,
                                      .gridPoints = 3,
                                      .inputEntries = 4,
                                      .outputEntries = 4,
                                      .printable = false});
}

// The sample printer's calibration files, as its writer makes them.
struct SampleCalibration {
    SampleCalibration() {
        // The sandbox lasts only as long as the constructor, so each file has to be read into a
        // member before it ends.
        const test::Sandbox sandbox;
        const printer_data::PrinterFolder& printer = sandbox.Printer();
        printer_data::WriteCalibrationFiles(printer);
        // Captures the local printer by reference and must not outlive the constructor.
        const auto block = [&](int number) {
            return test::ReadFile(printer.PathOf(
                printer_data::DataBlockName(printer_data::InkSet::kStandard, number)));
        };
        fileIndex = block(printer_data::kFileIndexBlock);
        patchLayout = block(printer_data::kPatchLayoutBlock);
        rampIndex = block(printer_data::kRampIndexBlock);
        outputTemplate = block(printer_data::kOutputTemplateBlock);
        measurements = test::ReadFile(printer.PathOf(printer_data::kSampleMeasurementName));
    }

    test::Bytes fileIndex, patchLayout, rampIndex, outputTemplate, measurements;
};

const SampleCalibration& Sample() {
    // Built on the first call and kept until the process ends, so the files are written once and
    // not for each input. Text views into these bytes stay valid during a run.
    static const SampleCalibration sample;
    return sample;
}

// The input is used in both positions, first as the first profile and then as the second, so that
// each role meets damaged data while its partner is sound.
void MatchAgainstSound(ByteSpan profile) {
    const test::Sandbox sandbox;
    const auto faulty = sandbox.Root() / "faulty.icc";
    const auto sound = sandbox.Root() / "sound.icc";
    printer_data::WriteFile(faulty, {profile.begin(), profile.end()});
    printer_data::WriteFile(
        sound, SmallProfile(printer_data::LutKind::kLut8, printer_data::ConnectionSpace::kLab));
    // Has room for the larger of the two requests, 256 and 17 entries; the second call reuses it.
    std::array<int32_t, 256> curve{};
    static_cast<void>(
        MatchProfileRamps(faulty.string(), sound.string(), 0, kIntentPrinter, 256, curve));
    static_cast<void>(MatchProfileRamps(sound.string(), faulty.string(), 1, 0, 17, curve));
}

void ParseSets(std::string_view layout, std::string_view measurements) {
    std::vector<PatchSet> sets;
    // ParseMeasurements works on the sets that the layout filled, so it runs only after a layout
    // that parsed. A fuzzed layout that is rejected ends here.
    if (ParsePatchLayout(layout, kSevenInks, kXyz, sets) != EngineStatus::kOk) return;
    static_cast<void>(ParseMeasurements(measurements, kSevenInks, kXyz, sets));
}

// The order matters: the printer's files are installed before the path prefix points at them, and
// the ink combination is refreshed after that. The prefix outlives the call, so each call has to
// set it to its own sandbox.
void Calibrate(ByteSpan measurements) {
    const test::Sandbox sandbox;
    const printer_data::PrinterFolder& printer = sandbox.Printer();
    sandbox.InstallSamplePrinter();
    sandbox.WriteRegistry(0);
    SetPathPrefix(printer.Prefix());
    RefreshInkCombination();
    // The run starts with a working media table equal to the factory one. It lies in this call's
    // sandbox, so changes to it do not reach the next input.
    printer.Write(printer_data::kWorkingMediaTableName,
                  test::ReadFile(printer.PathOf(printer_data::kFactoryMediaTableName)));
    const auto path = sandbox.Root() / "measured.txt";
    printer_data::WriteFile(path, {measurements.begin(), measurements.end()});
    // Only kWritten promises a file to read back, and it is loaded for the same media that was
    // calibrated.
    if (StartCalibration(path.string(), kCalibratedMedia) == CalibrationResult::kWritten) {
        static_cast<void>(LoadCalibrationTable(kCalibratedMedia));
    }
}

}  // namespace

void Run(ByteSpan input) {
    // The kind byte must exist before it is read; an input of that byte alone goes on as an empty
    // file.
    if (input.empty()) return;
    const auto kind = static_cast<Kind>(input[0] % kKindCount);
    const ByteSpan file = input.subspan(1);
    const std::string_view text = AsText(file);
    switch (kind) {
    case Kind::kProfile: MatchAgainstSound(file); break;
    case Kind::kFileIndex: static_cast<void>(LookupFileIndex(text, 101, 2, 0)); break;
    // Layout and measurements need each other, so here the sample's measurements accompany the
    // fuzzed layout; kMeasurements does the reverse.
    case Kind::kPatchLayout: ParseSets(text, AsText(Sample().measurements)); break;
    case Kind::kRampIndex: static_cast<void>(LookupRampFile(text, PatchSet{.key1 = 1}, 1)); break;
    case Kind::kTemplate: static_cast<void>(ParseOutputTemplate(text)); break;
    case Kind::kMeasurements: ParseSets(AsText(Sample().patchLayout), text); break;
    case Kind::kCalibrationRun: Calibrate(file); break;
    }
}

std::vector<test::Bytes> Seeds() {
    using printer_data::ConnectionSpace;
    using printer_data::LutKind;
    // The sample measurements serve twice, for the parser alone and for a whole calibration. The
    // last seed scales each amount by 0.9, so 0.5 becomes 0.45, and gives the calibration a
    // deviation to work on.
    return {
        Seed(Kind::kProfile, SmallProfile(LutKind::kLut16, ConnectionSpace::kXyz)),
        Seed(Kind::kProfile, SmallProfile(LutKind::kLut8, ConnectionSpace::kLab)),
        Seed(Kind::kFileIndex, Sample().fileIndex),
        Seed(Kind::kPatchLayout, Sample().patchLayout),
        Seed(Kind::kRampIndex, Sample().rampIndex),
        Seed(Kind::kTemplate, Sample().outputTemplate),
        Seed(Kind::kMeasurements, Sample().measurements),
        Seed(Kind::kCalibrationRun, Sample().measurements),
        Seed(Kind::kCalibrationRun, printer_data::ToBytes(printer_data::MeasurementFileText(
                                        printer_data::InkSet::kStandard,
                                        [](int, double amount) { return 0.9 * amount; }))),
    };
}

}  // namespace quilset::fuzz
