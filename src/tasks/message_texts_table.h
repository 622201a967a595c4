// The generated message-text table: for each interface language an array of
// every text id, empty cells already replaced by the English text. Constant
// data, readable from any thread. Built from message_texts.tsv at build time.
#pragma once

enum {
  IPC_MESSAGE_LANGUAGE_COUNT = 23,
  IPC_MESSAGE_TEXT_COUNT = 709,
};

extern const char* const* const IPCAppMessageTable[IPC_MESSAGE_LANGUAGE_COUNT];
// 1 where the language's own cell holds a text, 0 where English stands in.
extern const unsigned char kMessageTextLanguageFilled[IPC_MESSAGE_LANGUAGE_COUNT][IPC_MESSAGE_TEXT_COUNT];
