/*
 * Decodes the engine description from its fixed little-endian layout with a single reader. At()
 * moves to a byte offset, and a read without it goes on where the last one ended, so the order of
 * these statements is part of the format.
 */
#include "settings/engine_description.h"

namespace quilset {

std::optional<EngineDescription> ParseEngineDescription(ByteSpan file) {
    if (file.size() < EngineDescription::kFileSize) return std::nullopt;
    ByteReader reader(file);
    EngineDescription engine;
    engine.horizontalResolution = reader.At(0).SignedLe32();
    // Following on from offset 0 in steps of four bytes, these reads land on 4, 8, 12 and 16.
    engine.verticalResolution = reader.SignedLe32();
    engine.maxMediaWidth = reader.SignedLe32();
    engine.maxMediaHeight = reader.SignedLe32();
    engine.rasterWidth = reader.SignedLe32();
    engine.bandHeight = reader.At(40).SignedLe32();
    engine.trayCount = reader.At(44).SignedLe16();
    engine.binCount = reader.At(48).SignedLe16();
    engine.negativePrint = reader.At(56).Signed8();
    engine.mirrorPrint = reader.At(59).Signed8();
    engine.bitsPerPixel = reader.At(64).Signed8();
    engine.planeCount = reader.Signed8();
    engine.deviceVariant = reader.At(72).SignedLe16();
    engine.minMediaWidth = reader.At(80).SignedLe32();
    engine.minMediaHeight = reader.SignedLe32();
    engine.printableWidth = reader.SignedLe32();
    engine.printableLength = reader.SignedLe32();
    engine.overWidePlacement = reader.SignedLe32();
    // Four 16-bit margins from offset 100 end at 108, which is kFileSize. A field added beyond
    // that must raise the constant too.
    engine.leftMargin = reader.At(100).SignedLe16();
    engine.topMargin = reader.SignedLe16();
    engine.rightMargin = reader.SignedLe16();
    engine.bottomMargin = reader.SignedLe16();
    if (!reader.Ok()) return std::nullopt;
    return engine;
}

}  // namespace quilset
