/* The host interface of libquilset.so: everything a RIP calls. Include this header only.
 *
 * A host calls BeNew first and BeDelete last, and everything from one thread. Reserved bytes in
 * the records belong to the host: the module neither reads nor writes them. */
#ifndef QUILSET_QUILSET_H
#define QUILSET_QUILSET_H

#include "color_adjust.h"
#include "job.h"
#include "options.h"
#include "page_device.h"

#endif
