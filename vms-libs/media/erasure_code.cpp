/*
 * Adds m parity packets to k data packets so that any k of the k + m restore the data, using
 * Reed-Solomon style arithmetic over the 256-element field. The gf_ functions supply the
 * arithmetic, fec_codec holds the tables and the parity matrix for one (k, m), and fec_coder keeps
 * a codec and rebuilds it only when that pair changes. Encoding multiplies each byte column by the
 * parity matrix; decoding builds a plan from the symbols that arrived and applies it per column.
 * Symbol indices run through the data first, 0 to k-1, then the parity, k to k+m-1.
 */
#include "media/internal/erasure_code.h"

#include <cstdlib>
#include <cstring>

#include "util/bytestream.h"

// Decoding inverts the matrix of the received rows once per set of received
// packets (a "plan") and applies it to every byte column, so a frame costs one
// inversion however long its packets are.

namespace {

// x^8 + x^4 + x^3 + x^2 + 1. Under this polynomial the powers of 2 run through all 255 nonzero
// bytes before repeating, which the exp and log tables depend on.
const int kFecPoly = 0x11D;

// Recipe for one set of losses. Received bytes must be gathered in the order of sources, because
// column r of inverse belongs to symbol sources[r]. inverse stays null when nothing is missing.
struct FecPlan {
  int32_t k;
  int32_t sources[FEC_MAX_PACKETS];  // symbol index of each received row, in row order
  int32_t missing[FEC_MAX_PACKETS];  // missing data indices, ascending
  int32_t missing_count;
  uint8_t* inverse;  // k x k, rows of the missing indices used
};

void fec_plan_release(FecPlan* plan) {
  free(plan->inverse);
  plan->inverse = nullptr;
}

// present: k + m flags. Picks the received rows (data in index order, then
// parity in index order, the first k) and inverts their matrix. 0, or -1.
int fec_plan_build(const fec_codec* codec, const uint8_t* present, FecPlan* plan) {
  const int32_t k = codec->k;
  const int32_t m = codec->m;
  plan->k = k;
  plan->inverse = nullptr;
  plan->missing_count = 0;
  int32_t rows = 0;
  for (int32_t j = 0; j < k; ++j) {
    if (present[j] != 0) {
      plan->sources[rows++] = j;
    } else {
      plan->missing[plan->missing_count++] = j;
    }
  }
  // Parity only fills the gap left by lost data. With k = 3, m = 2 and symbols 0, 2, 3 and 4
  // present, sources is {0, 2, 3} and missing is {1}; symbol 4 is not needed.
  for (int32_t i = 0; i < m && rows < k; ++i) {
    if (present[k + i] != 0) plan->sources[rows++] = k + i;
  }
  if (rows < k) return -1;
  if (plan->missing_count == 0) return 0;

  auto* a = static_cast<uint8_t*>(calloc(static_cast<size_t>(k) * static_cast<size_t>(k), 1));
  if (a == nullptr) return -1;
  for (int32_t r = 0; r < k; ++r) {
    const int32_t s = plan->sources[r];
    uint8_t* row = a + static_cast<size_t>(r) * static_cast<size_t>(k);
    // A data symbol contributes a unit row and a parity symbol its generator row, so this matrix
    // times the data column equals the received column, and its inverse turns received bytes back
    // into data.
    if (s < k) {
      row[s] = 1;
    } else {
      memcpy(row, codec->generator + static_cast<size_t>(s - k) * static_cast<size_t>(k), static_cast<size_t>(k));
    }
  }
  if (gf_invert_matrix(codec, a, k) != 0) {
    free(a);
    return -1;
  }
  plan->inverse = a;
  return 0;
}

// received[r]: the byte of row r. Writes restored byte t into out[t].
void fec_plan_apply(const fec_codec* codec, const FecPlan* plan, const uint8_t* received, uint8_t* out) {
  const int32_t k = plan->k;
  for (int32_t t = 0; t < plan->missing_count; ++t) {
    // Row missing[t] of the inverse yields exactly that data byte, so the rows of data that
    // arrived are skipped. XOR is addition in this field.
    const uint8_t* row = plan->inverse + static_cast<size_t>(plan->missing[t]) * static_cast<size_t>(k);
    uint8_t acc = 0;
    for (int32_t g = 0; g < k; ++g) acc ^= gf_mul(&codec->gf, row[g], received[g]);
    out[t] = acc;
  }
}

// Checks slot indices: each within 0..k+m-1 and none twice. Fills present.
int fec_mark_present(const int32_t* indices, int32_t k, int32_t m, uint8_t* present) {
  // The flags cover k + m entries, so the pair must have passed fec_pair_ok before this runs.
  // Success means k distinct symbols, enough rows for a plan.
  memset(present, 0, FEC_MAX_PACKETS);
  for (int32_t j = 0; j < k; ++j) {
    const int32_t idx = indices[j];
    if (idx < 0 || idx >= k + m || present[idx] != 0) return -1;
    present[idx] = 1;
  }
  return 0;
}

bool fec_pair_ok(int32_t k, int32_t m) { return k >= 1 && m >= 0 && k + m <= FEC_MAX_PACKETS; }

// Byte p of data packet j of a frame; zero beyond the packet's length.
uint8_t fec_frame_byte(const fec_frame* f, int32_t j, int32_t p) {
  // With part1_len 12 and part2_len 5, p = 13 reads part2[1] and p = 17 gives 0. The zeros let
  // packets of unequal length share one set of columns.
  if (p < f->part1_len[j]) return f->part1[j][p];
  const int32_t q = p - f->part1_len[j];
  if (q < f->part2_len[j]) return f->part2[j][q];
  return 0;
}

void fec_write_header(uint8_t* at, int32_t width, uint32_t seq, int32_t k, int32_t m, int32_t index, int32_t payload) {
  bytestream bs;
  bytestream_init(at, 0, width, width, &bs);
  bytestream_put_u8(FEC_MARKER, &bs);
  bytestream_put_be32(seq, &bs);
  bytestream_put_u8(static_cast<uint8_t>(k), &bs);
  bytestream_put_u8(static_cast<uint8_t>(m), &bs);
  bytestream_put_u8(static_cast<uint8_t>(index), &bs);
  // A narrower width leaves the length field alone. In parity and rebuilt packets those bytes hold
  // coded data, which a write here would destroy.
  if (width >= FEC_HEADER_BYTES) bytestream_put_be16(static_cast<uint16_t>(payload), &bs);
}

}  // namespace

void gf_init(gf_tables* tables) {
  int x = 1;
  for (int i = 0; i < 255; ++i) {
    tables->exp[i] = static_cast<uint8_t>(x);
    x <<= 1;
    if (x & 0x100) x ^= kFecPoly;
  }
  // Zero has no logarithm. This entry makes the loop below set log[0] to 255 as a filler, which
  // gf_mul and gf_div do not read because they handle zero first.
  tables->exp[255] = 0;
  for (int i = 0; i < 256; ++i) tables->log[tables->exp[i]] = static_cast<uint32_t>(i);
}

uint8_t gf_mul(const gf_tables* t, uint8_t a, uint8_t b) {
  if (a == 0 || b == 0) return 0;
  // Multiplies by adding logarithms modulo 255: for 2 x 128 the logs are 1 and 7, and exp[8] is
  // 0x100 ^ 0x11D = 29.
  return t->exp[(t->log[a] + t->log[b]) % 255];
}

uint8_t gf_div(const gf_tables* t, uint8_t a, uint8_t b) {
  if (a == 0 || b == 0) return 0;
  // Adding 255 first keeps the unsigned difference from wrapping: 1 / 2 gives 0 + 255 - 1 = 254,
  // and exp[254] is 142. Division by zero yields 0, so callers that care must check the divisor.
  return t->exp[(t->log[a] + 255 - t->log[b]) % 255];
}

// Must run before fec_codec_init, which uses the tables but does not fill them. fec_codec_release
// leaves them intact, so once per codec is enough.
void fec_codec_init_tables(fec_codec* codec) { gf_init(&codec->gf); }

// Overwrites the buffer pointers without freeing them, so a codec already in use has to be
// released first. Nulling them up front lets the failure path release a partly allocated codec.
int fec_codec_init(fec_codec* codec, int32_t k, int32_t m, int32_t len) {
  codec->generator = nullptr;
  codec->top = nullptr;
  codec->square = nullptr;
  codec->k = 0;
  codec->m = 0;
  codec->symbol_len = len;
  if (!fec_pair_ok(k, m) || len < 1) return -1;
  const size_t mk = static_cast<size_t>(m) * static_cast<size_t>(k);
  const size_t kk = static_cast<size_t>(k) * static_cast<size_t>(k);
  // At least one byte is requested because calloc may return null for size 0, which would look
  // like a failure when m is 0.
  codec->generator = static_cast<uint8_t*>(calloc(mk > 0 ? mk : 1, 1));
  codec->top = static_cast<uint8_t*>(calloc(mk > 0 ? mk : 1, 1));
  codec->square = static_cast<uint8_t*>(calloc(kk, 1));
  if (codec->generator == nullptr || codec->top == nullptr || codec->square == nullptr) {
    fec_codec_release(codec);
    return -1;
  }
  codec->k = k;
  codec->m = m;
  if (m == 0) return 0;  // no parity rows to build

  const gf_tables& gf = codec->gf;
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t j = 0; j < k; ++j) {
      // square holds rows 0 to k-1 of a matrix of powers, and top continues it with rows k to
      // k+m-1. Multiplying by the inverse of square turns the first k rows into the identity, so
      // data packets travel unchanged and only the top rows need computing.
      codec->top[i * k + j] = gf.exp[(static_cast<uint32_t>(j) * static_cast<uint32_t>(k + i)) % 255];
    }
  }
  for (int32_t i = 0; i < k; ++i) {
    for (int32_t j = 0; j < k; ++j) {
      codec->square[i * k + j] = gf.exp[(static_cast<uint32_t>(i) * static_cast<uint32_t>(j)) % 255];
    }
  }
  if (gf_invert_matrix(codec, codec->square, k) != 0) {
    fec_codec_release(codec);
    return -1;
  }
  // G = top x square^-1.
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t j = 0; j < k; ++j) {
      uint8_t acc = 0;
      for (int32_t t = 0; t < k; ++t) {
        // For k = 2 and m = 1, top is {1, 4} and square is {1, 1; 1, 2}, which gives the generator
        // row {2, 3}. Data bytes 5 and 7 then have the parity 10 ^ 9 = 3.
        acc ^= gf_mul(&gf, codec->top[i * k + t], codec->square[t * k + j]);
      }
      codec->generator[i * k + j] = acc;
    }
  }
  return 0;
}

void fec_codec_release(fec_codec* codec) {
  free(codec->generator);
  free(codec->top);
  free(codec->square);
  codec->generator = nullptr;
  codec->top = nullptr;
  codec->square = nullptr;
  codec->k = 0;
  codec->m = 0;
}

void fec_encode(const fec_codec* codec, const uint8_t* const* data, uint8_t* const* parity) {
  const int32_t k = codec->k;
  for (int32_t i = 0; i < codec->m; ++i) {
    const uint8_t* g = codec->generator + static_cast<size_t>(i) * static_cast<size_t>(k);
    for (int32_t b = 0; b < codec->symbol_len; ++b) {
      uint8_t acc = 0;
      for (int32_t j = 0; j < k; ++j) acc ^= gf_mul(&codec->gf, g[j], data[j][b]);
      // Adds into the parity buffer instead of overwriting it, so the caller must zero it first,
      // as fec_encode_column does.
      parity[i][b] ^= acc;
    }
  }
}

// data needs a writable buffer for missing packets too, since the restored bytes go there. Present
// data packets are only read. Fails when fewer than k symbols are present.
int fec_decode(const fec_codec* codec, uint8_t* const* data, const uint8_t* const* parity, const uint8_t* present) {
  if (codec->k < 1) return -1;
  FecPlan plan;
  if (fec_plan_build(codec, present, &plan) != 0) return -1;
  if (plan.missing_count > 0) {
    uint8_t received[FEC_MAX_PACKETS];
    uint8_t out[FEC_MAX_PACKETS];
    for (int32_t b = 0; b < codec->symbol_len; ++b) {
      for (int32_t r = 0; r < codec->k; ++r) {
        const int32_t s = plan.sources[r];
        received[r] = s < codec->k ? data[s][b] : parity[s - codec->k][b];
      }
      fec_plan_apply(codec, &plan, received, out);
      for (int32_t t = 0; t < plan.missing_count; ++t) data[plan.missing[t]][b] = out[t];
    }
  }
  fec_plan_release(&plan);
  return 0;
}

// Gauss-Jordan elimination in place: each pass picks a pivot among the unused rows and columns,
// swaps it onto the diagonal, scales its row to make it 1 and clears the rest of its column. A
// matrix with no inverse returns -1 and is left partly reduced.
int gf_invert_matrix(const fec_codec* codec, uint8_t* a, int32_t n) {
  if (n < 1 || n > FEC_MAX_PACKETS) return -1;
  const gf_tables* gf = &codec->gf;
  int32_t used[FEC_MAX_PACKETS] = {};
  int32_t swap_row[FEC_MAX_PACKETS];
  int32_t swap_col[FEC_MAX_PACKETS];
  auto at = [a, n](int32_t r, int32_t c) -> uint8_t& {
    return a[static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c)];
  };

  for (int32_t pass = 0; pass < n; ++pass) {
    int32_t prow = -1;
    int32_t pcol = -1;
    int big = -1;
    for (int32_t r = 0; r < n; ++r) {
      if (used[r] == 1) continue;
      for (int32_t c = 0; c < n; ++c) {
        if (used[c] == 0) {
          // Size means nothing in this field; taking the largest value simply finds a nonzero
          // pivot whenever one is left. If only zeros remain, the pivot check below reports the
          // matrix as singular.
          if (at(r, c) >= big) {  // the later element wins a tie
            big = at(r, c);
            prow = r;
            pcol = c;
          }
        } else if (used[c] > 1) {
          return -1;
        }
      }
    }
    if (pcol < 0) return -1;
    ++used[pcol];
    if (prow != pcol) {
      for (int32_t c = 0; c < n; ++c) {
        const uint8_t t = at(prow, c);
        at(prow, c) = at(pcol, c);
        at(pcol, c) = t;
      }
    }
    swap_row[pass] = prow;
    swap_col[pass] = pcol;

    const uint8_t pivot = at(pcol, pcol);
    if (pivot == 0) return -1;
    // Storing 1 before the division lets this column collect the inverse in place: a 1 x 1 matrix
    // {2} becomes 1 / 2 = 142.
    at(pcol, pcol) = 1;
    for (int32_t c = 0; c < n; ++c) at(pcol, c) = gf_div(gf, at(pcol, c), pivot);
    for (int32_t r = 0; r < n; ++r) {
      if (r == pcol) continue;
      const uint8_t g = at(r, pcol);
      if (g == 0) continue;
      at(r, pcol) = 0;
      for (int32_t c = 0; c < n; ++c) at(r, c) ^= gf_mul(gf, at(pcol, c), g);
    }
  }
  // Each row swap made above shows up as a column swap in the inverse. They are undone last to
  // first, as later swaps were made on top of earlier ones.
  for (int32_t pass = n - 1; pass >= 0; --pass) {
    if (swap_row[pass] == swap_col[pass]) continue;
    for (int32_t r = 0; r < n; ++r) {
      const uint8_t t = at(r, swap_row[pass]);
      at(r, swap_row[pass]) = at(r, swap_col[pass]);
      at(r, swap_col[pass]) = t;
    }
  }
  return 0;
}

int fec_coder_create(fec_coder* coder) {
  coder->counter = 0;
  coder->k = 0;
  coder->m = 0;
  coder->codec = static_cast<fec_codec*>(calloc(1, sizeof(fec_codec)));
  if (coder->codec == nullptr) return -1;
  fec_codec_init_tables(coder->codec);
  return 0;
}

// The matrices are released before the codec struct that points to them. The null codec makes a
// later fec_coder_configure fail instead of using freed memory.
void fec_coder_destroy(fec_coder* coder) {
  if (coder->codec != nullptr) fec_codec_release(coder->codec);
  free(coder->codec);
  coder->codec = nullptr;
  coder->k = 0;
  coder->m = 0;
}

int fec_coder_configure(fec_coder* coder, int32_t k, int32_t m) {
  if (coder->codec == nullptr || !fec_pair_ok(k, m)) return -1;
  // The cheap path: fec_encode_frame gets here once per byte column, and only a changed pair pays
  // for a new matrix.
  if (k == coder->k && m == coder->m) return 0;
  if (coder->k != 0) fec_codec_release(coder->codec);
  // Cleared before the rebuild so that a failure leaves the coder unconfigured, and the next call
  // neither reuses nor releases a codec that was not built.
  coder->k = 0;
  coder->m = 0;
  // A symbol length of 1 makes the codec work on single columns, so packet length does not force a
  // rebuild.
  if (fec_codec_init(coder->codec, k, m, 1) != 0) return -1;
  coder->k = k;
  coder->m = m;
  return 0;
}

int fec_encode_column(fec_coder* coder, const uint8_t* data, int32_t k, uint8_t* parity, int32_t m) {
  if (fec_coder_configure(coder, k, m) != 0) return -1;
  const uint8_t* dptr[FEC_MAX_PACKETS];
  uint8_t* pptr[FEC_MAX_PACKETS];
  for (int32_t j = 0; j < k; ++j) dptr[j] = data + j;
  for (int32_t i = 0; i < m; ++i) {
    parity[i] = 0;
    pptr[i] = parity + i;
  }
  fec_encode(coder->codec, dptr, pptr);
  return 0;
}

int fec_encode_frame(fec_coder* coder, fec_frame* frame) {
  const int32_t k = frame->k;
  const int32_t m = frame->m;
  const int32_t size = frame->packet_size;
  if (!fec_pair_ok(k, m) || size < FEC_HEADER_BYTES) return -1;
  for (int32_t j = 0; j < k; ++j) {
    const int32_t p1 = frame->part1_len[j];
    const int32_t p2 = frame->part2_len[j];
    // Comparing p2 with size - p1 avoids a sum that could overflow; p1 is already known not to
    // exceed size.
    if (frame->part1[j] == nullptr || p1 < FEC_HEADER_BYTES || p2 < 0 || p1 > size || p2 > size - p1 ||
        (p2 > 0 && frame->part2[j] == nullptr)) {
      return -1;
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    if (frame->parity[i] == nullptr) return -1;
  }
  if (fec_coder_configure(coder, k, m) != 0) return -1;

  // Advanced only after every check has passed, so a rejected frame uses up no sequence number.
  // All packets of the frame share the value.
  const uint32_t seq = ++coder->counter;
  for (int32_t j = 0; j < k; ++j) {
    const int32_t payload = frame->part1_len[j] + frame->part2_len[j] - FEC_HEADER_BYTES;
    // Data headers go in before coding because the columns from FEC_CODED_FROM on are read from
    // the packets, length field included. That is how a receiver learns the length of a packet it
    // lost.
    fec_write_header(frame->part1[j], FEC_HEADER_BYTES, seq, k, m, j, payload);
  }
  uint8_t column[FEC_MAX_PACKETS];
  uint8_t out[FEC_MAX_PACKETS];
  for (int32_t p = FEC_CODED_FROM; p < size; ++p) {
    for (int32_t j = 0; j < k; ++j) column[j] = fec_frame_byte(frame, j, p);
    fec_encode_column(coder, column, k, out, m);
    for (int32_t i = 0; i < m; ++i) frame->parity[i][p] = out[i];
  }
  for (int32_t i = 0; i < m; ++i) {
    // Stops at FEC_CODED_FROM, where the coded bytes written by the loop begin.
    fec_write_header(frame->parity[i], FEC_CODED_FROM, seq, k, m, k + i, 0);
  }
  return 0;
}

// Slot j of column holds the byte of symbol indices[j], in any order. Restored bytes replace the
// parity bytes, the lowest missing index going to the first parity slot. With k = 3 and indices
// {4, 1, 3}, slot 0 receives data 0 and slot 2 receives data 2; indices itself is not updated.
int fec_decode_column(fec_coder* coder, uint8_t* column, const int32_t* indices, int32_t k, int32_t m) {
  if (fec_coder_configure(coder, k, m) != 0) return -1;
  uint8_t present[FEC_MAX_PACKETS];
  if (fec_mark_present(indices, k, m, present) != 0) return -1;
  FecPlan plan;
  if (fec_plan_build(coder->codec, present, &plan) != 0) return -1;
  if (plan.missing_count > 0) {
    int32_t slot_of[FEC_MAX_PACKETS];
    for (int32_t j = 0; j < k; ++j) slot_of[indices[j]] = j;
    uint8_t received[FEC_MAX_PACKETS];
    uint8_t out[FEC_MAX_PACKETS];
    // All inputs are copied out in plan order before any slot of column is overwritten.
    for (int32_t r = 0; r < k; ++r) received[r] = column[slot_of[plan.sources[r]]];
    fec_plan_apply(coder->codec, &plan, received, out);
    int32_t t = 0;
    for (int32_t j = 0; j < k && t < plan.missing_count; ++j) {
      if (indices[j] >= k) column[j] = out[t++];
    }
  }
  fec_plan_release(&plan);
  return 0;
}

// Restores lost data packets inside the buffers that held parity, then updates lens and indices so
// that slot j holds data packet j. When no data is missing, everything is left untouched.
int fec_decode_frame(fec_coder* coder, uint8_t* const* packets, int32_t* lens, int32_t* indices, int32_t k, int32_t m,
                     int32_t n) {
  if (fec_coder_configure(coder, k, m) != 0 || n < 0) return -1;
  uint8_t present[FEC_MAX_PACKETS];
  if (fec_mark_present(indices, k, m, present) != 0) return -1;
  for (int32_t j = 0; j < k; ++j) {
    if (packets[j] == nullptr || lens[j] < 0) return -1;
    // A data packet sits in its own slot; a parity slot must hold n bytes.
    if (indices[j] < k && indices[j] != j) return -1;
    if (indices[j] >= k && lens[j] < n) return -1;
  }
  FecPlan plan;
  if (fec_plan_build(coder->codec, present, &plan) != 0) return -1;
  if (plan.missing_count == 0) {
    fec_plan_release(&plan);
    return 0;
  }
  // With data packets in their own slots, the missing indices are exactly the
  // parity-holding slots, in the same ascending order.
  int32_t slot_of[FEC_MAX_PACKETS];
  for (int32_t j = 0; j < k; ++j) slot_of[indices[j]] = j;
  int32_t row_slot[FEC_MAX_PACKETS];
  for (int32_t r = 0; r < k; ++r) row_slot[r] = slot_of[plan.sources[r]];
  uint8_t received[FEC_MAX_PACKETS];
  uint8_t out[FEC_MAX_PACKETS];
  for (int32_t p = FEC_CODED_FROM; p < n; ++p) {
    for (int32_t r = 0; r < k; ++r) {
      const int32_t j = row_slot[r];
      // Bytes past a short packet's end count as zero, matching the padding used when encoding.
      // Each column is gathered in full before its restored bytes overwrite the parity.
      received[r] = p < lens[j] ? packets[j][p] : 0;
    }
    fec_plan_apply(coder->codec, &plan, received, out);
    for (int32_t t = 0; t < plan.missing_count; ++t) packets[plan.missing[t]][p] = out[t];
  }
  for (int32_t t = 0; t < plan.missing_count; ++t) {
    const int32_t j = plan.missing[t];
    uint8_t* pkt = packets[j];
    if (n >= FEC_CODED_FROM) {
      // The parity packet's own header carries the frame's sequence number.
      const uint32_t seq = static_cast<uint32_t>(pkt[1]) << 24 | static_cast<uint32_t>(pkt[2]) << 16 |
                           static_cast<uint32_t>(pkt[3]) << 8 | pkt[4];
      // Turns the parity header into a data header with index j. The sequence number is taken out
      // first because this call rewrites those bytes.
      fec_write_header(pkt, FEC_CODED_FROM, seq, k, m, j, 0);
    }
    indices[j] = j;
    int32_t len = n;
    if (n >= FEC_HEADER_BYTES) {
      const int32_t payload = (pkt[8] << 8) | pkt[9];
      // The length field was restored along with the payload. It trims the zero padding, and a
      // value that would reach past n is ignored in favour of n.
      if (FEC_HEADER_BYTES + payload < n) len = FEC_HEADER_BYTES + payload;
    }
    lens[j] = len;
  }
  fec_plan_release(&plan);
  return 0;
}
