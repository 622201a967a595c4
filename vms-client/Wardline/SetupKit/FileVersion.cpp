/*
 * Finds a named section in a 64-bit little-endian ELF file and reads four version numbers from it.
 * ReadVersionStamp goes from the file header to the section table, then to the section names, and
 * last to the stamp; ReadAt checks each range against the file size and Le decodes the numbers.
 * The output is written only on success.
 */
#include "SetupKit/FileVersion.h"

#include <QFile>

#include <cstring>

namespace setup {

namespace {

constexpr char kSectionName[] = ".omnel_version";
constexpr char kMarker[8] = {'O', 'M', 'N', 'E', 'L', 'V', 'E', 'R'};

// Starts at the highest byte, so the bytes 34 12 give 0x1234. There is no range check here: the
// caller must make sure that at + width lies inside the buffer.
uint64_t Le(const QByteArray& b, int at, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

bool ReadAt(QFile& f, uint64_t offset, uint64_t len, QByteArray* out) {
  // Subtracting from the size avoids offset + len, which could wrap round for huge values and pass
  // the test.
  if (offset > static_cast<uint64_t>(f.size()) || len > static_cast<uint64_t>(f.size()) - offset) return false;
  if (!f.seek(static_cast<qint64>(offset))) return false;
  *out = f.read(static_cast<qint64>(len));
  return static_cast<uint64_t>(out->size()) == len;
}

}  // namespace

bool ReadVersionStamp(const QString& path, uint16_t out[4]) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray h;
  // ELF64, little-endian: e_shoff at 0x28, e_shentsize 0x3A, e_shnum 0x3C, e_shstrndx 0x3E.
  if (!ReadAt(f, 0, 64, &h) ||
      memcmp(h.constData(),
             "\x7f"
             "ELF",
             4) != 0 ||
      h.at(4) != 2 || h.at(5) != 1)
    return false;
  uint64_t shoff = Le(h, 0x28, 8);
  uint64_t shentsize = Le(h, 0x3A, 2);
  uint64_t shnum = Le(h, 0x3C, 2);
  uint64_t shstrndx = Le(h, 0x3E, 2);
  // An entry of at least 64 bytes keeps the fields read below, up to offset 0x28, inside each
  // header.
  if (shentsize < 64 || shnum == 0 || shstrndx >= shnum) return false;
  QByteArray table;
  if (shnum > 0xFFFF || !ReadAt(f, shoff, shentsize * shnum, &table)) return false;
  auto header = [&](uint64_t i) { return static_cast<int>(i * shentsize); };
  // Section names live in the string section.
  QByteArray names;
  int sh = header(shstrndx);
  if (!ReadAt(f, Le(table, sh + 0x18, 8), Le(table, sh + 0x20, 8), &names)) return false;
  for (uint64_t i = 0; i < shnum; ++i) {
    int at = header(i);
    uint64_t name_off = Le(table, at, 4);
    if (name_off >= static_cast<uint64_t>(names.size())) continue;
    const char* name = names.constData() + name_off;
    size_t room = static_cast<size_t>(names.size()) - static_cast<size_t>(name_off);
    // strnlen stops at the end of the name table even without a terminator. Comparing the length
    // as well, 14 characters, rejects longer names that merely begin the same way.
    if (strnlen(name, room) != sizeof kSectionName - 1 || memcmp(name, kSectionName, sizeof kSectionName - 1) != 0)
      continue;
    QByteArray stamp;
    if (Le(table, at + 0x20, 8) < 16 || !ReadAt(f, Le(table, at + 0x18, 8), 16, &stamp)) return false;
    if (memcmp(stamp.constData(), kMarker, sizeof kMarker) != 0) return false;
    // The numbers follow the 8-byte marker at offsets 8, 10, 12 and 14, which makes up the 16
    // bytes read.
    for (int k = 0; k < 4; ++k) out[k] = static_cast<uint16_t>(Le(stamp, 8 + 2 * k, 2));
    return true;
  }
  return false;
}

}  // namespace setup
