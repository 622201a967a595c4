// A folder's access ACL as the judging of the folders above a data folder
// reads it: the input is the ACL of a folder above, one of the user's private
// group (0775, the user alone in the group). The data folder below is taken
// only when the bytes are a whole ACL of the kernel's form (version 2, 8-byte
// entries) that holds no more than the mode's own three kinds of entry; any
// named user or group, a mask, a stray byte or an unknown entry refuses it, and
// a refused take makes nothing. It holds wherever the temporary folder lies,
// one reached through a link too: the take asks for the ACL of the folder
// with every link resolved.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data_folder_take.h"

namespace {

// Whether the bytes are an ACL of the mode alone.
bool OfTheModeAlone(const std::vector<unsigned char>& v) {
  if (v.size() < 4 || (v.size() - 4) % 8 != 0) return false;
  if (v[0] != 2 || v[1] != 0 || v[2] != 0 || v[3] != 0) return false;
  for (size_t at = 4; at < v.size(); at += 8) {
    const unsigned tag = v[at] | v[at + 1] << 8;
    if (tag != 0x01 && tag != 0x04 && tag != 0x20) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::UserAloneInGroup& source = fuzz::TakeSource();
  source.acl_given = true;
  source.acl.assign(data, data + size);
  if (fuzz::TakeBelow() != OfTheModeAlone(source.acl)) __builtin_trap();
  return 0;
}
