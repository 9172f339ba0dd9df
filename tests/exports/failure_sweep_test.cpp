// Each allocation, file write and printer write of a job failed in turn, through a build of the
// module with a failure seam: the job must say that it failed, leave no file behind, and the next
// job must print as if nothing had happened. The sanitizer build adds that nothing leaks.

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
#include "host/print_job.h"
#include "platform/fault.h"
#include "printer_data/sample_media.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;
using host::PageSource;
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

class FailureSweep : public testing::TestWithParam<std::tuple<FaultSite, Job>> {
protected:
    FailureSweep() {
        sandbox.InstallSamplePrinter();
        sandbox.WriteRegistry(0);
        const fs::path library = test::BuiltFile("lib/libquilset_faulty.so");
        module = std::make_unique<host::LoadedModule>(library, sandbox.Printer().Prefix());
        control = std::make_unique<host::ModuleLibrary>(library);
        arm = reinterpret_cast<void (*)(int32_t, int64_t)>(control->Find("QuilsetArmFault"));
        disarm = reinterpret_cast<int64_t (*)(int32_t)>(control->Find("QuilsetDisarmFault"));
    }

    // Runs the job and says whether the module reported a failure; the printer's bytes are in
    // `printed`.
    bool Print(const Job& job, test::Bytes& printed) {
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

    // What went wrong when call `n` failed, nothing when all is well.
    std::vector<std::string> FailOne(const Job& job, FaultSite site, int64_t n,
                                     const test::Bytes& reference, const std::set<fs::path>& before,
                                     bool& reported) {
        std::vector<std::string> faults;
        const auto index = static_cast<int32_t>(site);
        test::Bytes printed;
        arm(index, n);
        reported = Print(job, printed);
        disarm(index);
        // A failure that the job absorbs must not change a byte.
        if (!reported && printed != reference)
            faults.emplace_back("a failure passed for a success");
        const std::set<fs::path> after = Files();
        for (const fs::path& file : after) {
            if (before.contains(file)) continue;
            faults.push_back("left behind: " + file.lexically_relative(sandbox.Root()).string());
            fs::remove(file);
        }
        if (Print(job, printed)) {
            faults.push_back("the next job fails: " + lastError);
        } else if (printed != reference) {
            faults.emplace_back("the next job prints otherwise");
        }
        return faults;
    }

    std::string lastError;
    test::Sandbox sandbox;
    std::unique_ptr<host::LoadedModule> module;
    std::unique_ptr<host::ModuleLibrary> control;
    void (*arm)(int32_t, int64_t) = nullptr;
    int64_t (*disarm)(int32_t) = nullptr;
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
    const int64_t quickSteps = site == FaultSite::kAllocation ? kAllocationSteps : job.writeSteps;
    const std::vector<int64_t> steps = Steps(total, quickSteps, plan);
    for (const int64_t n : steps) {
        bool failed = false;
        const std::vector<std::string> faults = FailOne(job, site, n, reference, before, failed);
        reported += failed ? 1 : 0;
        for (const std::string& fault : faults) {
            ADD_FAILURE() << "failing call " << n << " of " << total << ": " << fault;
        }
        if (!faults.empty() && ++faultySteps == kMostFaultySteps) {
            ADD_FAILURE() << "the sweep stops after " << faultySteps << " faulty steps";
            break;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << steps.size() << " of " << total << " calls failed, " << reported
              << " reported, in " << took.count() << " s\n";
}

std::string SweepName(const testing::TestParamInfo<std::tuple<FaultSite, Job>>& info) {
    constexpr const char* kSiteNames[] = {"Allocation", "FileWrite", "PrinterWrite"};
    return std::string(kSiteNames[static_cast<int>(std::get<FaultSite>(info.param))]) +
           std::get<Job>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(, FailureSweep,
                         testing::Combine(testing::Values(FaultSite::kAllocation,
                                                          FaultSite::kFileWrite,
                                                          FaultSite::kPrinterWrite),
                                          testing::ValuesIn(kJobs)),
                         SweepName);

}  // namespace
}  // namespace quilset
