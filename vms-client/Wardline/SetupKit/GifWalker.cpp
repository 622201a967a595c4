/*
 * Steps one offset through a GIF's blocks: the byte there gives the block type, the type gives the
 * length, and a skip moves on by that length. Load must succeed first, as it sets the table size
 * that fixes where the blocks begin. WalkFrame joins skips into one frame; counting and extracting
 * loop over it and rewind the shared offset before and after, so a position reached by single
 * steps is lost.
 */
#include "SetupKit/GifWalker.h"

namespace setup {

bool GifWalker::Load(const QByteArray& data) {
  data_ = data;
  offset_ = 0;
  gct_size_ = 0;
  width_ = height_ = 0;
  if (data_.size() < 13 || !(data_.startsWith("GIF87a") || data_.startsWith("GIF89a"))) return false;
  width_ = Word(6);
  height_ = Word(8);
  int packed = Byte(10);
  // The low three bits n stand for 2^(n+1) colours of three bytes: a packed byte of 0xF7 gives 3 *
  // 256 = 768, so the first block lies at 13 + 768 = 781.
  if (packed & 0x80) gct_size_ = 3 * (1 << ((packed & 7) + 1));
  offset_ = FirstBlock();
  return true;
}

int GifWalker::Byte(int64_t at) const {
  if (at < 0 || at >= data_.size()) return -1;
  return static_cast<uint8_t>(data_[static_cast<int>(at)]);
}

int GifWalker::Word(int64_t at) const {
  int lo = Byte(at);
  int hi = Byte(at + 1);
  return (lo < 0 || hi < 0) ? -1 : lo | (hi << 8);
}

// Counts each size byte with its data and the closing zero: 02 AA BB 00 gives 3 + 1 = 4. An intact
// chain is at least 1 long, which leaves 0 free to mean damage.
int64_t GifWalker::GetSubBlocksLength(int64_t at) const {
  int64_t total = 0;
  for (;;) {
    int size = Byte(at + total);
    if (size < 0) return 0;  // the chain runs past the end
    total += size + 1;
    if (size == 0) return total;
  }
}

GifWalker::BlockType GifWalker::GetBlockType() const {
  switch (Byte(offset_)) {
    case 0x21:
      switch (Byte(offset_ + 1)) {
        case 0x01:
          return kPlainText;
        case 0xF9:
          return kGraphicControl;
        case 0xFE:
          return kComment;
        case 0xFF:
          return kApplication;
        default:
          return kUnknown;
      }
    case 0x2C:
      return kImage;
    case 0x3B:
      return kTrailer;
    default:
      return kUnknown;
  }
}

int64_t GifWalker::GetBlockLength() const {
  auto chained = [this](int64_t head) {
    int64_t chain = GetSubBlocksLength(offset_ + head);
    return chain > 0 ? head + chain : 0;
  };
  switch (GetBlockType()) {
    case kApplication:
      return chained(14);
    case kComment:
      return chained(2);
    case kGraphicControl:
      return 8;
    case kPlainText:
      return chained(15);
    case kImage: {
      int packed = Byte(offset_ + 9);
      if (packed < 0) return 0;
      int64_t lct = (packed & 0x80) ? 3 * (1 << ((packed & 7) + 1)) : 0;
      // Ten bytes of descriptor and the LZW code size byte, with the local colour table between
      // them.
      return chained(11 + lct);
    }
    case kTrailer:
      return 1;
    default:
      return -1;
  }
}

bool GifWalker::SkipBlock() {
  int64_t len = GetBlockLength();
  // Refuses both failure lengths, 0 and -1. A block may end exactly at the data's end; the next
  // type read is then unknown and stops the walk.
  if (len <= 0 || offset_ + len > data_.size()) return false;
  offset_ += len;
  return true;
}

bool GifWalker::WalkFrame(int64_t* start, int64_t* control, int64_t* image) {
  *control = -1;
  for (;;) {
    BlockType t = GetBlockType();
    if (t == kApplication || t == kComment) {
      if (!SkipBlock()) return false;
      continue;
    }
    if (t != kGraphicControl && t != kImage && t != kPlainText) return false;
    break;
  }
  *start = offset_;
  if (GetBlockType() == kGraphicControl) {
    *control = offset_;
    if (!SkipBlock()) return false;
    for (;;) {
      BlockType t = GetBlockType();
      if (t == kImage || t == kPlainText) break;
      // A second graphic control extension is skipped here; *control keeps the first.
      if (t == kTrailer || t == kUnknown || !SkipBlock()) return false;
    }
  }
  *image = offset_;
  return SkipBlock();
}

bool GifWalker::SkipNextFrame() {
  int64_t start, control, image;
  return WalkFrame(&start, &control, &image);
}

bool GifWalker::ExtractNextFrame(GifFrame* out) {
  int64_t start, control, image;
  if (!WalkFrame(&start, &control, &image)) return false;
  out->delay = control >= 0 ? Word(control + 4) : -1;
  // Bits 2 to 4 of the packed byte: 0x09 gives 2.
  out->disposal = control >= 0 ? (static_cast<uint32_t>(Byte(control + 3)) >> 2) & 7 : 0;
  out->left = Word(image + 1);
  out->top = Word(image + 3);
  out->width = Word(image + 5);
  out->height = Word(image + 7);
  out->block = data_.left(static_cast<int>(FirstBlock()));
  out->block += data_.mid(static_cast<int>(start), static_cast<int>(offset_ - start));
  out->block += static_cast<char>(0x3B);
  return true;
}

int GifWalker::CountFrames() {
  offset_ = FirstBlock();
  int n = 0;
  while (SkipNextFrame()) ++n;
  offset_ = FirstBlock();
  return n;
}

std::vector<GifFrame> GifWalker::ExtractFrames() {
  std::vector<GifFrame> frames;
  offset_ = FirstBlock();
  GifFrame f;
  while (ExtractNextFrame(&f)) frames.push_back(f);
  offset_ = FirstBlock();
  return frames;
}

}  // namespace setup
