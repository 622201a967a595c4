/*
 * Keeps result texts in a message queue and finds them again by the id given when they were
 * stored. Init must succeed before PutMessage can store anything. GetMessage sends negative ids to
 * the derived class as result codes, looks up the others in the queue, and falls back to the
 * derived class's default text.
 */
#include "util/error_stash.h"

#include <cstring>

#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/idgen.h"

HVERRORMESSAGESTASH::HVERRORMESSAGESTASH() = default;

HVERRORMESSAGESTASH::~HVERRORMESSAGESTASH() { msgq_destroy(&queue_); }

int HVERRORMESSAGESTASH::Init(int32_t n, int32_t max_len) {
  if (n <= 0 || max_len > HV_STASH_TEXT_MAX) return -1;
  // A repeated Init starts over: the old queue and its texts go first.
  msgq_destroy(&queue_);
  max_text_len_ = max_len;
  if (msgq_init(1, 1, n, max_len, &queue_) != 0) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "Failed to init stash.\n");
    // With a limit of 0 every later PutMessage is refused, since even an empty text has length 1.
    max_text_len_ = 0;
    return -1;
  }
  return 0;
}

int32_t HVERRORMESSAGESTASH::PutMessage(int32_t code, uint32_t value, const char* text) {
  if (!text) text = "";
  // The terminator is counted, so a limit of 512 admits 511 characters.
  size_t len = std::strlen(text) + 1;
  if (len > static_cast<size_t>(max_text_len_)) return -1;
  HVMESSAGE msg;
  msg.id = idgen_next(idgen_error_texts());
  msg.param = 0;
  msg.length = static_cast<int32_t>(len);
  msg.taken = 0;
  msg.code = code;
  msg.value = value;
  msg.extra = 0;
  std::memcpy(msg.payload, text, len);
  if (msgq_post(&msg, &queue_) != 0) return -1;
  return static_cast<int32_t>(msg.id);
}

int HVERRORMESSAGESTASH::GetMessage(int32_t* code_out, uint32_t* value_out, char* text_out, size_t text_size,
                                    int32_t id, int* copy_result_out) {
  char text[HV_STASH_TEXT_MAX];
  // Should GetCodeMessage or GetDefaultMessage write nothing, the caller gets an empty text.
  text[0] = '\0';
  int32_t code = 0;
  uint32_t value = 0;
  int rc;
  if (id < 0) {
    rc = GetCodeMessage(text, id);
  } else {
    HVMESSAGE msg;
    if (msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 0, &queue_) == 0) {
      str_copy_bounded_n(text, sizeof text, msg.payload, static_cast<size_t>(msg.length));
      code = msg.code;
      value = msg.value;
      rc = 0;
    } else {
      GetDefaultMessage(text, &code);
      rc = -3;
    }
  }
  // text_size may exceed our buffer: a terminator of ours keeps the copy inside it
  // even if a derived class filled every byte.
  text[sizeof text - 1] = '\0';
  int copy_rc = str_copy_bounded(text_out, text_size, text);
  if (copy_result_out) *copy_result_out = copy_rc;
  if (code_out) *code_out = code;
  if (value_out) *value_out = value;
  return rc;
}
