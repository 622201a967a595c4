// Reads the version our build stamps into a program (the ".omnel_version"
// section of an ELF file: the marker "OMNELVER" and four little-endian 16-bit
// numbers; see cmake/HvVersionStamp.cmake). Thread-safe.
#pragma once
#include <QString>

#include <cstdint>

namespace setup {

// True with the four numbers when the file carries a stamp. Every offset and
// size read from the file is checked against the file before use.
bool ReadVersionStamp(const QString& path, uint16_t out[4]);

}  // namespace setup
