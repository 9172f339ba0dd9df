// The resources of the module's dialogs: templates, which are tables of controls placed in dialog
// units, and button images. The module registers them when it is loaded and withdraws them when
// it is unloaded; a dialog finds its template by number.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilset::platform {

enum class ControlKind : int32_t {
    kLabel,
    kGroup,          // a frame with a caption
    kLine,           // a thin separator
    kButton,         // a push button
    kDefaultButton,  // the push button that Enter stands for
    kBitmapButton,   // a push button showing the images "<text>U", "D", "F" and "X"
    kEdit,           // one line of text
    kList,           // a drop-down list
    kSlider,         // a horizontal trackbar
};

enum ControlFlags : uint32_t {
    kNoFlags = 0,
    kHidden = 1,       // created hidden
    kAlignRight = 2,   // labels
    kAlignCenter = 4,  // labels
    kWrap = 8,         // labels of several lines
};

// In dialog units: a quarter of an average character's width across, an eighth of a line's
// height down. Two pixels each on the screen.
struct DialogRect {
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
};

constexpr int32_t kPixelsPerDialogUnit = 2;

struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

constexpr PixelRect ToPixels(DialogRect place) {
    return {place.x * kPixelsPerDialogUnit, place.y * kPixelsPerDialogUnit,
            place.width * kPixelsPerDialogUnit, place.height * kPixelsPerDialogUnit};
}

struct ControlTemplate {
    ControlKind kind = ControlKind::kLabel;
    int32_t id = 0;  // unique in its template, never 0
    std::string_view text;
    DialogRect place;
    uint32_t flags = kNoFlags;
};

struct DialogTemplate {
    std::string_view title;
    int16_t width = 0;  // of the inside, in dialog units
    int16_t height = 0;
    std::span<const ControlTemplate> controls;  // in tab order
};

// An image of width x height pixels, three bytes each, rows from the top.
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
};

// A template must live until it is withdrawn. Registering a number again replaces it.
void RegisterDialogTemplate(int32_t number, const DialogTemplate& layout);
void RegisterBitmap(std::string_view name, Bitmap bitmap);
// Withdraws every template and image.
void WithdrawDialogResources();

// Null when nothing is registered under that number or name.
const DialogTemplate* FindDialogTemplate(int32_t number);
const Bitmap* FindBitmap(std::string_view name);

}  // namespace quilset::platform
