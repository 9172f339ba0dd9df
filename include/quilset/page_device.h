/* What the PostScript interpreter asks of the printer: page-device dictionaries, trays and
 * external commands. */
#ifndef QUILSET_PAGE_DEVICE_H
#define QUILSET_PAGE_DEVICE_H

#include <stdint.h>

#include "export.h"

/* PageDeviceEntry.type */
enum {
    kEntryBoolean = 0,
    kEntryInteger = 1,
    kEntryReal = 2,
    kEntryText = 3, /* a name or a string */
    kEntryPair = 4, /* two reals */
    kEntryArray = 5,
    kEntryDictionary = 6,
    kEntryNull = 9
};

/* One entry of a dictionary, or one element of an array. */
typedef struct PageDeviceEntry {
    const char* key;  /* null in an array */
    int16_t type;     /* kEntry... */
    int16_t accepted; /* the module's answer, 1 or 0; left alone where it has no opinion */
    union {
        int32_t integer;               /* boolean, integer */
        float real;                    /* real, first of a pair */
        const char* text;              /* text */
        struct PageDeviceEntry* first; /* array, dictionary; null when empty */
    } value;
    float second;                 /* second of a pair */
    struct PageDeviceEntry* next; /* null at the end */
} PageDeviceEntry;

/* The module allocates the list, its array and its texts with malloc, and frees them only when a
 * later dictionary replaces them: they outlive BeDelete. */
typedef struct ColorantNameList {
    int32_t count;
    char** names; /* count texts; null is an empty place in a separation order */
} ColorantNameList;

typedef struct RenderingCallbackRecord {
    int32_t reserved;
    int32_t selector;              /* to be passed on in every ColorAdjustRequest */
    int32_t callbackDoesTransfers; /* as last given in DeviceRenderingInfo */
} RenderingCallbackRecord;

/* EngineRecord.colorModel */
enum {
    kModelGray = 0,
    kModelRed = 1, /* the first plane of RGB alone */
    kModelRgb = 2,
    kModelCmyk = 3,
    kModelCmy = 4,
    kModelNamedColorants = 5 /* those of EngineRecord.colorants */
};

/* The raster that the host will render. The module reads the fields marked "in" and writes those
 * marked "out". */
typedef struct EngineRecord {
    int32_t type;         /* in: 1 when the host can make separations */
    int32_t colorModel;   /* in, out: kModel... */
    int32_t bitsPerColor; /* in */
    int32_t packing;      /* out: 2 with separations, else 0 */
    int32_t writeWhite;   /* not used */
    int32_t invert;       /* out: render a negative */
    uint8_t reserved1[20];
    struct {
        float x, y;
    } resolution; /* in, out: dpi */
    struct {
        float width, height;
    } media;                   /* out: points, as the page lies on the printer */
    int32_t pixelWidth;        /* out: of the printable area */
    int32_t pixelHeight;       /* out */
    int32_t byteWidth;         /* out: bytes a line */
    int32_t longEdgeScan;      /* out: 1 when lines run along the page's long edge */
    int32_t originLeadingEdge; /* out: 1 when the page's origin is on the edge printed first */
    int32_t mirrored;          /* out: render a mirror image */
    struct {
        int32_t left, top;
    } margin;                /* out: pixels */
    int32_t bandHeight;      /* out: lines */
    int32_t numberOfBuffers; /* not used */
    uint8_t reserved2[16];
    int32_t inputTrays; /* in: the highest tray index, in the low 16 bits */
    int32_t outputBins; /* not used */
    uint8_t reserved3[28];
    ColorantNameList* colorants;       /* in, out: from SeparationColorNames; null at first */
    ColorantNameList* separationOrder; /* in, out: from SeparationOrder; null at first */
    uint8_t reserved4[8];
    RenderingCallbackRecord* renderingCallback; /* in: filled by the module unless null */
} EngineRecord;

typedef struct TrayDetails {
    float mediaWidth;       /* points */
    float mediaHeight;      /* points */
    const char* mediaType;  /* the module's text */
    const char* mediaColor; /* likewise */
    uint8_t reserved[4];
    float level; /* always 1: the tray is full */
} TrayDetails;

/* The mode of RIP_SetPageDevice. */
enum { kPageDeviceInquire = 0, kPageDeviceApply = 1, kPageDeviceApplyWithoutGeometry = 2 };

/* Marks each entry that it handles as accepted or rejected and, unless inquiring, applies it.
 * A few act even on an inquiry: a known MediaType selects its media, Duplex, Tumble, OutputPage
 * and Separations are passed on, and a true MirrorPrint or NegativePrint flips that print once
 * more. kPageDeviceApply with a PageSize also computes the raster's geometry. An inquiry with
 * acceptAll takes any media colour, type and weight. Another mode, or a call before BeNew or
 * without the printer's description, marks nothing. */
QUILSET_EXPORT void RIP_SetPageDevice(EngineRecord* engine, PageDeviceEntry* dictionary,
                                      int32_t mode, int32_t acceptAll, void* unused);

/* Returns 1 with details filled, or 0 when there is no such tray. */
QUILSET_EXPORT int32_t RIP_GetTrayDetails(const EngineRecord* engine, int32_t tray,
                                          TrayDetails* details);

/* Runs a command of up to 99 characters: comma-separated items such as "A1,B3", each a letter for
 * an option and a base-36 digit for its value. "00" saves the options and "12" asks for the ink
 * set; these two return 1. answer has room for *capacity characters and a terminator; *capacity
 * becomes the answer's length, or 0 when there is none or it does not fit. */
QUILSET_EXPORT int32_t RIP_ExternalCommand(void* unused, const char* command, int32_t length,
                                           char* answer, int32_t* capacity, void* record);

/* Nothing needs the operator's confirmation: returns 0. */
QUILSET_EXPORT int32_t RIP_GetConfirmation(void* unused, const PageDeviceEntry* list);

/* Does nothing. */
QUILSET_EXPORT void RIP_BeginPage(void);

/* Whether to print the page: 0 for reason 2 (the device is being deactivated), else 1. */
QUILSET_EXPORT int32_t RIP_EndPage(void* unused1, void* unused2, int32_t reason);

#endif
