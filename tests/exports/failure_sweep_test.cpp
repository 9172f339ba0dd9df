// Each allocation, file write and printer write of a job failed in turn, through a build of the
// module with a failure seam: the job must say that it failed, leave no file behind, and the next
// job must print as if nothing had happened. The sanitizer build adds that nothing leaks.
//
// The allocations are those of the memory services and, separately, every operator new of the
// module's own code: a string, a vector or a map that cannot grow.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "exports/test_pages.h"
#include "host/module_library.h"
#include "host/page_setup.h"
#include "host/print_job.h"
#include "platform/fault.h"
#include "printer_data/sample_media.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;
using host::PrintRequest;
using host::Samples;
using platform::FaultSite;
using test::NoisePage;

// A job makes hundreds of allocations and thousands of writes, and each step runs two jobs, so the
// quick sweep takes a stride through them that makes a job's number of steps, the first and the
// last call included: finer where a job is quick. QUILSET_SWEEP_STRIDE sets the stride instead, 1
// for every call, and QUILSET_SWEEP_SHARD=i/k runs only steps i, i + k, ... of each sweep, so
// that a whole sweep can run as k programs side by side.
constexpr int64_t kAllocationSteps = 50;

// A sweep goes on past a step that goes wrong, to show every fault at once; a state that stays
// broken would fail each step after it, so it stops after this many.
constexpr int kMostFaultySteps = 10;

struct Job {
    const char* name;
    int media;
    bool color;
    int pages;
    int copies;
    int spoolMode;
    int64_t writeSteps;  // of the quick sweep through each kind of write
};

// A colour job that spools its copies first, and a gray one that spools while it prints, so that
// the sweep reaches the spool file's writes and replays too. A page is five bands of the module's
// height; the last job has two, each spooled while it prints, in lines that pair within a band,
// so that failures fall also between pages and in a page that follows a spooled one.
constexpr Job kJobs[] = {
    {"Colour", 8, true, 1, 2, kSpoolFirst, 60},
    {"Gray", 2, false, 1, 2, kSpoolWhilePrinting, 250},
    {"TwoPages", 1, true, 2, 2, kSpoolWhilePrinting, 60},
};

// The steps of the sweep that this program runs.
struct SweepPlan {
    int64_t stride = 0;  // 0 for the quick sweep's
    int64_t shard = 0;
    int64_t shards = 1;
};

SweepPlan PlanFromEnvironment() {
    SweepPlan plan;
    if (const char* stride = std::getenv("QUILSET_SWEEP_STRIDE")) {
        plan.stride = std::max<int64_t>(1, std::atoll(stride));
    }
    if (const char* shard = std::getenv("QUILSET_SWEEP_SHARD")) {
        const std::string text = shard;
        const size_t slash = text.find('/');
        plan.shards = slash == std::string::npos ? 1 : std::max(1LL, std::atoll(&text[slash + 1]));
        plan.shard = std::clamp<int64_t>(std::atoll(text.c_str()), 0, plan.shards - 1);
    }
    return plan;
}

// The module built with the failure seam, on the sample printer.
class FaultyModule : public testing::Test {
protected:
    FaultyModule() {
        sandbox.InstallSamplePrinter();
        sandbox.WriteRegistry(0);
        const fs::path library = test::BuiltFile("lib/libquilset_faulty.so");
        module = std::make_unique<host::LoadedModule>(library, sandbox.Printer().Prefix());
        control = std::make_unique<host::ModuleLibrary>(library);
        arm = reinterpret_cast<void (*)(int32_t, int64_t)>(control->Find("QuilsetArmFault"));
        disarm = reinterpret_cast<int64_t (*)(int32_t)>(control->Find("QuilsetDisarmFault"));
    }

    static PrintRequest RequestOf(const Job& job) {
        PrintRequest request;
        request.page = {.widthPoints = 103,
                        .heightPoints = 60,
                        .resolution = printer_data::kHostResolution,
                        .color = job.color,
                        .mediaIndex = job.media};
        request.pages = job.pages;
        request.copies = job.copies;
        request.spoolMode = job.spoolMode;
        const Samples kind = job.color ? Samples::kRgb : Samples::kGray;
        request.source = [kind](int, int) { return std::make_unique<NoisePage>(kind); };
        return request;
    }

    // Runs the job and says whether the module reported a failure; the printer's bytes are in
    // `printed`.
    bool Print(const Job& job, test::Bytes& printed) {
        const PrintRequest request = RequestOf(job);
        // The halftoning draws from rand(): the same seed prints the same dots.
        std::srand(1);
        bool failed = false;
        try {
            host::PrintJob(*module, request);
        } catch (const std::runtime_error& error) {
            lastError = error.what();
            failed = true;
        }
        printed = fs::exists(sandbox.PrinterFile()) ? test::ReadFile(sandbox.PrinterFile())
                                                    : test::Bytes();
        fs::remove(sandbox.PrinterFile());
        return failed;
    }

    // Every file in the sandbox, the temporary folder and the spool file among them.
    std::set<fs::path> Files() const {
        std::set<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(sandbox.Root())) {
            if (!entry.is_directory()) files.insert(entry.path());
        }
        return files;
    }

    // Leaves the files that were there, and names each of the others as it removes it.
    std::vector<std::string> RemoveNewFiles(const std::set<fs::path>& before) const {
        std::vector<std::string> faults;
        for (const fs::path& file : Files()) {
            if (before.contains(file)) continue;
            faults.push_back("left behind: " + file.lexically_relative(sandbox.Root()).string());
            fs::remove(file);
        }
        return faults;
    }

    // The calls of the sweep for a job with `total` of them.
    static std::vector<int64_t> Steps(int64_t total, int64_t quickSteps, const SweepPlan& plan) {
        const int64_t stride =
            plan.stride > 0 ? plan.stride : std::max<int64_t>(1, (total - 1) / (quickSteps - 1));
        std::vector<int64_t> calls;
        for (int64_t n = 1; n < total; n += stride) calls.push_back(n);
        calls.push_back(total);
        std::vector<int64_t> steps;
        for (size_t i = plan.shard; i < calls.size(); i += plan.shards) steps.push_back(calls[i]);
        return steps;
    }

    // Appends what went wrong with the next job, when it does not print `reference`.
    void ExpectTheNextJobPrints(const Job& job, const test::Bytes& reference,
                                std::vector<std::string>& faults) {
        test::Bytes printed;
        if (Print(job, printed)) {
            faults.push_back("the next job fails: " + lastError);
        } else if (printed != reference) {
            faults.emplace_back("the next job prints otherwise");
        }
    }

    // Reports each fault of the step that failed call `n`, and says whether the sweep goes on.
    bool Report(int64_t n, int64_t total, const std::vector<std::string>& faults,
                int& faultySteps) const {
        for (const std::string& fault : faults) {
            ADD_FAILURE() << "failing call " << n << " of " << total << ": " << fault;
        }
        if (!faults.empty() && ++faultySteps == kMostFaultySteps) {
            ADD_FAILURE() << "the sweep stops after " << faultySteps << " faulty steps";
            return false;
        }
        return true;
    }

    const host::Exports& Call() const { return module->Call(); }

    std::string lastError;
    test::Sandbox sandbox;
    std::unique_ptr<host::LoadedModule> module;
    std::unique_ptr<host::ModuleLibrary> control;
    void (*arm)(int32_t, int64_t) = nullptr;
    int64_t (*disarm)(int32_t) = nullptr;
};

class FailureSweep : public FaultyModule,
                     public testing::WithParamInterface<std::tuple<FaultSite, Job>> {
protected:
    // What went wrong when call `n` failed, nothing when all is well.
    std::vector<std::string> FailOne(const Job& job, FaultSite site, int64_t n,
                                     const test::Bytes& reference, const std::set<fs::path>& before,
                                     bool& reported) {
        const auto index = static_cast<int32_t>(site);
        test::Bytes printed;
        arm(index, n);
        reported = Print(job, printed);
        disarm(index);
        std::vector<std::string> faults = RemoveNewFiles(before);
        // A failure that the job absorbs must not change a byte.
        if (!reported && printed != reference) {
            faults.emplace_back("a failure passed for a success");
        }
        ExpectTheNextJobPrints(job, reference, faults);
        return faults;
    }
};

TEST_P(FailureSweep, FailsEachCallInTurn) {
    const auto [site, job] = GetParam();
    const auto index = static_cast<int32_t>(site);
    const SweepPlan plan = PlanFromEnvironment();
    const auto start = std::chrono::steady_clock::now();
    test::Bytes reference;
    ASSERT_FALSE(Print(job, reference)) << lastError;
    ASSERT_FALSE(reference.empty());
    const std::set<fs::path> before = Files();
    arm(index, 0);
    test::Bytes printed;
    ASSERT_FALSE(Print(job, printed));
    const int64_t total = disarm(index);
    ASSERT_EQ(printed, reference);
    ASSERT_GT(total, 0);

    int64_t reported = 0;
    int faultySteps = 0;
    const int64_t quickSteps =
        site == FaultSite::kAllocation || site == FaultSite::kStandardAllocation ? kAllocationSteps
                                                                                 : job.writeSteps;
    const std::vector<int64_t> steps = Steps(total, quickSteps, plan);
    for (const int64_t n : steps) {
        bool failed = false;
        const std::vector<std::string> faults = FailOne(job, site, n, reference, before, failed);
        reported += failed ? 1 : 0;
        if (!Report(n, total, faults, faultySteps)) break;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << steps.size() << " of " << total << " calls failed, " << reported
              << " reported, in " << took.count() << " s\n";
}

std::string SweepName(const testing::TestParamInfo<std::tuple<FaultSite, Job>>& info) {
    constexpr const char* kSiteNames[] = {"Allocation", "FileWrite", "PrinterWrite",
                                          "StandardAllocation"};
    return std::string(kSiteNames[static_cast<int>(std::get<FaultSite>(info.param))]) +
           std::get<Job>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    , FailureSweep,
    testing::Combine(testing::Values(FaultSite::kAllocation, FaultSite::kFileWrite,
                                     FaultSite::kPrinterWrite, FaultSite::kStandardAllocation),
                     testing::ValuesIn(kJobs)),
    SweepName);

// The allocations of one call of the module from its start, with the sweep's steps through them.
struct CallSweep {
    int64_t total = 0;
    std::vector<int64_t> steps;
};

constexpr auto kStandardAllocation = static_cast<int32_t>(FaultSite::kStandardAllocation);

class OutOfMemory : public FaultyModule {
protected:
    template <typename Call>
    CallSweep Sweep(Call call) {
        arm(kStandardAllocation, 0);
        call();
        CallSweep sweep;
        sweep.total = disarm(kStandardAllocation);
        sweep.steps = Steps(sweep.total, kAllocationSteps, PlanFromEnvironment());
        return sweep;
    }

    int32_t OptionInForce(int32_t option) const {
        int32_t value = -1;
        EXPECT_EQ(Call().beGetPrOptions(option, &value, nullptr, nullptr), kBeOk);
        return value;
    }
};

// A job that cannot begin for want of memory fails as any job begin does: the job is released, so
// that the printer is closed again, and the saved choices are back in force.
TEST_F(OutOfMemory, AJobBeginFailsAsAnyOther) {
    const Job& colour = kJobs[0];
    const PrintRequest request = RequestOf(colour);
    host::ApplySettings(*module, request);
    host::NegotiatedPage page;
    host::NegotiatePage(*module, request.page, page);
    const HostJobDescription job = host::DescribeJob(request, page.engine);
    const int32_t savedMedia = OptionInForce(kOptionMedia);
    const int32_t otherMedia = savedMedia == 1 ? 2 : 1;
    const CallSweep sweep = Sweep([&] {
        ASSERT_EQ(Call().beJobBegin(&job, nullptr), kBeOk);
        ASSERT_EQ(Call().beJobEnd(nullptr), kBeOk);
    });
    ASSERT_GT(sweep.total, 0);

    int faultySteps = 0;
    for (const int64_t n : sweep.steps) {
        std::vector<std::string> faults;
        ASSERT_EQ(Call().beSetPrOptions(kOptionMedia, otherMedia, 0, nullptr), kBeOk);
        arm(kStandardAllocation, n);
        const int32_t begun = Call().beJobBegin(&job, nullptr);
        disarm(kStandardAllocation);
        if (begun != kBeOk) {
            if (OptionInForce(kOptionMedia) != savedMedia) {
                faults.emplace_back("the choices in force stay the job's");
            }
            int32_t error = 0;
            int32_t open = 0;
            static_cast<void>(Call().beGetPrOptions(kOptionPrinterStatus, &error, &open, nullptr));
            if (open != 0) faults.emplace_back("the printer is left open");
            if (Call().bePrintBand(std::vector<uint8_t>(job.lineLength).data(), 0, 1, nullptr) !=
                kBeHalftoneFailed) {
                faults.emplace_back("a band is taken without a job");
            }
        }
        // Also after a job that began: the host ends what it began.
        static_cast<void>(Call().beJobEnd(nullptr));
        if (!Report(n, sweep.total, faults, faultySteps)) break;
    }
    test::Bytes reference;
    test::Bytes printed;
    fs::remove(sandbox.PrinterFile());
    ASSERT_FALSE(Print(colour, printed)) << lastError;
    module.reset();
    module = std::make_unique<host::LoadedModule>(test::BuiltFile("lib/libquilset_faulty.so"),
                                                  sandbox.Printer().Prefix());
    ASSERT_FALSE(Print(colour, reference)) << lastError;
    EXPECT_EQ(printed, reference) << "a job after the failures prints as one in a fresh module";
}

// A colour set-up that runs out of memory is not taken for made: the next run with the same
// profiles is converted as in a module that never failed.
TEST_F(OutOfMemory, AColourSetUpIsMadeAgainAfterAFailure) {
    constexpr uint32_t kSampleSelector = 1 | 1 << 8 | 1 << 16;
    constexpr int kPixels = 64;
    const auto fill = [](std::vector<uint8_t>& pixels) {
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    };
    const auto adjust = [&](int32_t inputKind, std::vector<uint8_t>& pixels) {
        fill(pixels);
        ColorAdjustRequest request =
            host::InterleavedAdjustment(pixels.data(), kPixels, inputKind, kSampleSelector);
        return Call().adjustColors(&request, nullptr);
    };
    for (const int32_t inputKind : {kInputCmykAlways, kInputCmy}) {
        SCOPED_TRACE(inputKind);
        std::vector<uint8_t> reference(kPixels * 4);
        ASSERT_EQ(Call().beJobEnd(nullptr), kBeOk);
        ASSERT_EQ(adjust(inputKind, reference), 0);
        std::vector<uint8_t> pixels(reference.size());
        fill(pixels);
        ASSERT_NE(reference, pixels) << "the run is converted";
        // Each run begins without transforms, as after a job's end.
        const CallSweep sweep = Sweep([&] {
            ASSERT_EQ(Call().beJobEnd(nullptr), kBeOk);
            ASSERT_EQ(adjust(inputKind, pixels), 0);
        });
        ASSERT_GT(sweep.total, 0);
        int faultySteps = 0;
        for (const int64_t n : sweep.steps) {
            std::vector<std::string> faults;
            ASSERT_EQ(Call().beJobEnd(nullptr), kBeOk);
            arm(kStandardAllocation, n);
            const int32_t failed = adjust(inputKind, pixels);
            disarm(kStandardAllocation);
            if (failed == 0 && pixels != reference) {
                faults.emplace_back("a failure passed for a success");
            }
            if (adjust(inputKind, pixels) != 0 || pixels != reference) {
                faults.emplace_back("the next run is not converted as it should be");
            }
            if (!Report(n, sweep.total, faults, faultySteps)) break;
        }
    }
}

// Printer settings that cannot be taken for want of memory change none of the saved choices:
// a later restore puts back those from before.
TEST_F(OutOfMemory, SettingsAreTakenWholeOrNotAtAll) {
    PrinterSettingRecord before{};
    ASSERT_EQ(Call().beGetPrOptions(kOptionSettings, nullptr, nullptr, &before), kBeOk);
    before.values[kSettingMediaType] = 2;
    PrinterSettingRecord after = before;
    after.values[kSettingMediaType] = 5;
    const auto settle = [&] {
        ASSERT_EQ(Call().beSetPrOptions(kOptionSettings, 0, 0, &before), kBeOk);
        ASSERT_EQ(OptionInForce(kOptionMedia), 1);
    };
    // A refused job begin restores the saved choices.
    HostJobDescription refused{};
    refused.colorMode = 1;
    const auto restore = [&] {
        ASSERT_EQ(Call().beJobBegin(&refused, nullptr), kBeBadColorMode);
        static_cast<void>(Call().beJobEnd(nullptr));
    };
    settle();
    // Saved only, to come into force at the next restore.
    const auto take = [&] { return Call().beSetPrOptions(kOptionSettings, 1, 0, &after); };
    const CallSweep sweep = Sweep([&] { ASSERT_EQ(take(), kBeOk); });
    restore();
    ASSERT_EQ(OptionInForce(kOptionMedia), 4) << "the saved media comes into force";
    ASSERT_GT(sweep.total, 0);

    int faultySteps = 0;
    for (const int64_t n : sweep.steps) {
        settle();
        std::vector<std::string> faults;
        arm(kStandardAllocation, n);
        const int32_t taken = take();
        disarm(kStandardAllocation);
        restore();
        if (OptionInForce(kOptionMedia) != (taken == kBeOk ? 4 : 1)) {
            faults.emplace_back(taken == kBeOk ? "taken, but not whole" : "refused, but taken");
        }
        if (!Report(n, sweep.total, faults, faultySteps)) break;
    }
}

// A start cut short anywhere, its colour matcher's first set-up among them, leaves the colour
// library no transform: every allocation of BeNew fails in turn, with a library that counts.
TEST_F(OutOfMemory, AStartCutShortKeepsNoColourTransform) {
    module.reset();
    sandbox.InstallPlugin(test::BuiltFile("tests/lib/libFakeColorMatching.so"), "libZERivADU.so");
    const host::ModuleLibrary colour(sandbox.HostFolder() / "libZERivADU.so");
    const auto live = reinterpret_cast<int32_t (*)()>(colour.Find("FakeLiveTransforms"));
    const fs::path library = test::BuiltFile("lib/libquilset_faulty.so");
    const auto start = [&] {
        module = std::make_unique<host::LoadedModule>(library, sandbox.Printer().Prefix());
    };
    // Each step is a start alone, so that the sweep can take every one.
    const CallSweep sweep = Sweep(start);
    ASSERT_GT(live(), 0) << "the first set-up makes transforms";
    module.reset();
    ASSERT_EQ(live(), 0);

    int faultySteps = 0;
    for (int64_t n = 1; n <= sweep.total; ++n) {
        arm(kStandardAllocation, n);
        try {
            start();
        } catch (const std::runtime_error&) {
            // Refused, as it should be; what it made must be gone all the same.
        }
        disarm(kStandardAllocation);
        module.reset();
        std::vector<std::string> faults;
        if (live() != 0) faults.emplace_back("a colour transform outlives the module");
        if (!Report(n, sweep.total, faults, faultySteps)) break;
    }
}

// BeNew and BeDelete, each allocation failed in turn: a module that cannot start says so and
// keeps nothing, one that cannot stop still stops, and the module then made prints the same bytes
// as one made without faults.
TEST_F(OutOfMemory, TheModuleStartsAndStopsCleanly) {
    const Job& colour = kJobs[0];
    const fs::path library = test::BuiltFile("lib/libquilset_faulty.so");
    test::Bytes reference;
    ASSERT_FALSE(Print(colour, reference)) << lastError;
    const std::set<fs::path> before = Files();
    const CallSweep sweep = Sweep([&] {
        module.reset();
        module = std::make_unique<host::LoadedModule>(library, sandbox.Printer().Prefix());
    });
    ASSERT_GT(sweep.total, 0);

    int64_t refused = 0;
    int faultySteps = 0;
    for (const int64_t n : sweep.steps) {
        arm(kStandardAllocation, n);
        module.reset();
        std::vector<std::string> faults;
        int32_t media = 0;
        if (QUILSET_CALL(*control, BeGetPrOptions)(kOptionMedia, &media, nullptr, nullptr) !=
            kBeUnavailable) {
            faults.emplace_back("the module outlives its BeDelete");
        }
        try {
            module = std::make_unique<host::LoadedModule>(library, sandbox.Printer().Prefix());
        } catch (const std::runtime_error&) {
            ++refused;
        }
        disarm(kStandardAllocation);
        for (std::string& left : RemoveNewFiles(before)) faults.push_back(std::move(left));
        if (!module) {
            module = std::make_unique<host::LoadedModule>(library, sandbox.Printer().Prefix());
        }
        ExpectTheNextJobPrints(colour, reference, faults);
        if (!Report(n, sweep.total, faults, faultySteps)) break;
    }
    std::cout << sweep.steps.size() << " of " << sweep.total << " calls failed, " << refused
              << " refused the start\n";
}

}  // namespace
}  // namespace quilset
