/* What the module expects of libKvIO_Lib.so, the library that carries bytes to the printer.
 *
 * Every function returns 0 for success, else a code of the library's own. The module passes 0
 * wherever a channel is asked for. */
#ifndef QUILSET_TRANSPORT_H
#define QUILSET_TRANSPORT_H

#include <stdint.h>

#include "export.h"

typedef struct TransportParameters {
    uint8_t reserved[72]; /* all 0 */
} TransportParameters;

/* Called once by BeNew with (zeros, 0, 0, BeNew's ioParameter), and once by BeDelete. */
QUILSET_EXPORT int32_t Init_Xprt(TransportParameters parameters, int32_t unused1, int32_t unused2,
                                 int32_t ioParameter);
QUILSET_EXPORT int32_t Dispose_Xprt(int32_t channel);

/* Around each job and each sent file; a file may be sent inside a job, so pairs can nest.
 * request points to {0, 0, 3}. Closing delivers whatever the library still holds. */
QUILSET_EXPORT int32_t Open_Xprt(int32_t* request);
QUILSET_EXPORT int32_t Close_Xprt(int32_t channel);

/* Takes all of the bytes or fails. Many writes are of a single byte. */
QUILSET_EXPORT int32_t Write_Xprt(const void* bytes, int32_t length);

/* Answers the host's kOptionPrinterStatus. Quilset's own transport returns the errno value of the
 * first failure since the printer was last opened (0 for none), stores it in *error too, and
 * stores in *isOpen whether the printer is open. Either pointer may be null. */
QUILSET_EXPORT int32_t Status_Xprt(int32_t* error, int32_t* isOpen);

#endif
