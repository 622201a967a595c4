// Capability blocks as the device database stores them (lower-case hex text),
// read back into a device record whose accessors then use the counts and
// flags inside: the input's first byte picks the block, the rest is the text.
// Also the version and scale texts the readers take from device replies.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/device.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t pick = in.Byte();
  const std::string text = in.Rest();

  IPCDevice device;
  device.SetType(pick & 3);
  void* block = nullptr;
  size_t blockSize = 0;
  switch ((pick >> 2) % 5) {
    case 0:
      block = device.GetDeviceModuleSpec();
      blockSize = sizeof(ModuleSpec);
      break;
    case 1:
      block = device.GetCommonModuleSpec();
      blockSize = sizeof(ModuleSpec);
      break;
    case 2:
      block = device.GetAudioCapability();
      blockSize = sizeof(AudioCapability);
      break;
    case 3:
      block = device.GetScaleCapability();
      blockSize = sizeof(ScaleCapability);
      break;
    default:
      block = device.GetFishEyeCapability(-1);
      blockSize = sizeof(FishEyeCapability);
      break;
  }
  if (block == nullptr) return 0;
  int r = capability_block_from_hex(text.c_str(), block, blockSize);
  if (r == 0 || r == 1) {
    // What was read writes back as the same text (for a whole, valid text).
    std::vector<char> hex(capability_hex_cap(blockSize));
    if (capability_block_to_hex(block, blockSize, hex.data(), hex.size()) != 0) __builtin_trap();
    // The parser reads the text up to its first NUL, as the database hands it over:
    // the comparison takes the same text.
    const std::string read(text.c_str());
    if (r == 0 && read.size() == 2 * blockSize && read.find_first_of("ABCDEF") == std::string::npos &&
        read != hex.data())
      __builtin_trap();
  }
  device.EnsureChannels();
  for (int32_t ch = -1; ch < 3; ++ch) {
    device.GetModuleSpec(ch);
    device.GetFishEyeModeWord(ch);
    device.GetFishEyeModeCount(ch);
    device.GetFishEyeTopModeCount(ch);
    device.GetFishEyeWallModeCount(ch);
    device.IsSupportFishEye(ch);
  }
  device.CountEnabledChannels();

  // Reply texts: versions and scale pairs.
  capability_version_number(text.c_str());
  ScalePair pair;
  capability_parse_scale(text.c_str(), &pair);
  return 0;
}
