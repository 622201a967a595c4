// Test support: builds GIF89a files byte by byte (4-colour global table, one
// graphic control extension per frame), so the walker can be fed exact and
// damaged data.
#pragma once
#include <QByteArray>

#include <cstdint>
#include <vector>

namespace gifsupport {

struct Frame {
  int left, top, width, height;
  int delay;
  int disposal;
  uint8_t colour;  // index 0..3 for every pixel
};

// Palette: 0 white, 1 red, 2 blue, 3 green.
inline QByteArray Lzw(int pixels, uint8_t colour) {
  // Min code size 2: clear 4, end 5, width 3 bits. A clear after every two
  // pixels keeps the table (and so the width) from growing.
  QByteArray out;
  uint32_t acc = 0;
  int bits = 0;
  auto put = [&](int code) {
    acc |= static_cast<uint32_t>(code) << bits;
    bits += 3;
    while (bits >= 8) {
      out.append(static_cast<char>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  };
  for (int i = 0; i < pixels; i += 2) {
    put(4);
    put(colour);
    if (i + 1 < pixels) put(colour);
  }
  put(5);
  if (bits > 0) out.append(static_cast<char>(acc & 0xFF));
  return out;
}

inline void Word(QByteArray* b, int v) {
  b->append(static_cast<char>(v & 0xFF));
  b->append(static_cast<char>((v >> 8) & 0xFF));
}

inline QByteArray Gif(int w, int h, const std::vector<Frame>& frames) {
  QByteArray b("GIF89a");
  Word(&b, w);
  Word(&b, h);
  b.append(static_cast<char>(0x81));  // global table of 4 colours
  b.append('\0');
  b.append('\0');
  const uint8_t pal[12] = {255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0};
  b.append(reinterpret_cast<const char*>(pal), 12);
  for (const Frame& f : frames) {
    b.append("\x21\xF9\x04", 3);
    b.append(static_cast<char>((f.disposal & 7) << 2));
    Word(&b, f.delay);
    b.append('\0');
    b.append('\0');
    b.append(static_cast<char>(0x2C));
    Word(&b, f.left);
    Word(&b, f.top);
    Word(&b, f.width);
    Word(&b, f.height);
    b.append('\0');
    b.append(static_cast<char>(2));
    QByteArray data = Lzw(f.width * f.height, f.colour);
    for (int at = 0; at < data.size(); at += 255) {
      QByteArray part = data.mid(at, 255);
      b.append(static_cast<char>(part.size()));
      b.append(part);
    }
    b.append('\0');
  }
  b.append(static_cast<char>(0x3B));
  return b;
}

}  // namespace gifsupport
