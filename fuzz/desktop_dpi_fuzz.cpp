// The desktop's DPI read out of any resource database text agrees with the
// toolkit's rule said a second time here, plainly (the text cut into lines
// with find, the numbers' forms checked piece by piece, the rounding through
// floor), and nothing is read past the given length.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

const char kBlanks[] = " \t\r\v\f";

bool AllDigits(const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; }

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// A sign and digits, within int, blanks around.
bool IsWholeInt(const std::string& s, int* out) {
  std::string t = Trimmed(s);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.erase(0, 1);
  }
  if (t.empty() || !AllDigits(t)) return false;
  t.erase(0, std::min(t.find_first_not_of('0'), t.size() - 1));  // leading zeros
  if (t.size() > 10) return false;
  const long long value = (negative ? -1 : 1) * std::stoll(t);
  if (value < -2147483648LL || value > 2147483647LL) return false;
  *out = static_cast<int>(value);
  return true;
}

// A sign, then digits with at most one point among them (one digit at least),
// then e or E, a sign and digits, or nothing.
bool IsNumber(const std::string& s, bool* nonzero) {
  const size_t e = s.find_first_of("eE");
  std::string mantissa = s.substr(0, e);
  if (e != std::string::npos) {
    std::string exponent = s.substr(e + 1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
    if (exponent.empty() || !AllDigits(exponent)) return false;
  }
  if (!mantissa.empty() && (mantissa[0] == '+' || mantissa[0] == '-')) mantissa.erase(0, 1);
  const size_t point = mantissa.find('.');
  if (point != std::string::npos) mantissa.erase(point, 1);
  if (mantissa.empty() || !AllDigits(mantissa)) return false;
  *nonzero = mantissa.find_first_not_of('0') != std::string::npos;
  return true;
}

// The toolkit's rule: the last "Xft.dpi:<tab>" line that gives a value decides.
int ToolkitDpi(const std::string& text) {
  const std::string name = "Xft.dpi:\t";
  int dpi = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    const std::string line = text.substr(start, stop - start);
    start = stop + 1;
    if (line.compare(0, name.size(), name) != 0) continue;
    std::string value = line.substr(name.size());
    // A whole integer up to a NUL; nothing else with a NUL in it.
    int whole = 0;
    if (IsWholeInt(std::string(value.c_str()), &whole)) {
      dpi = whole;
      continue;
    }
    if (value.find('\0') != std::string::npos) continue;
    if (value == "inf" || value == "+inf" || value == "-inf" || value == "nan") {
      dpi = 0;
      continue;
    }
    if (value.empty()) continue;
    value = Trimmed(value);
    if (value.empty()) {
      dpi = 0;
      continue;
    }
    bool nonzero = false;
    if (!IsNumber(value, &nonzero)) continue;
    const double d = std::strtod(value.c_str(), nullptr);
    if (std::isinf(d) || (d == 0 && nonzero)) continue;
    const double rounded = std::floor(d + 0.5);
    dpi = d >= 0 && rounded <= 2147483647.0 ? static_cast<int>(rounded) : 0;
  }
  return dpi > 0 ? dpi : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (DpiOf(text) != ToolkitDpi(text)) __builtin_trap();
  // As the value of a line of its own, the whole input read the same way.
  const std::string line = "Xft.dpi:\t120\nXft.dpi:\t" + text.substr(0, text.find('\n'));
  if (DpiOf(line) != ToolkitDpi(line)) __builtin_trap();
  return 0;
}
