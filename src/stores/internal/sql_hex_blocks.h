// Capability blocks as stored text: lower-case hex, two characters per byte.
// A stored text that is not exactly twice the block size, or not hex, marks the
// block corrupt: it is zeroed and logged, never decoded past its end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The hex text of a block.
std::string block_to_hex(const void* block, size_t size);
// Decodes text into the block. An empty text leaves the block as it is (0);
// a corrupt text zeroes it and gives -1.
int block_from_hex(const char* text, void* block, size_t size, const char* what, int64_t device_id);
