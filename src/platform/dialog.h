// Modal dialogs. A Dialog holds the state of each of its controls and decides what the user's
// doings mean; a DialogDisplay only shows that state and reports those doings, so a dialog
// behaves the same in a real window and in a test that plays the user.
//
// The rules are those that users of such dialogs expect: Tab and Shift+Tab move between the
// controls that take the focus, Escape and the close box cancel, Enter clicks the focused push
// button or else the OK button. A control that loses the focus is told so before anything that
// the new focus does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog_template.h"

namespace quilset::platform {

// Results of Dialog::DoModal, and the ids of the OK and Cancel buttons.
constexpr int32_t kIdOk = 1;
constexpr int32_t kIdCancel = 2;
constexpr int32_t kDialogFailed = -1;
// The question's text in the box of Dialog::AskOkCancel.
constexpr int32_t kQuestionText = 3;

class Dialog;

class Control {
public:
    Control(Dialog& owner, const ControlTemplate& layout);

    const ControlTemplate& Layout() const { return *layout_; }
    int32_t Id() const { return layout_->id; }
    ControlKind Kind() const { return layout_->kind; }
    bool IsVisible() const { return visible_; }
    // Whether Tab stops here.
    bool TakesFocus() const;

    const std::string& Text() const { return text_; }
    void SetText(std::string_view text);
    void Show(bool visible);

    // Lists. An item's length is in characters.
    void ResetContent();
    void AddString(std::string_view item);
    const std::vector<std::string>& Items() const { return items_; }
    int32_t ItemLength(int32_t index) const;  // -1 when there is no such item
    // An index that is not an item's selects nothing.
    void SetSelection(int32_t index);
    int32_t Selection() const { return selection_; }  // -1 for none
    void SetDroppedWidth(int32_t pixels);
    int32_t DroppedWidth() const { return droppedWidth_; }

    // Sliders. The position always lies in the range.
    void SetRange(int32_t minimum, int32_t maximum);
    void SetTickFrequency(int32_t steps);
    void SetPageSize(int32_t steps) { pageSize_ = steps; }
    void SetLineSize(int32_t steps) { lineSize_ = steps; }
    void SetPosition(int32_t position);
    int32_t Minimum() const { return minimum_; }
    int32_t Maximum() const { return maximum_; }
    int32_t Position() const { return position_; }
    int32_t TickFrequency() const { return tickFrequency_; }
    int32_t PageSize() const { return pageSize_; }
    int32_t LineSize() const { return lineSize_; }

private:
    friend class Dialog;
    void Changed();

    Dialog* owner_;
    const ControlTemplate* layout_;
    std::string text_;
    bool visible_;
    std::vector<std::string> items_;
    int32_t selection_ = -1;
    int32_t droppedWidth_ = 0;
    int32_t minimum_ = 0;
    int32_t maximum_ = 100;
    int32_t position_ = 0;
    int32_t tickFrequency_ = 1;
    int32_t pageSize_ = 20;
    int32_t lineSize_ = 1;
};

enum class Key {
    kText,  // a key that types something; what it types is in KeyPress::text
    kTab,
    kEnter,
    kEscape,
    kBackspace,
    kDelete,
    kLeft,
    kRight,
    kUp,
    kDown,
    kHome,
    kEnd,
    kPageUp,
    kPageDown,
    kOther,  // types nothing: a modifier, a function key
};

struct KeyPress {
    Key key = Key::kText;
    std::string text;  // UTF-8
    bool shift = false;
    bool control = false;  // or another modifier that makes a shortcut of the key
};

// Moves values between a dialog's members and its controls.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool save) : dialog_(dialog), save_(save) {}
    // A list's selection, -1 for none.
    void ListIndex(int32_t id, int32_t& index);

private:
    Dialog& dialog_;
    bool save_;
};

class DialogDisplay;

class Dialog {
public:
    // From the registered template of that number.
    explicit Dialog(int32_t templateNumber);
    explicit Dialog(const DialogTemplate& layout);
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    virtual ~Dialog();

    // Shows the dialog until it ends: kIdOk, kIdCancel, or kDialogFailed when there is no
    // template or no window can be shown.
    [[nodiscard]] int32_t DoModal();
    void EndDialog(int32_t result);
    bool HasEnded() const { return ended_; }

    const DialogTemplate& Layout() const { return *layout_; }
    const std::string& Title() const { return title_; }
    void SetTitle(std::string_view title);

    // Every id of the template has a control; any other gives a detached one.
    Control& Item(int32_t id);
    const Control& Item(int32_t id) const;
    const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

    // The control that has the keyboard focus, 0 for none.
    int32_t Focus() const { return focus_; }

    // Asks a question with OK and Cancel buttons, over this dialog: kIdOk or kIdCancel, or
    // kDialogFailed.
    [[nodiscard]] int32_t AskOkCancel(std::string_view text);

    // What the user does, as the display reports it.
    void UserFocused(int32_t id);
    void UserClicked(int32_t id);
    void UserEdited(int32_t id, std::string_view text);
    void UserSelected(int32_t id, int32_t selection);
    void UserScrolled(int32_t id, int32_t position);
    // True when the key is used up; otherwise the focused control handles it as usual.
    bool UserKey(const KeyPress& key);
    void UserClosed();

protected:
    // After the controls exist and before the window shows. Loads the members into them.
    virtual void OnInitDialog();
    virtual void DoDataExchange(DataExchange& /*exchange*/) {}
    // Saves the controls into the members, then ends with kIdOk.
    virtual void OnOK();
    virtual void OnCancel();
    // A click on a button other than OK and Cancel.
    virtual void OnClicked(int32_t /*id*/) {}
    // An edit lost the focus.
    virtual void OnKillFocus(int32_t /*id*/) {}
    // A slider's position was changed by the user.
    virtual void OnHScroll(int32_t /*id*/) {}
    // Sees every key press before the dialog's own rules; true uses it up.
    virtual bool PreTranslateMessage(const KeyPress& /*key*/) { return false; }

    void UpdateData(bool save);

private:
    friend class Control;
    void ControlChanged(const Control& control);
    void MoveFocus(int32_t id, bool tellDisplay);
    void Tab(bool backwards);
    bool SliderKey(Control& slider, Key key);
    bool ListKey(Control& list, Key key);

    const DialogTemplate* layout_;
    std::string title_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::unique_ptr<Control> detached_;
    DialogDisplay* display_ = nullptr;
    int32_t focus_ = 0;
    int32_t result_ = 0;
    bool ended_ = false;
};

}  // namespace quilset::platform
