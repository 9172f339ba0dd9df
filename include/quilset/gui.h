/* What the module expects of libQuilsetGui.so, the library that draws its dialogs.
 *
 * The module keeps every control's state and decides what each event means; the library only
 * shows that state in a window and reports what the user does. Places are in pixels, from the
 * top left of the window's inside. Texts are UTF-8. Everything runs on the caller's thread. */
#ifndef QUILSET_GUI_H
#define QUILSET_GUI_H

#include <stdint.h>

#include "export.h"

/* GuiControl.kind */
enum {
    kGuiLabel = 0,
    kGuiGroup = 1,         /* a frame with its caption at the top */
    kGuiLine = 2,          /* a thin etched line */
    kGuiButton = 3,        /* a push button */
    kGuiDefaultButton = 4, /* the push button that Enter stands for, drawn as such */
    kGuiBitmapButton = 5,  /* a push button that shows one of four images */
    kGuiEdit = 6,          /* one line of text */
    kGuiList = 7,          /* a drop-down list */
    kGuiSlider = 8         /* a horizontal slider with tick marks below it */
};

/* GuiControl.flags */
enum {
    kGuiAlignRight = 1, /* labels */
    kGuiAlignCenter = 2,
    kGuiWrap = 4 /* a label of several lines */
};

typedef struct GuiImage {
    int32_t width;
    int32_t height;
    const uint8_t* rgb; /* width x height pixels, three bytes each, rows from the top */
} GuiImage;

typedef struct GuiControl {
    int32_t kind;
    int32_t id; /* unique in the window, never 0 */
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t flags;
    const GuiImage* images; /* bitmap buttons: up, down, focused, disabled; else null */
} GuiControl;

typedef struct GuiWindowTemplate {
    int32_t width;
    int32_t height;
    int32_t controlCount;
    const GuiControl* controls; /* in tab order */
} GuiWindowTemplate;

/* What the module has set in a control. A field that the control's kind does not use is 0. */
typedef struct GuiControlState {
    const char* text; /* caption or contents; the list's selected item is shown by selection */
    int32_t visible;
    int32_t enabled;
    int32_t itemCount; /* lists */
    const char* const* items;
    int32_t selection;     /* lists: from 0, -1 for none */
    int32_t droppedWidth;  /* lists: the least width of the open list */
    int32_t minimum;       /* sliders */
    int32_t maximum;       /* sliders */
    int32_t position;      /* sliders */
    int32_t tickFrequency; /* sliders: a tick every this many steps, 0 for none */
} GuiControlState;

/* GuiKey.key: keys that type nothing. Every other key is kGuiKeyText. */
enum {
    kGuiKeyText = 0,
    kGuiKeyTab,
    kGuiKeyEnter,
    kGuiKeyEscape,
    kGuiKeyBackspace,
    kGuiKeyDelete,
    kGuiKeyLeft,
    kGuiKeyRight,
    kGuiKeyUp,
    kGuiKeyDown,
    kGuiKeyHome,
    kGuiKeyEnd,
    kGuiKeyPageUp,
    kGuiKeyPageDown,
    kGuiKeyOther /* a modifier, a function key and the like */
};

typedef struct GuiKey {
    int32_t key;
    const char* text; /* what the key types, "" for none */
    int32_t shift;
    int32_t control; /* Ctrl, Alt or the like is held */
} GuiKey;

/* How the library reports the user's doings. context is passed back as it was given. */
typedef struct GuiEvents {
    void* context;
    void (*focused)(void* context, int32_t id); /* the keyboard focus moved to this control */
    void (*clicked)(void* context, int32_t id);
    void (*edited)(void* context, int32_t id, const char* text); /* an edit's whole text */
    void (*selected)(void* context, int32_t id, int32_t selection);
    void (*scrolled)(void* context, int32_t id, int32_t position);
    /* Comes before the focused control sees the key; non-zero means the key is used up. */
    int32_t (*keyDown)(void* context, const GuiKey* key);
    void (*closeRequested)(void* context); /* the window's close box */
    int32_t (*hasEnded)(void* context);    /* non-zero ends Gui_Run */
} GuiEvents;

typedef struct GuiWindow GuiWindow;

/* 0 when windows can be shown; otherwise no other function may be called. Never ends the
 * process, also when there is no display. */
QUILSET_EXPORT int32_t Gui_Open(void);

/* A hidden window with these controls, or null. events must outlive the window. */
QUILSET_EXPORT GuiWindow* Gui_CreateWindow(const GuiWindowTemplate* layout, const char* title,
                                           const GuiEvents* events);
QUILSET_EXPORT void Gui_SetTitle(GuiWindow* window, const char* title);
QUILSET_EXPORT void Gui_Update(GuiWindow* window, int32_t id, const GuiControlState* state);
QUILSET_EXPORT void Gui_SetFocus(GuiWindow* window, int32_t id);

/* Shows the window, modal over any other of the library's, and reports events until hasEnded
 * says so. Windows created meanwhile may run inside it. Returns 0, or -1 when the display was
 * lost; the window must then still be destroyed. */
QUILSET_EXPORT int32_t Gui_Run(GuiWindow* window);
QUILSET_EXPORT void Gui_DestroyWindow(GuiWindow* window);

#endif
