/*
 * Checks arguments in the public functions, then runs one templated loop for the element type:
 * int32, float or double. The instance is picked from the matrix's type field, so that field and
 * the storage must agree. The 3 x 3 inverse chains the other pieces: it takes the determinant,
 * overwrites the elements with the adjugate and scales them by the reciprocal. The fixed-point
 * product stands apart and works on plain int32 arrays.
 */
#include "media/internal/math_matrix.h"

#include <cstdlib>
#include <cstring>

namespace {

// Bytes per element of types 0-3; 0 for anything else.
size_t mx_elem_size(int32_t type) {
  switch (type) {
    case MATRIX_INT:
    case MATRIX_FLOAT:
      return 4;
    case MATRIX_DOUBLE:
      return 8;
    case MATRIX_BYTE:
      return 1;
    default:
      return 0;
  }
}

bool mx_numeric(int32_t type) { return type == MATRIX_INT || type == MATRIX_FLOAT || type == MATRIX_DOUBLE; }

int64_t mx_count(const matrix* m) {
  if (m->rows < 0 || m->cols < 0) return 0;
  return static_cast<int64_t>(m->rows) * m->cols;
}

// Gate for the arithmetic functions. Byte and unknown types fail here, which is why the type
// switches behind it can treat their default branch as double. A zero dimension passes and leaves
// the loops nothing to do.
bool mx_usable(const matrix* m) {
  return m != nullptr && m->data != nullptr && mx_numeric(m->type) && m->rows >= 0 && m->cols >= 0;
}

bool mx_is3(const matrix* m) { return mx_usable(m) && m->rows == 3 && m->cols == 3; }

// T must match the matrix's type, since nothing is checked here. The stride is cols: with 4
// columns, element (1, 2) is index 1 x 4 + 2 = 6.
template <typename T>
T* mx_at(const matrix* m, int32_t r, int32_t c) {
  return static_cast<T*>(m->data) + static_cast<int64_t>(r) * m->cols + c;
}

template <typename T>
void mx_add(const matrix* a, matrix* b) {
  const int64_t n = mx_count(b);
  const T* x = static_cast<const T*>(a->data);
  T* y = static_cast<T*>(b->data);
  for (int64_t i = 0; i < n; ++i) y[i] += x[i];
}

template <typename T>
void mx_scale(T f, matrix* m) {
  const int64_t n = mx_count(m);
  T* y = static_cast<T*>(m->data);
  for (int64_t i = 0; i < n; ++i) y[i] *= f;
}

// Each element of c is stored while a and b are still being read, so c must not share storage with
// either.
template <typename T>
void mx_mul(const matrix* a, const matrix* b, matrix* c) {
  for (int32_t i = 0; i < c->rows; ++i) {
    for (int32_t j = 0; j < c->cols; ++j) {
      T acc = 0;
      for (int32_t k = 0; k < a->cols; ++k) acc += *mx_at<T>(a, i, k) * *mx_at<T>(b, k, j);
      *mx_at<T>(c, i, j) = acc;
    }
  }
}

template <typename T>
void mx_mul_vector(const matrix* m, const vector* v, vector* out) {
  const T* x = static_cast<const T*>(v->data);
  T* y = static_cast<T*>(out->data);
  // Clears all out->len elements, not only the rows written below: with 3 rows and a length of 5,
  // y[3] and y[4] end as 0. It runs before x is read, so out must not share storage with v.
  for (int32_t i = 0; i < out->len; ++i) y[i] = 0;
  for (int32_t i = 0; i < m->rows; ++i) {
    T acc = 0;
    for (int32_t j = 0; j < m->cols; ++j) acc += *mx_at<T>(m, i, j) * x[j];
    y[i] = acc;
  }
}

template <typename T>
T mx_det3(const T* e) {
  return e[0] * (e[4] * e[8] - e[5] * e[7]) - e[1] * (e[3] * e[8] - e[5] * e[6]) + e[2] * (e[3] * e[7] - e[4] * e[6]);
}

// Writes the transposed cofactors: c[1] is the cofactor of e[3], not of e[1]. They are collected
// in c first because later terms still need the original elements. The diagonal matrix (2, 3, 4)
// gives the diagonal (12, 8, 6); divided by its determinant 24, that is its inverse.
template <typename T>
void mx_adjugate3(T* e) {
  T c[9];
  c[0] = e[4] * e[8] - e[5] * e[7];
  c[1] = -(e[1] * e[8] - e[2] * e[7]);
  c[2] = e[1] * e[5] - e[2] * e[4];
  c[3] = -(e[3] * e[8] - e[5] * e[6]);
  c[4] = e[0] * e[8] - e[2] * e[6];
  c[5] = -(e[0] * e[5] - e[2] * e[3]);
  c[6] = e[3] * e[7] - e[4] * e[6];
  c[7] = -(e[0] * e[7] - e[1] * e[6]);
  c[8] = e[0] * e[4] - e[1] * e[3];
  memcpy(e, c, sizeof c);
}

}  // namespace

int matrix_create(int32_t cols, int32_t rows, int32_t type, matrix* m) {
  if (m == nullptr || cols < 0 || rows < 0) return -1;
  m->cols = cols;
  m->rows = rows;
  m->type = type;
  m->data = nullptr;
  const size_t elem = mx_elem_size(type);
  if (elem == 0) return 0;  // an unknown type gets no storage
  const int64_t n = static_cast<int64_t>(cols) * rows;
  // Divides the limit instead of multiplying n, so the check itself cannot overflow.
  if (n > static_cast<int64_t>(SIZE_MAX / 2) / static_cast<int64_t>(elem)) return -1;
  // Asks for at least one element, so a matrix with a zero dimension still gets a pointer and
  // passes mx_usable.
  m->data = calloc(n > 0 ? static_cast<size_t>(n) : 1, elem);
  return m->data == nullptr ? -1 : 0;
}

int matrix_free(matrix* m) {
  if (m == nullptr) return 0;
  free(m->data);
  m->data = nullptr;
  return 0;
}

int matrix_copy(const matrix* src, matrix* dst) {
  if (src == nullptr || dst == nullptr) return -1;
  if (mx_numeric(src->type)) {
    if (src->data == nullptr || dst->data == nullptr) return -1;
    const int64_t need = mx_count(src) * static_cast<int64_t>(mx_elem_size(src->type));
    // Capacity is judged from dst's present dimensions. Once a 3 x 3 float matrix (36 bytes) has
    // received a 2 x 2 one, it counts as 16 bytes and refuses a 3 x 3 copy.
    const int64_t have = mx_count(dst) * static_cast<int64_t>(mx_elem_size(dst->type));
    if (need > have) return -1;
    memmove(dst->data, src->data, static_cast<size_t>(need));
  }
  dst->cols = src->cols;
  dst->rows = src->rows;
  dst->type = src->type;
  return 0;
}

int matrix_fill(const void* values, matrix* m) {
  if (values == nullptr || !mx_usable(m)) return -1;
  memcpy(m->data, values, static_cast<size_t>(mx_count(m)) * mx_elem_size(m->type));
  return 0;
}

int matrix_add(const matrix* a, matrix* b) {
  if (!mx_usable(a) || !mx_usable(b) || a->type != b->type || a->rows != b->rows || a->cols != b->cols) {
    return -1;
  }
  switch (b->type) {
    case MATRIX_INT:
      mx_add<int32_t>(a, b);
      break;
    case MATRIX_FLOAT:
      mx_add<float>(a, b);
      break;
    default:
      mx_add<double>(a, b);
      break;
  }
  return 0;
}

// The factor is passed on by value before the loop starts, so it may point at an element of m
// itself.
int matrix_scale(const void* factor, matrix* m) {
  if (factor == nullptr || !mx_usable(m)) return -1;
  switch (m->type) {
    case MATRIX_INT:
      mx_scale(*static_cast<const int32_t*>(factor), m);
      break;
    case MATRIX_FLOAT:
      mx_scale(*static_cast<const float*>(factor), m);
      break;
    default:
      mx_scale(*static_cast<const double*>(factor), m);
      break;
  }
  return 0;
}

int matrix_mul(const matrix* a, const matrix* b, matrix* c) {
  // The shapes need not match exactly: a smaller c receives the top-left part of the product, and
  // rows of b beyond a->cols are ignored.
  if (!mx_usable(a) || !mx_usable(b) || !mx_usable(c) || a->type != b->type || a->type != c->type ||
      c->rows > a->rows || c->cols > b->cols || a->cols > b->rows) {
    return -1;
  }
  switch (c->type) {
    case MATRIX_INT:
      mx_mul<int32_t>(a, b, c);
      break;
    case MATRIX_FLOAT:
      mx_mul<float>(a, b, c);
      break;
    default:
      mx_mul<double>(a, b, c);
      break;
  }
  return 0;
}

int matrix_mul_vector(const matrix* m, const vector* v, vector* out) {
  if (!mx_usable(m) || v == nullptr || out == nullptr || v->data == nullptr || out->data == nullptr ||
      v->len < m->cols || out->len < m->rows) {
    return -1;
  }
  switch (m->type) {
    case MATRIX_INT:
      mx_mul_vector<int32_t>(m, v, out);
      break;
    case MATRIX_FLOAT:
      mx_mul_vector<float>(m, v, out);
      break;
    default:
      mx_mul_vector<double>(m, v, out);
      break;
  }
  return 0;
}

float matrix3_det(const matrix* m) {
  if (!mx_is3(m)) return -1.0f;
  switch (m->type) {
    case MATRIX_INT: {
      // Evaluated in 64 bits so that large entries do not overflow.
      const auto* e = static_cast<const int32_t*>(m->data);
      int64_t w[9];
      for (int i = 0; i < 9; ++i) w[i] = e[i];
      return static_cast<float>(mx_det3(w));
    }
    case MATRIX_FLOAT:
      return mx_det3(static_cast<const float*>(m->data));
    default:
      return static_cast<float>(mx_det3(static_cast<const double*>(m->data)));
  }
}

int matrix3_adjugate(matrix* m) {
  if (!mx_is3(m)) return -1;
  if (m->type == MATRIX_INT) {
    mx_adjugate3(static_cast<int32_t*>(m->data));
  } else if (m->type == MATRIX_FLOAT) {
    mx_adjugate3(static_cast<float*>(m->data));
  } else {
    return -1;
  }
  return 0;
}

int matrix3_inverse(matrix* m) {
  if (!mx_is3(m) || m->type != MATRIX_FLOAT) return -1;
  // Must come before the adjugate, which overwrites the elements the determinant is computed from.
  const float d = matrix3_det(m);
  // An absolute test that also protects the division below: a diagonal of three 0.001 values has d
  // = 1e-9, which vanishes when added to 1, so it is refused.
  if (d + 1.0f == 1.0f) return -1;
  mx_adjugate3(static_cast<float*>(m->data));
  const float f = 1.0f / d;
  mx_scale(f, m);
  return 0;
}

// With 8 fraction bits in both inputs and shift 8, 384 (1.5) x 512 (2.0) = 196608 becomes 768
// (3.0). The shift rounds towards minus infinity and the result keeps only the low 32 bits. out
// must not overlap a or b.
int matrix_mul_fixed(const int32_t* a, const int32_t* b, int32_t rows, int32_t inner, int32_t cols, int shift,
                     int32_t* out) {
  if (a == nullptr || b == nullptr || out == nullptr || rows < 0 || inner < 0 || cols < 0 || shift < 0 || shift > 63) {
    return -1;
  }
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < cols; ++j) {
      int64_t acc = 0;
      for (int32_t k = 0; k < inner; ++k) {
        acc += static_cast<int64_t>(a[static_cast<int64_t>(i) * inner + k]) * b[static_cast<int64_t>(k) * cols + j];
      }
      out[static_cast<int64_t>(i) * cols + j] = static_cast<int32_t>(acc >> shift);
    }
  }
  return 0;
}

// Treats v as a 3 x 1 matrix. out must be a separate array, because out[0] is written before v[0]
// is read for the second row.
int matrix3_transform_fixed(const int32_t* m, const int32_t* v, int shift, int32_t* out) {
  return matrix_mul_fixed(m, v, 3, 3, 1, shift, out);
}
