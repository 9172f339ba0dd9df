// The templates of the three dialogs and the images of the Ink Information button.

#include <array>

#include "dialogs/dialogs.h"
#include "dialogs/ink_information_dialog.h"
#include "dialogs/paper_configuration_dialog.h"
#include "dialogs/printer_setting_dialog.h"
#include "platform/dialog_template.h"

namespace quilset {
namespace {

using platform::ControlTemplate;
using platform::DialogTemplate;
using enum platform::ControlKind;
using platform::kAlignCenter;
using platform::kAlignRight;
using platform::kHidden;
using platform::kIdCancel;
using platform::kIdOk;

// Separator lines have no use for their ids beyond being unique.
constexpr int32_t kFirstLine = -1;

// Labels stand to the left of their list, at its height; rows are 20 units apart.
constexpr int16_t kLabelX = 15;
// Labels end at 15 + 70 = 85, three units short of the lists at 88; a wider label has to move
// kListX too.
constexpr int16_t kLabelWidth = 70;
constexpr int16_t kListX = 88;
constexpr int16_t kRowHeight = 13;

// Only y varies, so a label and the list beside it line up as long as both calls get the same y.
constexpr ControlTemplate Label(int32_t id, std::string_view text, int16_t y) {
    return {kLabel, id, text, {kLabelX, y, kLabelWidth, kRowHeight}};
}

// The text stays empty because a list gets its items when its dialog opens. Of the widths passed
// in, 116 ends at 88 + 116 = 204, level with the separator lines (15 + 189).
constexpr ControlTemplate List(int32_t id, int16_t y, int16_t width) {
    return {kList, id, "", {kListX, y, width, kRowHeight}};
}

// clang-format off
constexpr ControlTemplate kPrinterSettingControls[] = {
    {kGroup, kPaperSettingGroup, "Paper Setting", {7, 7, 184, 55}},
    Label(kPaperSizeLabel, "PaperSize:", 21),           List(kPaperSizeList, 21, 96),
    Label(kPaperSourceLabel, "PaperSource:", 41),       List(kPaperSourceList, 41, 96),
    {kGroup, kPrintSettingGroup, "Print Setting", {7, 66, 205, 221}},
    Label(kMediaTypeLabel, "MediaType:", 80),           List(kMediaTypeList, 80, 116),
    {kLine, kFirstLine, "", {15, 99, 189, 1}},
    Label(kRgbSimulationLabel, "RGB Simulation:", 105), List(kRgbSimulationList, 105, 116),
    Label(kCmykSimulationLabel, "CMYK Simulation:", 125), List(kCmykSimulationList, 125, 116),
    Label(kPureBlackLabel, "PureBlack:", 145),          List(kPureBlackList, 145, 116),
    Label(kColorModeLabel, "ColorMode:", 165),          List(kColorModeList, 165, 116),
    Label(kColorIntentLabel, "Color Intent", 185),      List(kColorIntentList, 185, 116),
    {kLine, kFirstLine - 1, "", {15, 204, 189, 1}},
    Label(kBidirectionalLabel, "Bi-Direction", 210),    List(kBidirectionalList, 210, 116),
    Label(kAutoSheetCutLabel, "Auto Sheet Cut", 230),   List(kAutoSheetCutList, 230, 116),
    Label(kDrawCutLineLabel, "Draw Cut Line", 250),     List(kDrawCutLineList, 250, 116),
    Label(kAutoTurnLabel, "AutoTurn", 270),             List(kAutoTurnList, 270, 116),
    {kLine, kFirstLine - 2, "", {7, 293, 205, 1}},
    {kDefaultButton, kIdOk, "OK", {105, 299, 50, 14}},
    {kButton, kIdCancel, "Cancel", {162, 299, 50, 14}},
    {kBitmapButton, kInkInformationButton, "II", {200, 11, 12, 12}},
};

// The title, the label and Cancel take their text from a string file when the dialog opens, so the
// texts here remain only where an entry cannot be read. OK has no entry and keeps this one.
constexpr ControlTemplate kInkInformationControls[] = {
    {kLabel, kInkCombinationLabel, "Ink Combimation :", {10, 13, 66, 13}},
    {kList, kInkCombinationList, "", {80, 13, 97, 13}},
    {kDefaultButton, kIdOk, "OK", {72, 35, 50, 14}},
    {kButton, kIdCancel, "\uFF77\uFF6C\uFF9D\uFF7E\uFF99", {127, 35, 50, 14}},
};

// A slider with its number field; the scales sit under the slider's two ends.
constexpr int16_t kSliderX = 14;
// The slider ends at 14 + 128 = 142, where the right-aligned maximum labels end as well (118 +
// 24). A change of this width has to move those labels.
constexpr int16_t kSliderWidth = 128;
constexpr int16_t kFieldX = 146;
constexpr int16_t kFieldWidth = 26;
constexpr int16_t kUnitX = 175;
constexpr int16_t kUnitWidth = 30;  // up to the group's frame: "(0.1sec)" takes all of it

// The numbers under the sliders are plain text that no string file replaces. They repeat the
// ranges set in paper_configuration_dialog.cpp, such as -70 to 70 for the feed, so both places
// must change together. The suction labels are centred at 61, 104, 147 and 190, 43 units apart,
// which holds only for a slider 180 wide with five positions.
constexpr ControlTemplate kPaperConfigurationControls[] = {
    {kGroup, kDensityGroup, "Color Density", {7, 7, 200, 42}},
    {kSlider, kDensitySlider, "", {kSliderX, 19, kSliderWidth, 14}},
    {kEdit, kDensityField, "", {kFieldX, 20, kFieldWidth, 13}},
    {kLabel, kDensityUnitLabel, "%", {kUnitX, 20, kUnitWidth, 13}},
    {kLabel, kDensityMinimumLabel, "-50", {kSliderX, 33, 24, 9}},
    {kLabel, kDensityMaximumLabel, "+50", {118, 33, 24, 9}, kAlignRight},

    {kGroup, kDryingTimeGroup, "Drying Time per Print Head Pass", {7, 53, 200, 42}},
    {kSlider, kDryingTimeSlider, "", {kSliderX, 65, kSliderWidth, 14}},
    {kEdit, kDryingTimeField, "", {kFieldX, 66, kFieldWidth, 13}},
    {kLabel, kDryingTimeUnitLabel, "(0.1sec)", {kUnitX, 66, kUnitWidth, 13}},
    {kLabel, kDryingTimeMinimumLabel, "0", {kSliderX, 79, 24, 9}},
    {kLabel, kDryingTimeMaximumLabel, "+50", {118, 79, 24, 9}, kAlignRight},

    {kGroup, kFeedAdjustmentGroup, "Paper Feed Adjustment", {7, 99, 200, 42}},
    {kSlider, kFeedAdjustmentSlider, "", {kSliderX, 111, kSliderWidth, 14}},
    {kEdit, kFeedAdjustmentField, "", {kFieldX, 112, kFieldWidth, 13}},
    {kLabel, kFeedAdjustmentMinimumLabel, "-70", {kSliderX, 125, 24, 9}},
    {kLabel, kFeedAdjustmentMaximumLabel, "+70", {118, 125, 24, 9}, kAlignRight},

    {kGroup, kThicknessGroup, "Paper Thickness", {7, 145, 200, 30}},
    {kEdit, kThicknessField, "", {kSliderX, 157, kFieldWidth, 13}},
    {kLabel, kThicknessUnitLabel, "(0.1mm)", {45, 157, 40, 13}},

    // Wider than the others, so that "Standard" fits under position 0; the labels under
    // positions 1 to 4 are centred on the slider's ticks.
    {kGroup, kSuctionGroup, "Paper Suction", {7, 179, 200, 44}},
    {kSlider, kSuctionSlider, "", {kSliderX, 191, 180, 14}},
    {kLabel, kSuctionStandardLabel, "Standard", {kSliderX, 205, 40, 9}},
    {kLabel, kSuctionStep1Label, "-1", {53, 205, 16, 9}, kAlignCenter},
    {kLabel, kSuctionStep2Label, "-2", {96, 205, 16, 9}, kAlignCenter},
    {kLabel, kSuctionStep3Label, "-3", {139, 205, 16, 9}, kAlignCenter},
    {kLabel, kSuctionStep4Label, "-4", {182, 205, 16, 9}, kAlignCenter},

    {kGroup, kCutMethodGroup, "Cut Method", {7, 227, 200, 30}},
    {kList, kCutMethodList, "", {kSliderX, 239, 120, 13}},

    // Enter does not stand for OK here.
    {kButton, kIdOk, "OK", {215, 11, 50, 14}},
    {kButton, kIdCancel, "Cancel", {215, 29, 50, 14}},
    {kButton, kDefaultValuesButton, "Default", {215, 47, 50, 14}},
    {kButton, kLoadButton, "Load...", {215, 73, 50, 14}, kHidden},
    {kButton, kSaveButton, "Save...", {215, 91, 50, 14}, kHidden},
};
// clang-format on

constexpr DialogTemplate kPrinterSetting{"Printer Setting", 219, 317, kPrinterSettingControls};
constexpr DialogTemplate kInkInformation{"Ink Information", 187, 55, kInkInformationControls};
// The width is the right edge of the button column, 215 + 50, plus the 7 units that the groups
// also keep on the left.
constexpr DialogTemplate kPaperConfiguration{"Paper Configuration", 272, 265,
                                             kPaperConfigurationControls};

// ---- The Ink Information button: three drops of ink on a button face ----

constexpr int32_t kButtonSize = 23;

// Colours of the standard sixteen-colour palette, to which the button's images keep.
enum class Colour : uint8_t {
    kBlack,
    kFace,
    kShadow,
    kWhite,
    kCyan,
    kDarkCyan,
    kMagenta,
    kDarkMagenta,
    kYellow,
    kOlive
};
// Indexed by the value of Colour, so the rows must keep the order and number of its enumerators:
// kCyan is 4, and row 4 is 00 FF FF.
constexpr std::array<std::array<uint8_t, 3>, 10> kPalette = {{
    {0x00, 0x00, 0x00},
    {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80},
    {0xFF, 0xFF, 0xFF},
    {0x00, 0xFF, 0xFF},
    {0x00, 0x80, 0x80},
    {0xFF, 0x00, 0xFF},
    {0x80, 0x00, 0x80},
    {0xFF, 0xFF, 0x00},
    {0x80, 0x80, 0x00},
}};

// The shape as a mask, '#' for ink. All rows must be equally long, since the code takes the width
// from the first one.
constexpr std::array<std::string_view, 9> kDrop = {
    "..##..", "..##..", ".####.", ".####.", "######", "######", "######", "######", ".####.",
};

// x and y place the mask's top left corner on the canvas, before the shift of the pressed look.
struct Drop {
    int32_t x;
    int32_t y;
    Colour fill;
    Colour edge;
};
// The boxes of the first and last drop share two pixels in row 11, but the masks are blank there,
// so no drop covers another and their order does not matter.
constexpr Drop kDrops[] = {
    {4, 3, Colour::kCyan, Colour::kDarkCyan},
    {13, 3, Colour::kYellow, Colour::kOlive},
    {8, 11, Colour::kMagenta, Colour::kDarkMagenta},
};

enum class Look { kUp, kDown, kFocused, kDisabled };

using Canvas = std::array<std::array<Colour, kButtonSize>, kButtonSize>;

// Positions outside the mask count as no ink. DrawDrop relies on this when it asks for neighbours
// at -1 or just past the end, and the range tests must come before the lookup.
bool InDrop(int32_t x, int32_t y) {
    return y >= 0 && y < std::ssize(kDrop) && x >= 0 && x < std::ssize(kDrop[0]) &&
           kDrop[y][x] == '#';
}

// Writes only the mask's ink pixels and leaves the background around them. There is no bounds
// check, so position, mask and shift together must stay within the canvas.
void DrawDrop(Canvas& canvas, const Drop& drop, int32_t shift, bool disabled) {
    for (int32_t y = 0; y < std::ssize(kDrop); ++y) {
        for (int32_t x = 0; x < std::ssize(kDrop[0]); ++x) {
            if (!InDrop(x, y)) continue;
            // A pixel is rim when one of its four direct neighbours has no ink. In row 4,
            // "######", x = 0 is rim and x = 1 is fill.
            const bool edge =
                !InDrop(x - 1, y) || !InDrop(x + 1, y) || !InDrop(x, y - 1) || !InDrop(x, y + 1);
            const Colour fill = disabled ? Colour::kFace : drop.fill;
            const Colour rim = disabled ? Colour::kShadow : drop.edge;
            canvas[drop.y + y + shift][drop.x + x + shift] = edge ? rim : fill;
        }
    }
    // Comes after the loops, which would paint over it. Mask position (1, 4) is the first fill
    // pixel inside the left rim.
    if (!disabled) canvas[drop.y + 4 + shift][drop.x + 1 + shift] = Colour::kWhite;  // a gleam
}

// A raised frame for up, focused and disabled; a sunken one, with the face moved by a pixel,
// for down. Focus adds a dotted rectangle inside the frame.
platform::Bitmap ButtonImage(Look look) {
    Canvas canvas;
    // The canvas starts with indeterminate values, and frame and drops cover only part of it, so
    // every pixel needs a colour first.
    for (auto& row : canvas) row.fill(Colour::kFace);
    const bool down = look == Look::kDown;
    constexpr int32_t kLast = kButtonSize - 1;
    for (int32_t i = 0; i < kButtonSize; ++i) {
        const Colour outerLight = down ? Colour::kBlack : Colour::kWhite;
        const Colour outerDark = down ? Colour::kWhite : Colour::kBlack;
        const Colour innerLight = down ? Colour::kShadow : Colour::kFace;
        const Colour innerDark = down ? Colour::kFace : Colour::kShadow;
        // Light and dark sides meet at the top right and bottom left corners. There the light
        // colour wins, because the last pass, i = 22, writes it after the first pass, i = 0, had
        // set them dark.
        canvas[0][i] = canvas[i][0] = outerLight;
        canvas[kLast][i] = canvas[i][kLast] = outerDark;
        // Leaves out both ends, which would put inner colours on the outer frame: i = 0 would
        // reach canvas[1][0].
        if (i >= 1 && i < kLast) {
            canvas[1][i] = canvas[i][1] = innerLight;
            canvas[kLast - 1][i] = canvas[i][kLast - 1] = innerDark;
        }
    }
    // The lowest drop ends in row 11 + 8 = 19, or 20 when pressed, just clear of the inner frame
    // in row 21.
    for (const Drop& drop : kDrops) DrawDrop(canvas, drop, down ? 1 : 0, look == Look::kDisabled);
    if (look == Look::kFocused) {
        // kLast - 2 is 20, an even number like the start, so the dots meet in all four corners.
        // Unshifted drops span 4 to 19 at most and stay inside the rectangle.
        for (int32_t i = 2; i <= kLast - 2; i += 2) {
            canvas[2][i] = canvas[i][2] = Colour::kBlack;
            canvas[kLast - 2][i] = canvas[i][kLast - 2] = Colour::kBlack;
        }
    }

    platform::Bitmap image{.width = kButtonSize, .height = kButtonSize};
    // Rows go from top to bottom, three bytes a pixel in palette order and no padding between
    // rows: 23 * 23 * 3 = 1587 bytes.
    for (const auto& row : canvas) {
        for (const Colour colour : row) {
            const auto& rgb = kPalette[static_cast<size_t>(colour)];
            image.rgb.insert(image.rgb.end(), rgb.begin(), rgb.end());
        }
    }
    return image;
}

}  // namespace

void RegisterDialogResources() {
    platform::RegisterDialogTemplate(kPrinterSettingTemplate, kPrinterSetting);
    platform::RegisterDialogTemplate(kInkInformationTemplate, kInkInformation);
    platform::RegisterDialogTemplate(kPaperConfigurationTemplate, kPaperConfiguration);
    // Each name is "II", the text of the button in kPrinterSettingControls, with a letter for the
    // look added.
    platform::RegisterBitmap("IIU", ButtonImage(Look::kUp));
    platform::RegisterBitmap("IID", ButtonImage(Look::kDown));
    platform::RegisterBitmap("IIF", ButtonImage(Look::kFocused));
    platform::RegisterBitmap("IIX", ButtonImage(Look::kDisabled));
}

// The qualifier matters: without it the call would find this function itself and never end.
void WithdrawDialogResources() { platform::WithdrawDialogResources(); }

}  // namespace quilset
