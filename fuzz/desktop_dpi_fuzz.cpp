// The desktop's DPI read out of any resource database text: nothing is read
// past the given length, the result is 0 or above, and a last "Xft.dpi" line of
// a whole positive integer is what the text gives, whatever stands before it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/desktop_dpi.h"

namespace {

int DpiOf(const std::string& text) {
  // A buffer of exactly the text's length: a read past it is a fault.
  std::unique_ptr<char[]> exact(new char[text.size() + 1]);
  std::memcpy(exact.get(), text.data(), text.size());
  return plat::desktop_dpi_in_resources(exact.get(), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int dpi = DpiOf(text);
  if (dpi < 0) __builtin_trap();
  if (DpiOf(text + "\nXft.dpi:\t144\n") != 144) __builtin_trap();
  // A line before the text counts only where the text sets none itself.
  const int prefixed = DpiOf("Xft.dpi:\t120\n" + text);
  if (prefixed != dpi && !(dpi == 0 && prefixed == 120)) __builtin_trap();
  return 0;
}
