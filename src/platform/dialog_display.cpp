/*
 * Shows dialogs in windows of a GUI library that is bound at run time. A DisplayLease gives the
 * display set by ScopedDialogDisplay if there is one, and otherwise the shared library display,
 * which the first lease loads and the last one releases. GuiLibraryDisplay turns a dialog's layout
 * and state into the library's C structures, and EventsFor turns the library's callbacks into
 * calls of the dialog's User methods. The structures are kept per dialog until its window is
 * destroyed.
 */
#include "platform/dialog_display.h"

#include <quilset/gui.h>

#include <array>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_text.h"
#include "platform/library.h"
#include "platform/module_lifetime.h"

namespace quilset::platform {
namespace {

// While this is set, new leases use it and leave the library alone.
DialogDisplay* displayOverride = nullptr;

int32_t GuiKind(ControlKind kind) {
    switch (kind) {
    case ControlKind::kLabel: return kGuiLabel;
    case ControlKind::kGroup: return kGuiGroup;
    case ControlKind::kLine: return kGuiLine;
    case ControlKind::kButton: return kGuiButton;
    case ControlKind::kDefaultButton: return kGuiDefaultButton;
    case ControlKind::kBitmapButton: return kGuiBitmapButton;
    case ControlKind::kEdit: return kGuiEdit;
    case ControlKind::kList: return kGuiList;
    case ControlKind::kSlider: return kGuiSlider;
    }
    // Reached only by a value that is none of the enumerators.
    return kGuiLabel;
}

// Other flags are dropped; whether a control is hidden reaches the window through the visible
// field in Refresh.
int32_t GuiFlags(uint32_t flags) {
    return ((flags & kAlignRight) != 0 ? kGuiAlignRight : 0) |
           ((flags & kAlignCenter) != 0 ? kGuiAlignCenter : 0) |
           ((flags & kWrap) != 0 ? kGuiWrap : 0);
}

Key KeyOf(int32_t guiKey) {
    switch (guiKey) {
    case kGuiKeyText: return Key::kText;
    case kGuiKeyTab: return Key::kTab;
    case kGuiKeyEnter: return Key::kEnter;
    case kGuiKeyEscape: return Key::kEscape;
    case kGuiKeyBackspace: return Key::kBackspace;
    case kGuiKeyDelete: return Key::kDelete;
    case kGuiKeyLeft: return Key::kLeft;
    case kGuiKeyRight: return Key::kRight;
    case kGuiKeyUp: return Key::kUp;
    case kGuiKeyDown: return Key::kDown;
    case kGuiKeyHome: return Key::kHome;
    case kGuiKeyEnd: return Key::kEnd;
    case kGuiKeyPageUp: return Key::kPageUp;
    case kGuiKeyPageDown: return Key::kPageDown;
    default: return Key::kOther;
    }
}

// The library's events come through C; nothing may be thrown back through it. A dialog that
// fails while it handles one ends as if no window could be shown.
template <typename Action>
void Deliver(void* context, Action action) {
    auto& dialog = *static_cast<Dialog*>(context);
    try {
        action(dialog);
    } catch (const std::bad_alloc&) {
        // Sets the ended flag as well, so hasEnded reports the end to the library.
        dialog.EndDialog(kDialogFailed);
    }
}

// The lambdas capture nothing and so convert to plain C function pointers; the dialog travels in
// the context instead. It must therefore stay at its address for as long as the window can send
// events.
GuiEvents EventsFor(Dialog& dialog) {
    return {
        .context = &dialog,
        .focused = [](void* c, int32_t id) { Deliver(c, [=](Dialog& d) { d.UserFocused(id); }); },
        .clicked = [](void* c, int32_t id) { Deliver(c, [=](Dialog& d) { d.UserClicked(id); }); },
        .edited =
            [](void* c, int32_t id, const char* text) {
                // A null text counts as an empty one, since a string_view must not be made from a
                // null pointer.
                Deliver(c, [=](Dialog& d) { d.UserEdited(id, text != nullptr ? text : ""); });
            },
        .selected =
            [](void* c, int32_t id, int32_t selection) {
                Deliver(c, [=](Dialog& d) { d.UserSelected(id, selection); });
            },
        .scrolled =
            [](void* c, int32_t id, int32_t position) {
                Deliver(c, [=](Dialog& d) { d.UserScrolled(id, position); });
            },
        .keyDown =
            [](void* c, const GuiKey* key) {
                // Stays true if the handler throws, so a key whose handling failed is reported as
                // used up.
                bool usedUp = true;
                // Capturing by reference works because Deliver runs the action before it returns.
                Deliver(c, [&](Dialog& d) {
                    usedUp = d.UserKey({.key = KeyOf(key->key),
                                        .text = key->text != nullptr ? key->text : "",
                                        .shift = key->shift != 0,
                                        .control = key->control != 0});
                });
                return int32_t{usedUp};
            },
        .closeRequested = [](void* c) { Deliver(c, [](Dialog& d) { d.UserClosed(); }); },
        .hasEnded = [](void* c) { return int32_t{static_cast<Dialog*>(c)->HasEnded()}; },
    };
}

// The GUI library, bound.
struct GuiLibrary {
    Library library;
    // decltype takes just the type from the header's declaration, so these pointers need no link
    // to the library. They are filled by Bind.
    decltype(&Gui_Open) open = nullptr;
    decltype(&Gui_CreateWindow) createWindow = nullptr;
    decltype(&Gui_SetTitle) setTitle = nullptr;
    decltype(&Gui_Update) update = nullptr;
    decltype(&Gui_SetFocus) setFocus = nullptr;
    decltype(&Gui_Run) run = nullptr;
    decltype(&Gui_DestroyWindow) destroyWindow = nullptr;

    explicit GuiLibrary(const char* name) : library(name) {}

    // Stops at the first name that cannot be bound. Gui_Open is called last, once all seven
    // pointers are set, and 0 from it means success.
    bool Bind() {
        return library.Bind("Gui_Open", open) && library.Bind("Gui_CreateWindow", createWindow) &&
               library.Bind("Gui_SetTitle", setTitle) && library.Bind("Gui_Update", update) &&
               library.Bind("Gui_SetFocus", setFocus) && library.Bind("Gui_Run", run) &&
               library.Bind("Gui_DestroyWindow", destroyWindow) && open() == 0;
    }
};

// Shows dialogs in the GUI library's windows.
class GuiLibraryDisplay final : public DialogDisplay {
public:
    explicit GuiLibraryDisplay(const GuiLibrary& gui) : gui_(gui) {}

    // The window is recorded only once it exists; until then WindowOf finds nothing, and after a
    // failure the structures are freed on return.
    bool Open(Dialog& dialog) override {
        // Held on the heap, so the address of its events stays the same when the pointer moves
        // into the map.
        auto window = std::make_unique<Window>();
        window->events = EventsFor(dialog);
        for (const auto& control : dialog.Controls()) window->Add(control->Layout());
        const PixelRect size = ToPixels({0, 0, dialog.Layout().width, dialog.Layout().height});
        // Filled after the loop, because adding controls may move the vector's storage.
        const GuiWindowTemplate layout{
            .width = size.width,
            .height = size.height,
            .controlCount = static_cast<int32_t>(window->controls.size()),
            .controls = window->controls.data(),
        };
        window->handle =
            gui_.createWindow(&layout, DisplayText(dialog.Title()).c_str(), &window->events);
        if (window->handle == nullptr) return false;
        windows_[&dialog] = std::move(window);
        return true;
    }

    // Sends the control's whole state each time, whichever part of it changed. Without a control,
    // only the title is sent.
    void Refresh(Dialog& dialog, const Control* control) override {
        GuiWindow* window = WindowOf(dialog);
        if (window == nullptr) return;
        if (control == nullptr) {
            gui_.setTitle(window, DisplayText(dialog.Title()).c_str());
            return;
        }
        const std::string text = DisplayText(control->Text());
        std::vector<std::string> items;
        for (const std::string& item : control->Items()) items.push_back(DisplayText(item));
        // Collected in a second loop: while items grows, its strings may move, and pointers taken
        // earlier would dangle.
        std::vector<const char*> itemPointers;
        itemPointers.reserve(items.size());
        for (const std::string& item : items) itemPointers.push_back(item.c_str());
        // Its pointers lead to locals of this function and hold only during the update call.
        const GuiControlState state{
            .text = text.c_str(),
            .visible = control->IsVisible(),
            .enabled = 1,
            .itemCount = static_cast<int32_t>(itemPointers.size()),
            .items = itemPointers.data(),
            .selection = control->Selection(),
            .droppedWidth = control->DroppedWidth(),
            .minimum = control->Minimum(),
            .maximum = control->Maximum(),
            .position = control->Position(),
            .tickFrequency = control->TickFrequency(),
        };
        gui_.update(window, control->Id(), &state);
    }

    void Focus(Dialog& dialog, int32_t id) override {
        if (GuiWindow* window = WindowOf(dialog)) gui_.setFocus(window, id);
    }

    // A dialog without a window counts as a failure, just as a nonzero result from the library
    // does.
    bool Run(Dialog& dialog) override {
        GuiWindow* window = WindowOf(dialog);
        return window != nullptr && gui_.run(window) == 0;
    }

    void Close(Dialog& dialog) override {
        // The window goes first, because the library was given pointers to the events, controls
        // and images that the erase frees.
        if (GuiWindow* window = WindowOf(dialog)) gui_.destroyWindow(window);
        windows_.erase(&dialog);
    }

private:
    struct Window {
        GuiWindow* handle = nullptr;
        GuiEvents events{};
        std::vector<GuiControl> controls;
        // Each set has its own allocation, so the image pointers already stored in controls
        // survive the growth of this vector.
        std::vector<std::unique_ptr<std::array<GuiImage, 4>>> images;

        // Converts one control from dialog units to pixels and appends it, so the library gets the
        // controls in template order.
        void Add(const ControlTemplate& layout) {
            const PixelRect place = ToPixels(layout.place);
            controls.push_back({.kind = GuiKind(layout.kind),
                                .id = layout.id,
                                .x = place.x,
                                .y = place.y,
                                .width = place.width,
                                .height = place.height,
                                .flags = GuiFlags(layout.flags),
                                .images = ImagesOf(layout)});
        }

        // A bitmap button shows the images named after its text; without all four, its text.
        const GuiImage* ImagesOf(const ControlTemplate& layout) {
            if (layout.kind != ControlKind::kBitmapButton) return nullptr;
            auto set = std::make_unique<std::array<GuiImage, 4>>();
            for (size_t i = 0; i < set->size(); ++i) {
                // One letter is added for each image: the text "Go" looks for "GoU", "GoD", "GoF"
                // and "GoX". A single missing one gives up the whole set.
                const Bitmap* bitmap = FindBitmap(std::string(layout.text) + "UDFX"[i]);
                if (bitmap == nullptr) return nullptr;
                (*set)[i] = {bitmap->width, bitmap->height, bitmap->rgb.data()};
            }
            images.push_back(std::move(set));
            return images.back()->data();
        }
    };

    // Gives null for a dialog that has no open window, which the callers check.
    GuiWindow* WindowOf(const Dialog& dialog) const {
        const auto found = windows_.find(&dialog);
        return found != windows_.end() ? found->second->handle : nullptr;
    }

    // Must outlive this display, as each call goes through its pointers.
    const GuiLibrary& gui_;
    std::map<const Dialog*, std::unique_ptr<Window>> windows_;
};

// The library is held while any dialog is open.
struct LoadedGui {
    // Declared before the display, which refers to it, so that it is destroyed after it.
    std::unique_ptr<GuiLibrary> library;
    std::unique_ptr<GuiLibraryDisplay> display;
    int32_t leases = 0;
};

// constinit makes the compiler reject any initialisation at run time, so no dialog can come before
// it.
constinit UntilUnload<LoadedGui> loadedGui;

LoadedGui& Loaded() { return *loadedGui; }

}  // namespace

// Remembers the display it replaces, so that scopes can nest; they must end in reverse order. The
// given display must outlive the scope.
ScopedDialogDisplay::ScopedDialogDisplay(DialogDisplay& display) : previous_(displayOverride) {
    displayOverride = &display;
}

ScopedDialogDisplay::~ScopedDialogDisplay() { displayOverride = previous_; }

DisplayLease::DisplayLease() {
    if (displayOverride != nullptr) {
        display_ = displayOverride;
        return;
    }
    LoadedGui& loaded = Loaded();
    if (loaded.leases == 0) {
        auto library = std::make_unique<GuiLibrary>(kGuiLibraryName);
        // Nothing has been stored yet, so after a failure the next lease tries again from the
        // start.
        if (!library->Bind()) return;
        loaded.display = std::make_unique<GuiLibraryDisplay>(*library);
        // Moving the pointer leaves the library object where it is, so the display's reference to
        // it stays good.
        loaded.library = std::move(library);
    }
    // A question asked over an open dialog raises the count to 2 and shares the display; its end
    // brings it back to 1 and the library stays loaded.
    ++loaded.leases;
    leasedLibrary_ = true;
    display_ = loaded.display.get();
}

DisplayLease::~DisplayLease() {
    // Goes by what this lease took, not by the present override, which may have changed since.
    if (!leasedLibrary_) return;
    LoadedGui& loaded = Loaded();
    if (--loaded.leases > 0) return;
    // The display goes before the library that it refers to.
    loaded.display.reset();
    loaded.library.reset();
}

}  // namespace quilset::platform
