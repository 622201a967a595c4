/*
 * Loads a three-level tree of provinces, cities and counties from a JSON file into a caller's
 * list. The loader checks and parses the file, then each level builds its node completely before
 * handing it to its parent. One malformed node makes every level above it fail, which stops the
 * load with -1.
 */
#include "context/internal/receipt_regions.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "comm/hv_json.h"
#include "util/bounded_copy.h"

namespace {

constexpr size_t kMostRegionFileBytes = 8u << 20;

// Copies a JSON string of at most 63 characters into name; false otherwise.
bool ReadName(const cJSON* item, char (&name)[kReceiptRegionNameLen]) {
  if (!cJSON_IsString(item) || item->valuestring == nullptr) return false;
  // The length is counted in bytes and the terminator needs one, so 63 bytes pass and 64 are
  // refused rather than cut.
  if (std::strlen(item->valuestring) >= sizeof name) return false;
  str_copy_field(name, item->valuestring);
  return true;
}

std::unique_ptr<IPCAppCloudServiceReceiptCity> ReadCity(const cJSON* element) {
  if (!cJSON_IsObject(element)) return nullptr;
  auto city = std::make_unique<IPCAppCloudServiceReceiptCity>();
  const cJSON* counties = cJSON_GetObjectItemCaseSensitive(element, "county");
  if (!ReadName(cJSON_GetObjectItemCaseSensitive(element, "name"), city->name) || !cJSON_IsArray(counties)) {
    return nullptr;
  }
  const cJSON* county = nullptr;
  cJSON_ArrayForEach(county, counties) {
    auto made = std::make_unique<IPCAppCloudServiceReceiptCounty>();
    // The pointer is released only after add has succeeded; until then the unique_ptr still frees
    // the county on the early return.
    if (!ReadName(county, made->name) || city->counties.add(made.get()) != 0) return nullptr;
    made.release();
  }
  return city;
}

std::unique_ptr<IPCAppCloudServiceReceiptProvince> ReadProvince(const cJSON* element) {
  if (!cJSON_IsObject(element)) return nullptr;
  auto province = std::make_unique<IPCAppCloudServiceReceiptProvince>();
  const cJSON* cities = cJSON_GetObjectItemCaseSensitive(element, "city");
  if (!ReadName(cJSON_GetObjectItemCaseSensitive(element, "name"), province->name) || !cJSON_IsArray(cities)) {
    return nullptr;
  }
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, cities) {
    std::unique_ptr<IPCAppCloudServiceReceiptCity> city = ReadCity(item);
    if (city == nullptr || province->cities.add(city.get()) != 0) return nullptr;
    city.release();
  }
  return province;
}

}  // namespace

int LoadReceiptRegionFile(const char* path, HvArrayList<IPCAppCloudServiceReceiptProvince>* provinces) {
  if (path == nullptr || provinces == nullptr) return -1;
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  // The size is checked before the file is read.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure, which the first test catches before the cast would turn it into a
  // huge size. The limit is 8 << 20 = 8388608 bytes, itself still accepted.
  if (size < 0 || static_cast<uint64_t>(size) > kMostRegionFileBytes) return -1;
  in.seekg(0, std::ios::beg);
  std::string text(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(&text[0], size)) return -1;
  cJSON* root = hv_json_parse(text.c_str());
  // An empty file or broken JSON also ends here: cJSON_IsArray is false for a null root, and
  // cJSON_Delete accepts null.
  if (!cJSON_IsArray(root)) {
    cJSON_Delete(root);
    return -1;
  }
  // The old entries go only once the root is known to be an array, so earlier failures leave the
  // caller's list as it was.
  provinces->deleteAllItems();
  int result = 0;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root) {
    std::unique_ptr<IPCAppCloudServiceReceiptProvince> province = ReadProvince(element);
    if (province == nullptr || provinces->add(province.get()) != 0) {
      // Provinces added before the bad one stay in the list: if the third element fails, two
      // remain and the result is -1.
      result = -1;
      break;
    }
    province.release();
  }
  cJSON_Delete(root);
  return result;
}
