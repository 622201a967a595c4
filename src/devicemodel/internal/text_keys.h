// Translated texts for the SDK without Qt: the desktop shell installs one
// lookup (its translator) at start-up; without one, the built-in English text
// of the few keys the SDK itself shows is given, and any other key stands for
// itself. Thread-safe: the lookup is called under one small lock, which takes
// no other.
#pragma once
#include <cstddef>

// Writes the translation of key into out (cap bytes, terminated); 0 when it
// translated the key, nonzero when the caller should use its fallback.
using IPCTextLookup = int (*)(const char* key, char* out, size_t cap, void* user);

// Installs (or, with null, removes) the lookup.
void ipc_text_set_lookup(IPCTextLookup lookup, void* user);
// The translated text of key into out: the lookup's, else the built-in English
// text, else the key. 0 whole, 1 cut to fit, -1 bad arguments.
int ipc_text_get(const char* key, char* out, size_t cap);
