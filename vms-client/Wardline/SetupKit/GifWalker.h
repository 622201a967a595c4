// Walks the blocks of a GIF (87a/89a) and cuts it into single-frame GIFs: the
// header with the global colour table, one frame's bytes from its graphic
// control extension (or image descriptor) through its image data, and the
// trailer. Every read is checked against the data's end, so damaged or
// crafted data ends the walk instead of reading past it. Not thread-safe.
#pragma once
#include <QByteArray>

#include <cstdint>
#include <vector>

namespace setup {

struct GifFrame {
  QByteArray block;   // a complete one-frame GIF
  int32_t delay;      // hundredths of a second, -1 without a graphic control extension
  uint32_t disposal;  // 0..7
  int32_t left, top, width, height;
};

class GifWalker {
 public:
  // False when the data is not a GIF.
  bool Load(const QByteArray& data);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int GlobalColorTableSize() const { return gct_size_; }
  // Frames counted by skipping from the first block; stops at the first damage.
  int CountFrames();
  // All complete frames in order.
  std::vector<GifFrame> ExtractFrames();

  enum BlockType { kUnknown, kPlainText, kGraphicControl, kComment, kApplication, kImage, kTrailer };
  BlockType GetBlockType() const;
  // -1 for an unknown block, 0 for a damaged chain.
  int64_t GetBlockLength() const;
  bool SkipBlock();
  bool SkipNextFrame();
  bool ExtractNextFrame(GifFrame* out);

 private:
  int Byte(int64_t at) const;  // -1 past the end
  int Word(int64_t at) const;  // little-endian 16 bits, -1 past the end
  int64_t GetSubBlocksLength(int64_t at) const;
  int64_t FirstBlock() const { return 13 + gct_size_; }
  // Walks to the end of the next frame; reports where it began and its control block.
  bool WalkFrame(int64_t* start, int64_t* control, int64_t* image);

  QByteArray data_;
  int64_t offset_ = 0;
  int gct_size_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace setup
