/* What the module expects of libZERivADU.so, the library that matches colours through ICC
 * profiles.
 *
 * A transform goes from a source profile (CMYK or RGB) to the printer's CMYK profile. Pixels are
 * quads of four bytes; the format codes give their order in memory:
 *
 *     kQuadCmyk   K, Y, M, C
 *     kQuadXrgb   B, G, R and a byte that carries nothing
 */
#ifndef QUILSET_COLOR_MATCHING_H
#define QUILSET_COLOR_MATCHING_H

#include <stdint.h>

#include "export.h"

enum { kQuadXrgb = 8, kQuadCmyk = 32 };

/* kIntentPrinter stands for the rendering intent that the printer profile's header names. The
 * others are the ICC's: 0 perceptual, 1 relative colorimetric, 2 saturation, 3 absolute
 * colorimetric. */
enum { kIntentPrinter = -1 };

typedef struct ColorTransform ColorTransform;

/* Null when either profile cannot be read or no transform between them can be made. Making one
 * is slow, so the library keeps those made recently: asking again for the same files, unchanged
 * since, and the same intent is cheap. */
QUILSET_EXPORT ColorTransform* InitColorMatching(const char* sourceProfile,
                                                 const char* printerProfile, int32_t intent);

/* Converts count quads from source to destination, which may be the same memory. Returns 0 when
 * they were converted; any other value when the formats do not suit the transform, and then the
 * destination is as it was. */
QUILSET_EXPORT int32_t ExecuteColorMatching(ColorTransform* transform, const void* source,
                                            int32_t sourceFormat, int32_t count, void* destination,
                                            int32_t destinationFormat);

/* Each transform that InitColorMatching gave is released once; null is ignored. */
QUILSET_EXPORT void ReleaseColorMatching(ColorTransform* transform);

#endif
