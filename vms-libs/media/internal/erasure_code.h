// Packet erasure coding: a systematic Reed-Solomon code over GF(2^8) (field
// polynomial 0x11D) for frames of k data packets and m parity packets; any k of
// the k + m packets restore the data. No locks: one coder per thread. A coder
// owns its codec; frame buffers stay the caller's.
#pragma once
#include <cstdint>

enum {
  FEC_MAX_PACKETS = 256,  // k + m
  FEC_HEADER_BYTES = 10,  // data packet header; bytes 0-7 of every packet are not coded
  FEC_CODED_FROM = 8,
  FEC_MARKER = 0xFE,
};

struct gf_tables {
  uint8_t exp[256];   // exp[i] = alpha^i, exp[255] = 0
  uint32_t log[256];  // log[exp[i]] = i, log[0] = 255
};

struct fec_codec {
  uint8_t* generator;  // m rows of k bytes
  int32_t symbol_len;  // bytes per symbol
  int32_t k;
  int32_t m;
  gf_tables gf;
  uint8_t* top;     // m rows of k bytes
  uint8_t* square;  // k rows of k bytes
};

struct fec_coder {
  uint32_t counter;  // sequence number of the last encoded frame
  int32_t k;         // 0 until configured
  int32_t m;
  fec_codec* codec;
};

// Data packet j = part1[j] (part1_len[j] bytes, the first 10 of them the header)
// followed by part2[j] (part2_len[j] bytes); beyond that it reads as zeros up
// to packet_size. parity[i] points to packet_size bytes.
struct fec_frame {
  uint8_t* part1[FEC_MAX_PACKETS];
  int32_t part1_len[FEC_MAX_PACKETS];
  uint8_t* part2[FEC_MAX_PACKETS];
  int32_t part2_len[FEC_MAX_PACKETS];
  uint8_t* parity[FEC_MAX_PACKETS];
  int32_t k;
  int32_t m;
  int32_t packet_size;
};

void gf_init(gf_tables* tables);
uint8_t gf_mul(const gf_tables* tables, uint8_t a, uint8_t b);
uint8_t gf_div(const gf_tables* tables, uint8_t a, uint8_t b);  // b != 0

// Codec: tables, then fec_codec_init builds the generator for (k, m).
void fec_codec_init_tables(fec_codec* codec);
// 0; -1 for k < 1, m < 0, k + m > 256 or when memory is short.
int fec_codec_init(fec_codec* codec, int32_t k, int32_t m, int32_t len);
void fec_codec_release(fec_codec* codec);
// parity[i][b] ^= sum over j of G[i][j] x data[j][b], b < symbol_len; the
// caller clears parity first.
void fec_encode(const fec_codec* codec, const uint8_t* const* data, uint8_t* const* parity);
// present: k + m flags (data symbols, then parity). Writes the missing data
// symbols; 0, or -1 (nothing written) with fewer than k present or a singular
// matrix.
int fec_decode(const fec_codec* codec, uint8_t* const* data, const uint8_t* const* parity, const uint8_t* present);
// Inverts the n x n row-major matrix in place (full-pivoting Gauss-Jordan): 0,
// or -1 when it is singular (contents then undefined).
int gf_invert_matrix(const fec_codec* codec, uint8_t* rows, int32_t n);

// Coder.
int fec_coder_create(fec_coder* coder);  // 0, or -1 when memory is short
void fec_coder_destroy(fec_coder* coder);
// Rebuilds the codec when (k, m) changes: 0, or -1 for a refused pair.
int fec_coder_configure(fec_coder* coder, int32_t k, int32_t m);
// k data bytes -> m parity bytes with the current configuration; 0 or -1.
int fec_encode_column(fec_coder* coder, const uint8_t* data, int32_t k, uint8_t* parity, int32_t m);
// Writes every packet header (sequence = ++counter) and fills the parity
// packets. 0; -1 (nothing written, counter unchanged) when k + m > 256, k < 1,
// a data packet is shorter than its header or longer than packet_size.
int fec_encode_frame(fec_coder* coder, fec_frame* frame);
// column[j] is the byte of slot j, which holds packet indices[j]. The restored
// data bytes are written into the slots that hold parity: the j-th such slot
// (in slot order) receives the j-th missing data packet (in index order). 0, or
// -1 (column unchanged) for duplicate or out-of-range indices or a singular set.
int fec_decode_column(fec_coder* coder, uint8_t* column, const int32_t* indices, int32_t k, int32_t m);
// packets[j] holds data packet j when it arrived, else a parity packet;
// indices[j] is byte 7 of that packet, lens[j] its length. Restores the missing
// data packets over bytes 8 to n - 1 into the parity-holding slots and writes
// their headers (marker, sequence, k, m, own index) into bytes 0-7; for each
// restored slot indices[j] becomes j's data index and lens[j] the data packet's
// length (header + payload, at most n). 0; -1 (nothing changed) when the
// indices cannot restore the frame or a parity slot is shorter than n.
int fec_decode_frame(fec_coder* coder, uint8_t* const* packets, int32_t* lens, int32_t* indices, int32_t k, int32_t m,
                     int32_t n);
