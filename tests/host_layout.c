/* Compiled as C with 4-byte pointers, never run: the offsets that existing hosts were built to. */
#include <quilset/quilset.h>
#include <quilset/transport.h>
#include <stddef.h>

/* The build stops when a field moves, and the message names the field. Only the start of a field
   is checked, not its size or type. */
#define AT(offset, record, field) _Static_assert(offsetof(record, field) == offset, #field)
#define SIZE(bytes, record) _Static_assert(sizeof(record) == bytes, #record)

/* The offsets below assume this pointer size, so a build with another one stops here too. */
SIZE(4, void*);
SIZE(72, TransportParameters);
SIZE(40, PrinterSettingRecord);
SIZE(32, PaperConfigurationRecord);

AT(20, HostRecord, id);

AT(36, HostStatus, page);
AT(44, HostStatus, copiesLeft);
AT(48, HostStatus, progress);
AT(56, HostStatus, error);
SIZE(64, HostStatus);

/* The 512 bytes in front hold the message text, which makes its length limit part of the layout. */
AT(512, HostMessage, length);
AT(516, HostMessage, code);

AT(4, HostJobDescription, mediaIndex);
AT(12, HostJobDescription, colorMode);
AT(16, HostJobDescription, horizontalResolution);
AT(24, HostJobDescription, paperWidth);
AT(32, HostJobDescription, rasterWidth);
AT(40, HostJobDescription, lineLength);
AT(44, HostJobDescription, spoolMode);
/* Only two bytes after spoolMode, so widening that field to 32 bits would move this one. */
AT(46, HostJobDescription, copies);
AT(52, HostJobDescription, restart);

AT(4, PageDeviceEntry, type);
AT(6, PageDeviceEntry, accepted);
AT(8, PageDeviceEntry, value);
AT(12, PageDeviceEntry, second);
AT(16, PageDeviceEntry, next);

/* Fields between the listed ones have no check of their own, but a change in their size shows once
   it shifts the next listed offset. */
AT(12, EngineRecord, packing);
AT(20, EngineRecord, invert);
AT(44, EngineRecord, resolution);
AT(52, EngineRecord, media);
AT(60, EngineRecord, pixelWidth);
AT(68, EngineRecord, byteWidth);
AT(72, EngineRecord, longEdgeScan);
AT(80, EngineRecord, mirrored);
AT(84, EngineRecord, margin);
AT(92, EngineRecord, bandHeight);
AT(116, EngineRecord, inputTrays);
AT(152, EngineRecord, colorants);
AT(156, EngineRecord, separationOrder);
AT(168, EngineRecord, renderingCallback);

AT(8, TrayDetails, mediaType);
AT(12, TrayDetails, mediaColor);
AT(20, TrayDetails, level);

AT(8, ColorAdjustRequest, planes);
AT(24, ColorAdjustRequest, inputKind);
AT(32, ColorAdjustRequest, bitsPerSample);
AT(40, ColorAdjustRequest, objectKind);
AT(68, ColorAdjustRequest, selector);
