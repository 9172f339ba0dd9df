// Where dialogs are shown: in windows drawn by the GUI library, which is loaded by name when a
// dialog opens, or on a display of the caller's own, such as a test's.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace quilset::platform {

class DialogDisplay {
public:
    virtual ~DialogDisplay() = default;

    // Makes a hidden window for the dialog's controls; false when it cannot.
    virtual bool Open(Dialog& dialog) = 0;
    // Shows what the dialog has set in a control, or its title for null.
    virtual void Refresh(Dialog& dialog, const Control* control) = 0;
    virtual void Focus(Dialog& dialog, int32_t id) = 0;
    // Shows the window and reports the user's doings to the dialog until it has ended; false
    // when the display was lost.
    virtual bool Run(Dialog& dialog) = 0;
    virtual void Close(Dialog& dialog) = 0;
};

// Until it is destroyed, dialogs open on `display` in place of the GUI library's windows.
class ScopedDialogDisplay {
public:
    explicit ScopedDialogDisplay(DialogDisplay& display);
    ScopedDialogDisplay(const ScopedDialogDisplay&) = delete;
    ScopedDialogDisplay& operator=(const ScopedDialogDisplay&) = delete;
    ~ScopedDialogDisplay();

private:
    DialogDisplay* previous_;
};

// The display for a dialog that opens now, held while it is open: a ScopedDialogDisplay's, else
// the GUI library's, loaded for the outermost dialog and released after it. Converts to false
// when neither can show windows.
class DisplayLease {
public:
    DisplayLease();
    DisplayLease(const DisplayLease&) = delete;
    DisplayLease& operator=(const DisplayLease&) = delete;
    ~DisplayLease();

    explicit operator bool() const { return display_ != nullptr; }
    DialogDisplay& operator*() const { return *display_; }

private:
    DialogDisplay* display_ = nullptr;
    bool leasedLibrary_ = false;
};

// The name by which the GUI library is loaded.
constexpr const char* kGuiLibraryName = "QuilsetGui.DLL";

}  // namespace quilset::platform
