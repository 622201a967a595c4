// The localized message texts every task reports with its result: 709 texts
// per interface language, addressed by text id, English where a language has
// no text of its own. The current language is one process-wide word, switched
// on the GUI thread and read by any thread (a reader sees the old or the new
// table, both constant).
#pragma once
#include <cstddef>

#include "tasks/message_text_ids.h"
#include "tasks/message_texts_table.h"

enum {
  IPC_MESSAGE_TEXT_LAST_ID = IPC_MESSAGE_TEXT_COUNT - 1,
  IPC_MESSAGE_TEXT_BUFFER = 512,  // callers' text buffers; every text fits
};

namespace IPCUtils {

// Copies text id of the current language into out (cap bytes, always
// terminated); an id outside 0..708 gives text 708. 0, or -1 for no buffer.
int GetMessageText(char* out, size_t cap, int id);
// The name the download-result text is taken by: the same bounded copy (a
// text is never copied past cap, whatever the caller's buffer).
int GetMessageTextUnchecked(char* out, size_t cap, int id);
// The current language's text itself (same id rule); never null.
const char* MessageText(int id);
// Selects the language's table; an index outside 0..22 is ignored.
void SetMessageLanguage(int language);
int GetMessageLanguage();

}  // namespace IPCUtils
