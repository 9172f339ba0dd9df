// A sandbox with the sample printer, the dialogs' resources and a scripted user.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "dialogs/dialogs.h"
#include "services/ink_combination.h"
#include "services/paths.h"
#include "support/sandbox.h"
#include "support/scripted_user.h"

namespace quilset::test {

// The dialog resources are registered for the life of each test and withdrawn after it, so no test
// leaves them to the next.
class DialogTest : public testing::Test {
protected:
    DialogTest() {
        sandbox.InstallSamplePrinter();
        UseInkCombination(0);
        SetPathPrefix(sandbox.Printer().Prefix());
        RegisterDialogResources();
    }
    ~DialogTest() override { WithdrawDialogResources(); }

    void UseInkCombination(int32_t inkCombination) {
        // Writing the registry alone would leave the number read earlier in use, so the refresh
        // has to follow.
        sandbox.WriteRegistry(inkCombination);
        RefreshInkCombination();
    }

    Sandbox sandbox;
    ScriptedUser user;
    int reloads = 0;
    std::map<std::pair<int32_t, int32_t>, int16_t> factoryValues;  // by row and field
    // The callbacks work on the fixture itself: each reload is counted, and a factory value exists
    // only if the test has put it into factoryValues; otherwise the answer is nullopt.
    DialogServices services{
        .reloadTables = [this] { ++reloads; },
        .factoryPaperValue = [this](int32_t row, int32_t field) -> std::optional<int16_t> {
            const auto found = factoryValues.find({row, field});
            if (found == factoryValues.end()) return std::nullopt;
            return found->second;
        },
    };
};

}  // namespace quilset::test
