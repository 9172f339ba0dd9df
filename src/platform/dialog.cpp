/*
 * Runs a modal dialog from a template and holds the state of its controls. DoModal builds the
 * controls, opens a window through a leased display, loads the members and hands control to the
 * display's Run; EndDialog only records a result and raises a flag. Changes made by the program
 * pass through the Control setters and Changed to the display, while the user's doings arrive
 * through the User methods, which write the state and call the virtual handlers. DataExchange
 * carries values between members and controls, one direction per pass.
 */
#include "platform/dialog.h"

#include <algorithm>
#include <array>

#include "platform/dialog_display.h"
#include "platform/display_text.h"

namespace quilset::platform {
namespace {

// Being a label, the detached control takes no focus and fails the kind checks in the User
// methods, so events for an unknown id do nothing.
constexpr ControlTemplate kDetachedLayout{.kind = ControlKind::kLabel};

bool IsPushButton(ControlKind kind) {
    return kind == ControlKind::kButton || kind == ControlKind::kDefaultButton ||
           kind == ControlKind::kBitmapButton;
}

}  // namespace

// ---- Control ----

Control::Control(Dialog& owner, const ControlTemplate& layout)
    : owner_(&owner),
      layout_(&layout),
      text_(layout.text),
      visible_((layout.flags & kHidden) == 0) {}

bool Control::TakesFocus() const {
    switch (Kind()) {
    case ControlKind::kLabel:
    case ControlKind::kGroup:
    case ControlKind::kLine: return false;
    default: return visible_;
    }
}

// Like the other setters that call Changed, this updates the state first, because the display
// reads it back from the control.
void Control::SetText(std::string_view text) {
    text_ = text;
    Changed();
}

void Control::Show(bool visible) {
    visible_ = visible;
    Changed();
}

void Control::ResetContent() {
    items_.clear();
    selection_ = -1;
    Changed();
}

void Control::AddString(std::string_view item) {
    items_.emplace_back(item);
    Changed();
}

// Counts characters, not bytes, so an item with multi-byte letters gives less than its string's
// size.
int32_t Control::ItemLength(int32_t index) const {
    if (index < 0 || index >= std::ssize(items_)) return -1;
    return CharacterCount(items_[index]);
}

void Control::SetSelection(int32_t index) {
    selection_ = index >= 0 && index < std::ssize(items_) ? index : -1;
    Changed();
}

void Control::SetDroppedWidth(int32_t pixels) {
    droppedWidth_ = pixels;
    Changed();
}

// A maximum below the minimum is raised to it, which std::clamp needs. With position 0,
// SetRange(10, 5) gives the range 10 to 10 and moves the position to 10.
void Control::SetRange(int32_t minimum, int32_t maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, minimum_, maximum_);
    Changed();
}

void Control::SetTickFrequency(int32_t steps) {
    tickFrequency_ = steps;
    Changed();
}

void Control::SetPosition(int32_t position) {
    position_ = std::clamp(position, minimum_, maximum_);
    Changed();
}

// The detached control has no owner, so its changes reach no display.
void Control::Changed() {
    if (owner_ != nullptr) owner_->ControlChanged(*this);
}

// ---- DataExchange ----

void DataExchange::ListIndex(int32_t id, int32_t& index) {
    // When saving, the member takes the list's selection; when loading, an index without an item
    // leaves the list with none selected.
    Control& list = dialog_.Item(id);
    if (save_) {
        index = list.Selection();
    } else {
        list.SetSelection(index);
    }
}

// ---- Dialog ----

Dialog::Dialog(int32_t templateNumber) : layout_(FindDialogTemplate(templateNumber)) {}

Dialog::Dialog(const DialogTemplate& layout) : layout_(&layout) {}

Dialog::~Dialog() = default;

// Each run rebuilds the title and controls from the template, so references from Item to an
// earlier run's controls end here, and a title set before the call is replaced.
int32_t Dialog::DoModal() {
    if (layout_ == nullptr) return kDialogFailed;
    // The lease lasts until this function returns, which keeps the display alive through Close.
    const DisplayLease display;
    if (!display) return kDialogFailed;

    title_ = layout_->title;
    controls_.clear();
    for (const ControlTemplate& control : layout_->controls) {
        controls_.push_back(std::make_unique<Control>(*this, control));
    }
    ended_ = false;
    // Failure is the result until EndDialog sets another.
    result_ = kDialogFailed;
    if (!(*display).Open(*this)) return kDialogFailed;

    // Open has to succeed before display_ is set; from here on every change is sent at once. The
    // refreshes below send the state that the controls already have.
    display_ = &*display;
    display_->Refresh(*this, nullptr);
    for (const auto& control : controls_) display_->Refresh(*this, control.get());
    const auto first =
        std::ranges::find_if(controls_, [](const auto& c) { return c->TakesFocus(); });
    focus_ = first != controls_.end() ? (*first)->Id() : 0;

    // The handler may already end the dialog. Run is then skipped, and the result it set stands.
    OnInitDialog();
    if (focus_ != 0) display_->Focus(*this, focus_);
    if (!ended_ && !display_->Run(*this)) result_ = kDialogFailed;

    display_->Close(*this);
    // Setters called after this change the state alone.
    display_ = nullptr;
    return result_;
}

// Does not close the window itself: the display learns of the end through HasEnded, and DoModal
// closes it after Run returns. A later call replaces the result.
void Dialog::EndDialog(int32_t result) {
    result_ = result;
    ended_ = true;
}

void Dialog::SetTitle(std::string_view title) {
    title_ = title;
    if (display_ != nullptr) display_->Refresh(*this, nullptr);
}

// The first control with the id wins. All unknown ids share one detached control, so text set
// under one of them is read back under another.
Control& Dialog::Item(int32_t id) {
    for (const auto& control : controls_) {
        if (control->Id() == id) return *control;
    }
    if (!detached_) {
        detached_ = std::make_unique<Control>(*this, kDetachedLayout);
        // Cleared after construction, because the constructor takes an owner by reference.
        detached_->owner_ = nullptr;
    }
    return *detached_;
}

// Shares the lookup above, which may create the detached control even for a const caller.
const Control& Dialog::Item(int32_t id) const { return const_cast<Dialog*>(this)->Item(id); }

int32_t Dialog::AskOkCancel(std::string_view text) {
    // In dialog units: wide enough for some sixty characters a line, and high enough for the
    // lines that the text takes, up to twelve.
    constexpr int16_t kWidth = 220;
    constexpr int16_t kMargin = 10;
    constexpr int16_t kTextTop = 12;
    constexpr int16_t kCharactersPerLine = 58;
    constexpr int32_t kMostLines = 12;
    constexpr int16_t kLineHeight = 10;
    constexpr int16_t kButtonWidth = 52;
    constexpr int16_t kButtonHeight = 14;
    constexpr int16_t kButtonGap = 6;
    constexpr int16_t kTextToButtons = 12;
    constexpr int16_t kBottomMargin = 8;
    constexpr int16_t kCancelX = kWidth - kMargin - kButtonWidth;
    constexpr int16_t kOkX = kCancelX - kButtonGap - kButtonWidth;

    // Rounds up to whole lines: 130 characters give (130 + 57) / 58 = 3 lines, so the text is 30
    // high, the buttons start at 54 and the box is 76 high. An empty text still gets one line.
    const auto lines = static_cast<int16_t>(std::clamp<int32_t>(
        (CharacterCount(text) + kCharactersPerLine - 1) / kCharactersPerLine, 1, kMostLines));
    const auto textHeight = static_cast<int16_t>(lines * kLineHeight);
    const auto buttonsTop = static_cast<int16_t>(kTextTop + textHeight + kTextToButtons);
    const std::array<ControlTemplate, 3> controls = {{
        {ControlKind::kLabel,
         kQuestionText,
         text,
         {kMargin, kTextTop, kWidth - 2 * kMargin, textHeight},
         kWrap},
        {ControlKind::kDefaultButton, kIdOk, "OK", {kOkX, buttonsTop, kButtonWidth, kButtonHeight}},
        {ControlKind::kButton,
         kIdCancel,
         "Cancel",
         {kCancelX, buttonsTop, kButtonWidth, kButtonHeight}},
    }};
    // The question keeps a pointer to this layout, so it must be declared before the question and
    // outlive it.
    const DialogTemplate layout{
        .title = title_,
        .width = kWidth,
        .height = static_cast<int16_t>(buttonsTop + kButtonHeight + kBottomMargin),
        .controls = controls,
    };
    Dialog question(layout);
    return question.DoModal();
}

// The display has moved the focus already and is not told again.
void Dialog::UserFocused(int32_t id) { MoveFocus(id, false); }

// Enter also comes through here, so a missing or hidden OK button is not pressed by it.
void Dialog::UserClicked(int32_t id) {
    const Control& button = Item(id);
    if (ended_ || !IsPushButton(button.Kind()) || !button.IsVisible()) return;
    if (id == kIdOk) {
        OnOK();
    } else if (id == kIdCancel) {
        OnCancel();
    } else {
        OnClicked(id);
    }
}

void Dialog::UserEdited(int32_t id, std::string_view text) {
    Control& edit = Item(id);
    if (edit.Kind() == ControlKind::kEdit) edit.text_ = text;  // the display shows it already
}

void Dialog::UserSelected(int32_t id, int32_t selection) {
    Control& list = Item(id);
    if (list.Kind() != ControlKind::kList) return;
    list.selection_ = selection >= 0 && selection < std::ssize(list.items_) ? selection : -1;
}

// The handler runs even when the position stays the same.
void Dialog::UserScrolled(int32_t id, int32_t position) {
    Control& slider = Item(id);
    if (slider.Kind() != ControlKind::kSlider) return;
    slider.position_ = std::clamp(position, slider.minimum_, slider.maximum_);
    OnHScroll(id);
}

// The dialog's own PreTranslateMessage comes first and can take even Escape or Enter. After the
// end, keys are swallowed.
bool Dialog::UserKey(const KeyPress& key) {
    if (ended_) return true;
    if (PreTranslateMessage(key)) return true;
    Control& focused = Item(focus_);
    switch (key.key) {
    case Key::kTab: Tab(key.shift); return true;
    case Key::kEscape: OnCancel(); return true;
    case Key::kEnter: UserClicked(IsPushButton(focused.Kind()) ? focus_ : kIdOk); return true;
    default: break;
    }
    if (focused.Kind() == ControlKind::kSlider) return SliderKey(focused, key.key);
    if (focused.Kind() == ControlKind::kList) return ListKey(focused, key.key);
    return false;
}

void Dialog::UserClosed() {
    if (!ended_) OnCancel();
}

// An override that fills lists must do so before this loads the members, since a selection in an
// empty list becomes -1.
void Dialog::OnInitDialog() { UpdateData(false); }

void Dialog::OnOK() {
    UpdateData(true);
    EndDialog(kIdOk);
}

void Dialog::OnCancel() { EndDialog(kIdCancel); }

void Dialog::UpdateData(bool save) {
    DataExchange exchange(*this, save);
    DoDataExchange(exchange);
}

void Dialog::ControlChanged(const Control& control) {
    if (display_ != nullptr) display_->Refresh(*this, &control);
}

// The new focus is stored before the display is told, so a report of the same id coming back
// through UserFocused stops at the first line. OnKillFocus runs last and sees the new focus.
void Dialog::MoveFocus(int32_t id, bool tellDisplay) {
    if (id == focus_) return;
    const int32_t leaving = focus_;
    focus_ = id;
    if (tellDisplay && display_ != nullptr) display_->Focus(*this, id);
    if (leaving != 0 && Item(leaving).Kind() == ControlKind::kEdit) OnKillFocus(leaving);
}

void Dialog::Tab(bool backwards) {
    std::vector<int32_t> stops;
    for (const auto& control : controls_) {
        if (control->TakesFocus()) stops.push_back(control->Id());
    }
    if (stops.empty()) return;
    const auto current = std::ranges::find(stops, focus_);
    const auto count = std::ssize(stops);
    // Adding count - 1 steps back without a negative remainder: from stop 0 of 4, (0 + 3) % 4 is
    // 3. When the focus is on no stop, the start is chosen so that Tab reaches the first and
    // Shift+Tab the last.
    const auto at = current == stops.end() ? (backwards ? 0 : count - 1) : current - stops.begin();
    MoveFocus(stops[(at + (backwards ? count - 1 : 1)) % count], true);
}

// Left and Up step down, Right and Down step up, by a line; Page Up and Page Down by a page.
bool Dialog::SliderKey(Control& slider, Key key) {
    int32_t position = slider.Position();
    switch (key) {
    case Key::kLeft:
    case Key::kUp: position -= slider.LineSize(); break;
    case Key::kRight:
    case Key::kDown: position += slider.LineSize(); break;
    case Key::kPageUp: position -= slider.PageSize(); break;
    case Key::kPageDown: position += slider.PageSize(); break;
    case Key::kHome: position = slider.Minimum(); break;
    case Key::kEnd: position = slider.Maximum(); break;
    default: return false;
    }
    // Clamps the sum: 95 plus a page of 20 in a range up to 100 gives 100.
    slider.SetPosition(position);
    OnHScroll(slider.Id());
    return true;
}

// Up and Down choose the item before or after the selected one without opening the list.
bool Dialog::ListKey(Control& list, Key key) {
    // An empty list gives -1 here and leaves the key unused. With nothing selected, both Up and
    // Down choose item 0.
    const auto last = static_cast<int32_t>(std::ssize(list.Items()) - 1);
    if (last < 0) return false;
    switch (key) {
    case Key::kUp: list.SetSelection(std::max(0, list.Selection() - 1)); return true;
    case Key::kDown: list.SetSelection(std::min(last, list.Selection() + 1)); return true;
    case Key::kHome: list.SetSelection(0); return true;
    case Key::kEnd: list.SetSelection(last); return true;
    default: return false;
    }
}

}  // namespace quilset::platform
