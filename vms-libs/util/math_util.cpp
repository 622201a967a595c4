/*
 * Small numeric helpers for angles, bit tests, arrays and rounded square roots. Templates and
 * plain functions in the unnamed namespace do the work behind the typed wrappers further down. The
 * bearing and square root functions read lookup tables built on their first call, so later calls
 * only index. Selection, sorted insertion and sorting rearrange the caller's array in place.
 */
#include "util/internal/math_util.h"

#include <cmath>
#include <cstdlib>

#include "util/hvwlog.h"

namespace {

const int kMathLogModule = HVLOG_MODULE_UTIL;

struct BearingTable {
  uint8_t deg[129];  // round(atan(i / 128)) in degrees
  BearingTable() {
    for (int i = 0; i <= 128; ++i) {
      deg[i] = static_cast<uint8_t>(std::lround(std::atan(i / 128.0) * 180.0 / M_PI));
    }
  }
};

// The floating-point root is a first guess that the loops correct to the exact floor. For 6, r is
// 2 and the rest 2 is not above r, giving 2; for 7 the rest is 3, giving 3.
uint32_t mu_round_sqrt(uint32_t s) {
  auto r = static_cast<uint32_t>(std::sqrt(static_cast<double>(s)));
  while (r * r > s) --r;
  while ((r + 1) * (r + 1) <= s) ++r;
  return s - r * r > r ? r + 1 : r;  // sqrt(s) >= r + 0.5 exactly when s > r^2 + r
}

struct SqrtTables {
  uint8_t small[1024];    // round(sqrt(n)), n < 1,024
  uint16_t coarse[4096];  // round(sqrt(64 x i)), sample points of the blocks above
  SqrtTables() {
    for (uint32_t n = 0; n < 1024; ++n) small[n] = static_cast<uint8_t>(mu_round_sqrt(n));
    for (uint32_t i = 0; i < 4096; ++i) coarse[i] = static_cast<uint16_t>(mu_round_sqrt(i * 64));
  }
};

float mu_wrap(float v, float lo, float hi) {
  if (lo > hi) {
    const float t = lo;
    lo = hi;
    hi = t;
  }
  const float w = hi - lo;
  if (!(w > 0.0f)) return v;  // empty range (or NaN): nothing to wrap into
  if (v < lo || v >= hi) {
    // fmod keeps the sign of its first argument, so -10 in 0..360 stays -10 and needs one width
    // added to become 350. That addition can round up to hi itself, which the last check brings
    // back to lo.
    v = lo + std::fmod(v - lo, w);
    if (v < lo) v += w;
    if (v >= hi) v -= w;
  }
  return v;
}

template <typename T>
T mu_array_max(int32_t n, const T* a) {
  if (a == nullptr) return 0;
  T best = a[0];
  for (int32_t i = 1; i < n; ++i) {
    if (a[i] > best) best = a[i];
  }
  return best;
}

template <typename T>
T mu_array_min(int32_t n, const T* a) {
  if (a == nullptr) return 0;
  T best = a[0];
  for (int32_t i = 1; i < n; ++i) {
    if (a[i] < best) best = a[i];
  }
  return best;
}

template <typename T>
T mu_select_kth(int32_t k, int descending, int32_t n, T* a) {
  if (a == nullptr || n <= 0) return 0;
  if (k < 0) k = 0;
  if (k >= n) k = n - 1;
  // A selection sort stopped after place k: a[0..k] ends in final order, the rest in no particular
  // one.
  for (int32_t p = 0; p <= k; ++p) {
    for (int32_t q = p + 1; q < n; ++q) {
      const bool better = descending != 0 ? a[q] > a[p] : a[q] < a[p];
      if (better) {
        const T t = a[p];
        a[p] = a[q];
        a[q] = t;
      }
    }
  }
  return a[k];
}

// One partition of the hole-filling quicksort; returns the pivot's place.
int32_t mu_partition(int32_t* keys, int32_t* values, bool desc, int32_t lo, int32_t hi) {
  const int32_t pivot = keys[lo];
  const int32_t pivot_value = values != nullptr ? values[lo] : 0;
  int32_t i = lo;
  int32_t j = hi;
  auto before = [desc, pivot](int32_t v) { return desc ? v > pivot : v < pivot; };
  auto after = [desc, pivot](int32_t v) { return desc ? v < pivot : v > pivot; };
  // The saved pivot leaves a hole at lo, so the scan from the right must come first. Ascending 5 2
  // 8 1: 1 moves to the front, 8 to the end, and 5 fills the hole at index 2.
  while (i < j) {
    while (i < j && !before(keys[j])) --j;
    keys[i] = keys[j];
    if (values != nullptr) values[i] = values[j];
    while (i < j && !after(keys[i])) ++i;
    keys[j] = keys[i];
    if (values != nullptr) values[j] = values[i];
  }
  keys[i] = pivot;
  if (values != nullptr) values[i] = pivot_value;
  return i;
}

}  // namespace

float angle_wrap_add(float a, float b, float lo, float hi) { return mu_wrap(a + b, lo, hi); }

int angle_is_ahead(float a, float b, float lo, float hi) {
  if (lo > hi) {
    const float t = lo;
    lo = hi;
    hi = t;
  }
  // In 0..360, a = 10 and b = 350 differ by -340, which wraps to 20: under half the range, so
  // ahead. Equal angles give 0.
  const float d = mu_wrap(a - b, lo, hi) - lo;
  return d > 0.0f && d < (hi - lo) / 2.0f ? 1 : 0;
}

uint16_t vector_bearing(int32_t x, int32_t y) {
  if (y == 0) return x > 0 ? 90 : (x < 0 ? 270 : 0);
  if (x == 0) return y < 0 ? 180 : 0;
  static const BearingTable table;
  const int64_t ay = std::llabs(static_cast<int64_t>(y));
  const int64_t ax = std::llabs(static_cast<int64_t>(x));
  const int64_t lo = ay < ax ? ay : ax;
  const int64_t hi = ay < ax ? ax : ay;
  // Looks up the angle from the nearer axis, then unfolds it by octant and sign. For x = -1, y =
  // -2 the index is 64 and f is 27, then 153, then 207.
  int f = table.deg[(lo * 128 + hi / 2) / hi];
  if (ay < ax) f = 90 - f;
  if (y < 0) f = 180 - f;
  return static_cast<uint16_t>(x < 0 ? 360 - f : f);
}

int bit_count(uint32_t v) {
  // Adds neighbouring counts in 2, 4 and 8 bit fields; the multiplication sums the four bytes into
  // the top one.
  v = v - ((v >> 1) & 0x55555555u);
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0Fu;
  return static_cast<int>((v * 0x01010101u) >> 24);
}

int capability_bit_set(uint64_t v, int b) {
  if (b < 0 || b > 31) return 0;
  return (v >> b) & 1u ? 1 : 0;
}

// Not the negation of capability_bit_set: a bit number outside 0..31 gives 0 from both.
int capability_bit_clear(uint64_t v, int b) {
  if (b < 0 || b > 31) return 0;
  return (v >> b) & 1u ? 0 : 1;
}

HvDeviceCapabilityUtil::~HvDeviceCapabilityUtil() = default;

float array_max_float(int32_t n, const float* a) { return mu_array_max(n, a); }
float array_min_float(int32_t n, const float* a) { return mu_array_min(n, a); }
int32_t array_max_int(int32_t n, const int32_t* a) { return mu_array_max(n, a); }
int32_t array_min_int(int32_t n, const int32_t* a) { return mu_array_min(n, a); }

int sorted_insert_float(float x, int descending, int32_t* count, int32_t capacity, float* a) {
  if (count == nullptr || a == nullptr || capacity <= 0) return -1;
  if (*count < 0) *count = 0;
  if (*count > capacity) *count = capacity;
  // Equal elements are passed over, so x lands after them. Ascending 1 3 5 at capacity 3 with x =
  // 3 becomes 1 3 3 and returns 2.
  int32_t j = 0;
  while (j < *count && !(descending != 0 ? a[j] < x : a[j] > x)) ++j;
  if (j >= capacity) return -1;
  const int32_t last = *count < capacity ? *count : capacity - 1;  // the element at capacity - 1 drops
  for (int32_t i = last; i > j; --i) a[i] = a[i - 1];
  a[j] = x;
  if (*count < capacity) ++*count;
  return j;
}

float select_kth_float(int32_t k, int descending, int32_t n, float* a) { return mu_select_kth(k, descending, n, a); }

int32_t select_kth_int(int32_t k, int descending, int32_t n, int32_t* a) { return mu_select_kth(k, descending, n, a); }

int sort_pairs(int32_t* keys, int32_t* values, int order, int32_t lo, int32_t hi) {
  if (order != 0 && order != 1) {
    hvwlog_print(kMathLogModule, HVLOG_INFO, "wrong order.\n");
    return -1;
  }
  if (keys == nullptr) return -1;
  // Recurse into the smaller side and loop on the larger, so the depth stays
  // logarithmic even for sorted input.
  while (lo < hi) {
    const int32_t p = mu_partition(keys, values, order == 1, lo, hi);
    if (p - lo < hi - p) {
      sort_pairs(keys, values, order, lo, p - 1);
      lo = p + 1;
    } else {
      sort_pairs(keys, values, order, p + 1, hi);
      hi = p - 1;
    }
  }
  return 0;
}

uint16_t isqrt_round(uint32_t n) {
  static const SqrtTables tables;
  if (n < 1024) return tables.small[n];
  if (n > 262143) return 0;
  uint32_t step = 512;
  if (n < 4096) {
    step = 64;
  } else if (n < 16384) {
    step = 128;
  } else if (n < 65536) {
    step = 256;
  }
  // Rounding n down to its block trades accuracy for table size: 70000 drops to 69632, entry 1088,
  // and gives 264 where the rounded root is 265.
  return tables.coarse[(n - n % step) / 64];
}
