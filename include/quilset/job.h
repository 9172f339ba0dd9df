/* The module's life cycle, and printing:
 *
 *   BeNew ( BeJobBegin ( BePageBegin BePrintBand... BePageEnd )... BeJobEnd )... BeDelete
 */
#ifndef QUILSET_JOB_H
#define QUILSET_JOB_H

#include <stdint.h>

#include "export.h"

/* Results of the Be... functions. Codes of the transport library are passed on as they are. */
enum {
    kBeOk = 0,
    kBeReady = 1,               /* BeNew's success */
    kBeFailed = -1,             /* no such media, row, field or file */
    kBeUnavailable = -11003,    /* memory, a table file or a part of the set-up is missing */
    kBeCannotDelete = -11014,   /* a file or folder cannot be deleted */
    kBeJobEndFailed = -13002,   /* the job did not reach the printer whole */
    kBeBadColorMode = -13003,   /* HostJobDescription.colorMode is unknown */
    kBePipelineFailed = -13004, /* the job's sizes (a raster longer than the printer's longest
                                 * media among them) or the media's colour data cannot be used */
    kBeOutputFailed = -13005,   /* no print mode serves the job, or the printer cannot be opened */
    kBeHalftoneFailed = -13006, /* a band cannot be halftoned, or no job is open */
    kBeWriteFailed = -13007,    /* a band cannot be written to the printer */
    kBePageEndFailed = -13008   /* the page or its copies did not reach the printer whole */
};

/* Progress, while copies of a page are replayed or a file is sent. Reserved bytes are 0. */
typedef struct HostStatus {
    uint8_t state; /* always 0 */
    uint8_t reserved1[35];
    int32_t page;       /* -1 for a replay, 1 for a file */
    int32_t pageCount;  /* likewise */
    int32_t copiesLeft; /* this one included; 1 for a file */
    int32_t progress;   /* replay: copy number x 6,553,600 / bytes a copy; file: percent sent */
    int32_t busy;       /* always 1 */
    int32_t error;      /* always 0 */
    uint8_t reserved2[4];
} HostStatus;

/* Called with (0, status). During a replay, a non-zero answer cancels the remaining copies. */
typedef int32_t (*HostStatusCallback)(void* unused, HostStatus* status);

typedef struct HostRecord {
    HostStatusCallback statusCallback; /* may be null */
    uint8_t reserved[16];
    uint8_t id[8]; /* the host's identity; kept, never interpreted */
} HostRecord;

typedef struct HostMessage {
    char text[512]; /* not terminated */
    int32_t length; /* characters in text */
    int32_t code;   /* always -1 */
} HostMessage;

typedef void (*HostMessageFunction)(HostMessage* message);

typedef struct HostMessageSink {
    HostMessageFunction send; /* required: without it the module does not print */
} HostMessageSink;

/* HostJobDescription.colorMode. Gray bands have one byte a pixel, 0 being white. Colour bands
 * have four, in the order K, Y, M, C, 0 being no ink; both colour values mean the same. */
enum { kColorModeGray = 0, kColorModeColor = 2, kColorModeCmyk = 3 };

/* HostJobDescription.spoolMode: how a page of more than one copy is repeated. Other values act
 * like kSpoolWhilePrinting. */
enum {
    kSpoolNone = 0,          /* it is not: the page prints once */
    kSpoolWhilePrinting = 1, /* the first copy prints while it is recorded */
    kSpoolFirst = 2          /* the page is recorded whole, then every copy is sent */
};

typedef struct HostJobDescription {
    uint8_t reserved1[4];
    int32_t mediaIndex;           /* row of the media table, from 0; -1 keeps the current one */
    int32_t hostValue;            /* has no effect */
    int32_t colorMode;            /* kColorMode... */
    int32_t horizontalResolution; /* of the host's raster, dpi */
    int32_t verticalResolution;   /* likewise */
    int32_t paperWidth;           /* points */
    int32_t paperLength;          /* points */
    int32_t rasterWidth;          /* pixels */
    int32_t rasterHeight;         /* lines */
    int32_t lineLength;           /* bytes from one band line to the next */
    int16_t spoolMode;            /* kSpool... */
    int16_t copies;               /* of each page */
    uint8_t reserved2[4];
    int16_t restart; /* 1 makes BePageBegin end the job and begin it again from this record */
} HostJobDescription;

/* Starts the module. The printer's file names are appended to pathPrefix without a separator;
 * ioParameter goes to the transport library. Returns kBeReady when the printer tables are loaded,
 * else kBeUnavailable. If anything else is missing, the calls that need it say kBeUnavailable. */
QUILSET_EXPORT int32_t BeNew(const char* pathPrefix, int32_t ioParameter, HostMessageSink* sink,
                             HostRecord* hostRecord);

/* Saves the printer tables and releases everything; BeNew may follow. Returns 0. */
QUILSET_EXPORT int32_t BeDelete(void* unused);

/* The host argument of these four is never read. */
QUILSET_EXPORT int32_t BeJobBegin(const HostJobDescription* job, void* host);
QUILSET_EXPORT int32_t BePageBegin(const HostJobDescription* job, void* host);
QUILSET_EXPORT int32_t BePageEnd(void* host);
QUILSET_EXPORT int32_t BeJobEnd(void* host);

/* Prints lineCount lines, the first being line firstLine of the page. The bytes of a colour
 * band's pixels are reversed in place. A band must begin inside the job's rasterHeight lines and
 * may run past their end by one band height of the printer; any other band is refused with
 * kBeWriteFailed, and nothing of it is printed. */
QUILSET_EXPORT int32_t BePrintBand(uint8_t* band, int32_t firstLine, int32_t lineCount,
                                   void* unused);

#endif
