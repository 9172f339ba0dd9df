// The dialogs in real windows, driven as a person would drive them.

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "host/module_library.h"
#include "plugins/gui/virtual_screen.h"
#include "printer_data/sample_media.h"
#include "support/sandbox.h"

// The fonts that FLTK opens stay in fontconfig's care for the life of the process. The leak
// checker looks for this name.
// NOLINTNEXTLINE(bugprone-reserved-identifier, readability-identifier-naming)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace quilset {
namespace {

constexpr PrinterSettingRecord kSettings{{1, 1, 1, 2, 2, 2, 2, 1, 2, 1, 1, 0, 2, 2, 1, 1, 1}};
constexpr PaperConfigurationRecord kPaper{{0, 0, 0, 0, 10, 0, 16, 0, 0, 5, 3, 0, 1, 1, 0, 0}};

// Pixels in a window of the point at these dialog units.
constexpr int At(int units) { return units * 2; }

// The module as a host loads it, started on the sample printer.
class Windows : public testing::Test {
protected:
    Windows() : module(test::BuiltFile("lib/libquilset.so")) {
        sandbox.InstallSamplePrinter();
        sink.send = [](HostMessage*) {};
        const std::string prefix = sandbox.Printer().Prefix();
        EXPECT_EQ(QUILSET_CALL(module, BeNew)(prefix.c_str(), 0, &sink, &host), kBeReady);
    }
    ~Windows() override { QUILSET_CALL(module, BeDelete)(nullptr); }

    int32_t PrinterSetting(PrinterSettingRecord& record) {
        return QUILSET_CALL(module, CallPrinterSetting)(&record);
    }
    int32_t PaperConfiguration(PaperConfigurationRecord& record) {
        return QUILSET_CALL(module, CallPaperConfiguration)(0, &record);
    }

    // Where the screenshots go, when they are asked for.
    static std::optional<std::filesystem::path> ScreenshotFolder() {
        const char* folder = std::getenv("QUILSET_SCREENSHOTS");
        if (folder == nullptr || *folder == '\0') return std::nullopt;
        return folder;
    }

    void Capture(test::VirtualScreen& screen, const std::string& window, const char* name) {
        if (const auto folder = ScreenshotFolder()) {
            EXPECT_TRUE(screen.Capture(window, *folder / name)) << name;
        }
    }

    // Ends the dialog that waits for a window that did not show, by taking its display away.
    static void GiveUp(test::VirtualScreen& screen, const std::string& title) {
        ADD_FAILURE() << "no window \"" << title << "\" showed on " << screen.Display();
        screen.Stop();
    }

    // Plays `script` beside the dialog that `show` runs. A dialog still open some seconds after
    // the script has ended loses its screen, so that a missed click fails the test, not hangs it.
    template <typename Script, typename Show>
    static int32_t WithPerson(test::VirtualScreen& screen, Script script, Show show) {
        std::atomic<bool> closed = false;
        std::thread person([&] {
            script();
            for (int wait = 0; wait < 100 && !closed; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!closed) GiveUp(screen, "(any, to close)");
        });
        const int32_t result = show();
        closed = true;
        person.join();
        return result;
    }

    test::Sandbox sandbox;
    host::ModuleLibrary module;
    HostRecord host{};
    HostMessageSink sink{};
};

TEST_F(Windows, WithoutADisplayNothingIsShownOrWritten) {
    sandbox.SetEnvironment("DISPLAY", std::nullopt);
    PaperConfigurationRecord paper = kPaper;
    PrinterSettingRecord settings = kSettings;
    EXPECT_EQ(PrinterSetting(settings), kDialogUnavailable);
    EXPECT_EQ(PaperConfiguration(paper), kDialogUnavailable);
    EXPECT_EQ(QUILSET_CALL(module, CallPaperConfiguration)(0, nullptr), kDialogUnavailable);
    EXPECT_THAT(paper.values, testing::ElementsAreArray(kPaper.values));
    EXPECT_THAT(settings.values, testing::ElementsAreArray(kSettings.values));
}

TEST_F(Windows, APersonChangesTheSettingsWithMouseAndKeyboard) {
    test::VirtualScreen screen;
    ASSERT_FALSE(screen.Display().empty()) << "Xvfb did not start";
    sandbox.SetEnvironment("DISPLAY", screen.Display());

    // Paper Configuration: a list, a slider, two numbers, then OK.
    PaperConfigurationRecord paper = kPaper;
    EXPECT_EQ(WithPerson(
                  screen,
                  [&] {
                      const auto window = screen.AwaitWindow("Paper Configuration");
                      if (!window) return GiveUp(screen, "Paper Configuration");
                      screen.Click(*window, At(14 + 60), At(239 + 6));  // the cut method opens
                      screen.Keys({"Down", "Return"});
                      screen.Click(*window, At(14) + 7 + 181,
                                   At(19 + 4));                         // three quarters along: 25
                      screen.Click(*window, At(146 + 10), At(66 + 6));  // drying time
                      screen.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
                      screen.Type("99");
                      screen.Click(*window, At(14 + 10), At(157 + 6));  // thickness
                      screen.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
                      screen.Type("12");
                      Capture(screen, *window, "paper-configuration.png");
                      screen.Click(*window, At(215 + 25), At(11 + 7));  // OK
                  },
                  [&] { return PaperConfiguration(paper); }),
              kDialogOk);
    EXPECT_EQ(paper.values[kPaperCutMethod], 2);
    EXPECT_EQ(paper.values[kPaperCutMethodCopy], 2);
    EXPECT_EQ(paper.values[kPaperColorDensity], 25);
    EXPECT_EQ(paper.values[kPaperPassDryingTime], 50);  // left before OK was clicked
    EXPECT_EQ(paper.values[kPaperThickness], 12);
    EXPECT_EQ(paper.values[kPaperSuction], 16);

    // Printer Setting: a list, and the Ink Information dialog with its question.
    PrinterSettingRecord settings = kSettings;
    EXPECT_EQ(WithPerson(
                  screen,
                  [&] {
                      const auto window = screen.AwaitWindow("Printer Setting");
                      if (!window) return GiveUp(screen, "Printer Setting");
                      screen.Click(*window, At(88 + 58), At(80 + 6));  // the media list opens
                      screen.Keys({"Down", "Return"});
                      screen.Click(*window, At(200 + 6), At(11 + 6));  // the ink button
                      const auto inks = screen.AwaitWindow("Ink Information");
                      if (!inks) return GiveUp(screen, "Ink Information");
                      Capture(screen, *inks, "ink-information.png");
                      screen.Click(*inks, At(80 + 48), At(13 + 6));  // other inks, then OK asks
                      screen.Keys({"Down", "Return"});
                      screen.Click(*inks, At(72 + 25), At(35 + 7));
                      const auto question = screen.AwaitWindow("Ink Information", *inks);
                      if (!question) return GiveUp(screen, "Ink Information");
                      Capture(screen, *question, "ink-question.png");
                      // Cancel, at the bottom right: nothing changes.
                      const auto size = screen.Size(*question).value_or(std::pair(0, 0));
                      screen.Click(*question, size.first - At(10 + 26), size.second - At(8 + 7));
                      screen.Click(*inks, At(127 + 25), At(35 + 7));  // Cancel
                      Capture(screen, *window, "printer-setting.png");
                      screen.Click(*window, At(105 + 25), At(299 + 7));  // OK
                  },
                  [&] { return PrinterSetting(settings); }),
              kDialogOk);
    EXPECT_EQ(settings.values[kSettingMediaType], 3);
    EXPECT_NE(test::ReadText(sandbox.RegistryFile()).find("InkCombination=0"), std::string::npos);

    // Other inks, confirmed: the module works with their tables at once.
    EXPECT_EQ(WithPerson(
                  screen,
                  [&] {
                      const auto window = screen.AwaitWindow("Printer Setting");
                      if (!window) return GiveUp(screen, "Printer Setting");
                      screen.Click(*window, At(200 + 6), At(11 + 6));
                      const auto inks = screen.AwaitWindow("Ink Information");
                      if (!inks) return GiveUp(screen, "Ink Information");
                      screen.Click(*inks, At(80 + 48), At(13 + 6));
                      screen.Keys({"Down", "Return"});
                      screen.Click(*inks, At(72 + 25), At(35 + 7));
                      const auto question = screen.AwaitWindow("Ink Information", *inks);
                      if (!question) return GiveUp(screen, "Ink Information");
                      const auto size = screen.Size(*question).value_or(std::pair(0, 0));
                      screen.Click(*question, size.first - At(120 - 26),
                                   size.second - At(8 + 7));             // OK
                      screen.Click(*window, At(162 + 25), At(299 + 7));  // Cancel
                  },
                  [&] { return PrinterSetting(settings); }),
              kDialogCancel + kDialogInkChanged);
    EXPECT_NE(test::ReadText(sandbox.RegistryFile()).find("InkCombination=1"), std::string::npos);
    const auto alternate = printer_data::MediaOf(printer_data::InkSet::kAlternate);
    int32_t row = 3;
    int32_t field = kPaperThickness;
    int16_t thickness = -1;
    EXPECT_EQ(QUILSET_CALL(module, BeGetPrOptions)(kOptionPaperValue, &row, &field, &thickness),
              kBeOk);
    EXPECT_EQ(thickness, alternate[3].thickness);

    // A display that goes away while a dialog is open ends it, and the host lives on.
    paper = kPaper;
    std::thread person([&] {
        screen.AwaitWindow("Paper Configuration");
        screen.Stop();
    });
    EXPECT_EQ(PaperConfiguration(paper), kDialogUnavailable);
    person.join();
    EXPECT_THAT(paper.values, testing::ElementsAreArray(kPaper.values));
    EXPECT_EQ(PrinterSetting(settings), kDialogUnavailable);
}

}  // namespace
}  // namespace quilset
