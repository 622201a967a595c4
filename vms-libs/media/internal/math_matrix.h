// Small matrix package: int32, float and double matrices (and a byte type that
// only matrix_create understands), 3 x 3 determinant, adjugate and inverse,
// and a fixed-point int32 product. Not thread-safe per matrix; a matrix owns
// the storage matrix_create gave it until matrix_free.
#pragma once
#include <cstdint>

enum {
  MATRIX_INT = 0,
  MATRIX_FLOAT = 1,
  MATRIX_DOUBLE = 2,
  MATRIX_BYTE = 3,
};

struct matrix {
  int32_t cols;
  int32_t rows;
  int32_t type;
  void* data;  // rows x cols elements, row-major
};

struct vector {
  int32_t len;
  void* data;  // len elements of the matrix's element type
};

// Results 0, -1 for bad arguments (missing matrix or storage, mismatched
// types or dimensions) unless noted.
int matrix_create(int32_t cols, int32_t rows, int32_t type, matrix* m);
int matrix_free(matrix* m);
// Copies dimensions, type and elements into dst's existing storage; -1 when
// that storage is smaller than src's elements.
int matrix_copy(const matrix* src, matrix* dst);
int matrix_fill(const void* values, matrix* m);
// b += a element by element (same type and dimensions).
int matrix_add(const matrix* a, matrix* b);
// factor points to one value of m's type.
int matrix_scale(const void* factor, matrix* m);
// c = a x b over c's dimensions with inner size a.cols; c is cleared first.
int matrix_mul(const matrix* a, const matrix* b, matrix* c);
// out[i] = sum over j < m.cols of m[i][j] x v[j], i < m.rows; out cleared first.
int matrix_mul_vector(const matrix* m, const vector* v, vector* out);
// 3 x 3 determinant by cofactors along the first row; an int matrix is
// evaluated in int. -1 for a missing or non-3 x 3 matrix.
float matrix3_det(const matrix* m);
// Replaces a 3 x 3 int or float matrix by its adjugate; -1 for other types.
int matrix3_adjugate(matrix* m);
// Float 3 x 3 only: -1 (unchanged) when d + 1 == 1 in float arithmetic, else
// the adjugate scaled by 1 / d, 0.
int matrix3_inverse(matrix* m);
// out[i][j] = (sum over k < inner of a[i][k] x b[k][j]) >> shift (arithmetic;
// the sum is kept in 64 bits). 0.
int matrix_mul_fixed(const int32_t* a, const int32_t* b, int32_t rows, int32_t inner, int32_t cols, int shift,
                     int32_t* out);
int matrix3_transform_fixed(const int32_t* m, const int32_t* v, int shift, int32_t* out);
