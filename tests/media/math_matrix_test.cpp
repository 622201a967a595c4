/*
 * Exercises the matrix calls on small inputs whose results can be worked out by hand. Matrices are
 * created with the column count first and store their elements row by row, so the tests read
 * results through the raw data pointer. Calls report success as 0 and refusal as -1, while
 * matrix3_det returns the determinant itself. The last test covers the fixed-point products, which
 * take plain int32 arrays and a shift instead of a matrix.
 */
#include "media/internal/math_matrix.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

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
  // Relies on a new matrix starting at zero: 0 + 6 + 6 = 12, and 12 * 3 = 36.
  EXPECT_EQ(36, static_cast<int32_t*>(n.data)[5]);

  matrix small;
  ASSERT_EQ(0, matrix_create(2, 2, MATRIX_INT, &small));
  EXPECT_EQ(-1, matrix_copy(&m, &small)) << "the target's storage is too small";
  EXPECT_EQ(2, small.cols);
  EXPECT_EQ(-1, matrix_add(&m, &small));
  // The reverse copy works because four elements fit in storage made for six; m then takes over
  // the 2 x 2 shape.
  ASSERT_EQ(0, matrix_copy(&small, &m));
  EXPECT_EQ(2, m.cols);

  matrix bytes;
  ASSERT_EQ(0, matrix_create(4, 4, MATRIX_BYTE, &bytes));
  EXPECT_NE(nullptr, bytes.data);
  matrix other;
  // An element type of 9 still returns 0 but leaves data null, so a zero return does not prove
  // that there is storage.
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
  // The first element pairs row 0 of a with column 0 of b: 1*7 + 2*9 + 3*11 = 58.
  ASSERT_EQ(0, matrix_mul(&a, &b, &c));
  const double want[4] = {58, 64, 139, 154};
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(want[k], static_cast<double*>(c.data)[k]);
  EXPECT_EQ(-1, matrix_mul(&a, &a, &c)) << "a has more columns than rows to pair with";

  double xv[3] = {1, 0, -1};
  // The 99s show that the product overwrites y rather than adding to it: 1*1 + 2*0 + 3*(-1) = -2.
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
  // 1*(0 - 24) - 2*(0 - 20) + 3*(0 - 5) = 1, so the inverse equals the adjugate and has
  // whole-number entries.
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
  // In a row-by-row 3 x 3, indexes 0, 4 and 8 are the diagonal.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(k % 4 == 0 ? 1.0f : 0.0f, static_cast<float*>(prod.data)[k], 1e-5f);

  // Row 1 is twice row 0, so the determinant is 0 and no inverse exists.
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
  // With a shift of 8, 256 stands for 1.0: 5 * 512 = 2560, and 2560 >> 8 = 10.
  ASSERT_EQ(0, matrix3_transform_fixed(m, v, 8, out));
  EXPECT_EQ(3, out[0]);
  EXPECT_EQ(10, out[1]);
  EXPECT_EQ(-7, out[2]);
  const int32_t a[2] = {-3, 1};
  const int32_t b[2] = {1, 1};
  int32_t o = 0;
  // The sum is formed before the shift: -3 + 1 = -2, and -2 >> 1 = -1. Shifting each product first
  // would give -2 + 0 = -2.
  ASSERT_EQ(0, matrix_mul_fixed(a, b, 1, 2, 1, 1, &o));
  EXPECT_EQ(-1, o) << "arithmetic shift rounds toward minus infinity";
  const int32_t big[2] = {INT32_MAX, INT32_MAX};
  // The sum needs 64 bits: 2 * INT32_MAX squared is 2^63 - 2^33 + 2, which just fits, and the
  // shift by 32 leaves 2147483646.
  ASSERT_EQ(0, matrix_mul_fixed(big, big, 1, 2, 1, 32, &o));
  EXPECT_EQ(static_cast<int32_t>((2 * static_cast<int64_t>(INT32_MAX) * INT32_MAX) >> 32), o);
}

}  // namespace
