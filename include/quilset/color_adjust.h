/* Colour matching of the host's pixels, before it puts them into bands. */
#ifndef QUILSET_COLOR_ADJUST_H
#define QUILSET_COLOR_ADJUST_H

#include <stdint.h>

#include "export.h"

/* ColorAdjustRequest.layout */
enum { kLayoutPlanar = 0, kLayoutInterleaved = 1 };

/* ColorAdjustRequest.inputKind */
enum {
    kInputCmyk = 0,      /* a run of one pixel whose K is 0 or 255 is left as it is */
    kInputCmy = 1,       /* complemented RGB; the K samples are written only */
    kInputCmykAlways = 2 /* CMYK without that exception */
};

typedef struct ColorAdjustRequest {
    int32_t pixelCount;    /* in the run */
    int32_t layout;        /* kLayout... */
    void* planes[4];       /* C, M, Y, K; interleaved: only the first, four samples a pixel */
    int32_t inputKind;     /* kInput... */
    int32_t work;          /* 0: do nothing */
    int32_t bitsPerSample; /* 8 or 16 */
    int32_t maximumValue;  /* must be 255, for either width */
    int32_t objectKind;    /* chooses the bit of kOptionPureBlack */
    int32_t reserved[6];
    uint32_t selector; /* the profiles, from RenderingCallbackRecord; 0 keeps the current ones */
} ColorAdjustRequest;

/* Converts the run to the printer's CMYK in place. Returns -1 when the printer profile is
 * missing, kBeUnavailable before BeNew or without memory, else 0. */
QUILSET_EXPORT int32_t CSOCAAdjust(const ColorAdjustRequest* request, void* unused);

#endif
