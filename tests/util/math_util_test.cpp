#include "util/math_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/hvwlog.h"
#include "util/math_matrix.h"

namespace {

TEST(MathUtilTest, AngleArithmetic) {
  struct WrapCase {
    float a, b, lo, hi, want;
  };
  const WrapCase wraps[] = {
      {350, 20, 0, 360, 10}, {10, -20, 360, 0, 350}, {10, 20, 0, 360, 30},
      {0, 0, 0, 360, 0},     {360, 0, 0, 360, 0},    {170, 20, -180, 180, -170},
      {5, 1080, 0, 360, 5},  {-725, 0, 0, 360, 355},
  };
  for (const WrapCase& c : wraps) {
    EXPECT_FLOAT_EQ(c.want, angle_wrap_add(c.a, c.b, c.lo, c.hi)) << c.a << " + " << c.b;
  }
  struct AheadCase {
    float a, b;
    int want;
  };
  const AheadCase ahead[] = {{10, 350, 1}, {350, 10, 0}, {90, 0, 1}, {0, 90, 0}, {45, 45, 0}, {181, 0, 0}};
  for (const AheadCase& c : ahead) {
    EXPECT_EQ(c.want, angle_is_ahead(c.a, c.b, 0, 360)) << c.a << " vs " << c.b;
  }
}

TEST(MathUtilTest, VectorBearing) {
  struct Case {
    int32_t x, y;
    int want;
  };
  const Case cases[] = {
      {0, 5, 0},     {5, 0, 90},     {0, -5, 180},  {-5, 0, 270}, {5, 5, 45},
      {-5, 5, 315},  {5, -5, 135},   {-5, -5, 225}, {0, 0, 0},    {1, 1000, 0},
      {1000, 1, 90}, {100, 173, 30}, {173, 100, 60}, {-100, -173, 210},
      {INT32_MIN, INT32_MIN, 225},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, vector_bearing(c.x, c.y)) << c.x << "," << c.y;
  }
}

TEST(MathUtilTest, Bits) {
  const uint32_t values[] = {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u, 0xF0F0F0F0u};
  for (uint32_t v : values) {
    int naive = 0;
    for (int b = 0; b < 32; ++b) naive += (v >> b) & 1u;
    EXPECT_EQ(naive, bit_count(v)) << std::hex << v;
  }
  EXPECT_EQ(1, capability_bit_set(0x80000000ull, 31));
  EXPECT_EQ(0, capability_bit_clear(0x80000000ull, 31));
  EXPECT_EQ(0, capability_bit_set(0xFFFFFFFF00000000ull, 31));
  EXPECT_EQ(1, capability_bit_clear(0xFFFFFFFF00000000ull, 31));
  EXPECT_EQ(1, capability_bit_set(1, 0));
  EXPECT_EQ(0, capability_bit_set(~0ull, 32)) << "only bits 0-31 are tested";
  EXPECT_EQ(0, capability_bit_clear(0, -1));
  EXPECT_EQ(1, HvDeviceCapabilityUtil::IsBitSet(4, 2));
  EXPECT_EQ(1, HvDeviceCapabilityUtil::IsBitClear(4, 1));
}

TEST(MathUtilTest, ArraysAndSelection) {
  const float f[] = {3.5f, -1.0f, 9.25f, 0.0f};
  EXPECT_FLOAT_EQ(9.25f, array_max_float(4, f));
  EXPECT_FLOAT_EQ(-1.0f, array_min_float(4, f));
  EXPECT_FLOAT_EQ(3.5f, array_max_float(1, f));
  EXPECT_FLOAT_EQ(3.5f, array_min_float(0, f)) << "n < 2 gives the first element";
  const int32_t i[] = {4, -7, 12, 12, 0};
  EXPECT_EQ(12, array_max_int(5, i));
  EXPECT_EQ(-7, array_min_int(5, i));

  float kth[] = {5, 1, 4, 2, 3};
  EXPECT_FLOAT_EQ(3, select_kth_float(2, 1, 5, kth));
  EXPECT_FLOAT_EQ(5, kth[0]);
  EXPECT_FLOAT_EQ(4, kth[1]);
  int32_t kth_i[] = {5, 1, 4, 2, 3};
  EXPECT_EQ(2, select_kth_int(1, 0, 5, kth_i));
  EXPECT_EQ(1, kth_i[0]);
  EXPECT_EQ(5, select_kth_int(9, 0, 5, kth_i)) << "k is kept within the array";
}

TEST(MathUtilTest, SortedInsert) {
  float a[3] = {1, 2, 3};
  int32_t count = 3;
  EXPECT_EQ(0, sorted_insert_float(0, 0, &count, 3, a));
  EXPECT_EQ(3, count);
  EXPECT_FLOAT_EQ(0, a[0]);
  EXPECT_FLOAT_EQ(1, a[1]);
  EXPECT_FLOAT_EQ(2, a[2]);
  EXPECT_EQ(-1, sorted_insert_float(5, 0, &count, 3, a));
  EXPECT_FLOAT_EQ(2, a[2]) << "no change";

  float d[4] = {};
  count = 0;
  const float in[] = {2, 7, 5, 7, 1};
  const int want_pos[] = {0, 0, 1, 1, 4};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(k < 4 ? want_pos[k] : -1, sorted_insert_float(in[k], 1, &count, 4, d)) << in[k];
  }
  EXPECT_EQ(4, count);
  const float want[] = {7, 7, 5, 2};
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(want[k], d[k]);
}

TEST(MathUtilTest, SortPairsMovesValuesWithKeys) {
  for (int order = 0; order <= 1; ++order) {
    std::vector<int32_t> keys = {5, 3, 9, 1, 3, 7, -2, 0};
    std::vector<int32_t> values;
    for (int32_t k : keys) values.push_back(k * 10 + 1);
    ASSERT_EQ(0, sort_pairs(keys.data(), values.data(), order, 0, 7));
    for (size_t n = 0; n < keys.size(); ++n) {
      EXPECT_EQ(keys[n] * 10 + 1, values[n]);
      if (n > 0) {
        EXPECT_TRUE(order == 0 ? keys[n - 1] <= keys[n] : keys[n - 1] >= keys[n]);
      }
    }
  }
  // A long sorted run would recurse once per element in a plain quicksort.
  std::vector<int32_t> sorted(20000);
  for (size_t n = 0; n < sorted.size(); ++n) sorted[n] = static_cast<int32_t>(n);
  ASSERT_EQ(0, sort_pairs(sorted.data(), nullptr, 1, 0, static_cast<int32_t>(sorted.size()) - 1));
  EXPECT_EQ(19999, sorted[0]);
  EXPECT_EQ(0, sorted.back());
}

TEST(MathUtilTest, SortPairsRejectsAnUnknownOrder) {
  std::string base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
  std::string dir_template = base + "/mathlogXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template.data()));
  const std::string path = dir_template + "/log.txt";
  hvwlog_reset();
  hvwlog_set_module(1, 18);
  hvwlog_set_level(3);
  ASSERT_EQ(0, hvwlog_open_file(path.c_str()));
  int32_t keys[2] = {2, 1};
  EXPECT_EQ(-1, sort_pairs(keys, nullptr, 2, 0, 1));
  EXPECT_EQ(2, keys[0]);
  hvwlog_close();
  hvwlog_reset();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("wrong order.\n")) << text.str();
  std::filesystem::remove_all(dir_template);
}

TEST(MathUtilTest, RoundedSquareRoot) {
  struct Case {
    uint32_t n;
    int want;
  };
  const Case cases[] = {
      {0, 0},    {1, 1},      {2, 1},       {3, 2},       {4, 2},        {6, 2},
      {7, 3},    {1023, 32},  {1024, 32},   {1087, 32},   {4095, 63},    {4096, 64},
      {16383, 127}, {65535, 255}, {262143, 511}, {262144, 0}, {0xFFFFFFFFu, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, isqrt_round(c.n)) << c.n;
  // Above 1,024 the result is the root of the sample point below n.
  for (uint32_t n = 1024; n < 262144; n += 97) {
    const uint32_t step = n < 4096 ? 64 : n < 16384 ? 128 : n < 65536 ? 256 : 512;
    const uint32_t s = n - n % step;
    EXPECT_EQ(static_cast<int>(std::lround(std::sqrt(static_cast<double>(s)))), isqrt_round(n)) << n;
  }
}

// ---- matrices

TEST(MathMatrixTest, CreateCopyFillAddScale) {
  matrix m;
  ASSERT_EQ(0, matrix_create(3, 2, MATRIX_INT, &m));
  EXPECT_EQ(3, m.cols);
  EXPECT_EQ(2, m.rows);
  const int32_t v[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(0, matrix_fill(v, &m));
  matrix n;
  ASSERT_EQ(0, matrix_create(3, 2, MATRIX_INT, &n));
  ASSERT_EQ(0, matrix_add(&m, &n));
  ASSERT_EQ(0, matrix_add(&m, &n));
  const int32_t three = 3;
  ASSERT_EQ(0, matrix_scale(&three, &n));
  EXPECT_EQ(36, static_cast<int32_t*>(n.data)[5]);

  matrix small;
  ASSERT_EQ(0, matrix_create(2, 2, MATRIX_INT, &small));
  EXPECT_EQ(-1, matrix_copy(&m, &small)) << "the target's storage is too small";
  EXPECT_EQ(2, small.cols);
  EXPECT_EQ(-1, matrix_add(&m, &small));
  ASSERT_EQ(0, matrix_copy(&small, &m));
  EXPECT_EQ(2, m.cols);

  matrix bytes;
  ASSERT_EQ(0, matrix_create(4, 4, MATRIX_BYTE, &bytes));
  EXPECT_NE(nullptr, bytes.data);
  matrix other;
  ASSERT_EQ(0, matrix_create(4, 4, 9, &other));
  EXPECT_EQ(nullptr, other.data);
  EXPECT_EQ(-1, matrix_create(-1, 4, MATRIX_INT, &other));
  for (matrix* p : {&m, &n, &small, &bytes, &other}) EXPECT_EQ(0, matrix_free(p));
  EXPECT_EQ(nullptr, m.data);
}

TEST(MathMatrixTest, ProductsAndThreeByThree) {
  matrix a, b, c;
  ASSERT_EQ(0, matrix_create(3, 2, MATRIX_DOUBLE, &a));  // 2 x 3
  ASSERT_EQ(0, matrix_create(2, 3, MATRIX_DOUBLE, &b));  // 3 x 2
  ASSERT_EQ(0, matrix_create(2, 2, MATRIX_DOUBLE, &c));
  const double av[6] = {1, 2, 3, 4, 5, 6};
  const double bv[6] = {7, 8, 9, 10, 11, 12};
  ASSERT_EQ(0, matrix_fill(av, &a));
  ASSERT_EQ(0, matrix_fill(bv, &b));
  ASSERT_EQ(0, matrix_mul(&a, &b, &c));
  const double want[4] = {58, 64, 139, 154};
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(want[k], static_cast<double*>(c.data)[k]);
  EXPECT_EQ(-1, matrix_mul(&a, &a, &c)) << "a has more columns than rows to pair with";

  double xv[3] = {1, 0, -1};
  double yv[2] = {99, 99};
  vector x = {3, xv};
  vector y = {2, yv};
  ASSERT_EQ(0, matrix_mul_vector(&a, &x, &y));
  EXPECT_DOUBLE_EQ(-2, yv[0]);
  EXPECT_DOUBLE_EQ(-2, yv[1]);
  vector too_short = {2, xv};
  EXPECT_EQ(-1, matrix_mul_vector(&a, &too_short, &y));

  matrix f;
  ASSERT_EQ(0, matrix_create(3, 3, MATRIX_FLOAT, &f));
  const float fv[9] = {1, 2, 3, 0, 1, 4, 5, 6, 0};
  ASSERT_EQ(0, matrix_fill(fv, &f));
  EXPECT_FLOAT_EQ(1, matrix3_det(&f));
  ASSERT_EQ(0, matrix3_inverse(&f));
  EXPECT_FLOAT_EQ(-24, static_cast<float*>(f.data)[0]);
  EXPECT_FLOAT_EQ(-4, static_cast<float*>(f.data)[5]);
  // Check by multiplying back: M x inverse = I.
  matrix orig, prod;
  ASSERT_EQ(0, matrix_create(3, 3, MATRIX_FLOAT, &orig));
  ASSERT_EQ(0, matrix_create(3, 3, MATRIX_FLOAT, &prod));
  ASSERT_EQ(0, matrix_fill(fv, &orig));
  ASSERT_EQ(0, matrix_mul(&orig, &f, &prod));
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(k % 4 == 0 ? 1.0f : 0.0f, static_cast<float*>(prod.data)[k], 1e-5f);

  const float singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  ASSERT_EQ(0, matrix_fill(singular, &f));
  EXPECT_EQ(-1, matrix3_inverse(&f));
  EXPECT_FLOAT_EQ(2, static_cast<float*>(f.data)[3]) << "left unchanged";
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ASSERT_EQ(0, matrix_fill(identity, &f));
  ASSERT_EQ(0, matrix3_inverse(&f));
  for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(identity[k], static_cast<float*>(f.data)[k]);

  matrix mi;
  ASSERT_EQ(0, matrix_create(3, 3, MATRIX_INT, &mi));
  const int32_t iv[9] = {1, 2, 3, 0, 1, 4, 5, 6, 0};
  ASSERT_EQ(0, matrix_fill(iv, &mi));
  EXPECT_FLOAT_EQ(1, matrix3_det(&mi));
  ASSERT_EQ(0, matrix3_adjugate(&mi));
  const int32_t adj[9] = {-24, 18, 5, 20, -15, -4, -5, 4, 1};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(adj[k], static_cast<int32_t*>(mi.data)[k]) << k;
  EXPECT_EQ(-1, matrix3_inverse(&mi)) << "float only";
  EXPECT_FLOAT_EQ(-1, matrix3_det(nullptr));
  EXPECT_FLOAT_EQ(-1, matrix3_det(&a)) << "not 3 x 3";
  for (matrix* p : {&a, &b, &c, &f, &orig, &prod, &mi}) matrix_free(p);
}

TEST(MathMatrixTest, FixedPointProduct) {
  const int32_t m[9] = {256, 0, 0, 0, 512, 0, 0, 0, -256};
  const int32_t v[3] = {3, 5, 7};
  int32_t out[3];
  ASSERT_EQ(0, matrix3_transform_fixed(m, v, 8, out));
  EXPECT_EQ(3, out[0]);
  EXPECT_EQ(10, out[1]);
  EXPECT_EQ(-7, out[2]);
  const int32_t a[2] = {-3, 1};
  const int32_t b[2] = {1, 1};
  int32_t o = 0;
  ASSERT_EQ(0, matrix_mul_fixed(a, b, 1, 2, 1, 1, &o));
  EXPECT_EQ(-1, o) << "arithmetic shift rounds toward minus infinity";
  const int32_t big[2] = {INT32_MAX, INT32_MAX};
  ASSERT_EQ(0, matrix_mul_fixed(big, big, 1, 2, 1, 32, &o));
  EXPECT_EQ(static_cast<int32_t>((2 * static_cast<int64_t>(INT32_MAX) * INT32_MAX) >> 32), o);
}

}  // namespace
