// Each allocation, file write and printer write of a job failed in turn, through a build of the
// module with a failure seam: the job must say that it failed, leave no file behind, and the next
// job must print as if nothing had happened. The sanitizer build adds that nothing leaks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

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

// A job makes about 800 allocations and thousands of writes, and each step runs two jobs, so the
// sweep takes a stride through them that makes this many steps, the first and the last call
// included. Set to the total, it fails every one (the allocations take minutes so).
constexpr int64_t kSteps = 50;

struct Job {
    const char* name;
    int media;
    bool color;
    int copies;
    int spoolMode;
};

// A colour job that spools its copies first, and a gray one that spools while it prints, so that
// the sweep reaches the spool file's writes and replays too.
constexpr Job kJobs[] = {{"colour", 8, true, 2, kSpoolFirst},
                         {"gray", 2, false, 2, kSpoolWhilePrinting}};

class FailureSweep : public testing::Test {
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
    static std::vector<int64_t> Steps(int64_t total) {
        std::vector<int64_t> steps;
        const int64_t stride = std::max<int64_t>(1, (total - 1) / (kSteps - 1));
        for (int64_t n = 1; n < total; n += stride) steps.push_back(n);
        steps.push_back(total);
        return steps;
    }

    void Sweep(FaultSite site) {
        const auto index = static_cast<int32_t>(site);
        for (const Job& job : kJobs) {
            SCOPED_TRACE(job.name);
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
            const std::vector<int64_t> steps = Steps(total);
            for (const int64_t n : steps) {
                SCOPED_TRACE(testing::Message() << "failing call " << n << " of " << total);
                arm(index, n);
                const bool failed = Print(job, printed);
                disarm(index);
                // A failure that the job absorbs must not change a byte.
                if (failed) {
                    ++reported;
                } else {
                    EXPECT_EQ(printed, reference) << "a failure passed for a success";
                }
                EXPECT_EQ(Files(), before);
                ASSERT_FALSE(Print(job, printed)) << "the next job fails: " << lastError;
                ASSERT_EQ(printed, reference) << "the next job prints otherwise";
            }
            std::cout << job.name << ": " << steps.size() << " of " << total << " calls failed, "
                      << reported << " reported\n";
        }
    }

    std::string lastError;
    test::Sandbox sandbox;
    std::unique_ptr<host::LoadedModule> module;
    std::unique_ptr<host::ModuleLibrary> control;
    void (*arm)(int32_t, int64_t) = nullptr;
    int64_t (*disarm)(int32_t) = nullptr;
};

TEST_F(FailureSweep, EachAllocation) { Sweep(FaultSite::kAllocation); }
TEST_F(FailureSweep, EachFileWrite) { Sweep(FaultSite::kFileWrite); }
TEST_F(FailureSweep, EachPrinterWrite) { Sweep(FaultSite::kPrinterWrite); }

}  // namespace
}  // namespace quilset
