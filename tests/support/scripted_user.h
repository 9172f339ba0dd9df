// Plays the user of the module's dialogs without a display: each dialog that runs gets the next
// script, which acts on it as a person would, through the same events that a window reports.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_display.h"

namespace quilset::test {

class ScriptedUser : public platform::DialogDisplay {
public:
    using Script = std::function<void(platform::Dialog&)>;

    // While it lives, dialogs open on it.
    ScriptedUser() : scope_(*this) {}

    // The script for the next dialog that runs. One that leaves its dialog open is a fault:
    // the dialog is then closed, and Faults() tells of it.
    ScriptedUser& Then(Script script);
    // No window can be made from now on.
    void Refuse() { refuse_ = true; }

    // The titles of the dialogs that ran, in order.
    const std::vector<std::string>& Seen() const { return seen_; }
    const std::vector<std::string>& Faults() const { return faults_; }

    bool Open(platform::Dialog& dialog) override;
    void Refresh(platform::Dialog& /*dialog*/, const platform::Control* /*control*/) override {}
    void Focus(platform::Dialog& /*dialog*/, int32_t /*id*/) override {}
    bool Run(platform::Dialog& dialog) override;
    void Close(platform::Dialog& /*dialog*/) override {}

private:
    platform::ScopedDialogDisplay scope_;
    std::deque<Script> scripts_;
    std::vector<std::string> seen_;
    std::vector<std::string> faults_;
    bool refuse_ = false;
};

// What a person does, as the window would report it.
namespace user {

// A click gives the control the focus first, as a click does on the screen.
void Click(platform::Dialog& dialog, int32_t id);
void Focus(platform::Dialog& dialog, int32_t id);
// Types each character into the focused edit; the dialog may refuse any of them.
void Type(platform::Dialog& dialog, std::string_view text);
// Replaces the text of an edit, as selecting it all and typing over it would.
void TypeInto(platform::Dialog& dialog, int32_t id, std::string_view text);
void Press(platform::Dialog& dialog, platform::Key key, bool shift = false);
void Choose(platform::Dialog& dialog, int32_t list, int32_t item);
void Slide(platform::Dialog& dialog, int32_t slider, int32_t position);

}  // namespace user
}  // namespace quilset::test
