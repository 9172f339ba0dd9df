// The numbered options of BeSetPrOptions and BeGetPrOptions, and the saved choices that every job
// end puts back in force.

#include <algorithm>
#include <array>
#include <limits>

#include "calibration/calibration.h"
#include "job/back_end.h"
#include "job/module.h"
#include "settings/print_options.h"
#include "settings/printer_tables.h"

namespace quilset {
namespace {

using OptionByte = int8_t PrintOptionRecord::*;
using OptionAndByte = std::pair<int32_t, OptionByte>;

// The options that set one byte of the record, and nothing else.
constexpr OptionAndByte kByteOptions[] = {
    {kOptionBidirectional, &PrintOptionRecord::bidirectional},
    {kOptionCutSheet, &PrintOptionRecord::autoSheetCut},
    {kOptionPaperSource, &PrintOptionRecord::paperSource},
    {kOptionSpare8, &PrintOptionRecord::spare8},
    {kOptionSpare9, &PrintOptionRecord::spare9},
    {kOptionSpare11, &PrintOptionRecord::spare11},
    {kOptionAutoSheetCut, &PrintOptionRecord::autoSheetCut},
    {kOptionDuplex, &PrintOptionRecord::duplex},
    {kOptionTumble, &PrintOptionRecord::tumble},
    {kOptionPureBlack, &PrintOptionRecord::pureBlack},
    {kOptionDrawCutLine, &PrintOptionRecord::drawCutLine},
    {kOptionAutoTurn, &PrintOptionRecord::autoTurn},
    {kOptionMediaKey, &PrintOptionRecord::mediaKey},
    {kOptionBorderless, &PrintOptionRecord::borderless},
    {kOptionRasterFlags, &PrintOptionRecord::rasterFlags},
    {kOptionColorIntent, &PrintOptionRecord::colorIntent},
};

// The saved choices, in the order in which they are put back, each through its option.
constexpr OptionAndByte kRestoredOptions[] = {
    {kOptionPaperSource, &PrintOptionRecord::paperSource},
    {kOptionMedia, &PrintOptionRecord::mediaIndex},
    {kOptionSpare8, &PrintOptionRecord::spare8},
    {kOptionSpare9, &PrintOptionRecord::spare9},
    {kOptionRgbSimulation, &PrintOptionRecord::rgbSimulation},
    {kOptionSpare11, &PrintOptionRecord::spare11},
    {kOptionAutoSheetCut, &PrintOptionRecord::autoSheetCut},
    {kOptionPureBlack, &PrintOptionRecord::pureBlack},
    {kOptionDrawCutLine, &PrintOptionRecord::drawCutLine},
    {kOptionAutoTurn, &PrintOptionRecord::autoTurn},
    {kOptionMediaKey, &PrintOptionRecord::mediaKey},
    {kOptionBidirectional, &PrintOptionRecord::bidirectional},
    {kOptionColorIntent, &PrintOptionRecord::colorIntent},
};

// The choices that are saved. Deliberately not the bidirectional one: a restore then puts back
// the one that the settings record gave last.
constexpr OptionByte kSavedBytes[] = {
    &PrintOptionRecord::mediaIndex,  &PrintOptionRecord::spare8,
    &PrintOptionRecord::spare9,      &PrintOptionRecord::rgbSimulation,
    &PrintOptionRecord::spare11,     &PrintOptionRecord::autoSheetCut,
    &PrintOptionRecord::pureBlack,   &PrintOptionRecord::drawCutLine,
    &PrintOptionRecord::autoTurn,    &PrintOptionRecord::mediaKey,
    &PrintOptionRecord::colorIntent,
};

// The raster flags that every restore leaves: pass form 2.
constexpr int32_t kRestoredRasterFlags = 1;

constexpr int8_t LowByte(int32_t value) { return static_cast<int8_t>(value); }

// A list position (from 1) as the choice that it stands for (from 0), in 8 bits.
constexpr int8_t Choice(int16_t position) { return static_cast<int8_t>(LowByte(position) - 1); }

}  // namespace

Status BackEnd::SetOption(int32_t option, int32_t value, int32_t value2, void* record) {
    PrintOptionRecord& options = module_.tables.options;
    HostContext& host = module_.Host();

    const auto byteOption = std::ranges::find(kByteOptions, option, &OptionAndByte::first);
    if (byteOption != std::end(kByteOptions)) {
        options.*(byteOption->second) = LowByte(value);
        return Status::kOk;
    }
    switch (option) {
    case kOptionMedia:
        // The next media number must fit an int: the only value whose number does not is
        // refused, and changes nothing.
        if (value == std::numeric_limits<int32_t>::max()) return Status::kFailed;
        job_.mediaIndex = static_cast<int16_t>(value);
        options.mediaIndex = LowByte(value);
        host.SetSelector(value + 1, SelectorPart::kPrinter);
        return Status::kOk;
    case kOptionRgbSimulation:
        options.rgbSimulation = LowByte(value);
        host.SetSelector(value, SelectorPart::kRgbSource);
        return Status::kOk;
    case kOptionCmykSimulation:
        host.SetSelector(value, SelectorPart::kCmykSource);
        return Status::kOk;
    case kOptionRollWidth:
        if (value2 != 0) options.autoTurn = 1;
        module_.autoTurnWidth = value2;
        return Status::kOk;
    case kOptionSendFile: return SendFile(value);
    case kOptionSettings:
        if (record == nullptr) return Status::kFailed;
        return SetPrinterSettings(value, *static_cast<const PrinterSettingRecord*>(record));
    case kOptionPaperValue:
        if (record == nullptr) return Status::kFailed;
        return module_.tables.SetPaperValue(value, value2, *static_cast<const int16_t*>(record));
    case kOptionCalibrate:
        if (record == nullptr) return static_cast<Status>(CalibrationResult::kNotAMeasurementFile);
        return static_cast<Status>(StartCalibration(static_cast<const char*>(record), value));
    case kOptionSendCommandFiles:
        return SendCommandFiles(value, [this](FileHandle file) { return SendFile(file); });
    default: return Status::kOk;  // an unknown option is accepted, and changes nothing
    }
}

Status BackEnd::SetPrinterSettings(int32_t value, const PrinterSettingRecord& settings) {
    const auto s = [&](int place) { return settings.values[place]; };
    PrintOptionRecord& saved = module_.tables.savedOptions;
    HostContext& host = module_.Host();
    // Read first, as it is the one step that can run out of memory: the choices are then
    // taken whole or not at all.
    const int16_t rollWidth = RollWidthPoints(s(kSettingAutoTurn) - 1);

    // In this order: the media key follows the media just saved.
    saved.paperSource = Choice(s(kSettingPaperSource));
    saved.mediaIndex = Choice(s(kSettingMediaType));
    saved.spare8 = LowByte(s(kSettingSpare8));
    saved.spare11 = LowByte(s(kSettingSpare11));
    saved.autoSheetCut = Choice(s(kSettingAutoSheetCut));
    saved.pureBlack = Choice(s(kSettingPureBlack));
    // A media that the table lacks has no key: the saved one stays.
    if (const MediaRow* media = module_.tables.GetMediaRow(saved.mediaIndex)) {
        saved.mediaKey = LowByte(media->mediaKey);
    }
    saved.bidirectional = Choice(s(kSettingBidirectional));
    saved.drawCutLine = Choice(s(kSettingDrawCutLine));
    saved.autoTurn = Choice(s(kSettingAutoTurn));
    saved.rgbSimulation = Choice(s(kSettingRgbSimulation));
    module_.autoTurnWidth = rollWidth;
    host.SetSelector(s(kSettingRgbSimulation) - 1, SelectorPart::kRgbSource);
    host.SetSelector(s(kSettingCmykSimulation) - 1, SelectorPart::kCmykSource);
    saved.colorIntent = Choice(s(kSettingColorIntent));

    if (value == 0) RestoreOptions();
    return Status::kOk;
}

Status BackEnd::GetOption(int32_t option, int32_t* value, int32_t* value2, void* record) {
    const PrinterTables& tables = module_.tables;
    const PrintOptionRecord& options = tables.options;

    if (option == kOptionPrinterStatus) {
        return io_ ? static_cast<Status>(io_->Status(value, value2)) : Status::kUnavailable;
    }
    // Each option needs only the pointers that it reads or writes.
    switch (option) {
    case kOptionMedia:
    case kOptionMediaKey:
        if (value == nullptr) return Status::kFailed;
        break;
    case kOptionBidirectional:
    case kOptionMediaFactors:
    case kOptionMediaKeys:
        if (value == nullptr || value2 == nullptr) return Status::kFailed;
        break;
    case kOptionSettings:
        if (record == nullptr) return Status::kFailed;
        break;
    case kOptionPaperValue:
    case kOptionFactoryPaperValue:
        if (record == nullptr || value == nullptr || value2 == nullptr) return Status::kFailed;
        break;
    default: return Status::kOk;  // nothing is answered, and nothing is written
    }

    switch (option) {
    case kOptionBidirectional:
        *value = options.bidirectional;
        *value2 = 0;
        return Status::kOk;
    case kOptionMedia: *value = options.mediaIndex; return Status::kOk;
    case kOptionMediaKey: *value = options.mediaKey; return Status::kOk;
    case kOptionSettings:
        DefaultOptionValues(*static_cast<PrinterSettingRecord*>(record));
        return Status::kOk;
    case kOptionMediaFactors: return ReadMediaFactors(value, value2, false);
    case kOptionMediaKeys: return ReadMediaFactors(value, value2, true);
    case kOptionPaperValue:
        return tables.GetPaperValue(*value, *value2, *static_cast<int16_t*>(record));
    case kOptionFactoryPaperValue:
        return FactoryPaperValue(*value, *value2, *static_cast<int16_t*>(record));
    default: return Status::kOk;
    }
}

Status BackEnd::ReadMediaFactors(int32_t* value, int32_t* value2, bool keys) const {
    const MediaRow* media = module_.tables.GetMediaRow(module_.tables.savedOptions.mediaIndex);
    if (media == nullptr) return Status::kFailed;
    *value = keys ? media->separationKey : media->horizontalFactor;
    *value2 = keys ? media->printMode : media->verticalFactor;
    return Status::kOk;
}

void BackEnd::RestoreOptions() {
    const PrintOptionRecord saved = module_.tables.savedOptions;
    for (const auto& [option, byte] : kRestoredOptions) {
        static_cast<void>(SetOption(option, saved.*byte, 0, nullptr));
    }
    static_cast<void>(SetOption(kOptionRasterFlags, kRestoredRasterFlags, 0, nullptr));
}

void BackEnd::SaveOptions() {
    PrinterTables& tables = module_.tables;
    tables.savedOptions.paperSource = 0;
    for (const OptionByte byte : kSavedBytes) tables.savedOptions.*byte = tables.options.*byte;
}

bool BackEnd::SelectMediaByName(std::string_view name) {
    const auto row = module_.tables.FindMediaByName(name);
    if (!row) return false;
    static_cast<void>(SetOption(kOptionMedia, *row, 0, nullptr));
    return true;
}

}  // namespace quilset
