/*
 * Answers the dialog display's calls from a queue of scripts instead of a window. Run hands each
 * dialog to the front script, notes its title, and records a fault when no script is left or the
 * dialog stays open. The functions in the user namespace are what scripts call to turn clicks and
 * typing into dialog events.
 */
#include "support/scripted_user.h"

namespace quilset::test {

using platform::Dialog;
using platform::Key;

ScriptedUser& ScriptedUser::Then(Script script) {
    scripts_.push_back(std::move(script));
    return *this;
}

bool ScriptedUser::Open(Dialog& /*dialog*/) { return !refuse_; }

bool ScriptedUser::Run(Dialog& dialog) {
    seen_.push_back(dialog.Title());
    if (scripts_.empty()) {
        faults_.push_back("no script for " + dialog.Title());
    } else {
        // The script leaves the queue before it runs, so a dialog that it causes to run in turn
        // gets the next script.
        const Script script = std::move(scripts_.front());
        scripts_.pop_front();
        script(dialog);
    }
    if (!dialog.HasEnded()) {
        faults_.push_back(dialog.Title() + " was left open");
        dialog.UserClosed();
    }
    return true;
}

namespace user {

void Click(Dialog& dialog, int32_t id) {
    Focus(dialog, id);
    dialog.UserClicked(id);
}

void Focus(Dialog& dialog, int32_t id) { dialog.UserFocused(id); }

void Type(Dialog& dialog, std::string_view text) {
    for (const char c : text) {
        if (dialog.UserKey({.key = Key::kText, .text = std::string(1, c)})) continue;
        const int32_t id = dialog.Focus();
        // Reached only when the dialog did not use up the key: with "1" in the edit, typing 2
        // reports "12".
        dialog.UserEdited(id, dialog.Item(id).Text() + c);
    }
}

void TypeInto(Dialog& dialog, int32_t id, std::string_view text) {
    Focus(dialog, id);
    dialog.UserEdited(id, "");
    Type(dialog, text);
}

void Press(Dialog& dialog, Key key, bool shift) {
    const bool usedUp = dialog.UserKey({.key = key, .shift = shift});
    const int32_t id = dialog.Focus();
    if (!usedUp && key == Key::kBackspace && !dialog.Item(id).Text().empty()) {
        std::string text = dialog.Item(id).Text();
        text.pop_back();
        dialog.UserEdited(id, text);
    }
}

void Choose(Dialog& dialog, int32_t list, int32_t item) {
    Focus(dialog, list);
    dialog.UserSelected(list, item);
}

void Slide(Dialog& dialog, int32_t slider, int32_t position) {
    Focus(dialog, slider);
    dialog.UserScrolled(slider, position);
}

}  // namespace user
}  // namespace quilset::test
