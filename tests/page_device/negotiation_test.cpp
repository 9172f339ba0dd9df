#include "page_device/negotiation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "page_device/page_device_fixture.h"

namespace quilset {
namespace {

using test::EntryBuilder;
using testing::ElementsAre;
using testing::IsEmpty;
using Names = std::vector<std::string>;

constexpr int16_t kLeft = EntryBuilder::kUnanswered;

class Negotiation : public testing::Test {
protected:
    void Run(EntryBuilder& dictionary, int32_t mode, bool acceptAll = false) {
        PageDeviceContext context = world.Context();
        NegotiatePageDevice(engine.record, dictionary.First(), mode, acceptAll, context);
    }

    test::PageDeviceWorld world;
    test::HostEngine engine;
};

using test::Boolean;
using test::Integer;
using test::Keys;
using test::Null;
using test::Pair;
using test::Sample;
using test::Text;

TEST_F(Negotiation, AnswersEveryKeyByItsRule) {
    const struct {
        std::string_view key;
        Sample value;
        int16_t inquired;
        int16_t applied;
    } cases[] = {
        {"AdvanceDistance", Integer(0), 1, 1},
        {"AdvanceMedia", Integer(0), 1, 1},
        {"BindDetails", Null(), 1, 1},
        {"BookletDetails", Null(), 1, 1},
        {"CutMedia", Integer(0), 1, 1},
        {"DeviceRenderingInfo", Keys({}), 1, 1},
        {"Duplex", Boolean(false), 1, 1},
        {"ExitJamRecovery", Boolean(true), 1, 1},
        {"HWResolution", Pair(720, 720), 1, 1},
        {"ImageShift", Pair(0, 0), 1, 1},
        {"ImagingBBox", Null(), 1, 1},
        {"InputAttributes", Keys({"0", "Priority"}), 1, 1},
        {"Laminate", Null(), 1, 1},
        {"ManualFeed", Boolean(false), kLeft, kLeft},
        {"ManualFeedTimeout", Integer(0), kLeft, kLeft},
        {"Margins", Pair(0, 0), 1, 1},
        {"MatchAll", Boolean(true), kLeft, kLeft},
        {"MediaColor", Text("white"), 1, 1},
        {"MediaType", Text("B01"), 1, 1},
        {"MediaWeight", Null(), 1, 1},
        {"MirrorPrint", Boolean(false), 1, 1},
        {"NegativePrint", Boolean(false), 1, 1},
        {"NumCopies", Integer(1), 1, 1},
        {"Orientation", Integer(0), 1, 1},
        {"OutputAttributes", Keys({"0"}), 1, 1},
        {"OutputDevice", Text("Printer"), 1, 1},
        {"OutputFaceUp", Boolean(false), 1, 1},
        {"OutputPage", Boolean(true), 1, 1},
        {"OutputType", Text(""), 1, 1},
        {"PageDeviceName", Text("Quilset"), 1, 1},
        {"PageOffset", Pair(0, 0), 1, 1},
        {"PageSize", Pair(612, 792), 1, kLeft},
        {"PostRenderingEnhanceDetails", Null(), 1, 1},
        {"Priority", Integer(0), kLeft, kLeft},
        {"ProcessColorModel", Text("DeviceCMYK"), 1, 1},
        {"SeparationColorNames", test::Names({"Cyan"}), 1, 1},
        {"SeparationOrder", test::Names({"Cyan"}), 1, 1},
        {"Separations", Boolean(false), 1, 1},
        {"Trim", Null(), 1, 1},
        {"Tumble", Boolean(false), 1, 1},
        {"UseCIEColor", Boolean(false), 1, 1},
        {"_inSlot", Integer(0), 1, 1},
        {"_outSlot", Integer(0), 1, 1},
        // Keys are compared byte by byte.
        {"orientation", Integer(0), kLeft, kLeft},
        {"Orientation ", Integer(0), kLeft, kLeft},
        {"", Integer(0), kLeft, kLeft},
        {"_", Integer(0), kLeft, kLeft},
    };
    for (const auto& [key, value, inquired, applied] : cases) {
        for (const int32_t mode : {kPageDeviceInquire, kPageDeviceApplyWithoutGeometry}) {
            EntryBuilder dictionary;
            PageDeviceEntry& entry = dictionary.Add(key, value);
            Run(dictionary, mode);
            EXPECT_EQ(entry.accepted, mode == kPageDeviceInquire ? inquired : applied)
                << key << " in mode " << mode;
        }
    }
}

TEST_F(Negotiation, JudgesValuesByTheModeAndAcceptAll) {
    const struct {
        std::string_view key;
        Sample value;
        int32_t mode;
        bool acceptAll;
        int16_t expected;
    } cases[] = {
        {"MediaColor", Text("White"), 1, false, 1},
        {"MediaColor", Text("Blue"), 0, false, 0},
        {"MediaColor", Text("Blue"), 0, true, 1},
        {"MediaColor", Text("Blue"), 1, true, 0},
        {"MediaColor", Null(), 1, false, 1},
        {"MediaWeight", Integer(80), 1, false, 0},
        {"MediaWeight", Integer(80), 0, true, 1},
        {"MediaType", Text("Canvas"), 0, false, 0},
        {"MediaType", Text("Canvas"), 0, true, 1},
        {"MediaType", Null(), 2, false, 1},
        {"OutputDevice", Text("Display"), 1, false, kLeft},
        {"OutputDevice", Null(), 1, false, 1},
        {"OutputType", Text("Photo"), 1, false, 0},
        {"OutputType", Null(), 1, false, 1},
        {"NumCopies", Integer(-1), 1, false, kLeft},
        {"NumCopies", Null(), 1, false, 1},
        // The sample printer has trays 0 to 2 and bin 0.
        {"InputAttributes", Keys({"2"}), 1, false, 1},
        {"InputAttributes", Keys({"1", "3"}), 1, false, 0},
        {"InputAttributes", Keys({"/"}), 1, false, 0},
        {"InputAttributes", Keys({"Priority"}), 1, false, 1},
        {"InputAttributes", Keys({}), 1, false, 1},
        {"InputAttributes", Null(), 1, false, 1},
        {"OutputAttributes", Keys({"1"}), 1, false, 0},
        {"OutputAttributes", Keys({}), 1, false, 1},
        {"OutputAttributes", Null(), 1, false, 0},
        {"ProcessColorModel", Text("DeviceRGB"), 1, false, 0},
        {"ProcessColorModel", Text("DeviceCMY"), 0, false, 0},
        {"ProcessColorModel", Null(), 1, false, 0},
        {"ProcessColorModel", Text("DeviceGray"), 0, false, 1},
    };
    for (const auto& [key, value, mode, acceptAll, expected] : cases) {
        EntryBuilder dictionary;
        PageDeviceEntry& entry = dictionary.Add(key, value);
        Run(dictionary, mode, acceptAll);
        EXPECT_EQ(entry.accepted, expected)
            << key << " in mode " << mode << (acceptAll ? " accepting all" : "");
    }
}

TEST_F(Negotiation, AMediaTypeSelectsItsMediaInEveryModeUnlessAllIsAccepted) {
    for (const auto& [mode, acceptAll] : {std::pair{0, false}, {1, false}, {0, true}}) {
        world.backEnd.mediaNames.clear();
        EntryBuilder dictionary;
        PageDeviceEntry& known = dictionary.Text("MediaType", "B01");
        dictionary.Dictionary("PostRenderingEnhanceDetails",
                              [](EntryBuilder& details) { details.Text("MediaType", "B07"); });
        Run(dictionary, mode, acceptAll);
        EXPECT_EQ(known.accepted, 1);
        if (acceptAll) {
            EXPECT_THAT(world.backEnd.mediaNames, IsEmpty());
        } else if (mode == 0) {
            EXPECT_THAT(world.backEnd.mediaNames, ElementsAre("B01"));
        } else {
            // The details' own media types are looked at only when applying.
            EXPECT_THAT(world.backEnd.mediaNames, ElementsAre("B01", "B07"));
            EXPECT_EQ(dictionary.First()->next->value.first->accepted, 0);
        }
    }
}

TEST_F(Negotiation, ARefusedResolutionOrColorModelRefusesThePageWithIt) {
    const struct {
        PointPair resolution;
        const char* colorModel;
        bool accepted;
    } cases[] = {
        {{720, 720}, "DeviceGray", true},  {{720, 360}, "DeviceGray", true},
        {{360, 720}, "DeviceGray", true},  {{360, 360}, "DeviceGray", true},
        {{2, 2}, "DeviceGray", true},      {{35, 35}, "DeviceGray", true},
        {{360, 180}, "DeviceGray", false}, {{36, 36}, "DeviceGray", false},
        {{1, 1}, "DeviceGray", false},     {{720, 720}, "DeviceRGB", false},
    };
    for (const auto& [resolution, colorModel, accepted] : cases) {
        for (const int32_t mode : {kPageDeviceInquire, kPageDeviceApplyWithoutGeometry}) {
            engine.record.resolution = {300, 300};
            engine.record.colorModel = kModelCmyk;
            EntryBuilder dictionary;
            PageDeviceEntry& orientation = dictionary.Integer("Orientation", 0);
            PageDeviceEntry& size = dictionary.Pair("PageSize", 612, 792);
            PageDeviceEntry& slot = dictionary.Integer("_inSlot", 0);
            PageDeviceEntry& hwResolution =
                dictionary.Pair("HWResolution", resolution.first, resolution.second);
            PageDeviceEntry& model = dictionary.Text("ProcessColorModel", colorModel);
            Run(dictionary, mode);

            const bool applied = mode != kPageDeviceInquire;
            const int16_t groupFlag = accepted ? 1 : 0;
            EXPECT_EQ(orientation.accepted, groupFlag) << resolution.first << " " << colorModel;
            EXPECT_EQ(size.accepted, accepted && applied ? kLeft : groupFlag);
            EXPECT_EQ(slot.accepted, 1) << "the page size stands for the slot";
            EXPECT_EQ(hwResolution.accepted, groupFlag);
            EXPECT_EQ(model.accepted, groupFlag);
            // The resolution is kept even when refused; the colour model only when accepted.
            EXPECT_EQ(engine.record.resolution.x, applied ? resolution.first : 300);
            EXPECT_EQ(engine.record.resolution.y, applied ? resolution.second : 300);
            EXPECT_EQ(engine.record.colorModel, accepted && applied ? kModelGray : kModelCmyk);
        }
    }
}

TEST_F(Negotiation, WithoutAPageSizeTheInputSlotIsRefusedWithThePage) {
    EntryBuilder dictionary;
    PageDeviceEntry& slot = dictionary.Integer("_inSlot", 1);
    dictionary.Pair("HWResolution", 100, 100);
    Run(dictionary, kPageDeviceApply);
    EXPECT_EQ(slot.accepted, 0);
}

TEST_F(Negotiation, OnlyTheLastEntryOfAKeyCounts) {
    EntryBuilder dictionary;
    PageDeviceEntry& first = dictionary.Text("MediaColor", "White");
    PageDeviceEntry& last = dictionary.Text("MediaColor", "Blue");
    Run(dictionary, kPageDeviceApply);
    EXPECT_EQ(first.accepted, kLeft);
    EXPECT_EQ(last.accepted, 0);
}

TEST_F(Negotiation, PassesItsValuesOnInEveryModeWhereTheRulesSaySo) {
    for (const int32_t mode : {kPageDeviceInquire, kPageDeviceApply}) {
        world.backEnd = {};
        EntryBuilder dictionary;
        dictionary.Boolean("Duplex", true);
        dictionary.Boolean("Tumble", false);
        dictionary.Boolean("OutputPage", false);
        dictionary.Boolean("Separations", true);
        dictionary.Pair("Margins", 10.7F, -3.2F);
        engine.record.margin = {1, 1};
        Run(dictionary, mode);

        using Call = test::RecordingBackEnd::OptionCall;
        EXPECT_THAT(world.backEnd.options, ElementsAre(Call{kOptionDuplex, 1, 0, nullptr},
                                                       Call{kOptionTumble, 0, 0, nullptr}));
        EXPECT_THAT(world.backEnd.outputPages, ElementsAre(0));
        EXPECT_THAT(world.backEnd.separations, ElementsAre(1));
        EXPECT_EQ(engine.record.packing, 2);
        // Margins are applied only.
        EXPECT_EQ(engine.record.margin.left, mode == kPageDeviceInquire ? 1 : 10);
        EXPECT_EQ(engine.record.margin.top, mode == kPageDeviceInquire ? 1 : -3);
    }
}

TEST_F(Negotiation, SeparationsNeedAHostThatMakesThem) {
    for (const int32_t type : {0, 1}) {
        engine.record.type = type;
        world.backEnd = {};
        EntryBuilder on;
        PageDeviceEntry& separations = on.Boolean("Separations", true);
        Run(on, kPageDeviceApply);
        EXPECT_EQ(separations.accepted, type);
        EXPECT_EQ(engine.record.packing, 2) << "also when refused";

        EntryBuilder off;
        PageDeviceEntry& noSeparations = off.Boolean("Separations", false);
        Run(off, kPageDeviceInquire);
        EXPECT_EQ(noSeparations.accepted, 1);
        EXPECT_EQ(engine.record.packing, 0);
        EXPECT_THAT(world.backEnd.separations, ElementsAre(1, 0));
    }
}

TEST_F(Negotiation, MirrorAndNegativePrintToggleWheneverTheyAreTrue) {
    const int8_t mirror = world.description.mirrorPrint;
    const int8_t negative = world.description.negativePrint;
    const struct {
        int32_t mode;
        bool value;
        bool toggled;
    } steps[] = {{kPageDeviceApply, true, true},
                 {kPageDeviceApply, true, false},
                 {kPageDeviceInquire, true, true},
                 {kPageDeviceApply, false, true}};
    for (const auto& [mode, value, toggled] : steps) {
        EntryBuilder dictionary;
        dictionary.Boolean("MirrorPrint", value);
        dictionary.Boolean("NegativePrint", value);
        Run(dictionary, mode);
        EXPECT_EQ(world.description.mirrorPrint, toggled ? 1 - mirror : mirror);
        EXPECT_EQ(world.description.negativePrint, toggled ? 1 - negative : negative);
    }
}

TEST_F(Negotiation, VariantKeysAreAnsweredByPrintersThatHaveThem) {
    const struct {
        int16_t variant;
        int32_t mode;
        int16_t manualFeed, timeout, negativeTimeout, cutMedia;
    } cases[] = {
        {6, kPageDeviceInquire, 1, 1, 0, kLeft},
        {6, kPageDeviceApply, kLeft, 1, 0, kLeft},
        {10, kPageDeviceApply, kLeft, kLeft, kLeft, 1},
        {11, kPageDeviceInquire, kLeft, kLeft, kLeft, 1},
        {0, kPageDeviceInquire, kLeft, kLeft, kLeft, kLeft},
    };
    for (const auto& [variant, mode, manualFeed, timeout, negativeTimeout, cutMedia] : cases) {
        world.description.deviceVariant = variant;
        for (const int32_t seconds : {5, -1}) {
            EntryBuilder dictionary;
            PageDeviceEntry& feed = dictionary.Boolean("ManualFeed", true);
            PageDeviceEntry& wait = dictionary.Integer("ManualFeedTimeout", seconds);
            PageDeviceEntry& cut = dictionary.Integer("CutMedia", 1);
            Run(dictionary, mode);
            EXPECT_EQ(feed.accepted, manualFeed) << "variant " << variant;
            EXPECT_EQ(wait.accepted, seconds < 0 ? negativeTimeout : timeout);
            EXPECT_EQ(cut.accepted, cutMedia);
        }
    }
}

TEST_F(Negotiation, SeparationColorNamesMustBeColorantsTheHostCanRender) {
    const struct {
        int32_t type;
        int32_t colorModel;
        bool separations;
        std::initializer_list<std::string_view> names;
        int16_t expected;
    } cases[] = {
        {1, kModelCmyk, false, {}, 1},
        {0, kModelCmyk, false, {}, 1},
        {1, kModelCmyk, false, {"Cyan", "Black"}, 1},
        {0, kModelCmyk, false, {"Cyan"}, 0},
        {1, kModelCmyk, false, {"Cyan", "Orange"}, 0},
        {1, kModelCmyk, true, {"Orange"}, 1},
        {0, kModelCmyk, true, {"Orange"}, 0},
        {0, kModelNamedColorants, false, {"Orange"}, 1},
        {1, kModelNamedColorants, false, {}, 0},
        {1, kModelRed, false, {"Red"}, 1},
        {1, kModelRed, false, {"Green"}, 0},
        {1, kModelGray, false, {"Gray"}, 1},
        {1, 9, false, {"Cyan"}, 0},
    };
    for (const auto& [type, colorModel, separations, names, expected] : cases) {
        engine.record.type = type;
        engine.record.colorModel = colorModel;
        EntryBuilder dictionary;
        if (separations) dictionary.Boolean("Separations", true);
        PageDeviceEntry& entry = dictionary.Names("SeparationColorNames", names);
        Run(dictionary, kPageDeviceApply);
        EXPECT_EQ(entry.accepted, expected) << "type " << type << ", model " << colorModel;

        Names stored(names.begin(), names.end());
        if (expected == 1 && !stored.empty()) {
            EXPECT_EQ(test::ListNames(engine.record.colorants), stored);
        }
        static_cast<void>(CopyNameList(engine.record.colorants, {}));
    }
}

TEST_F(Negotiation, ASeparationOrderIsRearrangedIntoTheOrderOfPlanes) {
    const struct {
        std::initializer_list<std::string_view> colorantNames;  // empty: no key
        bool separations;
        std::initializer_list<std::string_view> order;
        std::optional<Names> stored;  // nothing: refused
    } cases[] = {
        {{},
         false,
         {"Black", "Cyan", "Magenta", "Yellow"},
         Names{"Cyan", "Magenta", "Yellow", "Black"}},
        // The first place is that of cyan, which the order does not name.
        {{}, false, {"Black"}, Names{""}},
        {{}, false, {"Yellow", "Cyan"}, Names{"Cyan", ""}},
        {{"Cyan", "Orange"},
         false,
         {"Orange", "Black", "Cyan", "Magenta", "Yellow"},
         Names{"Cyan", "Magenta", "Yellow", "Black", "Orange"}},
        {{"Orange", "Green"},
         false,
         {"Green", "Orange", "Cyan", "Magenta", "Yellow", "Black"},
         Names{"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"}},
        {{"Orange", "Green"},
         false,
         {"Green", "Cyan", "Magenta", "Yellow", "Black", "Yellow"},
         Names{"Cyan", "Magenta", "Yellow", "Black", "", "Green"}},
        // A colorant named twice takes one place.
        {{"Orange", "Orange", "Green"},
         false,
         {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"},
         Names{"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"}},
        // With separations the order stands as it is given.
        {{}, true, {"Black", "Cyan"}, Names{"Black", "Cyan"}},
        {{}, false, {"Cyan", "Orange"}, std::nullopt},
        {{}, false, {}, std::nullopt},
    };
    for (const auto& [colorantNames, separations, order, stored] : cases) {
        EntryBuilder dictionary;
        if (separations) dictionary.Boolean("Separations", true);
        if (!std::empty(colorantNames)) dictionary.Names("SeparationColorNames", colorantNames);
        PageDeviceEntry& entry = dictionary.Names("SeparationOrder", order);
        Run(dictionary, kPageDeviceApply);
        const bool accepted = stored.has_value() || std::empty(order);
        EXPECT_EQ(entry.accepted, accepted ? 1 : 0) << testing::PrintToString(stored);
        EXPECT_EQ(test::ListNames(engine.record.separationOrder), stored);
        static_cast<void>(CopyNameList(engine.record.separationOrder, {}));
    }
}

TEST_F(Negotiation, NamedColorantsAreOrderedByTheStoredList) {
    engine.record.colorModel = kModelNamedColorants;
    EntryBuilder first;
    first.Names("SeparationColorNames", {"Orange", "Green"});
    PageDeviceEntry& firstOrder = first.Names("SeparationOrder", {"Green"});
    Run(first, kPageDeviceApply);
    EXPECT_EQ(firstOrder.accepted, 1);
    EXPECT_EQ(test::ListNames(engine.record.colorants), (Names{"Orange", "Green"}));
    // Orange's place comes first, and stays empty.
    EXPECT_EQ(test::ListNames(engine.record.separationOrder), (Names{""}));

    const struct {
        bool withStoredColorants;
        std::string_view name;
        int16_t expected;
    } cases[] = {{true, "Orange", 1}, {true, "Violet", 0}, {false, "Orange", 0}};
    for (const auto& [withStoredColorants, name, expected] : cases) {
        if (!withStoredColorants) static_cast<void>(CopyNameList(engine.record.colorants, {}));
        EntryBuilder dictionary;
        PageDeviceEntry& order = dictionary.Names("SeparationOrder", {name});
        Run(dictionary, kPageDeviceInquire);
        EXPECT_EQ(order.accepted, expected) << name;
    }
}

TEST_F(Negotiation, TheSameNamesKeepTheirListAndNoNamesReleaseIt) {
    const auto apply = [&](std::initializer_list<std::string_view> names) {
        EntryBuilder dictionary;
        dictionary.Names("SeparationColorNames", names);
        Run(dictionary, kPageDeviceApply);
    };
    apply({"Cyan", "Black"});
    const ColorantNameList* list = engine.record.colorants;
    ASSERT_NE(list, nullptr);
    char* const cyan = list->names[0];
    apply({"Cyan", "Black"});
    EXPECT_EQ(engine.record.colorants, list);
    EXPECT_EQ(list->names[0], cyan);

    apply({"Black", "Cyan"});
    EXPECT_EQ(test::ListNames(engine.record.colorants), (Names{"Black", "Cyan"}));
    apply({"Magenta"});
    EXPECT_EQ(test::ListNames(engine.record.colorants), (Names{"Magenta"}));
    apply({});
    EXPECT_EQ(engine.record.colorants, nullptr);
}

TEST_F(Negotiation, DeviceRenderingInfoFillsTheCallbackRecordWhenApplied) {
    const struct {
        int32_t mode;
        int32_t type;  // 0: no Type entry
        bool filled;
    } cases[] = {
        {kPageDeviceApply, 1, true},
        {kPageDeviceApply, 2, false},
        {kPageDeviceApplyWithoutGeometry, 0, true},
        {kPageDeviceInquire, 1, false},
    };
    for (const auto& [mode, type, filled] : cases) {
        RenderingCallbackRecord callback{-1, -1, -1};
        engine.record.renderingCallback = &callback;
        world.callbackDoesTransfers = 0;
        EntryBuilder dictionary;
        PageDeviceEntry& entry =
            dictionary.Dictionary("DeviceRenderingInfo", [type = type](auto& info) {
                if (type != 0) info.Integer("Type", type);
                info.Text("ConversionType", "ignored");
                info.Boolean("CallbackDoesTransfers", true);
            });
        Run(dictionary, mode);
        EXPECT_EQ(entry.accepted, 1);
        EXPECT_EQ(world.callbackDoesTransfers, 1) << "kept in every mode";
        const RenderingCallbackRecord expected =
            filled ? RenderingCallbackRecord{-1, world.backEnd.packedSelector, 1}
                   : RenderingCallbackRecord{-1, -1, -1};
        EXPECT_EQ(callback.selector, expected.selector) << "mode " << mode << ", type " << type;
        EXPECT_EQ(callback.callbackDoesTransfers, expected.callbackDoesTransfers);
        EXPECT_EQ(callback.reserved, -1);
    }
}

TEST_F(Negotiation, TheGeometryHandsOnTheMediaThatTheSameDictionarySelected) {
    world.backEnd.knownMediaRow = 6;
    RenderingCallbackRecord callback{-1, -1, -1};
    engine.record.renderingCallback = &callback;
    EntryBuilder dictionary;
    dictionary.Pair("PageSize", 612, 792);
    dictionary.Text("MediaType", "B01");
    Run(dictionary, kPageDeviceApply);
    EXPECT_EQ(callback.selector, 0x70101);
}

TEST_F(Negotiation, OnlyAnApplyingModeWithAPageSizeAndAUsableResolutionComputesTheGeometry) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const struct {
        int32_t mode;
        bool withPageSize;
        PointPair resolution;
        bool computed;
    } cases[] = {
        {kPageDeviceApply, true, {720, 720}, true},
        {kPageDeviceApply, true, {360, 180}, true},  // refused, and still rendered at it
        {kPageDeviceApplyWithoutGeometry, true, {720, 720}, false},
        {kPageDeviceInquire, true, {720, 720}, false},
        {kPageDeviceApply, false, {720, 720}, false},
        {kPageDeviceApply, true, {0, 720}, false},
        {kPageDeviceApply, true, {720, -360}, false},
        {kPageDeviceApply, true, {kNan, 720}, false},
        {kPageDeviceApply, true, {720, kInfinity}, false},
        {5, true, {720, 720}, false},
    };
    for (const auto& [mode, withPageSize, resolution, computed] : cases) {
        engine.record.pixelWidth = -5;
        EntryBuilder dictionary;
        if (withPageSize) dictionary.Pair("PageSize", 612, 792);
        dictionary.Pair("HWResolution", resolution.first, resolution.second);
        Run(dictionary, mode);
        EXPECT_EQ(engine.record.pixelWidth != -5, computed)
            << "mode " << mode << ", " << resolution.first << " x " << resolution.second;
    }
}

TEST_F(Negotiation, AValueOfAnotherTypeIsNeverTakenForAPointer) {
    // Each value holds 0x10 where the expected type keeps its pointer.
    const struct {
        std::string_view key;
        int16_t type;
        int16_t expected;
    } cases[] = {
        {"MediaType", kEntryInteger, 0},
        {"MediaColor", kEntryBoolean, 0},
        {"OutputDevice", kEntryInteger, kLeft},
        {"OutputType", kEntryReal, 0},
        {"ProcessColorModel", kEntryInteger, 0},
        {"SeparationColorNames", kEntryText, 0},
        {"SeparationColorNames", kEntryDictionary, 0},
        {"SeparationOrder", kEntryInteger, 0},
        {"InputAttributes", kEntryArray, 0},
        {"OutputAttributes", kEntryInteger, 0},
        {"DeviceRenderingInfo", kEntryInteger, 1},
        {"PostRenderingEnhanceDetails", kEntryText, 1},
        {"HWResolution", kEntryText, 0},
        {"PageSize", kEntryText, kLeft},
        {"Margins", kEntryInteger, 1},
        {"Duplex", kEntryText, 1},
        {"Separations", kEntryText, 0},
        {"NumCopies", kEntryText, kLeft},
    };
    for (const auto& [key, type, expected] : cases) {
        world.backEnd = {};
        engine.record.resolution = {720, 720};
        engine.record.margin = {3, 4};
        engine.record.pixelWidth = -5;
        EntryBuilder dictionary;
        PageDeviceEntry& entry = dictionary.Mistyped(key, type);
        Run(dictionary, kPageDeviceApply);
        EXPECT_EQ(entry.accepted, expected) << key << " of type " << type;
        EXPECT_THAT(world.backEnd.mediaNames, IsEmpty());
        EXPECT_THAT(world.backEnd.options, IsEmpty());
        EXPECT_THAT(world.backEnd.separations, IsEmpty());
        EXPECT_EQ(engine.record.resolution.x, 720);
        EXPECT_EQ(engine.record.margin.left, 3);
        EXPECT_EQ(engine.record.pixelWidth, -5);
        EXPECT_EQ(engine.record.colorants, nullptr);
    }

    // A list with anything but names in it is refused whole, as is a text without its text.
    EntryBuilder dictionary;
    PageDeviceEntry& names = dictionary.Names("SeparationColorNames", {"Cyan", "Black"});
    names.value.first->next->type = kEntryInteger;
    PageDeviceEntry& type = dictionary.Text("MediaType", "B01");
    type.value.text = nullptr;
    Run(dictionary, kPageDeviceApply);
    EXPECT_EQ(names.accepted, 0);
    EXPECT_EQ(type.accepted, 0);
    EXPECT_EQ(engine.record.colorants, nullptr);
}

}  // namespace
}  // namespace quilset
