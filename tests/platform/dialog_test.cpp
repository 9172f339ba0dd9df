/*
 * Plays scripted input against a dialog and checks the order of the events it reports, the focus,
 * the values its controls hold and the result of DoModal. RecordingDialog builds on kLayout and
 * writes notifications into events; PlayOn hands a script to a ScriptedUser and runs the dialog
 * until something closes it. Expectations inside a script see the dialog while it is open, those
 * after PlayOn what is left. The last two tests go without a scripted user: one opens dialogs that
 * must fail, the other converts text for display.
 */
#include "platform/dialog.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/display_text.h"
#include "support/scripted_user.h"

namespace quilset::platform {
namespace {

using testing::ElementsAre;
namespace user = test::user;

constexpr int32_t kField = 10;
constexpr int32_t kOther = 11;
constexpr int32_t kApply = 12;
constexpr int32_t kHiddenButton = 13;
constexpr int32_t kSlider = 14;

// The order here is the Tab order, whatever the ids: kSlider, 14, comes before kApply, 12. The
// group, the label and the hidden button are passed over.
constexpr ControlTemplate kControls[] = {
    {ControlKind::kGroup, 20, "Group"},
    {ControlKind::kLabel, 21, "Label"},
    {ControlKind::kEdit, kField, "1"},
    {ControlKind::kList, kOther},
    {ControlKind::kSlider, kSlider},
    {ControlKind::kButton, kHiddenButton, "Hidden", {}, kHidden},
    {ControlKind::kDefaultButton, kIdOk, "OK"},
    {ControlKind::kButton, kIdCancel, "Cancel"},
    {ControlKind::kButton, kApply, "Apply"},
};
constexpr DialogTemplate kLayout{"Events", 100, 100, kControls};

// Writes down what it is told, in order.
class RecordingDialog : public Dialog {
public:
    RecordingDialog() : Dialog(kLayout) {}
    std::vector<std::string> events;

protected:
    void OnClicked(int32_t id) override { events.push_back("click " + std::to_string(id)); }
    void OnKillFocus(int32_t id) override {
        // The text is read at the moment of leaving, so the event shows whether the typed value
        // had arrived by then.
        events.push_back("leave " + std::to_string(id) + " " + Item(id).Text());
    }
    void OnHScroll(int32_t id) override { events.push_back("scroll " + std::to_string(id)); }
    void OnOK() override {
        events.emplace_back("ok");
        // The base version closes the dialog with kIdOk; without this call the click would be
        // recorded but the dialog would not end.
        Dialog::OnOK();
    }
};

int32_t PlayOn(RecordingDialog& dialog, const test::ScriptedUser::Script& script) {
    test::ScriptedUser player;
    player.Then(script);
    return dialog.DoModal();
}

TEST(Dialog, TabMovesBetweenTheControlsThatTakeTheFocus) {
    RecordingDialog dialog;
    std::vector<int32_t> visited;
    EXPECT_EQ(PlayOn(dialog,
                     [&visited](Dialog& d) {
                         visited.push_back(d.Focus());
                         // Six controls take the focus, so the sixth Tab is back on kField.
                         for (int i = 0; i < 6; ++i) {
                             user::Press(d, Key::kTab);
                             visited.push_back(d.Focus());
                         }
                         // With true, Tab goes backwards: from kField round to kApply, then to
                         // kIdCancel.
                         user::Press(d, Key::kTab, true);
                         user::Press(d, Key::kTab, true);
                         visited.push_back(d.Focus());
                         user::Press(d, Key::kEscape);
                     }),
              kIdCancel);
    EXPECT_THAT(visited,
                ElementsAre(kField, kOther, kSlider, kIdOk, kIdCancel, kApply, kField, kIdCancel));
    // kField loses the focus twice, on the first Tab and on the first backward one; leaving the
    // list, the slider or a button adds no event.
    EXPECT_THAT(dialog.events, ElementsAre("leave 10 1", "leave 10 1"));
}

TEST(Dialog, AFieldIsLeftBeforeTheButtonThatTookTheFocusIsClicked) {
    RecordingDialog dialog;
    EXPECT_EQ(PlayOn(dialog,
                     [](Dialog& d) {
                         user::TypeInto(d, kField, "42");
                         user::Click(d, kApply);
                         user::Click(d, kHiddenButton);  // not shown, so not clicked
                         // 300 lies beyond the slider's end and is held at 100.
                         user::Slide(d, kSlider, 300);
                         EXPECT_EQ(d.Item(kSlider).Position(), 100);
                         user::Click(d, kIdOk);
                     }),
              kIdOk);
    // The field is left once, by the click on kApply. OK arrives through OnOK and not OnClicked,
    // so it has no click entry.
    EXPECT_THAT(dialog.events, ElementsAre("leave 10 42", "click 12", "scroll 14", "ok"));
}

TEST(Dialog, EnterClicksTheFocusedButtonOrElseOk) {
    // With the edit field or the list focused, Enter falls to OK; a focused Cancel is clicked
    // itself.
    const std::pair<int32_t, int32_t> cases[] = {
        {kField, kIdOk}, {kOther, kIdOk}, {kIdCancel, kIdCancel}, {kIdOk, kIdOk}};
    for (const auto& [focus, result] : cases) {
        RecordingDialog dialog;
        EXPECT_EQ(PlayOn(dialog,
                         [focus = focus](Dialog& d) {
                             user::Focus(d, focus);
                             user::Press(d, Key::kEnter);
                         }),
                  result)
            << focus;
    }
    RecordingDialog closed;
    EXPECT_EQ(PlayOn(closed, [](Dialog& d) { d.UserClosed(); }), kIdCancel);
}

TEST(Dialog, ListsAndSlidersKeepTheirValuesInRange) {
    RecordingDialog dialog;
    EXPECT_EQ(PlayOn(dialog,
                     [](Dialog& d) {
                         Control& list = d.Item(kOther);
                         list.AddString("a");
                         list.AddString("b");
                         // Two strings have the indices 0 and 1, so 2 leaves nothing selected; Up
                         // then lands on the first.
                         list.SetSelection(2);
                         EXPECT_EQ(list.Selection(), -1);
                         user::Focus(d, kOther);
                         user::Press(d, Key::kUp);
                         EXPECT_EQ(list.Selection(), 0);
                         user::Press(d, Key::kEnd);
                         EXPECT_EQ(list.Selection(), 1);

                         Control& slider = d.Item(kSlider);
                         slider.SetPosition(50);
                         // Narrowing the range moves the position along: 50 becomes 5.
                         slider.SetRange(-5, 5);
                         EXPECT_EQ(slider.Position(), 5);
                         EXPECT_EQ(&d.Item(999), &d.Item(998));  // a detached control
                         user::Click(d, kIdCancel);
                     }),
              kIdCancel);
}

TEST(Dialog, OpensNowhereWithoutTheGuiLibrary) {
    RecordingDialog dialog;  // no test display, and no library beside this program
    EXPECT_EQ(dialog.DoModal(), kDialogFailed);
    Dialog unknown(12345);
    EXPECT_EQ(unknown.DoModal(), kDialogFailed);
}

TEST(DisplayText, InvalidUtf8IsTakenAsLatin1) {
    // characters counts characters, not bytes: the two katakana take six bytes, while in a text
    // taken as Latin-1 each byte is one character.
    const struct {
        std::string_view text;
        std::string_view shown;
        int32_t characters;
    } cases[] = {
        {"plain", "plain", 5},
        {"\xEF\xBD\xB7\xEF\xBD\xAC", "\xEF\xBD\xB7\xEF\xBD\xAC", 2},  // half-width katakana
        {"Gr\xFC\xDF", "Gr\xC3\xBC\xC3\x9F", 4},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF", 2},              // an overlong form is not UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", 3},  // nor is a surrogate
        {"\xE2\x82", "\xC3\xA2\xC2\x82", 2},              // nor a sequence cut short
    };
    for (const auto& [text, shown, characters] : cases) {
        EXPECT_EQ(DisplayText(text), shown) << text;
        EXPECT_EQ(CharacterCount(text), characters) << text;
    }
}

}  // namespace
}  // namespace quilset::platform
