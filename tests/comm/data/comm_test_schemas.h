// Small schemas of our own in the fixed-width line-table format, shared by the
// request engine tests: a cloud-like one (com types 3 and 6) and a device-like
// one (com type 2 with tables, name-suffix groups and copy specifications).
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace commtest {

// Lays the lines out as a memory table of `width`-byte slots ending with "EOF".
inline std::vector<char> MakeTable(std::initializer_list<const char*> lines, int width) {
  // One zeroed slot per line plus one for the terminator: the 13 lines of CloudMessages at width
  // 512 give 14 slots, 7168 bytes. The zero fill ends each copied line, so no text from elsewhere
  // can show up behind a short one.
  std::vector<char> table((lines.size() + 1) * static_cast<size_t>(width), '\0');
  // Declared outside the loop because the slot after the last line is still needed once the loop
  // is done.
  size_t i = 0;
  for (const char* line : lines) {
    size_t n = std::strlen(line);
    // A line that does not fit is cut, without an error, to leave room for its NUL: at width 256 a
    // row of 300 characters keeps its first 255. Keep rows shorter than the slot, or their last
    // fields go missing.
    if (n > static_cast<size_t>(width) - 1) n = static_cast<size_t>(width) - 1;
    std::memcpy(&table[i * static_cast<size_t>(width)], line, n);
    ++i;
  }
  // Here i equals the number of lines, so this fills the extra slot; an empty list yields a table
  // of just this marker. The four bytes are the three letters and their NUL, so width must be at
  // least 4.
  std::memcpy(&table[i * static_cast<size_t>(width)], "EOF", 4);
  return table;
}

// The first block names the comms and the later blocks describe them one by one; typeOne is named
// there but has no block. Some names recur on purpose at different levels: deviceId is both a key
// of getDeviceList and a key inside its devices group, and shareData is a group as well as the
// entry of shareList that refers to it. Renaming one of these means checking the other use too.
inline std::vector<char> CloudSchema() {
  // The width is not recorded in the table, so a reader has to be given the same 256, or it would
  // look for lines at the wrong offsets.
  return MakeTable(
      {
          "// cloud-like schema used by the engine tests",
          "start comm 8 6 4 8",
          "login 6 4",
          "checkPort 3",
          "register 3",
          "getDeviceList 3 0",
          "shareDeviceList 3",
          "typeOne 1 77 2",
          "end comm",
          "start comm login 7 3 4",
          "username 1 c 1 32",
          "password 1 cp2 8 32",
          "idmLoginType 1 c 1 60",
          "start group result 2",
          "csrfToken 2 c - -",
          "regionUrl 2 c - -",
          "type 2 c - -",
          "end group result",
          "end comm login",
          "start comm checkPort",
          "port 1 i 1 5",
          "end comm checkPort",
          "start comm register 40 2 8",
          "account 1 cn2 1 64",
          "cloudPassword 1 cp1 1 32",
          "pwd2 1 cp2 0 32",
          "nick1 1 cn1 0 32",
          "nick5 1 cn5 0 32",
          "text6 1 cn6 0 300",
          "countryCode 1 c - -",
          "code7 1 cn7 0 20",
          "phone 1 cn8 0 20",
          "title 1 cn9 0 10",
          "digits 1 cd 0 10",
          "port 1 i 1 5",
          "enable 1 b false true",
          "status 2 e 3 0 1 2",
          "gateway 1 ph1",
          "dns 1 ph2",
          "mask 1 pm",
          "severAddressIP 1 p 7 15",
          "severAddressDomain 1 p 1 255",
          "deviceMac 3 m",
          "deviceId 3 l - -",
          "small 1 l 1 100",
          "level 1 i 0 10",
          "name3 1 cn3 0 32",
          "name4 1 cn4 0 32",
          "exstreams 2 e 5 third_stream forth_stream jpeg_stream ive_stream single_stream 1",
          "accountType 1 e 2 0 1",
          "type i 0 -",
          "deviceTypeList 3 c 0 32 1",
          "loginTime 2 i - - // a comment after a key skips the line",
          "end comm register",
          "start comm getDeviceList 12 2 12",
          "total 2 i - -",
          "name 2 c 0 300",
          "deviceList 2 c 0 64 1",
          "enabled 2 b off on",
          "enable2 2 bib false true",
          "status 2 e 3 0 1 2",
          "deviceMac 2 m",
          "address 2 p",
          "deviceId 2 l - -",
          "payload 2 cij 0 2048",
          "start group devices 2 1",
          "deviceId 2 l - -",
          "alias 2 c 0 64",
          "end group devices",
          "start group info 2",
          "model 2 c 0 64",
          "end group info",
          "end comm getDeviceList",
          "start comm shareDeviceList 0 2 10",
          "start group shareData 3 1",
          "name 1 cn5 0 32",
          "end group shareData",
          "start group shareList 1",
          "shareId 1 c 1 64",
          "shareData 1 t shareData",
          "end group shareList",
          "end comm shareDeviceList",
      },
      256);
}

// Texts in three sections, each with its own kind of key: a comm name, an error number, or a path
// of names followed by a number. The path varies in length: two names for register cloudPassword,
// three for shareDeviceList shareData name. cloudPassword has two rows, told apart only by -7 and
// 4. unknownComm is absent from CloudSchema, while login is present there.
inline std::vector<char> CloudMessages() {
  // Slots here are 512 bytes, twice those of the schemas, so a reader must not reuse the schema
  // width of 256.
  return MakeTable(
      {
          "start successMessage 4",
          "login Log in successfully.",
          "unknownComm Ignored text.",
          "end successMessage",
          "start serverErrorMessage 3",
          "-20000 1 Internal Server Error",
          "-2500 2 Session expired",
          "end serverErrorMessage",
          "start propertyErrorMessage 6",
          "register cloudPassword -7 1 Please enter the password.",
          "register cloudPassword 4 1 Password Strength: Medium",
          "shareDeviceList shareData name -8 1 The name can not be all spaces.",
          "end propertyErrorMessage",
      },
      512);
}

// The image groups carry their name pattern on the end line, in two forms: chn_image_list closes
// with the pattern alone, while switch and day repeat their own name before it. In users, the
// tables entry refers to the group acl by name, so the two must be renamed together.
inline std::vector<char> DeviceSchema() {
  return MakeTable(
      {
          "start comm 4 4 8 6",
          "network 2",
          "system 2",
          "image 2",
          "users 2",
          "end comm",
          "start comm network",
          "wan_status 2 c 0 32",
          "start group lan 3",
          "ipaddr 3 p",
          "end group lan",
          "end comm network",
          "start comm system",
          "sys 3 c 0 32",
          "end comm system",
          "start comm image 0 200 4",
          "start group chn_image_list 3",
          "brightness 3 i 0 255",
          "end group chn%d_image_list 1 64",
          "start group switch 3",
          "on 3 b off on",
          "end group switch chn%d_switch 1 64",
          "start group day 3",
          "d 3 i 0 1",
          "end group day chn%d_day 2 4",
          "end comm image",
          "start comm users 2 4 6",
          "start group user 3 1 1",
          "name 3 c 0 32",
          "end group user",
          "start group acl 3 1",
          "rule 3 c 0 32",
          "end group acl",
          "tables 3 t acl 1",
          "end comm users",
      },
      256);
}

// A device comm with a table entry on a group of named instances (written as
// "<entry>_<n>" members) beside a table entry on a plain table group.
inline std::vector<char> SuffixTableSchema() {
  // Each entry refers to its group by the last word of its row, rules to rule and acls to acl, and
  // both groups stand before the entries. Entry and group names differ here, unlike shareData in
  // CloudSchema, so a mix-up of the two shows in the result.
  return MakeTable(
      {
          "start comm 2 4 4 4",
          "forwarding 2",
          "end comm",
          "start comm forwarding",
          "start group rule 3 1 1",
          "proto 3 c 0 8",
          "port 3 i 0 65535",
          "end group rule",
          "start group acl 3 1",
          "host 3 c 0 32",
          "end group acl",
          "rules 3 t rule",
          "acls 3 t acl",
          "end comm forwarding",
      },
      256);
}

}  // namespace commtest
