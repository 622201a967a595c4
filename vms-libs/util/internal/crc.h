// CRC-16/ARC (reflected 0x8005, start 0, no final XOR) and CRC-32/ISO-HDLC
// checksums of caller buffers. Tables are compile-time constants; reentrant.
#pragma once
#include <cstddef>
#include <cstdint>

int crc16_init(uint16_t* state);  // state = 0; 0
void crc16_update(uint16_t* state, const void* data, size_t len);
uint16_t crc16_value(const uint16_t* state);
uint16_t crc16(const void* data, size_t len);
uint32_t crc32(const void* data, size_t len);
