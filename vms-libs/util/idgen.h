// Identifier generators: an id is a 32-bit value with an 8-bit prefix in bits
// 24-31 and the low 24 bits of a counter below; the first id is prefix << 24
// and ids repeat after 2^24 issues. idgen_next/idgen_reset are thread-safe;
// the embedding owner calls idgen_init once and idgen_destroy once.
#pragma once
#include <cstdint>

#include "util/sem.h"

struct idgen {
  uint32_t prefix_word = 0;        // prefix << 24
  uint32_t counter = 0xFFFFFFFFu;  // all ones: the next id carries counter 0
  HVSEM lock = nullptr;
};

// Takes prefix as an 8-bit value, creates the lock; returns gen.
idgen* idgen_init(idgen* gen, uint32_t prefix);
// Under the lock: counter + 1, returns (counter & 0xFFFFFF) | prefix word.
uint32_t idgen_next(idgen* gen);
// Under the lock: the next id is prefix << 24 again; 0.
int idgen_reset(idgen* gen);
inline uint32_t idgen_prefix_of(uint32_t id) { return (id >> 24) & 0xFFu; }
// Closes the lock.
void idgen_destroy(idgen* gen);

// The process-wide generators (ready before main, closed at exit). Three of
// them share prefix 1, so their ids may be numerically equal.
idgen* idgen_error_texts();  // prefix 1: keys of stashed error texts
idgen* idgen_requests();     // prefix 1: comm ids of every request engine
idgen* idgen_tasks();        // prefix 1: SDK tasks and context request numbers
idgen* idgen_broadcasts();   // prefix 255: broadcast tasks of the context
idgen* idgen_shares();       // prefix 5: device-sharing requests
