/*
 * Builds ICC profiles in memory: a CMYK printer profile from an ink model, and an sRGB profile
 * that Little CMS makes. For the printer, CmykProfile describes each lookup table as a LutTag
 * whose callbacks run the model forwards, or backwards through InvertCmykModel, and LutTagBytes
 * calls them for every curve entry and grid node. MediaRelative and PcsEncoding stand between the
 * model's Lab colours and the stored values. AssembleProfile then joins the finished tags behind
 * the header and the tag table.
 */
#include "printer_data/icc_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quilset::printer_data {
namespace {

constexpr int kHeaderSize = 128;
// Signature, offset and size, four bytes each.
constexpr int kTagEntrySize = 12;
constexpr double kFixedOne = 65536.0;  // s15Fixed16Number

// What one lookup-table value of a tag holds, 0 to 1, for each connection space:
//     Lab, 16 bits   L* 0..100 as 0..0xff00, a* and b* -128..127.996 as 0..0xffff
//     Lab, 8 bits    L* 0..100 as 0..255, a* and b* -128..127 as 0..255
//     XYZ            1.0 (Y = 100) as 0x8000 of 0xffff
struct PcsEncoding {
    ConnectionSpace connection;
    LutKind kind;

    double Maximum() const { return kind == LutKind::kLut8 ? 255.0 : 65535.0; }

    // Lab white in 16 bits gives L* 65280 / 65535, stored as 0xff00, and a* = 0 gives 32768 /
    // 65535, stored as 0x8000. Colours beyond the encoding's range leave here outside 0 to 1;
    // WriteValue clamps them.
    std::array<double, 3> Encode(const Lab& lab) const {
        if (connection == ConnectionSpace::kXyz) {
            const Xyz xyz = LabToXyz(lab);
            constexpr double kScale = 32768.0 / 65535.0 / 100.0;
            return {xyz.x * kScale, xyz.y * kScale, xyz.z * kScale};
        }
        if (kind == LutKind::kLut8) {
            return {lab.l / 100.0, (lab.a + 128.0) / 255.0, (lab.b + 128.0) / 255.0};
        }
        return {lab.l / 100.0 * 65280.0 / 65535.0, (lab.a + 128.0) * 256.0 / 65535.0,
                (lab.b + 128.0) * 256.0 / 65535.0};
    }

    // Undoes Encode for the grid coordinates of the inverse table. The top coordinate can lie
    // beyond white: in 16-bit Lab a value of 1 is L* 100.39, and in XYZ it is about 200.
    Lab Decode(const std::array<double, 3>& value) const {
        if (connection == ConnectionSpace::kXyz) {
            constexpr double kScale = 65535.0 / 32768.0 * 100.0;
            return XyzToLab({value[0] * kScale, value[1] * kScale, value[2] * kScale});
        }
        if (kind == LutKind::kLut8) {
            return {value[0] * 100.0, value[1] * 255.0 - 128.0, value[2] * 255.0 - 128.0};
        }
        return {value[0] * 65535.0 / 65280.0 * 100.0, value[1] * 65535.0 / 256.0 - 128.0,
                value[2] * 65535.0 / 256.0 - 128.0};
    }
};

// A lookup-table tag: input curves, a grid of nodes, output curves.
struct LutTag {
    LutKind kind;
    int inputChannels;
    int outputChannels;
    int gridPoints;
    int inputEntries;
    int outputEntries;
    std::function<double(int, double)> inputCurve;  // of an input: 0..1 to 0..1
    // Fills a node's outputs, 0..1, from its grid coordinates, 0..1.
    std::function<void(const std::vector<double>&, std::vector<double>&)> node;
};

// Rounds to the nearest step, so 0.5 becomes 128 in 8 bits and 32768 in 16. The clamp keeps a
// value just outside 0 to 1 from wrapping round in the stored integer.
void WriteValue(ByteWriter& out, LutKind kind, double value) {
    const double maximum = kind == LutKind::kLut8 ? 255.0 : 65535.0;
    const auto stored = std::lround(std::clamp(value, 0.0, 1.0) * maximum);
    if (kind == LutKind::kLut8) {
        out.U8(stored);
    } else {
        out.Be16(stored);
    }
}

Bytes LutTagBytes(const LutTag& tag) {
    ByteWriter out;
    out.Text(tag.kind == LutKind::kLut8 ? "mft1" : "mft2").Be32(0);
    out.U8(tag.inputChannels).U8(tag.outputChannels).U8(tag.gridPoints).U8(0);
    // The identity matrix, with 1.0 as 0x10000. The format applies a matrix only to XYZ input, and
    // the identity leaves that unchanged too.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) out.Be32(row == column ? 0x10000 : 0);
    }
    // The 8-bit format fixes both curves at 256 entries and has no field for the counts, so the
    // tag's own counts matter for 16 bits alone. They must be at least 2, because entries are
    // spaced by count - 1.
    const int inputEntries = tag.kind == LutKind::kLut8 ? 256 : tag.inputEntries;
    const int outputEntries = tag.kind == LutKind::kLut8 ? 256 : tag.outputEntries;
    if (tag.kind == LutKind::kLut16) out.Be16(inputEntries).Be16(outputEntries);

    for (int channel = 0; channel < tag.inputChannels; ++channel) {
        for (int entry = 0; entry < inputEntries; ++entry) {
            WriteValue(out, tag.kind, tag.inputCurve(channel, entry / double(inputEntries - 1)));
        }
    }
    // The first input varies slowest.
    std::vector<int> index(tag.inputChannels, 0);
    std::vector<double> coordinates(tag.inputChannels);
    std::vector<double> outputs(tag.outputChannels);
    // Counts through the grid like an odometer. The last channel moves fastest; one that reaches
    // gridPoints returns to 0 and carries to the channel before it. When every channel has
    // wrapped, more stays false and the loop ends. Four inputs with 9 points make 6561 nodes.
    for (bool more = true; more;) {
        for (int channel = 0; channel < tag.inputChannels; ++channel) {
            coordinates[channel] = index[channel] / double(tag.gridPoints - 1);
        }
        tag.node(coordinates, outputs);
        for (const double value : outputs) WriteValue(out, tag.kind, value);
        more = false;
        for (int channel = tag.inputChannels - 1; channel >= 0 && !more; --channel) {
            more = ++index[channel] < tag.gridPoints;
            if (!more) index[channel] = 0;
        }
    }
    // Straight lines from 0 to 1, so the node values come out of the output curves unchanged.
    for (int channel = 0; channel < tag.outputChannels; ++channel) {
        for (int entry = 0; entry < outputEntries; ++entry) {
            WriteValue(out, tag.kind, entry / double(outputEntries - 1));
        }
    }
    return out.Take();
}

Bytes DescriptionTag(std::string_view text) {
    ByteWriter out;
    // The stored length includes the closing zero: a text of 3 characters is stored with length 4.
    out.Text("desc").Be32(0).Be32(text.size() + 1).Text(text).U8(0);
    out.Be32(0).Be32(0);  // no Unicode description
    out.Be16(0).U8(0);    // no ScriptCode description
    // The ScriptCode text has a fixed room of 67 bytes, which is present even when unused.
    for (int i = 0; i < 67; ++i) out.U8(0);
    return out.Take();
}

Bytes TextTag(std::string_view text) {
    ByteWriter out;
    out.Text("text").Be32(0).Text(text).U8(0);
    return out.Take();
}

Bytes XyzTag(const Xyz& xyz) {
    ByteWriter out;
    out.Text("XYZ ").Be32(0);
    for (const double value : {xyz.x, xyz.y, xyz.z}) out.Be32(std::lround(value / 100 * kFixedOne));
    return out.Take();
}

struct Tag {
    std::string_view signature;
    size_t data;  // index into the tag data; several tags may share one
};

// Places the data blocks first and writes afterwards, since the header needs the total size and
// the tag table needs every offset. Tags that name the same data index get the same offset, so a
// shared table is stored once.
Bytes AssembleProfile(std::string_view deviceClass, std::string_view colorSpace,
                      std::string_view connection, int renderingIntent,
                      const std::vector<Tag>& tags, const std::vector<Bytes>& data) {
    std::vector<size_t> offsets;
    // The 4 is the tag count in front of the table. Six tags put the first block at 128 + 4 + 72 =
    // 204; if it has 103 bytes it ends at 307, and the next one starts at 308, the next multiple
    // of 4.
    size_t offset = kHeaderSize + 4 + kTagEntrySize * tags.size();
    for (const Bytes& block : data) {
        offsets.push_back(offset);
        offset = (offset + block.size() + 3) / 4 * 4;
    }
    ByteWriter out;
    // After the loop, offset is the size of the whole profile, padding included.
    out.Be32(offset).Be32(0).Be32(0x02100000).Text(deviceClass).Text(colorSpace).Text(connection);
    out.Be16(2026).Be16(1).Be16(1).Be16(0).Be16(0).Be16(0);  // a fixed date: files reproduce
    out.Text("acsp").Be32(0).Be32(0).Be32(0).Be32(0).Be32(0).Be32(0);  // platform to attributes
    out.Be32(renderingIntent);
    for (const double value : {kD50White.x, kD50White.y, kD50White.z}) {
        out.Be32(std::lround(value / 100 * kFixedOne));
    }
    out.PadTo(kHeaderSize).Be32(tags.size());
    for (const Tag& tag : tags) {
        out.Text(tag.signature).Be32(offsets[tag.data]).Be32(data[tag.data].size());
    }
    for (size_t i = 0; i < data.size(); ++i) out.PadTo(offsets[i]).Append(data[i]);
    // The last block is padded as well, so the length matches the size in the header.
    out.PadTo(offset);
    return out.Take();
}

// The tags hold colours relative to the paper, which becomes the connection space's white.
class MediaRelative {
public:
    explicit MediaRelative(const Xyz& paper) : paper_(paper) {}

    // Scales X, Y and Z separately, so the paper itself comes out exactly as the D50 white. No
    // component of the paper may be 0, as each is a divisor.
    Lab ToRelative(const Lab& lab) const {
        const Xyz xyz = LabToXyz(lab);
        return XyzToLab({xyz.x * kD50White.x / paper_.x, xyz.y * kD50White.y / paper_.y,
                         xyz.z * kD50White.z / paper_.z});
    }
    // The inverse scaling. A colour read from the table becomes one that the ink model can be
    // compared with.
    Lab ToAbsolute(const Lab& lab) const {
        const Xyz xyz = LabToXyz(lab);
        return XyzToLab({xyz.x * paper_.x / kD50White.x, xyz.y * paper_.y / kD50White.y,
                         xyz.z * paper_.z / kD50White.z});
    }

private:
    Xyz paper_;
};

// x = A⁻¹ b for a 3 x 3 matrix given by columns; false when it is singular.
bool Solve3(const std::array<std::array<double, 3>, 3>& columns, const std::array<double, 3>& b,
            std::array<double, 3>& x) {
    auto determinant = [](const std::array<std::array<double, 3>, 3>& c) {
        return c[0][0] * (c[1][1] * c[2][2] - c[2][1] * c[1][2]) -
               c[1][0] * (c[0][1] * c[2][2] - c[2][1] * c[0][2]) +
               c[2][0] * (c[0][1] * c[1][2] - c[1][1] * c[0][2]);
    };
    const double whole = determinant(columns);
    // x is left untouched here, so a caller must not use it after false.
    if (std::abs(whole) < 1e-12) return false;
    // Cramer's rule: unknown i is the determinant with column i replaced by b, divided by that of
    // the whole matrix.
    for (size_t i = 0; i < 3; ++i) {
        auto replaced = columns;
        replaced[i] = b;
        x[i] = determinant(replaced) / whole;
    }
    return true;
}

std::array<double, 3> Difference(const Lab& a, const Lab& b) {
    return {a.l - b.l, a.a - b.a, a.b - b.b};
}

}  // namespace

// Four inks for three colour coordinates leave one free choice, so black is settled first from the
// target alone and Newton's method finds the other three. A colour the inks cannot reach raises no
// error: the result is the last amounts tried, each within 0 to 1.
CmykAmounts InvertCmykModel(const CmykModel& model, const Lab& target) {
    // Black takes over the gray part of the shadows, less so the more colourful the colour is.
    const double chroma = std::hypot(target.a, target.b);
    const double shadow = std::clamp((65.0 - target.l) / 65.0, 0.0, 1.0);
    // At L* 32.5 the shadow is 0.5 and its power 0.379; a chroma of 30 halves that to 0.189. From
    // L* 65 upwards, or from chroma 60, there is no black at all.
    const double black = std::pow(shadow, 1.4) * (1.0 - std::clamp(chroma / 60.0, 0.0, 1.0));

    CmykAmounts amounts{0.3, 0.3, 0.3, black};
    // Steps of a level: a model may take its amounts as whole levels.
    constexpr double kStep = 2.0 / 255;
    for (int iteration = 0; iteration < 40; ++iteration) {
        const auto residual = Difference(model(amounts), target);
        std::array<std::array<double, 3>, 3> jacobian{};
        for (size_t ink = 0; ink < 3; ++ink) {
            CmykAmounts moved = amounts;
            // Steps backwards where a forward step would pass full ink, as at 0.995. Dividing by
            // the signed step keeps the slope's sign right.
            const double step = moved[ink] + kStep > 1 ? -kStep : kStep;
            moved[ink] += step;
            const auto change = Difference(model(moved), model(amounts));
            for (size_t c = 0; c < 3; ++c) jacobian[ink][c] = change[c] / step;
        }
        std::array<double, 3> delta{};
        // Happens, for example, when an ink no longer changes the modelled colour. The amounts
        // found so far are kept.
        if (!Solve3(jacobian, residual, delta)) break;
        double largest = 0;
        for (size_t ink = 0; ink < 3; ++ink) {
            // No ink moves by more than a quarter in one round, which keeps a poor slope from
            // throwing the search from one end to the other.
            const double limited = std::clamp(delta[ink], -0.25, 0.25);
            amounts[ink] = std::clamp(amounts[ink] - limited, 0.0, 1.0);
            // Measured before the clamp to 0 to 1, so an ink held at its limit but still pushed
            // outwards does not count as settled; such a search can run all 40 rounds.
            largest = std::max(largest, std::abs(limited));
        }
        if (largest < 1e-7) break;
    }
    return amounts;
}

Bytes CmykProfile(const CmykProfileRecipe& recipe) {
    // LutTagBytes divides by the grid points less one and stores gridPoints in a single byte.
    if (recipe.gridPoints < 2 || recipe.gridPoints > 255 || recipe.inverseGridPoints < 2) {
        throw std::invalid_argument("a lookup table needs 2 to 255 grid points");
    }
    const PcsEncoding encoding{recipe.connection, recipe.kind};
    const double gamma = recipe.inputGamma;
    // The curve and amountAt undo each other, so the gamma changes where the nodes lie and not the
    // colour at a node. With gamma 2, the coordinates 0, 0.25, 0.5, 0.75 and 1 are the amounts 0,
    // 0.0625, 0.25, 0.5625 and 1, closest together in the light tones.
    const auto curve = [gamma](double x) { return std::pow(x, 1.0 / gamma); };
    const auto amountAt = [gamma](double coordinate) { return std::pow(coordinate, gamma); };
    const bool falling = recipe.fallingBlack;
    // The paper is the main model without ink. The saturation table is made relative to this same
    // paper.
    const MediaRelative relative(LabToXyz(recipe.model({0, 0, 0, 0})));
    // The callbacks refer to the model and to locals of this function, so the tag has to be turned
    // into bytes before CmykProfile returns.
    auto forward = [&](const CmykModel& model) {
        return LutTag{
            .kind = recipe.kind,
            .inputChannels = 4,
            .outputChannels = 3,
            .gridPoints = recipe.gridPoints,
            .inputEntries = recipe.inputEntries,
            .outputEntries = recipe.outputEntries,
            .inputCurve =
                [&](int channel, double x) {
                    // Turned round here and back in the node. With gamma 1, a black of 0.2 goes to
                    // coordinate 0.8, whose node again computes with 0.2.
                    return falling && channel == 3 ? 1.0 - curve(x) : curve(x);
                },
            .node =
                [&](const std::vector<double>& at, std::vector<double>& out) {
                    const CmykAmounts amounts{amountAt(at[0]), amountAt(at[1]), amountAt(at[2]),
                                              amountAt(falling ? 1.0 - at[3] : at[3])};
                    const auto encoded = encoding.Encode(relative.ToRelative(model(amounts)));
                    std::ranges::copy(encoded, out.begin());
                },
        };
    };

    std::vector<Bytes> data = {DescriptionTag(recipe.description), XyzTag(kD50White),
                               TextTag("No copyright: sample data"),
                               LutTagBytes(forward(recipe.model))};
    // The numbers are indices into data, so its order above must not change. The three intents
    // share table 3 at first.
    std::vector<Tag> tags = {{"desc", 0}, {"wtpt", 1}, {"cprt", 2},
                             {"A2B0", 3}, {"A2B1", 3}, {"A2B2", 3}};
    // Relies on A2B2, the saturation intent, still being the last tag, so this has to come before
    // the B2A tags are added.
    if (recipe.saturationModel) {
        data.push_back(LutTagBytes(forward(recipe.saturationModel)));
        tags.back().data = data.size() - 1;
    }
    // Every node needs a search of its own: 17 grid points mean 4913 searches, each with up to 40
    // rounds of 7 model calls. All three intents therefore share one table, made from the main
    // model.
    if (recipe.printable) {
        const LutTag inverse{
            .kind = recipe.kind,
            .inputChannels = 3,
            .outputChannels = 4,
            .gridPoints = recipe.inverseGridPoints,
            .inputEntries = 256,
            .outputEntries = 256,
            .inputCurve = [](int /*channel*/, double x) { return x; },
            .node =
                [&](const std::vector<double>& at, std::vector<double>& out) {
                    const Lab target = relative.ToAbsolute(encoding.Decode({at[0], at[1], at[2]}));
                    std::ranges::copy(InvertCmykModel(recipe.model, target), out.begin());
                },
        };
        data.push_back(LutTagBytes(inverse));
        for (const std::string_view signature : {"B2A0", "B2A1", "B2A2"}) {
            tags.push_back({signature, data.size() - 1});
        }
    }
    // Signatures are four bytes long, hence the trailing spaces.
    const std::string_view connection =
        recipe.connection == ConnectionSpace::kLab ? "Lab " : "XYZ ";
    return AssembleProfile("prtr", "CMYK", connection, recipe.renderingIntent, tags, data);
}

Bytes SrgbProfile() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (profile == nullptr) throw std::runtime_error("cannot make the sRGB profile");
    // The same profile version that AssembleProfile writes into its header.
    cmsSetProfileVersion(profile, 2.1);
    cmsUInt32Number size = 0;
    Bytes bytes;
    // Without a buffer, the call only reports the size needed; the second call fills the bytes.
    if (cmsSaveProfileToMem(profile, nullptr, &size) != 0) {
        bytes.resize(size);
        if (cmsSaveProfileToMem(profile, bytes.data(), &size) == 0) bytes.clear();
    }
    // Closed before the check below, so the profile handle is released when saving failed too.
    // Empty bytes stand for a failure of either call.
    cmsCloseProfile(profile);
    if (bytes.empty()) throw std::runtime_error("cannot write the sRGB profile");
    return bytes;
}

}  // namespace quilset::printer_data
