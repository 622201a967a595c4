#include "platform/debug_output.h"

#include <cstdio>
#include <cstring>

namespace plat {

void debug_output_write(const char* text) {
  if (!text) return;
  // One fwrite: stdio locks the stream for the whole call.
  fwrite(text, 1, strlen(text), stderr);
  fflush(stderr);
}

}  // namespace plat
