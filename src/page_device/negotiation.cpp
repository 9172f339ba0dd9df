#include "page_device/negotiation.h"

#include <quilset/options.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>
#include <vector>

#include "page_device/colorant_lists.h"
#include "page_device/entry_values.h"
#include "page_device/page_geometry.h"

namespace quilset {
namespace {

// The keys that the printer knows, in the order in which they are handled. The order matters:
// the page's geometry group comes first, then the separations, whose rules read what came before.
enum class Key : uint8_t {
    kOrientation,
    kPageSize,
    kInSlot,
    kHwResolution,
    kProcessColorModel,
    kSeparations,
    kSeparationColorNames,
    kSeparationOrder,
    kDeviceRenderingInfo,
    kMediaColor,
    kMediaWeight,
    kMediaType,
    kInputAttributes,
    kImagingBBox,
    kOutputAttributes,
    kOutputType,
    kNumCopies,
    kOutputFaceUp,
    kMargins,
    kPageOffset,
    kImageShift,
    kMirrorPrint,
    kNegativePrint,
    kExitJamRecovery,
    kOutputDevice,
    kOutputPage,
    kPageDeviceName,
    kPostRenderingEnhanceDetails,
    kOutSlot,
    kBookletDetails,
    kBindDetails,
    kTrim,
    kLaminate,
    kDuplex,
    kTumble,
    // Those that only some printers take.
    kManualFeed,
    kManualFeedTimeout,
    kCutMedia,
    kAdvanceMedia,
    kAdvanceDistance,
    kUseCieColor,
    // Known, and never answered.
    kMatchAll,
    kPriority,
};
constexpr size_t kKeyCount = static_cast<size_t>(Key::kPriority) + 1;

// Printers that take a manual feed, and those with a cutter.
constexpr int32_t kManualFeedVariant = 6;
constexpr int32_t kCutterVariants[] = {10, 11};

constexpr std::string_view kGray[] = {"Gray"};
constexpr std::string_view kRgb[] = {"Red", "Green", "Blue"};
constexpr std::string_view kCmyk[] = {"Cyan", "Magenta", "Yellow", "Black"};

// The printer's own resolutions; square ones of 2 to 35 dpi are taken as well.
constexpr PointPair kPrinterResolutions[] = {{720, 720}, {720, 360}, {360, 720}, {360, 360}};
constexpr float kLowestProofResolution = 2;
constexpr float kHighestProofResolution = 35;

void Mark(PageDeviceEntry& entry, bool accepted) { entry.accepted = accepted ? 1 : 0; }

// One dictionary on its way through the rules.
struct Negotiation {
    bool Inquiring() const { return mode == PageDeviceMode::kInquire; }
    bool Applying() const { return !Inquiring(); }
    // An inquiry that takes any media colour, type or weight.
    bool AcceptingAll() const { return Inquiring() && acceptAll; }

    PageDeviceEntry* Found(Key key) const { return found[static_cast<size_t>(key)]; }
    bool SeparationsTrue() const {
        const PageDeviceEntry* separations = Found(Key::kSeparations);
        return separations != nullptr && IsTrue(*separations);
    }
    // This dictionary's SeparationColorNames; none when it has none that can be read.
    std::vector<std::string_view> ColorantNames() const {
        const PageDeviceEntry* names = Found(Key::kSeparationColorNames);
        if (names == nullptr) return {};
        return NamesOf(*names).value_or(std::vector<std::string_view>());
    }

    // The page cannot be rendered as asked: its orientation, size, resolution and colour model
    // are refused together. Without a PageSize the input slot stands for the size.
    void RejectGeometryGroup() {
        const Key sizeKey = Found(Key::kPageSize) != nullptr ? Key::kPageSize : Key::kInSlot;
        for (const Key key :
             {Key::kOrientation, sizeKey, Key::kHwResolution, Key::kProcessColorModel}) {
            if (PageDeviceEntry* entry = Found(key)) Mark(*entry, false);
        }
    }

    EngineRecord& engine;
    PageDeviceContext& context;
    const PageDeviceMode mode;
    const bool acceptAll;
    // The last entry of each known key in the dictionary.
    std::array<PageDeviceEntry*, kKeyCount> found{};

    int32_t orientation = 0;
    PointPair pageSize{-1, -1};  // a width of -1: none given
    bool resolutionRejected = false;
};

// The types of value that a key's rule reads, one bit for each entry type.
using ValueTypes = uint16_t;
constexpr ValueTypes Of(int16_t type) { return static_cast<ValueTypes>(1U << type); }
constexpr ValueTypes kNothing = 0;
constexpr ValueTypes kInteger = Of(kEntryBoolean) | Of(kEntryInteger);  // a boolean is one too
constexpr ValueTypes kPair = Of(kEntryPair);
constexpr ValueTypes kText = Of(kEntryText);
constexpr ValueTypes kNames = Of(kEntryArray);
constexpr ValueTypes kDictionary = Of(kEntryDictionary);
constexpr ValueTypes kNull = Of(kEntryNull);
constexpr ValueTypes kMediaTypeValues = kText | kNull;

// An entry as its key's rule sees it: a value of a type that the rule does not read is not there
// at all, so that a number is never taken for a text or a list.
class RuledEntry {
public:
    RuledEntry(PageDeviceEntry& entry, ValueTypes reads)
        : entry_(entry),
          readable_(entry.type >= 0 && entry.type < 16 && (reads & Of(entry.type)) != 0) {}

    void Mark(bool accepted) const { quilset::Mark(entry_, accepted); }

    bool IsNull() const { return readable_ && quilset::IsNull(entry_); }
    std::optional<int32_t> Integer() const { return Read(IntegerOf); }
    bool IsTrue() const { return Integer().value_or(0) != 0; }
    std::optional<PointPair> Pair() const { return Read(PairOf); }
    std::optional<std::string_view> Text() const { return Read(TextOf); }
    std::optional<EntryList> Dictionary() const { return Read(DictionaryOf); }
    std::optional<std::vector<std::string_view>> Names() const { return Read(NamesOf); }

private:
    template <typename Reader>
    auto Read(Reader reader) const -> decltype(reader(std::declval<PageDeviceEntry&>())) {
        if (!readable_) return std::nullopt;
        return reader(entry_);
    }

    PageDeviceEntry& entry_;
    bool readable_;
};

using Handler = void (*)(Negotiation&, const RuledEntry&);

// --- The page's geometry group ---

void HandleOrientation(Negotiation& negotiation, const RuledEntry& entry) {
    entry.Mark(true);
    negotiation.orientation = entry.Integer().value_or(0);
}

// Always taken when asked about; once applied, the geometry answers for it.
void HandlePageSize(Negotiation& negotiation, const RuledEntry& entry) {
    if (negotiation.Inquiring()) entry.Mark(true);
    if (const auto size = entry.Pair()) negotiation.pageSize = *size;
}

bool IsPrinterResolution(PointPair resolution) {
    if (resolution.first == resolution.second && resolution.first >= kLowestProofResolution &&
        resolution.first <= kHighestProofResolution) {
        return true;
    }
    return std::ranges::any_of(kPrinterResolutions, [&](PointPair known) {
        return known.first == resolution.first && known.second == resolution.second;
    });
}

// The resolution is stored before it is judged: a refused one stays in the EngineRecord.
void HandleHwResolution(Negotiation& negotiation, const RuledEntry& entry) {
    const auto resolution = entry.Pair();
    if (resolution && negotiation.Applying()) {
        negotiation.engine.resolution.x = resolution->first;
        negotiation.engine.resolution.y = resolution->second;
    }
    if (resolution && IsPrinterResolution(*resolution)) {
        entry.Mark(true);
        return;
    }
    negotiation.resolutionRejected = true;
    negotiation.RejectGeometryGroup();
}

void HandleProcessColorModel(Negotiation& negotiation, const RuledEntry& entry) {
    if (negotiation.resolutionRejected) return;  // refused with the resolution, and not read
    const auto text = entry.Text();
    const auto model = text ? ColorModelOfName(*text) : std::nullopt;
    if (!model) {
        negotiation.RejectGeometryGroup();
        return;
    }
    entry.Mark(true);
    if (negotiation.Applying()) negotiation.engine.colorModel = *model;
}

// --- Separations ---

// Its packing and value are passed on even when it is refused, and when inquiring.
void HandleSeparations(Negotiation& negotiation, const RuledEntry& entry) {
    const auto value = entry.Integer();
    if (!value) {
        entry.Mark(false);
        return;
    }
    const bool separations = *value != 0;
    entry.Mark(!separations || negotiation.engine.type == 1);
    negotiation.engine.packing = separations ? 2 : 0;
    negotiation.context.backEnd.SetSeparations(separations ? 1 : 0);
}

bool AreProcessColorants(std::span<const std::string_view> names, int32_t colorModel) {
    const auto process = ProcessColorants(colorModel);
    return std::ranges::all_of(names, [&](std::string_view name) {
        return std::ranges::find(process, name) != process.end();
    });
}

void HandleSeparationColorNames(Negotiation& negotiation, const RuledEntry& entry) {
    const auto names = entry.Names();
    if (!names) {
        entry.Mark(false);
        return;
    }
    const EngineRecord& engine = negotiation.engine;
    bool accepted = names->empty() || engine.type == 1;
    if (!negotiation.SeparationsTrue()) {
        if (engine.colorModel == kModelNamedColorants) {
            accepted = true;
        } else if (!AreProcessColorants(*names, engine.colorModel)) {
            accepted = false;
        }
    }
    if (engine.colorModel == kModelNamedColorants && names->empty()) accepted = false;

    entry.Mark(accepted);
    if (accepted && negotiation.Applying()) {
        static_cast<void>(CopyNameList(negotiation.engine.colorants, *names));
    }
}

// A name of the order must be a colorant of this dictionary, or one that the colour model
// renders by itself.
bool CanSeparate(const Negotiation& negotiation, std::span<const std::string_view> colorantNames,
                 std::string_view name) {
    if (std::ranges::find(colorantNames, name) != colorantNames.end()) return true;
    const EngineRecord& engine = negotiation.engine;
    if (engine.colorModel == kModelNamedColorants) return ListContains(engine.colorants, name);
    const auto process = ProcessColorants(engine.colorModel);
    return std::ranges::find(process, name) != process.end();
}

void HandleSeparationOrder(Negotiation& negotiation, const RuledEntry& entry) {
    const auto order = entry.Names();
    const std::vector<std::string_view> colorantNames = negotiation.ColorantNames();
    const bool accepted = order && std::ranges::all_of(*order, [&](std::string_view name) {
                              return CanSeparate(negotiation, colorantNames, name);
                          });
    entry.Mark(accepted);
    if (!accepted || !negotiation.Applying()) return;

    EngineRecord& engine = negotiation.engine;
    if (!CopyNameList(engine.separationOrder, *order)) return;
    if (engine.separationOrder == nullptr || negotiation.SeparationsTrue()) return;
    ArrangeSeparationOrder(*engine.separationOrder, ProcessColorants(engine.colorModel),
                           colorantNames);
}

// --- Rendering ---

void FillRenderingCallback(const Negotiation& negotiation) {
    RenderingCallbackRecord* record = negotiation.engine.renderingCallback;
    if (record == nullptr) return;
    record->selector = negotiation.context.backEnd.PackedSelector();
    record->callbackDoesTransfers = negotiation.context.callbackDoesTransfers;
}

void HandleDeviceRenderingInfo(Negotiation& negotiation, const RuledEntry& entry) {
    int32_t renderingType = 0;
    if (const auto dictionary = entry.Dictionary()) {
        for (const PageDeviceEntry& item : *dictionary) {
            const std::string_view key = KeyOf(item);
            if (key == "Type") {
                renderingType = IntegerOf(item).value_or(0);
            } else if (key == "CallbackDoesTransfers") {
                if (const auto value = IntegerOf(item)) {
                    negotiation.context.callbackDoesTransfers = *value;
                }
            }
        }
    }
    if ((renderingType == 1 && negotiation.mode == PageDeviceMode::kApply) ||
        negotiation.mode == PageDeviceMode::kApplyWithoutGeometry) {
        FillRenderingCallback(negotiation);
    }
    entry.Mark(true);
}

// --- Media ---

void HandleMediaColor(Negotiation& negotiation, const RuledEntry& entry) {
    const auto color = entry.Text();
    entry.Mark(negotiation.AcceptingAll() || entry.IsNull() ||
               (color && (*color == "White" || *color == "white")));
}

void HandleMediaWeight(Negotiation& negotiation, const RuledEntry& entry) {
    entry.Mark(negotiation.AcceptingAll() || entry.IsNull());
}

// A name that the printer knows selects its media at once, also when only asked about.
void HandleMediaType(Negotiation& negotiation, const RuledEntry& entry) {
    if (negotiation.AcceptingAll() || entry.IsNull()) {
        entry.Mark(true);
        return;
    }
    const auto name = entry.Text();
    entry.Mark(name && negotiation.context.backEnd.SelectMediaByName(*name));
}

// Every key of the dictionary, `ignored` aside, must be the digit of one of `count` trays or
// bins, from "0".
bool NamesOnlyExisting(EntryList dictionary, int32_t count, std::string_view ignored) {
    return std::ranges::all_of(dictionary, [&](const PageDeviceEntry& item) {
        const std::string_view key = KeyOf(item);
        if (!ignored.empty() && key == ignored) return true;
        return !key.empty() && key[0] >= '0' && key[0] < '0' + count;
    });
}

void HandleInputAttributes(Negotiation& negotiation, const RuledEntry& entry) {
    const auto trays = entry.Dictionary();
    entry.Mark(
        entry.IsNull() ||
        (trays && NamesOnlyExisting(*trays, negotiation.context.engine.trayCount, "Priority")));
}

void HandleOutputAttributes(Negotiation& negotiation, const RuledEntry& entry) {
    const auto bins = entry.Dictionary();
    entry.Mark(bins && NamesOnlyExisting(*bins, negotiation.context.engine.binCount, {}));
}

void HandleOutputType(Negotiation& /*negotiation*/, const RuledEntry& entry) {
    entry.Mark(entry.IsNull() || entry.Text() == "");
}

// A negative count gets no answer.
void HandleNumCopies(Negotiation& /*negotiation*/, const RuledEntry& entry) {
    const auto copies = entry.Integer();
    if (entry.IsNull() || (copies && *copies >= 0)) entry.Mark(true);
}

void HandleOutputDevice(Negotiation& /*negotiation*/, const RuledEntry& entry) {
    if (entry.IsNull() || entry.Text() == "Printer") entry.Mark(true);
}

// Inside the details only their media types are looked at, and only when applying.
void HandlePostRenderingEnhanceDetails(Negotiation& negotiation, const RuledEntry& entry) {
    entry.Mark(true);
    const auto details = entry.Dictionary();
    if (!negotiation.Applying() || !details) return;
    for (PageDeviceEntry& item : *details) {
        if (KeyOf(item) == "MediaType") HandleMediaType(negotiation, {item, kMediaTypeValues});
    }
}

// --- The page's placement and print ---

void HandleMargins(Negotiation& negotiation, const RuledEntry& entry) {
    entry.Mark(true);
    const auto margins = entry.Pair();
    if (!negotiation.Applying() || !margins) return;
    negotiation.engine.margin.left = TruncateToInt32(margins->first);
    negotiation.engine.margin.top = TruncateToInt32(margins->second);
}

void Toggle(int8_t& flag) { flag = flag == 0 ? 1 : 0; }

// Deliberate: a true value toggles the flag, also when only asked about, so each dictionary
// that carries it flips the print once more for the rest of the module's life.
void HandleMirrorPrint(Negotiation& negotiation, const RuledEntry& entry) {
    entry.Mark(true);
    if (entry.IsTrue()) Toggle(negotiation.context.engine.mirrorPrint);
}

void HandleNegativePrint(Negotiation& negotiation, const RuledEntry& entry) {
    entry.Mark(true);
    if (entry.IsTrue()) Toggle(negotiation.context.engine.negativePrint);
}

// Passed on in every mode.
void HandleOutputPage(Negotiation& negotiation, const RuledEntry& entry) {
    entry.Mark(true);
    if (const auto value = entry.Integer()) negotiation.context.backEnd.SetOutputPage(*value);
}

template <int32_t kOption>
void HandleOption(Negotiation& negotiation, const RuledEntry& entry) {
    entry.Mark(true);
    if (const auto value = entry.Integer()) {
        negotiation.context.backEnd.SetOption(kOption, *value, 0, nullptr);
    }
}

void Accept(Negotiation& /*negotiation*/, const RuledEntry& entry) { entry.Mark(true); }

// --- Keys of some printers only; others leave them unanswered ---

void HandleManualFeed(Negotiation& negotiation, const RuledEntry& entry) {
    if (negotiation.context.deviceVariant == kManualFeedVariant && negotiation.Inquiring()) {
        entry.Mark(true);
    }
}

void HandleManualFeedTimeout(Negotiation& negotiation, const RuledEntry& entry) {
    if (negotiation.context.deviceVariant != kManualFeedVariant) return;
    const auto seconds = entry.Integer();
    entry.Mark(seconds && *seconds >= 0);
}

void HandleCutterKey(Negotiation& negotiation, const RuledEntry& entry) {
    if (std::ranges::find(kCutterVariants, negotiation.context.deviceVariant) !=
        std::end(kCutterVariants)) {
        entry.Mark(true);
    }
}

struct KeyRule {
    std::string_view name;
    Key key;
    ValueTypes reads;
    Handler handle;  // null: known, and left unanswered
};

// Every key's name, the types of value that its rule reads, and the rule, in the order of Key.
constexpr std::array<KeyRule, kKeyCount> kRules = {{
    {"Orientation", Key::kOrientation, kInteger, HandleOrientation},
    {"PageSize", Key::kPageSize, kPair, HandlePageSize},
    {"_inSlot", Key::kInSlot, kNothing, Accept},
    {"HWResolution", Key::kHwResolution, kPair, HandleHwResolution},
    {"ProcessColorModel", Key::kProcessColorModel, kText, HandleProcessColorModel},
    {"Separations", Key::kSeparations, kInteger, HandleSeparations},
    {"SeparationColorNames", Key::kSeparationColorNames, kNames | kNull,
     HandleSeparationColorNames},
    {"SeparationOrder", Key::kSeparationOrder, kNames | kNull, HandleSeparationOrder},
    {"DeviceRenderingInfo", Key::kDeviceRenderingInfo, kDictionary, HandleDeviceRenderingInfo},
    {"MediaColor", Key::kMediaColor, kText | kNull, HandleMediaColor},
    {"MediaWeight", Key::kMediaWeight, kNull, HandleMediaWeight},
    {"MediaType", Key::kMediaType, kMediaTypeValues, HandleMediaType},
    {"InputAttributes", Key::kInputAttributes, kDictionary | kNull, HandleInputAttributes},
    {"ImagingBBox", Key::kImagingBBox, kNothing, Accept},
    {"OutputAttributes", Key::kOutputAttributes, kDictionary, HandleOutputAttributes},
    {"OutputType", Key::kOutputType, kText | kNull, HandleOutputType},
    {"NumCopies", Key::kNumCopies, kInteger | kNull, HandleNumCopies},
    {"OutputFaceUp", Key::kOutputFaceUp, kNothing, Accept},
    {"Margins", Key::kMargins, kPair, HandleMargins},
    {"PageOffset", Key::kPageOffset, kNothing, Accept},
    {"ImageShift", Key::kImageShift, kNothing, Accept},
    {"MirrorPrint", Key::kMirrorPrint, kInteger, HandleMirrorPrint},
    {"NegativePrint", Key::kNegativePrint, kInteger, HandleNegativePrint},
    {"ExitJamRecovery", Key::kExitJamRecovery, kNothing, Accept},
    {"OutputDevice", Key::kOutputDevice, kText | kNull, HandleOutputDevice},
    {"OutputPage", Key::kOutputPage, kInteger, HandleOutputPage},
    {"PageDeviceName", Key::kPageDeviceName, kNothing, Accept},
    {"PostRenderingEnhanceDetails", Key::kPostRenderingEnhanceDetails, kDictionary | kNull,
     HandlePostRenderingEnhanceDetails},
    {"_outSlot", Key::kOutSlot, kNothing, Accept},
    {"BookletDetails", Key::kBookletDetails, kNothing, Accept},
    {"BindDetails", Key::kBindDetails, kNothing, Accept},
    {"Trim", Key::kTrim, kNothing, Accept},
    {"Laminate", Key::kLaminate, kNothing, Accept},
    {"Duplex", Key::kDuplex, kInteger, HandleOption<kOptionDuplex>},
    {"Tumble", Key::kTumble, kInteger, HandleOption<kOptionTumble>},
    {"ManualFeed", Key::kManualFeed, kNothing, HandleManualFeed},
    {"ManualFeedTimeout", Key::kManualFeedTimeout, kInteger, HandleManualFeedTimeout},
    {"CutMedia", Key::kCutMedia, kNothing, HandleCutterKey},
    {"AdvanceMedia", Key::kAdvanceMedia, kNothing, HandleCutterKey},
    {"AdvanceDistance", Key::kAdvanceDistance, kNothing, HandleCutterKey},
    {"UseCIEColor", Key::kUseCieColor, kNothing, Accept},
    {"MatchAll", Key::kMatchAll, kNothing, nullptr},
    {"Priority", Key::kPriority, kNothing, nullptr},
}};
static_assert(
    [] {
        for (size_t i = 0; i < kKeyCount; ++i) {
            if (kRules[i].key != Key(i)) return false;
        }
        return true;
    }(),
    "the rules are in the order of their keys");

// Key names compare byte by byte as unsigned characters, so capitals come before '_'.
constexpr bool CompareKeys(std::string_view a, std::string_view b) { return a < b; }

constexpr std::string_view NameOfRule(uint8_t rule) { return kRules[rule].name; }

// The rules sorted by their names, for a binary search.
constexpr auto kPageDeviceKeyTable = [] {
    std::array<uint8_t, kKeyCount> order{};
    std::iota(order.begin(), order.end(), 0);
    std::ranges::sort(order, CompareKeys, NameOfRule);
    return order;
}();
static_assert(std::ranges::adjacent_find(kPageDeviceKeyTable, {}, NameOfRule) ==
                  kPageDeviceKeyTable.end(),
              "every key is named once");

std::optional<Key> FindKey(std::string_view name) {
    const auto found = std::ranges::lower_bound(kPageDeviceKeyTable, name, CompareKeys, NameOfRule);
    if (found == kPageDeviceKeyTable.end() || NameOfRule(*found) != name) return std::nullopt;
    return kRules[*found].key;
}

bool IsKnownMode(int32_t mode) {
    return mode == kPageDeviceInquire || mode == kPageDeviceApply ||
           mode == kPageDeviceApplyWithoutGeometry;
}

}  // namespace

std::span<const std::string_view> ProcessColorants(int32_t colorModel) {
    switch (colorModel) {
    case kModelGray: return kGray;
    case kModelRed: return std::span(kRgb).first(1);
    case kModelRgb: return kRgb;
    case kModelCmyk: return kCmyk;
    case kModelCmy: return std::span(kCmyk).first(3);
    default: return {};
    }
}

std::optional<int32_t> ColorModelOfName(std::string_view name) {
    if (name == "DeviceGray") return kModelGray;
    if (name == "DeviceCMYK") return kModelCmyk;
    return std::nullopt;
}

void NegotiatePageDevice(EngineRecord& engine, PageDeviceEntry* dictionary, int32_t mode,
                         bool acceptAll, PageDeviceContext& context) {
    if (!IsKnownMode(mode)) return;
    Negotiation negotiation{engine, context, static_cast<PageDeviceMode>(mode), acceptAll};
    for (PageDeviceEntry& entry : EntryList(dictionary)) {
        if (const auto key = FindKey(KeyOf(entry))) {
            negotiation.found[static_cast<size_t>(*key)] = &entry;
        }
    }
    for (const KeyRule& rule : kRules) {
        PageDeviceEntry* entry = negotiation.Found(rule.key);
        if (entry != nullptr && rule.handle != nullptr) {
            rule.handle(negotiation, RuledEntry(*entry, rule.reads));
        }
    }
    if (negotiation.mode == PageDeviceMode::kApply && negotiation.pageSize.first != -1) {
        static_cast<void>(
            ComputePageGeometry(engine, negotiation.pageSize, negotiation.orientation, context));
    }
}

}  // namespace quilset
