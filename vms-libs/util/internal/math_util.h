// Numeric helpers: angle arithmetic on a circular range, compass bearing of a
// vector, bit count and single-bit tests, array minimum/maximum, bounded sorted
// insertion, k-th value selection, a key/value quicksort and a rounded integer
// square root. Stateless and thread-safe; arrays stay the caller's.
#pragma once
#include <cstdint>

// a + b brought into [lo, hi) (lo and hi are swapped when lo > hi).
float angle_wrap_add(float a, float b, float lo, float hi);
// 1 when a - b, brought into [lo, hi), lies above lo by less than half the
// range width (a is ahead of b), else 0.
int angle_is_ahead(float a, float b, float lo, float hi);
// Direction of (x, y) in whole degrees 0-359: 0 along +y, 90 along +x.
uint16_t vector_bearing(int32_t x, int32_t y);

int bit_count(uint32_t v);
// 1 when bit b (0-31) of v is set (capability_bit_set) or clear
// (capability_bit_clear), else 0.
int capability_bit_set(uint64_t v, int b);
int capability_bit_clear(uint64_t v, int b);

class HvDeviceCapabilityUtil {
 public:
  virtual ~HvDeviceCapabilityUtil();
  static int IsBitSet(uint64_t v, int b) { return capability_bit_set(v, b); }
  static int IsBitClear(uint64_t v, int b) { return capability_bit_clear(v, b); }
};

// Over the first n elements; for n < 2 the first element (0 for a null array).
float array_max_float(int32_t n, const float* a);
float array_min_float(int32_t n, const float* a);
int32_t array_max_int(int32_t n, const int32_t* a);
int32_t array_min_int(int32_t n, const int32_t* a);

// Inserts x into the sorted array a (*count used of capacity), dropping the
// last element of a full array: the index stored at, or -1 (nothing stored).
int sorted_insert_float(float x, int descending, int32_t* count, int32_t capacity, float* a);
// Moves the k + 1 largest (descending) or smallest values to a[0..k] in order
// and returns a[k] (k is kept within 0..n-1; 0 for an empty array).
float select_kth_float(int32_t k, int descending, int32_t n, float* a);
int32_t select_kth_int(int32_t k, int descending, int32_t n, int32_t* a);
// Sorts keys[lo..hi] (order 0 ascending, 1 descending), moving values (may be
// null) along. 0; any other order logs "wrong order.\n" and gives -1.
int sort_pairs(int32_t* keys, int32_t* values, int order, int32_t lo, int32_t hi);
// round(sqrt(n)) from tables, exact below 1,024 and sampled above; 0 for n
// above 262,143.
uint16_t isqrt_round(uint32_t n);
