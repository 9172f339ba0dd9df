/* The user's print choices: numbered options, and the dialogs that edit them. */
#ifndef QUILSET_OPTIONS_H
#define QUILSET_OPTIONS_H

#include <stdint.h>

#include "export.h"

/* Options of BeSetPrOptions ("set") and BeGetPrOptions ("get"). Unless it says otherwise, an
 * option can only be set and keeps the low byte of value. Other numbers are accepted and ignored.
 * Every job end returns the choices to those saved by kOptionSettings. */
enum {
    kOptionBidirectional = 1,   /* non-zero: on. Get: *value, and *value2 = 0 */
    kOptionCutSheet = 3,        /* the same as kOptionAutoSheetCut */
    kOptionPaperSource = 6,     /* from 0, in the order of the dialog's list */
    kOptionMedia = 7,           /* row of the media table, from 0. Get: *value */
    kOptionSpare8 = 8,          /* kept for the host; no effect */
    kOptionSpare9 = 9,          /* likewise */
    kOptionRgbSimulation = 10,  /* RGB source profile, from 1; 0 for none */
    kOptionSpare11 = 11,        /* kept for the host; no effect */
    kOptionAutoSheetCut = 12,   /* 1: on */
    kOptionDuplex = 13,         /* kept; the printer has one side */
    kOptionTumble = 14,         /* likewise */
    kOptionSendFile = 15,       /* sends the rest of the open file descriptor in value */
    kOptionPureBlack = 17,      /* bit 0: for object kind 0; bit 1: for the other kinds */
    kOptionCmykSimulation = 18, /* CMYK source profile, from 1; 0 for none */
    kOptionDrawCutLine = 19,    /* 1: on */
    kOptionAutoTurn = 20,       /* non-zero: lay pages sideways where they fit the roll */
    kOptionMediaKey = 21,       /* the media type that a MediaType name must have. Get: *value */
    kOptionBorderless = 22,     /* 1: on */
    kOptionRasterFlags = 23,    /* bit 0: pass form 2, not 1; bit 1: the alternative print mode */
    kOptionRollWidth = 24,      /* value2: points; a width other than 0 turns AutoTurn on */
    kOptionColorIntent = 26,    /* ICC rendering intent for RGB sources */

    /* Set: saves the PrinterSettingRecord in record, and applies it at once when value is 0,
     * else at the next job end. Get: fills the record with the defaults. */
    kOptionSettings = 256,
    /* Get: the saved media's horizontal and vertical resolution factors. */
    kOptionMediaFactors = 257,
    /* Get: the saved media's separation key and print mode. */
    kOptionMediaKeys = 258,
    /* Set, get: the int16 in record is field value2 (kPaper...) of the media in row value. */
    kOptionPaperValue = 259,
    /* Get: the same, as it came from the factory. */
    kOptionFactoryPaperValue = 260,
    /* Calibrates media number value (from 1) from the measurement file whose path is record.
     * Returns 0, 1 when that is no measurement file, or -1 when the run fails. */
    kOptionCalibrate = 261,
    /* Sends the printer's command files of entry value (from 0). */
    kOptionSendCommandFiles = 262,
    /* Get: what the transport library's Status_Xprt says. */
    kOptionPrinterStatus = 512
};

/* Places in a PrinterSettingRecord. Each holds a position in the dialog's list, from 1. */
enum {
    kSettingPaperSize = 0,
    kSettingPaperSource = 1,
    kSettingColorMode = 2,
    kSettingMediaType = 3,
    kSettingPureBlack = 4,
    kSettingCmykSimulation = 5,
    kSettingRgbSimulation = 6,
    kSettingSpare8 = 9,   /* no list: the value of kOptionSpare8 */
    kSettingSpare11 = 10, /* no list: the value of kOptionSpare11 */
    kSettingColorIntent = 12,
    kSettingBidirectional = 13,
    kSettingAutoSheetCut = 14,
    kSettingDrawCutLine = 15,
    kSettingAutoTurn = 16
};

typedef struct PrinterSettingRecord {
    int16_t values[20]; /* by kSetting...; the other places are the host's */
} PrinterSettingRecord;

/* The fields of a media's paper configuration. Fields 7 and 14 are kept and have no effect. */
enum {
    kPaperColorDensity = 0, /* percent, -50 to 50 */
    kPaperSetting1 = 1,     /* the numbered settings go to the printer as they are */
    kPaperSetting2 = 2,
    kPaperSetting3 = 3,
    kPaperFeedAdjustment = 4, /* -70 to 70 */
    kPaperSetting5 = 5,
    kPaperSuction = 6,        /* 51, 26, 16, 6 or 4 */
    kPaperPageDryingTime = 8, /* 0.1 s */
    kPaperPassDryingTime = 9, /* 0.1 s, 0 to 50 */
    kPaperThickness = 10,     /* 0.1 mm, 0 to 15 */
    kPaperSetting11 = 11,
    kPaperCutMethod = 12,     /* position in the dialog's list, from 0 */
    kPaperCutMethodCopy = 13, /* the same value */
    kPaperFieldCount = 15
};

typedef struct PaperConfigurationRecord {
    int16_t values[16]; /* by kPaper...; the last is the host's */
} PaperConfigurationRecord;

/* Both return 0 unless the option says otherwise, or a negative kBe... code. */
QUILSET_EXPORT int32_t BeSetPrOptions(int32_t option, int32_t value, int32_t value2, void* record);
QUILSET_EXPORT int32_t BeGetPrOptions(int32_t option, int32_t* value, int32_t* value2,
                                      void* record);

/* Results of the dialogs. The record is written on OK only. */
enum {
    kDialogUnavailable = -1, /* no window could be opened */
    kDialogOk = 1,
    kDialogCancel = 2,
    kDialogInkChanged = 2 /* added to OK or Cancel: another ink set, so other media, is in use */
};

/* Shows the modal Printer Setting dialog. Store the result with kOptionSettings. */
QUILSET_EXPORT int32_t CallPrinterSetting(PrinterSettingRecord* record);

/* Shows the modal Paper Configuration dialog. Store the result with kOptionPaperValue. */
QUILSET_EXPORT int32_t CallPaperConfiguration(int32_t paperNumber,
                                              PaperConfigurationRecord* record);

#endif
