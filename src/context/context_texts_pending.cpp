/*
 * Turns result codes into short English texts and waits on a message queue for the record that
 * carries a result. The wait for a code builds on the plain wait, maps the record's code into the
 * task result range and hands the server's code out separately. GetResultMessage picks a text id
 * for a result in that range and copies the text.
 */
#include "context/context_texts_pending.h"

#include "context/ipc_app_context.h"
#include "context/ipc_thread_task.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/msgq.h"
#include "util/thread.h"

namespace {

struct PendingText {
  int32_t id;
  const char* text;
};

// The last row doubles as the text for ids that have no row, so new rows go before it.
const PendingText kTexts[] = {
    {0, "Success"},
    {1, "Failed to launch application."},
    {4, "Application closed successfully."},
    {5, "Application closed abnormally."},
    {537, "Success"},
    {538, "Failed"},
    {539, "Canceled"},
    {540, "Timeout"},
    {541, "System is busy."},
    {542, "Failed to connect to the internet. Please try again later."},
    {543, "Failed to verify network certificate, please check the network or time settings."},
    {544, "Device not found."},
    {708, "Unknown error."},
};

}  // namespace

int pending_message_text(char* out, size_t cap, int32_t id) {
  if (id < 0 || id > 708) id = 708;
  // Stays the answer for an id inside the range but without a row, such as 2.
  const char* text = kTexts[sizeof(kTexts) / sizeof(kTexts[0]) - 1].text;
  for (const PendingText& t : kTexts) {
    if (t.id == id) text = t.text;
  }
  str_copy_bounded(out, cap, text);
  return 0;
}

int pending_wait_for_result(uint32_t id, int32_t tries, HVMESSAGE* out, msgq* queue) {
  for (int32_t look = 0;; ++look) {
    int r = msgq_fetch_by_id(id, out, 1, queue);
    if (r == 0) return 0;
    if (r != MSGQ_ERR_EMPTY) {
      hvwlog_print(6, 3, "IPCUtils::  Wait for result failed: %d\n", r);
      return -1;
    }
    if (tries == 0) return -2;
    // With tries 3 the queue is looked at three times with two sleeps between; a negative count
    // passes both tests and loops until the record or a queue error comes.
    if (tries > 0 && look + 1 >= tries) {
      hvwlog_print(6, 3, "IPCUtils::  Wait for result timeout\n");
      return -2;
    }
    sleep_ms(1);
  }
}

int32_t pending_map_comm_result(int32_t code) {
  // Must happen before the code reaches GetResultMessage, which gives a plain -6 text 544 but -16
  // text 543.
  if (code == -6) return -16;
  if (code == -5) return -15;
  if (code == -2 || code == 0) return code;
  return -1;
}

int pending_wait_for_result_code(int32_t* error, uint32_t id, int32_t tries, HVMESSAGE* out, msgq* queue) {
  HVMESSAGE local{};
  HVMESSAGE* rec = out != nullptr ? out : &local;
  int r = pending_wait_for_result(id, tries, rec, queue);
  int32_t server = 0;
  if (r == 0) {
    server = static_cast<int32_t>(rec->value);
    r = pending_map_comm_result(rec->code);
    // Only a zero turns into -10: a record with code -5 and value 7 gives -15, with 7 still in
    // *error.
    if (r == 0 && server != 0) r = -10;
  }
  if (error != nullptr) *error = server;
  return r;
}

int IPCAppContext::GetResultMessage(char* out, int32_t result, int32_t error_code, int32_t ok_id,
                                    int32_t fail_id, int32_t timeout_id, int32_t order_table) {
  (void)error_code;
  (void)order_table;
  if (out == nullptr) return 0;
  // Results without a branch below, such as -1 and -10, keep fail_id.
  int32_t id = fail_id;
  if (result == 0) {
    id = ok_id;
  } else if (result == -2) {
    id = timeout_id;
  } else if (result == -3) {
    id = 541;
  } else if (result == -6) {
    id = 544;
  } else if (result == -13) {
    id = 539;
  } else if (result == -15) {
    id = 542;
  } else if (result == -16) {
    id = 543;
  }
  return pending_message_text(out, kResultTextLen, id);
}
