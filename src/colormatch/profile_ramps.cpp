#include "colormatch/profile_ramps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "common/bytes.h"
#include "platform/file.h"

namespace quilset {
namespace {

using Triple = std::array<double, 3>;

// One ink of one profile, printed alone: where each grid point lies on the ink's scale (0 to
// steps - 1), and its colour, each component 0 to 1.
struct Ramp {
    std::vector<double> positions;
    std::vector<Triple> colors;

    bool IsFalling() const { return positions.front() > positions.back(); }
    bool HasExtent() const { return positions.front() != positions.back(); }
    void Reverse() {
        std::ranges::reverse(positions);
        std::ranges::reverse(colors);
    }
};

// What can go wrong with one profile; the code adds the profile's base.
enum class ProfileFault : int32_t {
    kNone = -1,
    kUnreadable = 0,
    kNotCmyk = 1,
    kBadConnectionSpace = 2,
    kTagMissing = 3,
    kNoTags = 4,
    kBadTagTable = 5,
    kBadLutTag = 6,
    kBadRamp = 7,
};

constexpr int32_t kSourceBase = 10;
constexpr int32_t kPrinterBase = 20;

RampStatus Fault(int32_t base, ProfileFault fault) {
    return static_cast<RampStatus>(base + static_cast<int32_t>(fault));
}

constexpr uint32_t Signature(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// Header and tag table.
constexpr size_t kColorSpaceOffset = 16;
constexpr size_t kConnectionSpaceOffset = 20;
constexpr size_t kRenderingIntentOffset = 64;
constexpr size_t kTagCountOffset = 128;
constexpr size_t kTagEntrySize = 12;

// The A2B tag for each rendering intent: absolute colorimetry is relative colorimetry here.
constexpr std::array<uint32_t, 4> kTagOfIntent = {Signature("A2B0"), Signature("A2B1"),
                                                  Signature("A2B2"), Signature("A2B1")};

// A profile on disk, read piece by piece: the lookup table of a profile can run to megabytes, of
// which the black curve needs a few hundred bytes. The pieces lie close together and are read a
// few bytes at a time, so small reads come from a window of the file read ahead.
class ProfileFile {
public:
    explicit ProfileFile(std::string_view path) {
        if (!path.empty()) file_ = platform::File(path, platform::File::Mode::kRead);
        size_ = platform::FileSize(file_.Handle()).value_or(0);
    }

    bool IsOpen() const { return static_cast<bool>(file_); }
    uint64_t Size() const { return static_cast<uint64_t>(size_); }

    // As many of the `count` bytes at `offset` as the file holds; a reader of them sees where
    // they fall short.
    std::vector<uint8_t> Read(uint64_t offset, uint64_t count) {
        if (offset >= Size()) return {};
        const uint64_t length = std::min(count, Size() - offset);
        if (offset < windowStart_ || offset + length > windowStart_ + window_.size()) {
            if (length > kWindowSize) return ReadAt(offset, length);
            window_ = ReadAt(offset, std::min(kWindowSize, Size() - offset));
            windowStart_ = offset;
            if (window_.size() < length) return {};
        }
        const auto first = window_.begin() + static_cast<ptrdiff_t>(offset - windowStart_);
        return {first, first + static_cast<ptrdiff_t>(length)};
    }

private:
    static constexpr uint64_t kWindowSize = 4096;

    // Nothing unless all `count` bytes were read.
    std::vector<uint8_t> ReadAt(uint64_t offset, uint64_t count) const {
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        const bool read = platform::Seek(file_.Handle(), static_cast<int64_t>(offset),
                                         platform::SeekFrom::kStart) &&
                          platform::Read(file_.Handle(), bytes) == bytes.size();
        return read ? bytes : std::vector<uint8_t>();
    }

    platform::File file_;
    int64_t size_ = 0;
    std::vector<uint8_t> window_;  // the bytes from windowStart_ on
    uint64_t windowStart_ = 0;
};

// The header and the tag count.
constexpr size_t kHeaderSize = kTagCountOffset + 4;

// The A2B tag for the intent; the printer profile's own intent is read from its header.
std::optional<uint32_t> SelectLutTag(ProfileFile& printer, int32_t intent) {
    if (intent == kIntentPrinter) {
        const std::vector<uint8_t> header = printer.Read(0, kHeaderSize);
        ByteReader reader(header);
        const uint32_t own = reader.At(kRenderingIntentOffset).Be32();
        if (!reader.Ok() || own >= kTagOfIntent.size()) return std::nullopt;
        intent = static_cast<int32_t>(own);
    }
    if (intent < 0 || intent >= static_cast<int32_t>(kTagOfIntent.size())) return std::nullopt;
    return kTagOfIntent[intent];
}

// The counts of a lut8 or lut16 tag, and where its tables begin.
struct LutTagHeader {
    size_t bytesPerValue = 1;
    size_t inputEntries = 256;
    size_t outputEntries = 256;
    size_t gridPoints = 0;
    uint64_t tablesOffset = 0;  // from the file's start
    bool xyz = false;           // the connection space: XYZ, else L*a*b*

    // The largest value of a table entry.
    double Maximum() const { return bytesPerValue == 1 ? 255.0 : 65535.0; }
};

// What the header tells: a profile of CMYK data to XYZ or L*a*b*, and how many tags it has.
ProfileFault ReadProfileHeader(ProfileFile& file, bool& xyz, uint32_t& tagCount) {
    const std::vector<uint8_t> head = file.Read(0, kHeaderSize);
    ByteReader reader(head);
    if (reader.At(kColorSpaceOffset).Be32() != Signature("CMYK") || !reader.Ok()) {
        return ProfileFault::kNotCmyk;
    }
    const uint32_t connection = reader.At(kConnectionSpaceOffset).Be32();
    if (!reader.Ok() || (connection != Signature("XYZ ") && connection != Signature("Lab "))) {
        return ProfileFault::kBadConnectionSpace;
    }
    xyz = connection == Signature("XYZ ");
    tagCount = reader.At(kTagCountOffset).Be32();
    return reader.Ok() && tagCount > 0 ? ProfileFault::kNone : ProfileFault::kNoTags;
}

// Where the first tag of this signature begins. Every entry of the table must be sound.
ProfileFault ReadTagTable(ProfileFile& file, uint32_t tagCount, uint32_t signature,
                          uint32_t& tagOffset) {
    if (tagCount > (file.Size() - kHeaderSize) / kTagEntrySize) return ProfileFault::kBadTagTable;
    const std::vector<uint8_t> entries = file.Read(kHeaderSize, uint64_t{tagCount} * kTagEntrySize);
    ByteReader table(entries);
    std::optional<uint32_t> found;
    for (uint32_t tag = 0; tag < tagCount; ++tag) {
        const uint32_t entrySignature = table.Be32();
        const uint32_t offset = table.Be32();
        const uint32_t size = table.Be32();
        if (!table.Ok() || offset == 0 || size == 0) return ProfileFault::kBadTagTable;
        if (entrySignature == signature && !found) found = offset;
    }
    if (!found) return ProfileFault::kTagMissing;
    tagOffset = *found;
    return ProfileFault::kNone;
}

ProfileFault ReadLutTagHeader(ProfileFile& file, uint32_t tagOffset, LutTagHeader& header) {
    constexpr size_t kLut16HeaderSize = 52;
    const std::vector<uint8_t> tagHeader = file.Read(tagOffset, kLut16HeaderSize);
    ByteReader tag(tagHeader);
    const uint32_t type = tag.Be32();
    tag.Skip(4);
    const size_t inputChannels = tag.U8();
    const size_t outputChannels = tag.U8();
    header.gridPoints = tag.U8();
    tag.Skip(1 + 36);  // the padding and the matrix, which applies to XYZ inputs only
    if (type == Signature("mft2")) {
        header.bytesPerValue = 2;
        header.inputEntries = tag.Be16();
        header.outputEntries = tag.Be16();
    } else if (type != Signature("mft1")) {
        return ProfileFault::kBadLutTag;
    }
    header.tablesOffset = tagOffset + tag.Position();
    // A single grid point or table entry would leave the inversions below without a divisor.
    const bool counted = inputChannels == 4 && outputChannels == 3 && header.gridPoints >= 2 &&
                         header.inputEntries >= 2 && header.outputEntries >= 2;
    return tag.Ok() && counted ? ProfileFault::kNone : ProfileFault::kBadLutTag;
}

// The lut tag of this signature, as the first entry of the tag table names it.
ProfileFault FindLutTag(ProfileFile& file, uint32_t signature, LutTagHeader& header) {
    uint32_t tagCount = 0;
    uint32_t tagOffset = 0;
    ProfileFault fault = ReadProfileHeader(file, header.xyz, tagCount);
    if (fault == ProfileFault::kNone) fault = ReadTagTable(file, tagCount, signature, tagOffset);
    if (fault == ProfileFault::kNone) fault = ReadLutTagHeader(file, tagOffset, header);
    return fault;
}

// Where `value` lies in a monotone table, in entries from its start; 0 for a constant table.
double InvertTable(const std::vector<double>& table, double value) {
    const double first = table.front();
    const double last = table.back();
    const size_t lastEntry = table.size() - 1;
    if (first < last) {
        if (value < first) return 0;
        if (value >= last) return static_cast<double>(lastEntry);
        for (size_t j = 1; j < table.size(); ++j) {
            if (table[j - 1] <= value && value < table[j]) {
                return double(j - 1) + (value - table[j - 1]) / (table[j] - table[j - 1]);
            }
        }
    } else if (first > last) {
        if (value >= first) return 0;
        if (value < last) return static_cast<double>(lastEntry);
        for (size_t j = 1; j < table.size(); ++j) {
            if (table[j] <= value && value < table[j - 1]) {
                return double(j - 1) + (value - table[j - 1]) / (table[j] - table[j - 1]);
            }
        }
    }
    return 0;
}

std::vector<double> ReadTable(ByteReader& reader, size_t entries, size_t bytesPerValue) {
    std::vector<double> table(entries);
    for (double& value : table) value = bytesPerValue == 1 ? reader.U8() : reader.Be16();
    return table;
}

// The ramp of the input that `channel` counts from the last, four inputs in all.
ProfileFault ReadChannelRamp(ProfileFile& file, const LutTagHeader& header, int32_t channel,
                             int32_t steps, Ramp& ramp) {
    const uint64_t grid = header.gridPoints;
    const uint64_t value = header.bytesPerValue;
    const uint64_t inputTableSize = header.inputEntries * value;
    constexpr uint64_t kOutputs = 3;
    const uint64_t lutSize = grid * grid * grid * grid * kOutputs * value;  // at most 2^34
    uint64_t stride = kOutputs * value;
    for (int32_t i = 0; i < channel; ++i) stride *= grid;
    const uint64_t input = 3 - static_cast<uint64_t>(channel);
    const uint64_t lutOffset = header.tablesOffset + 4 * inputTableSize;
    const uint64_t outputOffset = lutOffset + lutSize;

    // The selected input's table, the lookup table along it with every other input at its
    // first grid point, and the first three output tables.
    bool complete = true;
    const auto read = [&](uint64_t offset, uint64_t count, auto&& use) {
        const std::vector<uint8_t> bytes = file.Read(offset, count);
        ByteReader reader(bytes);
        use(reader);
        complete = complete && reader.Ok();
    };
    std::vector<double> inputTable;
    read(header.tablesOffset + input * inputTableSize, inputTableSize,
         [&](ByteReader& reader) { inputTable = ReadTable(reader, header.inputEntries, value); });
    std::vector<Triple> lutRow(grid);
    for (uint64_t point = 0; point < grid; ++point) {
        read(lutOffset + point * stride, kOutputs * value, [&](ByteReader& reader) {
            for (double& component : lutRow[point]) {
                component = value == 1 ? reader.U8() : reader.Be16();
            }
        });
    }
    std::array<std::vector<double>, kOutputs> outputTables;
    read(outputOffset, kOutputs * header.outputEntries * value, [&](ByteReader& reader) {
        for (auto& table : outputTables) table = ReadTable(reader, header.outputEntries, value);
    });
    if (!complete) return ProfileFault::kBadRamp;

    const auto maximum = static_cast<int64_t>(header.Maximum());
    const double inputScale = double(steps - 1) / double(header.inputEntries - 1);
    const double outputScale = 1.0 / double(header.outputEntries - 1);
    ramp.positions.resize(grid);
    ramp.colors.resize(grid);
    for (size_t point = 0; point < grid; ++point) {
        // Whole table units, as the grid points fall on them.
        const int64_t target =
            static_cast<int64_t>(point) * maximum / static_cast<int64_t>(grid - 1);
        ramp.positions[point] = InvertTable(inputTable, static_cast<double>(target)) * inputScale;
        for (size_t c = 0; c < kOutputs; ++c) {
            ramp.colors[point][c] = InvertTable(outputTables[c], lutRow[point][c]) * outputScale;
        }
    }
    return ramp.HasExtent() ? ProfileFault::kNone : ProfileFault::kBadRamp;
}

Triple XyzToLab(const Triple& xyz) {
    constexpr Triple kWhite = {96.43, 100.0, 82.51};
    Triple f{};
    for (size_t c = 0; c < 3; ++c) {
        const double t = xyz[c] / kWhite[c];
        f[c] = t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
    }
    return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

// From the XYZ encoding (1.0 being about half the scale) to L*a*b* on the scale of the Lab one.
void NormalizePcsRamp(Ramp& ramp) {
    constexpr double kXyzScale = 100 / 0.500008;
    for (Triple& color : ramp.colors) {
        for (double& component : color) component *= kXyzScale;
        const Triple lab = XyzToLab(color);
        color = {lab[0] * 0.01, (lab[1] + 128) / 255, (lab[2] + 128) / 255};
    }
}

ProfileFault ReadRamp(ProfileFile& file, uint32_t signature, int32_t channel, int32_t steps,
                      Ramp& ramp) {
    LutTagHeader header;
    const ProfileFault tag = FindLutTag(file, signature, header);
    if (tag != ProfileFault::kNone) return tag;
    const ProfileFault read = ReadChannelRamp(file, header, channel, steps, ramp);
    if (read != ProfileFault::kNone) return read;
    if (header.xyz) NormalizePcsRamp(ramp);
    return ProfileFault::kNone;
}

// The 64 places at which a short table is resampled, finer near both ends.
constexpr std::array<int32_t, 64> kKnotLevels = {
    0,   2,   4,   6,   9,   12,  15,  18,  21,  24,  28,  32,  36,  40,  44,  48,
    53,  57,  61,  65,  70,  74,  78,  82,  87,  91,  95,  99,  104, 108, 112, 116,
    121, 125, 129, 133, 138, 142, 146, 150, 155, 159, 163, 167, 172, 176, 180, 184,
    189, 193, 197, 201, 206, 210, 214, 218, 223, 227, 231, 235, 240, 245, 250, 255};

std::array<double, 64> MakeKnotPositions(int32_t steps) {
    std::array<double, 64> knots{};
    for (size_t k = 0; k < knots.size(); ++k) {
        const int32_t wholeLevel = (steps - 1) * kKnotLevels[k] / 255;  // rounded down
        knots[k] = wholeLevel;
    }
    return knots;
}

// A table with rising positions, for piecewise-linear values at many points. A table of fewer
// than 64 points is resampled at the knots first, once for all of them.
class InterpolationTable {
public:
    InterpolationTable(std::span<const double> xs, std::span<const double> ys, double maximum,
                       int32_t steps)
        : xs_(xs), ys_(ys), maximum_(maximum) {
        if (xs.size() < knotXs_.size()) ResampleAtKnots(steps);
        rising_ = std::ranges::is_sorted(xs_);
    }
    InterpolationTable(const InterpolationTable&) = delete;
    InterpolationTable& operator=(const InterpolationTable&) = delete;

    // The value at x, within [0, maximum]; outside every segment x stands for itself.
    double InterpolateClamped(double x) const {
        double result = x;
        if (x == xs_.back()) {
            result = ys_.back();
        } else if (const auto segment = SegmentOf(x)) {
            const size_t i = *segment;
            result = ys_[i] - (x - xs_[i]) / (xs_[i + 1] - xs_[i]) * (ys_[i] - ys_[i + 1]);
        }
        return std::clamp(result, 0.0, maximum_);
    }

private:
    // Knots below the first position are extrapolated from the first segment; those past the
    // last take the last value.
    void ResampleAtKnots(int32_t steps) {
        const auto xs = xs_;
        const auto ys = ys_;
        knotXs_ = MakeKnotPositions(steps);
        size_t j = 0;
        for (size_t i = 1; i < xs.size(); ++i) {
            for (; j < knotXs_.size() && knotXs_[j] < xs[i]; ++j) {
                knotYs_[j] = ys[i - 1] -
                             (ys[i - 1] - ys[i]) * (knotXs_[j] - xs[i - 1]) / (xs[i] - xs[i - 1]);
            }
        }
        for (; j < knotYs_.size(); ++j) knotYs_[j] = ys.back();
        xs_ = knotXs_;
        ys_ = knotYs_;
    }

    // The segment i with xs[i] <= x < xs[i + 1], the last one where segments overlap. Where the
    // positions do not fall anywhere, at most one segment holds x, and a binary search finds it.
    std::optional<size_t> SegmentOf(double x) const {
        if (rising_) {
            const auto after = std::ranges::upper_bound(xs_, x) - xs_.begin();
            if (after == 0 || after == std::ssize(xs_)) return std::nullopt;
            return static_cast<size_t>(after - 1);
        }
        std::optional<size_t> last;
        for (size_t i = 0; i + 1 < xs_.size(); ++i) {
            if (xs_[i] <= x && x < xs_[i + 1]) last = i;
        }
        return last;
    }

    std::array<double, 64> knotXs_{};
    std::array<double, 64> knotYs_{};
    std::span<const double> xs_;  // the knots, or the table as given
    std::span<const double> ys_;
    double maximum_;
    bool rising_ = false;
};

// The printer's colours at each of the levels 0 .. steps - 1.
std::vector<Triple> ResampleRamp(Ramp ramp, int32_t steps) {
    if (ramp.IsFalling()) ramp.Reverse();
    std::vector<Triple> resampled(static_cast<size_t>(steps));
    std::vector<double> component(ramp.colors.size());
    for (size_t c = 0; c < 3; ++c) {
        for (size_t i = 0; i < component.size(); ++i) component[i] = ramp.colors[i][c];
        const InterpolationTable table(ramp.positions, component, 1.0, steps);
        for (int32_t k = 0; k < steps; ++k) resampled[k][c] = table.InterpolateClamped(k);
    }
    return resampled;
}

double ColorDistance(const Triple& a, const Triple& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// For each colour, the index of the nearest candidate; the lower index on a tie.
std::vector<double> MatchNearestColors(const std::vector<Triple>& candidates,
                                       const std::vector<Triple>& colors) {
    std::vector<double> indices;
    indices.reserve(colors.size());
    for (const Triple& color : colors) {
        size_t nearest = 0;
        double nearestDistance = ColorDistance(candidates[0], color);
        for (size_t i = 1; i < candidates.size(); ++i) {
            const double distance = ColorDistance(candidates[i], color);
            if (distance < nearestDistance) {
                nearest = i;
                nearestDistance = distance;
            }
        }
        indices.push_back(static_cast<double>(nearest));
    }
    return indices;
}

RampStatus MatchRamps(std::string_view sourcePath, std::string_view printerPath, int32_t channel,
                      int32_t intent, int32_t steps, std::span<int32_t> out) {
    if (channel < 0 || channel > static_cast<int32_t>(RampChannel::kCyan)) {
        return RampStatus::kBadChannel;
    }
    if (steps <= 1 || static_cast<size_t>(steps) > out.size()) return RampStatus::kBadSteps;

    ProfileFile printerFile(printerPath);
    if (!printerFile.IsOpen()) return RampStatus::kPrinterUnreadable;
    const auto signature = SelectLutTag(printerFile, intent);
    if (!signature) return RampStatus::kBadIntent;
    Ramp printer;
    const ProfileFault printerFault = ReadRamp(printerFile, *signature, channel, steps, printer);
    if (printerFault != ProfileFault::kNone) return Fault(kPrinterBase, printerFault);

    ProfileFile sourceFile(sourcePath);
    if (!sourceFile.IsOpen()) return RampStatus::kSourceUnreadable;
    Ramp source;
    const ProfileFault sourceFault = ReadRamp(sourceFile, *signature, channel, steps, source);
    if (sourceFault != ProfileFault::kNone) return Fault(kSourceBase, sourceFault);
    if (source.IsFalling()) source.Reverse();

    std::vector<Triple> printerLevels;
    try {
        printerLevels = ResampleRamp(printer, steps);
    } catch (const std::bad_alloc&) {
        return RampStatus::kResampleOutOfMemory;
    }
    const std::vector<double> matched = MatchNearestColors(printerLevels, source.colors);
    const InterpolationTable curve(source.positions, matched, double(steps - 1), steps);
    for (int32_t k = 0; k < steps; ++k) out[k] = static_cast<int32_t>(curve.InterpolateClamped(k));
    return RampStatus::kOk;
}

}  // namespace

RampStatus MatchProfileRamps(std::string_view sourcePath, std::string_view printerPath,
                             int32_t channel, int32_t intent, int32_t steps,
                             std::span<int32_t> out) {
    try {
        return MatchRamps(sourcePath, printerPath, channel, intent, steps, out);
    } catch (const std::bad_alloc&) {
        return RampStatus::kOutOfMemory;
    }
}

}  // namespace quilset
