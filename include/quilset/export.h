/* Marks a function of a C interface: unmangled, and visible outside its shared library. */
#ifndef QUILSET_EXPORT_H
#define QUILSET_EXPORT_H

#ifdef __cplusplus
#define QUILSET_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define QUILSET_EXPORT __attribute__((visibility("default")))
#endif

#endif
