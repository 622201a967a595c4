#include "tasks/message_texts.h"

#include <atomic>

#include "util/bounded_copy.h"

namespace {

std::atomic<int> g_language{0};

int ClampTextId(int id) { return (id < 0 || id > IPC_MESSAGE_TEXT_LAST_ID) ? IPC_MESSAGE_TEXT_LAST_ID : id; }

}  // namespace

namespace IPCUtils {

const char* MessageText(int id) {
  return IPCAppMessageTable[g_language.load(std::memory_order_acquire)][ClampTextId(id)];
}

int GetMessageText(char* out, size_t cap, int id) {
  // A buffer smaller than the callers' 512 bytes may cut a text; the cut
  // keeps whole UTF-8 characters.
  return str_copy_bounded_utf8(out, cap, MessageText(id)) < 0 ? -1 : 0;
}

int GetMessageTextUnchecked(char* out, size_t cap, int id) { return GetMessageText(out, cap, id); }

void SetMessageLanguage(int language) {
  if (language < 0 || language >= IPC_MESSAGE_LANGUAGE_COUNT) return;
  g_language.store(language, std::memory_order_release);
}

int GetMessageLanguage() { return g_language.load(std::memory_order_acquire); }

}  // namespace IPCUtils
