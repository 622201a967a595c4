#include "util/idgen.h"

idgen* idgen_init(idgen* gen, uint32_t prefix) {
  if (!gen) return nullptr;
  gen->prefix_word = (prefix & 0xFFu) << 24;
  gen->counter = 0xFFFFFFFFu;
  if (!gen->lock) sem_create_mutex(&gen->lock);
  return gen;
}

uint32_t idgen_next(idgen* gen) {
  SemGuard guard(&gen->lock);
  gen->counter += 1;  // wraps silently; only the low 24 bits reach the id
  return (gen->counter & 0xFFFFFFu) | gen->prefix_word;
}

int idgen_reset(idgen* gen) {
  SemGuard guard(&gen->lock);
  gen->counter = 0xFFFFFFFFu;
  return 0;
}

void idgen_destroy(idgen* gen) {
  if (gen) sem_close(&gen->lock);
}

namespace {

// A generator built on first use (so other static constructors may draw ids)
// and closed when the program exits.
class ProcessIdgen {
 public:
  explicit ProcessIdgen(uint32_t prefix) { idgen_init(&gen_, prefix); }
  ~ProcessIdgen() { idgen_destroy(&gen_); }
  idgen* get() { return &gen_; }

 private:
  idgen gen_;
};

}  // namespace

idgen* idgen_error_texts() {
  static ProcessIdgen g(1);
  return g.get();
}
idgen* idgen_requests() {
  static ProcessIdgen g(1);
  return g.get();
}
idgen* idgen_tasks() {
  static ProcessIdgen g(1);
  return g.get();
}
idgen* idgen_broadcasts() {
  static ProcessIdgen g(255);
  return g.get();
}
idgen* idgen_shares() {
  static ProcessIdgen g(5);
  return g.get();
}
