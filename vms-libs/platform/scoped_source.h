// A test's stand-in for one of this layer's injectable sources (the clock, free
// disk space, write faults, publish steps, accounts), put in place for a scope
// and taken away at its end, when the layer's own source serves again. The
// guard neither owns nor copies the stand-in, which must outlive it; installing
// is as thread-safe as the source's own setter.
#pragma once

namespace plat {

template <typename Source, void (*Install)(Source*)>
class ScopedSource {
 public:
  explicit ScopedSource(Source* source) { Install(source); }
  ~ScopedSource() { Install(nullptr); }
  ScopedSource(const ScopedSource&) = delete;
  ScopedSource& operator=(const ScopedSource&) = delete;
};

}  // namespace plat
