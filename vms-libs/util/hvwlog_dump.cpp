// The dump helpers of the log: bits, bytes and maps of a buffer, one
// hvwlog_print call per row so a time prefix lands at the start of each row.
#include "util/hvwlog.h"

#include <string>

namespace {

// Unsigned bytes keep values from 128 up positive in the decimal dumps: 0xFF prints as 255, not
// -1.
const unsigned char* as_bytes(const void* data) { return static_cast<const unsigned char*>(data); }

void print_row(int module, int level, const std::string& row) { hvwlog_print(module, level, "%s\n", row.c_str()); }

// Bits go out lowest first, so the leftmost column is bit 0: byte 0x05 gives "*.*....." as
// characters and "1 0 1 0 0 0 0 0 " as digits.
void append_bits(std::string* row, unsigned char byte, bool as_chars) {
  for (int bit = 0; bit < 8; ++bit) {
    const bool on = (byte >> bit) & 1;
    if (as_chars)
      row->push_back(on ? '*' : '.');
    else
      row->append(on ? "1 " : "0 ");
  }
}

void append_byte_value(std::string* row, unsigned char byte) {
  row->append(std::to_string((int)byte));
  row->push_back(' ');
}

// width counts bytes, so width 2 prints 16 columns per row. With rows at 0 or below, data is never
// read and only the closing newline is printed.
void print_bit_rows(int module, int level, int32_t width, int32_t rows, const void* data, bool as_chars) {
  const unsigned char* p = as_bytes(data);
  for (int32_t r = 0; r < rows; ++r) {
    std::string row;
    // Widening r before multiplying keeps the offset of a large buffer from overflowing 32 bits.
    for (int32_t i = 0; i < width; ++i) append_bits(&row, p[(int64_t)r * width + i], as_chars);
    print_row(module, level, row);
  }
  hvwlog_print(module, level, "\n");
}

}  // namespace

void hvwlog_dump_bits(int module, int level, int32_t n, const void* data) {
  // Width 1 puts each byte on its own row, so n is a byte count, not a bit count.
  print_bit_rows(module, level, 1, n > 0 ? n : 0, data, false);
}

void hvwlog_dump_bit_rows(int module, int level, int32_t width, int32_t rows, const void* data) {
  if (width < 0) width = 0;
  print_bit_rows(module, level, width, rows, data, false);
}

void hvwlog_dump_bits_chars(int module, int level, int32_t n, const void* data) {
  print_bit_rows(module, level, 1, n > 0 ? n : 0, data, true);
}

void hvwlog_dump_bitmap(int module, int level, int32_t width_bits, int32_t rows, const void* data) {
  const unsigned char* p = as_bytes(data);
  hvwlog_print(module, level, "Bitmap\n");
  const int32_t row_bytes = width_bits > 0 ? width_bits / 8 : 0;
  for (int32_t r = 0; r < rows; ++r) {
    // The width is in bits here, unlike in the other dumps: at 16, each row shows two bytes and
    // row 3 starts at byte 3 * 16 / 8 = 6.
    const int64_t start = (int64_t)r * width_bits / 8;
    std::string row;
    for (int32_t i = 0; i < row_bytes; ++i) append_bits(&row, p[start + i], true);
    print_row(module, level, row);
  }
  hvwlog_print(module, level, "\n");
}

void hvwlog_dump_bytes(int module, int level, int32_t n, const void* data) {
  // Without this exit, the single-row call below would print an empty row before the closing
  // newline.
  if (n <= 0) {
    hvwlog_print(module, level, "\n");
    return;
  }
  hvwlog_dump_byte_rows(module, level, n, 1, data);
}

void hvwlog_dump_byte_rows(int module, int level, int32_t width, int32_t rows, const void* data) {
  const unsigned char* p = as_bytes(data);
  for (int32_t r = 0; r < rows; ++r) {
    std::string row;
    for (int32_t i = 0; i < width; ++i) append_byte_value(&row, p[(int64_t)r * width + i]);
    print_row(module, level, row);
  }
  hvwlog_print(module, level, "\n");
}

void hvwlog_dump_charmap(int module, int level, int32_t width, int32_t rows, const void* data) {
  const unsigned char* p = as_bytes(data);
  hvwlog_print(module, level, "Charmap\n");
  for (int32_t r = 0; r < rows; ++r) {
    std::string row;
    // One character stands for a whole byte, so 0x01 and 0x80 both show as '*'.
    for (int32_t i = 0; i < width; ++i) row.push_back(p[(int64_t)r * width + i] ? '*' : '.');
    print_row(module, level, row);
  }
  hvwlog_print(module, level, "\n");
}
