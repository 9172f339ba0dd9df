#include "page_device/page_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quilset {
namespace {

constexpr int32_t kPointsPerInch = 72;
// The device lengths of the engine description count 720 to the inch when they become pixels.
constexpr float kDeviceUnitsPerInch = 720;
// Applied as this double, not as a division by 72: the two differ in the last bit, and a
// truncated pixel size with them.
constexpr double kInchesPerPoint = 0.013888888888888888;

// A length in points in device units. The units per point are taken as a whole number: 720 dpi
// gives 10, and so would 725.
float DeviceLength(int32_t deviceResolution, float points) {
    const int32_t unitsPerPoint = deviceResolution / kPointsPerInch;
    return static_cast<float>(unitsPerPoint) * points;
}

bool IsSideways(int32_t orientation) { return orientation == 1 || orientation == 3; }

bool IsUsableResolution(float resolution) { return std::isfinite(resolution) && resolution > 0; }

void Lay(EngineRecord& engine, float width, float height, int32_t longEdgeScan,
         int32_t originLeadingEdge) {
    engine.media.width = width;
    engine.media.height = height;
    engine.longEdgeScan = longEdgeScan;
    engine.originLeadingEdge = originLeadingEdge;
}

// The margins that the raster leaves out of the page, in device units.
struct Margins {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
};

// Deliberate: the margins of a page wider than the printer that is longer than wide take the
// excess by the engine's placement, however much of the page that leaves out.
Margins PageMargins(const EngineDescription& description, const PrintOptionRecord& options,
                    float deviceWidth, float deviceLength, float fullWidth, int64_t fullLength) {
    if (options.borderless == 1) return {};

    Margins margins{.left = static_cast<float>(description.leftMargin),
                    .right = static_cast<float>(description.rightMargin),
                    .top = static_cast<float>(description.topMargin)};
    if (deviceWidth > fullWidth && deviceLength > fullWidth && deviceLength > deviceWidth) {
        const float excess = deviceWidth - fullWidth;
        const int32_t placement = description.overWidePlacement;
        if (placement == -1) {
            margins.right = excess + static_cast<float>(description.rightMargin);
        } else if (placement == 0) {
            margins.left = static_cast<float>(description.leftMargin) + excess * 0.5F;
            margins.right = static_cast<float>(description.rightMargin) + excess * 0.5F;
        } else {
            margins.left = static_cast<float>(int64_t{description.leftMargin} + placement);
            margins.right = excess + static_cast<float>(placement) +
                            static_cast<float>(description.rightMargin);
        }
    }
    if (deviceLength > static_cast<float>(fullLength)) {
        margins.bottom = deviceLength - static_cast<float>(fullLength) +
                         static_cast<float>(description.bottomMargin);
    } else {
        margins.bottom =
            options.autoTurn == 1 ? margins.right : static_cast<float>(description.bottomMargin);
    }
    return margins;
}

// Bytes a raster line: 8-bit samples are padded to 8 pixels, packed ones to 32 bits, and a CMYK
// line holds four samples a pixel.
int32_t LineBytes(int32_t pixelWidth, int32_t bitsPerColor, int32_t colorModel) {
    int64_t bytes = 0;
    if (bitsPerColor == 8) {
        bytes = (int64_t{pixelWidth} + 7) / 8 * 8;
    } else {
        const int64_t bits = std::max<int64_t>(int64_t{bitsPerColor} * pixelWidth, 32);
        bytes = 4 * ((bits + 31) / 32);
    }
    if (colorModel == kModelCmyk) bytes *= 4;
    return static_cast<int32_t>(std::clamp<int64_t>(bytes, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(value), kLowest, kHighest));
}

void OrientPage(EngineRecord& engine, PointPair& page, int32_t deviceAcross, int32_t deviceAlong,
                float fullWidth, int32_t orientation, bool turnHint) {
    const float width = page.first;
    const float height = page.second;
    const float deviceWidth = DeviceLength(deviceAcross, width);
    const float deviceLength = DeviceLength(deviceAlong, height);

    if (IsSideways(orientation)) {
        if (deviceLength <= fullWidth || deviceWidth > fullWidth) {
            Lay(engine, height, width, 0, 0);
            page = {height, width};
        } else {
            Lay(engine, width, height, 1, 1);
        }
        return;
    }
    const bool landscape = width > height;
    if (landscape && deviceWidth > fullWidth) {
        Lay(engine, height, width, 0, 1);
        page = {height, width};
    } else if (landscape || turnHint) {
        Lay(engine, width, height, 1, 1);
    } else {
        Lay(engine, width, height, 0, 0);
    }
}

bool ComputePageGeometry(EngineRecord& engine, PointPair page, int32_t orientation,
                         const PageDeviceContext& context) {
    if (!IsUsableResolution(engine.resolution.x) || !IsUsableResolution(engine.resolution.y)) {
        return false;
    }
    const EngineDescription& description = context.engine;
    const PrintOptionRecord& options = context.options;

    // A landscape page no longer than the shortest media is laid along the paper.
    const bool turnHint =
        page.first <= static_cast<float>(description.minMediaHeight) && page.first > page.second;
    page.first = std::max(page.first, static_cast<float>(description.minMediaWidth));
    page.second = std::max(page.second, static_cast<float>(description.minMediaHeight));

    const float pixelAcross = kDeviceUnitsPerInch / engine.resolution.x;
    const float pixelAlong = kDeviceUnitsPerInch / engine.resolution.y;
    const int64_t fullWidth =
        int64_t{description.printableWidth} + description.rightMargin + description.leftMargin;
    const int64_t fullLength =
        int64_t{description.printableLength} + description.bottomMargin + description.topMargin;
    const auto orient = [&] {
        OrientPage(engine, page, description.horizontalResolution, description.verticalResolution,
                   static_cast<float>(fullWidth), orientation, turnHint);
    };

    orient();
    const float deviceWidth = DeviceLength(description.horizontalResolution, page.first);
    const float deviceLength = DeviceLength(description.verticalResolution, page.second);
    const Margins margins = PageMargins(description, options, deviceWidth, deviceLength,
                                        static_cast<float>(fullWidth), fullLength);
    engine.margin.top = TruncateToInt32(margins.top / pixelAlong);
    engine.margin.left = TruncateToInt32(margins.left / pixelAcross);

    // The same step once more on the page as the first left it: its answer is the one that
    // stands, even where it turns the page back.
    orient();

    // The margins that the raster leaves out besides the left and top ones.
    float acrossExtra = margins.right;
    float alongExtra = margins.bottom;
    if (options.autoTurn != 0) {
        const float longer = page.first > page.second ? page.first : page.second;
        const float shorter = page.first < page.second ? page.first : page.second;
        if (static_cast<float>(context.autoTurnWidth) >= longer) {
            Lay(engine, longer, shorter, 1, 0);
            page = {longer, shorter};
            acrossExtra = static_cast<float>(description.bottomMargin);
            alongExtra = margins.right;
        }
    }

    // The media keeps the page's size; the raster covers no more than the largest media.
    page.first = std::min(page.first, static_cast<float>(description.maxMediaWidth));
    page.second = std::min(page.second, static_cast<float>(description.maxMediaHeight));
    const double pixelWidth =
        static_cast<double>(page.first * engine.resolution.x) * kInchesPerPoint -
        static_cast<double>((acrossExtra + margins.left) / pixelAcross);
    const double pixelHeight =
        static_cast<double>(page.second * engine.resolution.y) * kInchesPerPoint -
        static_cast<double>((alongExtra + margins.top) / pixelAlong);
    // Margins wider than the page leave no raster at all, never a negative one.
    engine.pixelWidth = std::max(TruncateToInt32(pixelWidth), 0);
    engine.pixelHeight = std::max(TruncateToInt32(pixelHeight), 0);
    engine.byteWidth = LineBytes(engine.pixelWidth, engine.bitsPerColor, engine.colorModel);

    engine.bandHeight = description.bandHeight;
    engine.mirrored = description.mirrorPrint;
    engine.invert = description.negativePrint;
    if (engine.renderingCallback != nullptr) {
        engine.renderingCallback->selector = context.backEnd.PackedSelector();
        engine.renderingCallback->callbackDoesTransfers = context.callbackDoesTransfers;
    }
    return true;
}

}  // namespace quilset
