// HVERRORMESSAGESTASH: keeps the N newest result texts (at most 512 bytes with
// the terminating zero) under positive stash ids; a lookup of a negative number
// gives the standard text of that result code (filled in by a derived class).
// Any thread may put and look up; the embedded queue's lock serialises them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "util/msgq.h"

enum { HV_STASH_TEXT_MAX = 512 };

class HVERRORMESSAGESTASH {
 public:
  HVERRORMESSAGESTASH();
  virtual ~HVERRORMESSAGESTASH();

  // Writes the standard text of result code into text (512 bytes); its result
  // is what GetMessage returns for a negative id.
  virtual int GetCodeMessage(char* text, int32_t code) = 0;
  // The text and code reported for an unknown or dropped id.
  virtual void GetDefaultMessage(char* text, int32_t* code_out) = 0;

  // -1 for n <= 0 or max_len > 512, or when the queue cannot be made; 0.
  int Init(int32_t n, int32_t max_len);
  // The new stash id (positive), or -1 when the text is too long or not stored.
  int32_t PutMessage(int32_t code, uint32_t value, const char* text);
  // id < 0: the code's standard text, code and value 0. Found: 0 with its
  // text, code and value. Unknown or dropped: the default text and code,
  // value 0, -3. Every output may be null. text_out holds text_size bytes; the
  // text is cut to fit and always terminated. copy_result_out (may be null)
  // gets the copy's result as str_copy_bounded gives it: 0 whole, 1 cut, -1 no
  // text_out or text_size 0. The lookup result above is unchanged by a cut.
  int GetMessage(int32_t* code_out, uint32_t* value_out, char* text_out, size_t text_size, int32_t id,
                 int* copy_result_out = nullptr);

  HVERRORMESSAGESTASH(const HVERRORMESSAGESTASH&) = delete;
  HVERRORMESSAGESTASH& operator=(const HVERRORMESSAGESTASH&) = delete;

 private:
  int32_t max_text_len_ = 0;
  msgq queue_{};
};
