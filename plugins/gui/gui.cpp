// The GUI library: shows the module's dialogs in FLTK windows and reports the user's doings.
//
// The module decides what every event means; this library draws, and keeps FLTK from ending the
// host's process: the display is opened here first, and FLTK's fatal errors, which may not
// return, jump back to the call that the module made.

#include <X11/Xlib.h>
#include <quilset/gui.h>
#include <unistd.h>

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Slider.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quilset::gui {
namespace {

constexpr Fl_Font kFont = FL_HELVETICA;
constexpr Fl_Font kJapaneseFont = FL_FREE_FONT;  // the UI font lacks half-width katakana
constexpr Fl_Fontsize kFontSize = 13;

// ---- Surviving FLTK's fatal errors ----

enum class Connection { kClosed, kOpen, kLost };
// Every entry point checks this first. It stays kClosed while no display can be opened, so
// Gui_Open may be tried again; kLost is final, because nothing sets it back.
Connection connection = Connection::kClosed;
// The jump target of the innermost Guarded call now running, null outside one. It points into that
// call's stack frame, so Guarded must put the outer value back before it returns.
sigjmp_buf* fatalEscape = nullptr;

// Marks the connection as lost before jumping, so that the entry point that gets control back, and
// each later one, finds FLTK no longer usable. The message is dropped.
[[noreturn]] void OnFatal(const char* /*format*/, ...) {
    connection = Connection::kLost;
    if (fatalEscape != nullptr) siglongjmp(*fatalEscape, 1);
    // Every FLTK call is made inside a guarded call, so this is never reached.
    for (;;) pause();
}

void Silently(const char* /*format*/, ...) {}

// Xlib ends the process when this returns.
int OnConnectionLost(Display* /*display*/) { OnFatal(""); }

// Xlib's default handler would print the error and exit. Returning from this one lets Xlib drop
// the failed request and carry on; the returned value is ignored.
int OnProtocolError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// Runs `action` so that a fatal error inside it returns false instead of ending the process.
// Nothing that owns a resource may live in the frames between.
template <typename Action>
bool Guarded(Action action) {
    // Calls nest: an event reported from inside Gui_Run may lead to Gui_Update, which guards
    // itself again. A fatal error then unwinds only to the innermost call, whose `outer` still
    // names the buffer of the one around it.
    sigjmp_buf escape;
    sigjmp_buf* outer = fatalEscape;
    // Returns 0 when the target is set and 1 when OnFatal jumps here. The 0 argument leaves the
    // signal mask out of it. `outer` is not changed after this line, so its value still holds
    // after the jump.
    if (sigsetjmp(escape, 0) != 0) {
        fatalEscape = outer;
        return false;
    }
    fatalEscape = &escape;
    action();
    fatalEscape = outer;
    return true;
}

// ---- Texts ----

bool NeedsJapaneseFont(std::string_view text) {
    // Every character from U+3000 on has a lead byte of 0xE3 or above.
    for (const char c : text) {
        // Continuation bytes lie between 0x80 and 0xBF and cannot match. U+3042 is E3 81 82 and
        // matches at its first byte; U+00E9 is C3 A9 and does not. The cast matters where char is
        // signed, since the byte would compare as negative.
        if (static_cast<unsigned char>(c) >= 0xE3) return true;
    }
    return false;
}

Fl_Font FontFor(std::string_view text) { return NeedsJapaneseFont(text) ? kJapaneseFont : kFont; }

// FLTK reads "@" as the start of a symbol, and "&" in buttons and menus as a shortcut mark.
std::string Literal(std::string_view text, bool shortcutsMarked) {
    std::string literal;
    for (const char c : text) {
        // Doubling a mark makes FLTK draw it once. "R&D @ 5" becomes "R&&D @@ 5" for a button or
        // list item, and "R&D @@ 5" for a label, where "&" has no special meaning.
        if (c == '@' || (c == '&' && shortcutsMarked)) literal += c;
        literal += c;
    }
    return literal;
}

// ---- Controls ----

struct Window;

// What each of the window's controls shares: its id, and reporting when it takes the focus.
struct Reporter {
    Window* window = nullptr;
    int32_t id = 0;
};

// Declared ahead because the widgets below need the events while Window is still an incomplete
// type; the same goes for ReportFocus.
const GuiEvents& EventsOf(const Window& window);

void ReportFocus(const Reporter& reporter);

// A click gives the focus first, so that the control that had it is left before anything else.
template <typename Widget>
class Tracked : public Widget {
public:
    Tracked(const Reporter& reporter, const GuiControl& control)
        : Widget(control.x, control.y, control.width, control.height), reporter_(reporter) {}

    int handle(int event) override {
        // take_focus() sends FL_FOCUS back through this method, so the focus report goes out
        // before Widget::handle sees the push and can run a callback.
        if (event == FL_PUSH && Fl::visible_focus() && this->visible_focus() &&
            Fl::focus() != this) {
            this->take_focus();
        }
        const int used = Widget::handle(event);
        // A widget that refuses the focus returns 0 and is not reported.
        if (event == FL_FOCUS && used != 0) ReportFocus(reporter_);
        return used;
    }

    // Lets a callback that is given only the widget find its window and id.
    const Reporter& Owner() const { return reporter_; }

private:
    Reporter reporter_;
};

// Draws its caption itself instead of using an FLTK label, and this form of fl_draw does not
// interpret "@". That is why Update hands it the text without passing it through Literal.
class GroupBox : public Fl_Box {
public:
    GroupBox(const GuiControl& control)
        : Fl_Box(control.x, control.y, control.width, control.height) {}

    void SetCaption(std::string_view text) {
        caption_ = text;
        redraw();
    }

protected:
    // An etched frame whose top line runs through the middle of the caption.
    void draw() override {
        fl_font(FontFor(caption_), kFontSize);
        // The height shrinks by as much as the top moves down, so the bottom edge stays put. With
        // y 100, height 50 and a font height of 16, the frame runs from 108 to 150.
        const int middle = y() + fl_height() / 2;
        draw_box(FL_ENGRAVED_FRAME, x(), middle, w(), h() - (middle - y()), FL_BACKGROUND_COLOR);
        if (caption_.empty()) return;
        // A strip in the background colour cuts the gap in the frame's top line, 3 pixels wider
        // than the text on each side. It has to be painted after the frame and before the text.
        const int left = x() + 8;
        const int width = static_cast<int>(fl_width(caption_.c_str())) + 6;
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(left, y(), width, fl_height());
        fl_color(FL_FOREGROUND_COLOR);
        fl_draw(caption_.c_str(), left + 3, y() + fl_height() - fl_descent());
    }

private:
    std::string caption_;
};

// A trackbar: a groove with a knob, and tick marks below it.
class TickSlider : public Tracked<Fl_Slider> {
public:
    static constexpr int kKnobWidth = 15;  // the module centres its scale labels on this

    TickSlider(const Reporter& reporter, const GuiControl& control) : Tracked(reporter, control) {
        type(FL_HOR_SLIDER);
        step(1);
        box(FL_FLAT_BOX);
    }

    void SetTicks(int32_t frequency) {
        ticks_ = frequency;
        redraw();
    }

    // The knob follows the mouse by the same geometry as it is drawn with.
    int handle(int event) override {
        // Push and drag never reach Tracked or Fl_Slider, whose own geometry differs, so taking
        // the focus on a click is repeated here.
        switch (event) {
        case FL_PUSH:
            if (Fl::visible_focus() && Fl::focus() != this) take_focus();
            [[fallthrough]];
        case FL_DRAG: {
            const double range = maximum() - minimum();
            const int span = w() - kKnobWidth;
            const int offset = Fl::event_x() - (x() + kKnobWidth / 2);
            // With a width of 115 the span is 100; for bounds 0 to 10, a pointer 37 pixels right
            // of the groove's start gives 3.7, rounded to 4. The clamp holds the value when the
            // mouse is dragged past an end, and a span below 1 is never divided by.
            const double position =
                std::clamp(std::round(minimum() + offset * range / std::max(span, 1)),
                           std::min(minimum(), maximum()), std::max(minimum(), maximum()));
            // Movement within one step changes nothing and reports nothing. value() does not run
            // the callback, hence the explicit do_callback().
            if (position != value()) {
                value(position);
                redraw();
                do_callback();
            }
            return 1;
        }
        // Each change was already reported during push or drag, so the release is only consumed.
        case FL_RELEASE: return 1;
        default: return Tracked::handle(event);
        }
    }

protected:
    void draw() override {
        draw_box(FL_FLAT_BOX, FL_BACKGROUND_COLOR);
        const int left = x() + kKnobWidth / 2;
        const int span = w() - kKnobWidth;
        const double range = maximum() - minimum();
        // Maps a value to the x of the knob's centre: for bounds 0 to 10 and a span of 100, the
        // value 4 lies 40 pixels right of `left`. An empty range puts everything at `left` instead
        // of dividing by zero.
        const auto at = [&](double value) {
            return left + (range > 0
                               ? static_cast<int>(std::lround((value - minimum()) * span / range))
                               : 0);
        };
        const int grooveY = y() + 8;
        draw_box(FL_DOWN_BOX, left, grooveY - 2, span, 5, FL_DARK2);

        fl_color(active_r() ? FL_FOREGROUND_COLOR : FL_INACTIVE_COLOR);
        // The test for a positive frequency also keeps the loop finite, since a step of 0 would
        // never reach the maximum.
        if (ticks_ > 0 && range > 0) {
            // The extra 0.5 is tolerance for a tick that falls on the maximum. Bounds 0 to 10 with
            // a frequency of 5 give ticks at 0, 5 and 10; with 3 they give 0, 3, 6 and 9.
            for (double tick = minimum(); tick <= maximum() + 0.5; tick += ticks_) {
                fl_yxline(at(tick), y() + h() - 7, y() + h() - 3);
            }
        }
        // Because the span leaves out one knob width, the knob touches the control's left edge at
        // the minimum and its right edge at the maximum, never crossing either.
        const int knob = at(value()) - kKnobWidth / 2;
        draw_box(FL_UP_BOX, knob, y() + 1, kKnobWidth, 16, FL_BACKGROUND_COLOR);
        fl_color(FL_DARK3);
        fl_yxline(knob + kKnobWidth / 2, y() + 5, y() + 12);
        if (Fl::focus() == this) draw_focus(FL_FLAT_BOX, x(), y(), w(), h());
    }

private:
    // 0 draws no ticks.
    int32_t ticks_ = 0;
};

// The push button that Enter stands for, in a darker frame than the others.
class DefaultButton : public Tracked<Fl_Button> {
public:
    using Tracked::Tracked;

protected:
    void draw() override {
        Tracked::draw();
        fl_color(FL_FOREGROUND_COLOR);
        fl_rect(x(), y(), w(), h());
    }
};

// Shows one of four images: up, down, focused, disabled.
class BitmapButton : public Tracked<Fl_Button> {
public:
    BitmapButton(const Reporter& reporter, const GuiControl& control) : Tracked(reporter, control) {
        box(FL_NO_BOX);
        for (int i = 0; i < 4; ++i) {
            const GuiImage& image = control.images[i];
            // Fl_RGB_Image refers to the pixels without copying them, so the template's image
            // bytes, three per pixel, must outlive the window.
            images_[i] = std::make_unique<Fl_RGB_Image>(image.rgb, image.width, image.height, 3);
        }
    }

protected:
    void draw() override {
        // The image may be smaller than the button, so the area around it is cleared first.
        draw_box(FL_FLAT_BOX, FL_BACKGROUND_COLOR);
        // Disabled wins over pressed, and pressed over focused: a focused button held down shows
        // image 1, not 2.
        const int look = !active_r() ? 3 : value() != 0 ? 1 : Fl::focus() == this ? 2 : 0;
        Fl_RGB_Image& image = *images_[look];
        image.draw(x() + (w() - image.w()) / 2, y() + (h() - image.h()) / 2);
    }

private:
    std::unique_ptr<Fl_RGB_Image> images_[4];
};

// ---- The window ----

struct Window : public Fl_Double_Window {
    // The base constructor leaves the window as FLTK's current group, so each widget made by Add
    // becomes its child and is deleted with it. end() closes the group again.
    Window(const GuiWindowTemplate& layout, const char* title, const GuiEvents& guiEvents)
        : Fl_Double_Window(layout.width, layout.height), reports(guiEvents) {
        copy_label(title);
        set_modal();
        // Replaces FLTK's default callback, which would hide the window. Here a close is only a
        // request, and the window stays until hasEnded answers nonzero.
        callback([](Fl_Widget* widget, void*) {
            const auto& self = *static_cast<Window*>(widget);
            // FLTK also runs this callback for an Escape that nothing handled, with the event set
            // to FL_SHORTCUT. Dispatch has already offered that key to the module, so it must not
            // count as a close as well.
            if (Fl::event() != FL_SHORTCUT) self.reports.closeRequested(self.reports.context);
        });
        for (int32_t n = 0; n < layout.controlCount; ++n) Add(layout.controls[n]);
        end();
        position((Fl::w() - w()) / 2, (Fl::h() - h()) / 2);
    }

    void Add(const GuiControl& control) {
        const Reporter reporter{this, control.id};
        Fl_Widget* widget = nullptr;
        switch (control.kind) {
        case kGuiGroup: widget = new GroupBox(control); break;
        case kGuiLine:
            widget = new Fl_Box(FL_THIN_DOWN_FRAME, control.x, control.y, control.width,
                                control.height, nullptr);
            break;
        case kGuiLabel: widget = NewLabel(control); break;
        case kGuiButton:
        case kGuiDefaultButton: widget = NewButton(reporter, control); break;
        case kGuiBitmapButton:
            // Without images the control falls back to a plain push button.
            widget = control.images != nullptr ? new BitmapButton(reporter, control)
                                               : NewButton(reporter, control);
            widget->callback(OnClick, this);
            break;
        case kGuiEdit: {
            auto* input = new Tracked<Fl_Input>(reporter, control);
            // Reports each change as it is typed instead of waiting for the field to lose the
            // focus.
            input->when(FL_WHEN_CHANGED);
            input->textsize(kFontSize);
            input->callback(
                [](Fl_Widget* w, void*) {
                    auto* edit = static_cast<Tracked<Fl_Input>*>(w);
                    const GuiEvents& events = EventsOf(*edit->Owner().window);
                    // The text is the field's own buffer, which a later change of the value may
                    // overwrite or move.
                    events.edited(events.context, edit->Owner().id, edit->value());
                },
                nullptr);
            widget = input;
            break;
        }
        case kGuiList: {
            auto* choice = new Tracked<Fl_Choice>(reporter, control);
            choice->textsize(kFontSize);
            choice->callback(
                [](Fl_Widget* w, void*) {
                    auto* list = static_cast<Tracked<Fl_Choice>*>(w);
                    const GuiEvents& events = EventsOf(*list->Owner().window);
                    events.selected(events.context, list->Owner().id, list->value());
                },
                nullptr);
            widget = choice;
            break;
        }
        case kGuiSlider: {
            auto* slider = new TickSlider(reporter, control);
            slider->when(FL_WHEN_CHANGED);
            slider->callback(
                [](Fl_Widget* w, void*) {
                    auto* trackbar = static_cast<TickSlider*>(w);
                    const GuiEvents& events = EventsOf(*trackbar->Owner().window);
                    events.scrolled(events.context, trackbar->Owner().id,
                                    static_cast<int32_t>(trackbar->value()));
                },
                nullptr);
            widget = slider;
            break;
        }
        // An unknown kind creates no widget and no entry, so later updates for its id do nothing.
        default: return;
        }
        widget->labelsize(kFontSize);
        controls[control.id] = Control{control.kind, widget, {}};
    }

    static Fl_Widget* NewLabel(const GuiControl& control) {
        auto* label = new Fl_Box(control.x, control.y, control.width, control.height);
        // Right alignment wins when both flags are set. With the centre flag alone no side is
        // added, which is how FLTK expresses centring. Wrapped text starts at the top instead of
        // the vertical middle.
        Fl_Align align = FL_ALIGN_INSIDE | FL_ALIGN_CLIP;
        if ((control.flags & kGuiAlignRight) != 0) {
            align |= FL_ALIGN_RIGHT;
        } else if ((control.flags & kGuiAlignCenter) == 0) {
            align |= FL_ALIGN_LEFT;
        }
        if ((control.flags & kGuiWrap) != 0) align |= FL_ALIGN_WRAP | FL_ALIGN_TOP;
        label->align(align);
        return label;
    }

    Fl_Widget* NewButton(const Reporter& reporter, const GuiControl& control) {
        Fl_Button* button = control.kind == kGuiDefaultButton
                                ? new DefaultButton(reporter, control)
                                : new Tracked<Fl_Button>(reporter, control);
        button->callback(OnClick, this);
        return button;
    }

    static void OnClick(Fl_Widget* widget, void* window) {
        auto& self = *static_cast<Window*>(window);
        // The map is filled only during construction, so a handler that calls Gui_Update cannot
        // disturb this loop. The window itself must outlive the report, because the search goes on
        // afterwards.
        for (const auto& [id, control] : self.controls) {
            if (control.widget == widget) self.reports.clicked(self.reports.context, id);
        }
    }

    // Applies the whole state, not just what changed. The values set here do not run the widgets'
    // callbacks, so an update does not come back as an edited, selected or scrolled event. Unknown
    // ids are ignored.
    void Update(int32_t id, const GuiControlState& state) {
        const auto found = controls.find(id);
        if (found == controls.end()) return;
        const int32_t kind = found->second.kind;
        Fl_Widget* widget = found->second.widget;
        const std::string_view text = state.text != nullptr ? state.text : "";
        switch (kind) {
        case kGuiGroup: static_cast<GroupBox*>(widget)->SetCaption(text); break;
        case kGuiEdit: {
            auto* input = static_cast<Fl_Input*>(widget);
            // Setting the value resets the cursor and selection. Skipping an equal text lets the
            // module answer each keystroke with an update without disturbing the user's typing.
            if (text != input->value()) input->value(std::string(text).c_str());
            input->textfont(FontFor(text));
            break;
        }
        case kGuiList: UpdateList(found->second, state); break;
        case kGuiSlider: {
            auto* slider = static_cast<TickSlider*>(widget);
            slider->bounds(state.minimum, state.maximum);
            slider->value(state.position);
            slider->SetTicks(state.tickFrequency);
            break;
        }
        case kGuiLine: break;
        default: {
            const bool button = kind != kGuiLabel;
            // copy_label() keeps its own copy, which the temporary string requires.
            widget->copy_label(Literal(text, button).c_str());
            widget->labelfont(FontFor(text));
        }
        }
        if (state.visible != 0) {
            widget->show();
        } else {
            widget->hide();
        }
        if (state.enabled != 0) {
            widget->activate();
        } else {
            widget->deactivate();
        }
        // Some setters, such as labelfont() and textfont(), only store their value, so the redraw
        // is asked for here.
        widget->redraw();
    }

    struct Control;

    // The menu refers to its labels, which the control keeps. FLTK opens the list as wide as its
    // longest item already, which is what the least width asks for.
    static void UpdateList(Control& list, const GuiControlState& state) {
        auto* choice = static_cast<Fl_Choice*>(list.widget);
        // The old menu still points at these strings until copy() replaces it below; nothing may
        // draw the list in between.
        list.labels.clear();
        for (int32_t i = 0; i < state.itemCount; ++i) {
            list.labels.push_back(Literal(state.items[i], true));
        }
        // Built only after all the labels are in place: a growing vector moves its strings, and
        // pointers taken earlier could dangle. The extra, zeroed item ends the menu, as FLTK finds
        // its length by looking for a null label.
        std::vector<Fl_Menu_Item> items(state.itemCount + 1);
        for (int32_t i = 0; i < state.itemCount; ++i) {
            items[i] = {list.labels[i].c_str(),  0,         nullptr, nullptr, 0, FL_NORMAL_LABEL,
                        FontFor(state.items[i]), kFontSize, 0};
        }
        // Copies the item array but not the label texts, so list.labels has to live unchanged as
        // long as this menu.
        choice->copy(items.data());
        // An index outside the items, such as -1, leaves the list showing no choice.
        const bool selected = state.selection >= 0 && state.selection < state.itemCount;
        if (selected) {
            choice->value(state.selection);
        } else {
            choice->value(static_cast<const Fl_Menu_Item*>(nullptr));
        }
    }

    struct Control {
        int32_t kind = kGuiLabel;
        Fl_Widget* widget = nullptr;      // owned by the window
        std::vector<std::string> labels;  // of a list's items
    };

    // A copy of the caller's table; what its context points to must still outlive the window.
    GuiEvents reports;
    std::map<int32_t, Control> controls;
    // The control to focus once Gui_Run shows the window; 0 means none.
    int32_t pendingFocus = 0;
};

const GuiEvents& EventsOf(const Window& window) { return window.reports; }

void ReportFocus(const Reporter& reporter) {
    const GuiEvents& events = EventsOf(*reporter.window);
    events.focused(events.context, reporter.id);
}

// Reads the event being dispatched, so it is valid only during one. The named keys come first
// because some of them, such as Tab and Enter, also produce text. Of the rest, a letter yields
// kGuiKeyText, and a key that types nothing yields kGuiKeyOther.
int32_t KeyOf(int key) {
    switch (key) {
    case FL_Tab: return kGuiKeyTab;
    case FL_Enter:
    case FL_KP_Enter: return kGuiKeyEnter;
    case FL_Escape: return kGuiKeyEscape;
    case FL_BackSpace: return kGuiKeyBackspace;
    case FL_Delete: return kGuiKeyDelete;
    case FL_Left: return kGuiKeyLeft;
    case FL_Right: return kGuiKeyRight;
    case FL_Up: return kGuiKeyUp;
    case FL_Down: return kGuiKeyDown;
    case FL_Home: return kGuiKeyHome;
    case FL_End: return kGuiKeyEnd;
    case FL_Page_Up: return kGuiKeyPageUp;
    case FL_Page_Down: return kGuiKeyPageDown;
    default: return Fl::event_length() > 0 ? kGuiKeyText : kGuiKeyOther;
    }
}

// Every key goes to the module before the focused control sees it.
int Dispatch(int event, Fl_Window* target) {
    auto* window = dynamic_cast<Window*>(target);
    // Goes to Fl::handle_, since Fl::handle would call this dispatcher again without end. The cast
    // gives null for windows that are not a Window, and those keep FLTK's normal handling.
    if (event != FL_KEYBOARD || window == nullptr) return Fl::handle_(event, target);
    const int32_t key = KeyOf(Fl::event_key());
    // The text belongs to FLTK's current event and holds only during the call. `control` covers
    // Ctrl, Alt and Meta alike.
    const GuiKey press{
        .key = key,
        .text = key == kGuiKeyText ? Fl::event_text() : "",
        .shift = Fl::event_state(FL_SHIFT) != 0,
        .control = Fl::event_state(FL_CTRL | FL_ALT | FL_META) != 0,
    };
    // A nonzero answer means the module consumed the key, so the focused control never receives
    // it.
    if (window->reports.keyDown(window->reports.context, &press) != 0) return 1;
    return Fl::handle_(event, target);
}

}  // namespace
}  // namespace quilset::gui

using quilset::gui::Connection;
using quilset::gui::connection;
using quilset::gui::Guarded;

// Gives the interface's opaque handle a definition, so the functions below can reach the window's
// members directly.
struct GuiWindow : quilset::gui::Window {
    using Window::Window;
};

int32_t Gui_Open(void) {
    using namespace quilset::gui;
    // A repeated call succeeds without setting anything up again, but a lost connection is not
    // reopened.
    if (connection != Connection::kClosed) return connection == Connection::kOpen ? 0 : -1;
    // Opened here because FLTK treats a display it cannot open as a fatal error; this way it is an
    // ordinary -1.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return -1;
    // Installed before the first call that could fail fatally.
    Fl::fatal = OnFatal;
    Fl::error = Silently;
    Fl::warning = Silently;
    const bool opened = Guarded([display] {
        fl_open_display(display);
        Fl::scheme("gtk+");
        Fl::visible_focus(1);
        Fl::set_font(kJapaneseFont, "VL PGothic");
        Fl::event_dispatch(Dispatch);
        XSetIOErrorHandler(OnConnectionLost);
        XSetErrorHandler(OnProtocolError);
    });
    // OnFatal has already set kLost, so later attempts fail as well.
    if (!opened) return -1;
    connection = Connection::kOpen;
    return 0;
}

// Returns null if the display is not open or is lost while the window is being built. The window
// stays hidden until Gui_Run.
GuiWindow* Gui_CreateWindow(const GuiWindowTemplate* layout, const char* title,
                            const GuiEvents* events) {
    if (connection != Connection::kOpen) return nullptr;
    GuiWindow* window = nullptr;
    if (!Guarded([&] { window = new GuiWindow(*layout, title, *events); })) return nullptr;
    return window;
}

void Gui_SetTitle(GuiWindow* window, const char* title) {
    if (connection == Connection::kOpen) Guarded([&] { window->copy_label(title); });
}

void Gui_Update(GuiWindow* window, int32_t id, const GuiControlState* state) {
    if (connection == Connection::kOpen) Guarded([&] { window->Update(id, *state); });
}

void Gui_SetFocus(GuiWindow* window, int32_t id) {
    if (connection != Connection::kOpen) return;
    Guarded([&] {
        const auto found = window->controls.find(id);
        if (found == window->controls.end()) return;
        // Before the window is shown the id is only remembered, and the last call wins. Afterwards
        // the focus moves at once, which also reports it as focused.
        if (window->shown()) {
            found->second.widget->take_focus();
        } else {
            window->pendingFocus = id;
        }
    });
}

// Blocks until the module says the dialog has ended or the window is hidden, handling events
// meanwhile. Returns 0 then, or -1 when the display is not open or is lost on the way.
int32_t Gui_Run(GuiWindow* window) {
    if (connection != Connection::kOpen) return -1;
    const GuiEvents& events = window->reports;
    const bool ran = Guarded([&] {
        // Must come before the pending focus is applied: Gui_SetFocus would otherwise see a hidden
        // window and merely store the id again.
        window->show();
        if (window->pendingFocus != 0) Gui_SetFocus(window, window->pendingFocus);
        while (events.hasEnded(events.context) == 0 && window->shown()) Fl::wait();
        // No event loop runs after the return, so the flush is what sends the hiding to the X
        // server; without it the dialog could linger on the screen.
        window->hide();
        Fl::flush();
    });
    return ran ? 0 : -1;
}

// Must not be called from one of the window's own events, because the widget's callback and
// Gui_Run still use the window once the event returns.
void Gui_DestroyWindow(GuiWindow* window) {
    // After a lost display the window's resources go with the connection.
    if (connection == Connection::kOpen) Guarded([&] { delete window; });
}
