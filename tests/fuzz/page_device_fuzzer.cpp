// What the host's interpreter hands the page device: external commands, and dictionaries of any
// shape with values of any type, negotiated and applied with a page size. The first byte of an
// input says which; the rest is the command's text or the dictionary's encoding below.

#include <array>
#include <cstring>
#include <string>

#include "fuzz/fuzz_target.h"
#include "page_device/page_device.h"
#include "page_device/page_device_fixture.h"
#include "printer_data/byte_writer.h"

namespace quilset::fuzz {
namespace {

using printer_data::ByteWriter;
using test::EntryBuilder;

enum class Kind : uint8_t { kCommand, kDictionary };
constexpr uint8_t kKindCount = 2;

// Keys an entry may have: those that the printer knows, and some that it does not.
constexpr std::array<const char*, 46> kKeys = {
    "AdvanceDistance",
    "AdvanceMedia",
    "BindDetails",
    "BookletDetails",
    "CutMedia",
    "DeviceRenderingInfo",
    "Duplex",
    "ExitJamRecovery",
    "HWResolution",
    "ImageShift",
    "ImagingBBox",
    "InputAttributes",
    "Laminate",
    "ManualFeed",
    "ManualFeedTimeout",
    "Margins",
    "MatchAll",
    "MediaColor",
    "MediaType",
    "MediaWeight",
    "MirrorPrint",
    "NegativePrint",
    "NumCopies",
    "Orientation",
    "OutputAttributes",
    "OutputDevice",
    "OutputFaceUp",
    "OutputPage",
    "OutputType",
    "PageDeviceName",
    "PageOffset",
    "PageSize",
    "PostRenderingEnhanceDetails",
    "Priority",
    "ProcessColorModel",
    "SeparationColorNames",
    "SeparationOrder",
    "Separations",
    "Trim",
    "Tumble",
    "UseCIEColor",
    "_inSlot",
    "_outSlot",
    "Type",
    "CallbackDoesTransfers",
    "0",
};
constexpr uint8_t kNoKey = 0xFF;
constexpr int kDeepest = 3;

float FloatOf(uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Each entry: a key byte (an index into kKeys, kNoKey for none), a type byte, then by type: 4
// bytes for a number, 8 for a pair, a length and that many characters for a text, a count and
// that many entries for an array or a dictionary. Anything else has no value.
void ReadEntries(ByteReader& reader, EntryBuilder& entries, int depth, int count) {
    for (int i = 0; i < count && reader.Ok() && reader.Remaining() > 0; ++i) {
        const uint8_t keyByte = reader.U8();
        const std::string_view key =
            keyByte == kNoKey ? std::string_view() : kKeys[keyByte % kKeys.size()];
        const auto type = static_cast<int16_t>(reader.U8() % 10);
        switch (type) {
        case kEntryBoolean: entries.Boolean(key, reader.U8() != 0); break;
        case kEntryInteger: entries.Integer(key, reader.SignedLe32()); break;
        case kEntryReal: entries.Real(key, FloatOf(reader.Le32())); break;
        case kEntryPair: {
            const float first = FloatOf(reader.Le32());
            entries.Pair(key, first, FloatOf(reader.Le32()));
            break;
        }
        case kEntryText: entries.Text(key, AsText(reader.Take(reader.U8() % 16))); break;
        case kEntryArray:
        case kEntryDictionary: {
            const int nested = depth < kDeepest ? reader.U8() % 8 : 0;
            entries
                .Dictionary(
                    key,
                    [&](EntryBuilder& inner) { ReadEntries(reader, inner, depth + 1, nested); })
                .type = type;
            break;
        }
        default: entries.Mistyped(key, type); break;
        }
    }
}

void Negotiate(ByteSpan input) {
    ByteReader reader(input);
    test::PageDeviceWorld world;
    test::HostEngine engine;
    RenderingCallbackRecord callback{};
    const uint8_t setting = reader.U8();
    engine.record.type = setting & 1;
    engine.record.colorModel = (setting >> 1) % 7;
    engine.record.bitsPerColor = reader.U8() % 17;
    engine.record.inputTrays = reader.SignedLe16();
    engine.record.renderingCallback = (setting & 0x10) != 0 ? &callback : nullptr;
    world.options.borderless = static_cast<int8_t>((setting >> 5) & 1);
    world.options.autoTurn = static_cast<int8_t>(setting >> 6);
    world.autoTurnWidth = reader.SignedLe16();
    world.description.deviceVariant = static_cast<int16_t>(reader.U8() % 12);

    // One dictionary, put through an inquiry and then both kinds of applying, as hosts do.
    EntryBuilder dictionary;
    ReadEntries(reader, dictionary, 0, 64);
    for (const int32_t mode : {0, 1, 2, 3}) {
        PageDeviceContext context = world.Context();
        NegotiatePageDevice(engine.record, dictionary.First(), mode, (setting & 8) != 0, context);
    }
}

uint8_t KeyIndex(std::string_view key) {
    for (size_t i = 0; i < kKeys.size(); ++i) {
        if (key == kKeys[i]) return static_cast<uint8_t>(i);
    }
    return kNoKey;
}

ByteWriter& Pair(ByteWriter& file, std::string_view key, float first, float second) {
    uint32_t bits[2] = {};
    std::memcpy(&bits[0], &first, sizeof first);
    std::memcpy(&bits[1], &second, sizeof second);
    return file.U8(KeyIndex(key)).U8(kEntryPair).Le32(bits[0]).Le32(bits[1]);
}

ByteWriter& Text(ByteWriter& file, std::string_view key, std::string_view text) {
    return file.U8(KeyIndex(key)).U8(kEntryText).U8(std::ssize(text)).Append(AsBytes(text));
}

}  // namespace

void Run(ByteSpan input) {
    if (input.empty()) return;
    const ByteSpan rest = input.subspan(1);
    if (static_cast<Kind>(input[0] % kKindCount) == Kind::kCommand) {
        test::RecordingBackEnd backEnd;
        const CommandAnswer answer =
            RunExternalCommand(reinterpret_cast<const char*>(rest.data()),
                               static_cast<int32_t>(rest.size()), nullptr, backEnd);
        std::array<char, 8> buffer{};
        int32_t capacity = static_cast<int32_t>(buffer.size()) - 1;
        static_cast<void>(DeliverAnswer(answer, buffer.data(), &capacity));
        return;
    }
    Negotiate(rest);
}

std::vector<test::Bytes> Seeds() {
    std::vector<test::Bytes> seeds;
    for (const std::string_view command : {"A1,B3,12", "O1728", "00,Ka", "dumpengine"}) {
        seeds.push_back(Seed(Kind::kCommand, {command.begin(), command.end()}));
    }

    ByteWriter page;
    page.U8(0x17).U8(8).Le16(2).Le16(1728).U8(10);
    Pair(page, "HWResolution", 720, 720);
    Pair(page, "PageSize", 842, 1191);
    Text(page, "ProcessColorModel", "DeviceCMYK");
    Text(page, "MediaType", "B01");
    page.U8(KeyIndex("SeparationColorNames")).U8(kEntryArray).U8(2);
    Text(page, {}, "Cyan");
    Text(page, {}, "Orange");
    page.U8(KeyIndex("SeparationOrder")).U8(kEntryArray).U8(2);
    Text(page, {}, "Orange");
    Text(page, {}, "Black");
    page.U8(KeyIndex("DeviceRenderingInfo")).U8(kEntryDictionary).U8(1);
    page.U8(KeyIndex("Type")).U8(kEntryInteger).Le32(1);
    seeds.push_back(Seed(Kind::kDictionary, page.Take()));
    return seeds;
}

}  // namespace quilset::fuzz
