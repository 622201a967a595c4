/*
 * Maps typed reads and writes onto an SQLite-backed key store, turning relative keys into full
 * ones and keeping chosen string values RSA-encrypted at rest. A scalar call goes through
 * ComposeKey; for strings FindRow then decides from the installed table whether EncryptInto or
 * DecryptInto stands between caller and backend. The array forms take full keys and skip the
 * composing. Directory, key pair and table are state shared by the calls on an instance. Setup is
 * the usual entry: it opens the store, installs the keys, brings an old store up to date through
 * Upgrade and installs the table last.
 */
#include "devicemodel/hv_kvstore.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/rsa_util.h"
#include "util/secret_wipe.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_BASE;

// Each write row has a read twin with the same prefix and substring, so that GetString decrypts
// what SetString encrypted; add or drop them in pairs. FindRow does not look at the mode, so
// "Offline/Dev7/Password" matches the second row although it is marked as a single key.
const NvramKeyPattern kAppKeyRows[] = {
    {"Offline/Dev", "Username", kNvramSingleKey, kNvramEncryptOnWrite},
    {"Offline/Dev", "Password", kNvramSingleKey, kNvramEncryptOnWrite},
    {"Offline/Dev", "Username", kNvramSingleKey, kNvramDecryptOnRead},
    {"Offline/Dev", "Password", kNvramSingleKey, kNvramDecryptOnRead},
    {"Online/Dev", "Username", kNvramSingleKey, kNvramEncryptOnWrite},
    {"Online/Dev", "Password", kNvramSingleKey, kNvramEncryptOnWrite},
    {"Online/Dev", "Username", kNvramSingleKey, kNvramDecryptOnRead},
    {"Online/Dev", "Password", kNvramSingleKey, kNvramDecryptOnRead},
    {"login", "username", kNvramSingleKey, kNvramEncryptOnWrite},
    {"login", "password", kNvramSingleKey, kNvramEncryptOnWrite},
    {"login", "username", kNvramSingleKey, kNvramDecryptOnRead},
    {"login", "password", kNvramSingleKey, kNvramDecryptOnRead},
    {"bssid", "password", kNvramSingleKey, kNvramEncryptOnWrite},
    {"bssid", "password", kNvramSingleKey, kNvramDecryptOnRead},
};

// Decrypting rows only, because EncryptExistingValues skips any other operation. The indexed mode
// makes it walk "Offline/Dev0/Username", "Offline/Dev1/Username" and so on up to index 1279.
const NvramKeyPattern kUpgradeKeyRows[] = {
    {"Offline/Dev", "Username", kNvramIndexedKeys, kNvramDecryptOnRead},
    {"Offline/Dev", "Password", kNvramIndexedKeys, kNvramDecryptOnRead},
    {"Online/Dev", "Username", kNvramIndexedKeys, kNvramDecryptOnRead},
    {"Online/Dev", "Password", kNvramIndexedKeys, kNvramDecryptOnRead},
};

// SetString copies a value into a work buffer of this size; an encrypted
// value is read back with the capacity of one slot.
constexpr size_t kWorkSize = kNvramMaxString + 1;

}  // namespace

// The rows are static, so the returned table stays valid for the whole run and can be installed as
// it is.
NvramKeyTable nvram_app_key_table() {
  return {static_cast<int32_t>(sizeof kAppKeyRows / sizeof kAppKeyRows[0]), kAppKeyRows};
}

NvramKeyTable nvram_upgrade_key_table() {
  return {static_cast<int32_t>(sizeof kUpgradeKeyRows / sizeof kUpgradeKeyRows[0]), kUpgradeKeyRows};
}

IPCNVRAM::IPCNVRAM() : dir_(), public_key_(), private_key_(), table_{0, nullptr} {}

IPCNVRAM::~IPCNVRAM() { secret_wipe(private_key_, sizeof private_key_); }

// Key pair and pattern table survive this call; only the directory is emptied, so relative keys
// start at the root again.
int IPCNVRAM::Open(const char* path) {
  dir_[0] = '\0';
  return db_.Open(path);
}

// The rows belong to the caller, so the pointer to them is dropped here. After a reopen the table
// must be installed again, or FindRow matches nothing and SetString stores credentials in clear.
int IPCNVRAM::Close() {
  table_ = {0, nullptr};
  return db_.Close();
}

// A text that does not fit leaves the field empty instead of cut, which makes HasKeyPair false and
// so blocks reads and writes of encrypted keys.
int IPCNVRAM::SetPublicKey(const char* pem) {
  return str_copy_field(public_key_, pem) == 0 ? 0 : (public_key_[0] = '\0', -1);
}

// On failure the whole field is wiped, not just its first byte, so no part of a private key stays
// in memory here.
int IPCNVRAM::SetPrivateKey(const char* pem) {
  if (str_copy_field(private_key_, pem) == 0) return 0;
  secret_wipe(private_key_, sizeof private_key_);
  return -1;
}

// Reduces an unusable table to count 0 with null rows, so FindRow can loop without a null test and
// the array forms can read count 0 as "nothing is encrypted".
void IPCNVRAM::SetEncryptedKeyTable(const NvramKeyTable& table) {
  table_ = (table.count > 0 && table.rows) ? table : NvramKeyTable{0, nullptr};
}

int IPCNVRAM::SetDirectory(const char* path) {
  char tmp[kNvramKeySize];
  if (str_copy_field(tmp, path) != 0) return -1;
  std::memcpy(dir_, tmp, sizeof dir_);
  return 0;
}

// The temporary is needed because dir_ is an input of the format and cannot be its target too.
// From "Offline", entering "Dev3" gives "Offline/Dev3".
int IPCNVRAM::EnterDirectory(const char* name) {
  char tmp[kNvramKeySize];
  if (!name || str_format_bounded(tmp, sizeof tmp, "%s/%s", dir_, name) != 0) return -1;
  std::memcpy(dir_, tmp, sizeof dir_);
  return 0;
}

void IPCNVRAM::ResetDirectory() { dir_[0] = '\0'; }

// With directory "Offline/Dev3", "Password" becomes "Offline/Dev3/Password", while
// "/login/username" ignores the directory and becomes "login/username". FindRow must see this
// composed form, since the table's prefixes are written from the root.
int IPCNVRAM::ComposeKey(const char* key, char (&out)[kNvramKeySize]) const {
  if (!key) return -1;
  int r;
  if (key[0] == '/') {
    r = str_copy_field(out, key + 1);
  } else if (dir_[0] != '\0') {
    r = str_format_bounded(out, sizeof out, "%s/%s", dir_, key);
  } else {
    r = str_copy_field(out, key);
  }
  // A cut key would address another row: refuse it.
  return r == 0 ? 0 : -1;
}

// The first row that fits wins. Scalar callers pass the composed key for both texts; the indexed
// array forms pass base and leaf, so the prefix is tested on the base and the substring on the
// leaf. With no table installed the loop does not run and the result is null.
const NvramKeyPattern* IPCNVRAM::FindRow(const char* prefix_text, const char* substring_text, int32_t operation) const {
  for (int32_t i = 0; i < table_.count; ++i) {
    const NvramKeyPattern& row = table_.rows[i];
    if (row.operation != operation) continue;
    if (std::strncmp(prefix_text, row.prefix, std::strlen(row.prefix)) != 0) continue;
    if (!std::strstr(substring_text, row.substring)) continue;
    return &row;
  }
  return nullptr;
}

// The scan stops at 117 characters, enough to tell that a value is over the limit of 116. The
// longest accepted value is thus handed over as 117 bytes, terminator included.
int IPCNVRAM::EncryptInto(const char* plain, HvStringSlot out) const {
  if (!HasKeyPair()) return -1;
  const size_t len = strnlen(plain, kNvramMaxSecret + 1);
  if (len > kNvramMaxSecret) return -1;
  // The stored plaintext carries its terminating zero.
  const int n = rsa_public_encrypt_b64(public_key_, plain, static_cast<int>(len + 1), out);
  return n > 0 ? 0 : -1;
}

// Returns 0, kNvramCut when the plain text did not fit cap, or -1. Callers treat the cut
// differently: GetString accepts it, the array reads drop the entry. The local plain text is wiped
// before the result is judged, so both outcomes leave no copy on the stack.
int IPCNVRAM::DecryptInto(const char* cipher, char* out, size_t cap) const {
  if (!HasKeyPair()) return -1;
  unsigned char plain[kRsaBlockSize];
  const int n = rsa_private_decrypt_b64(private_key_, cipher, static_cast<int>(strnlen(cipher, kHvSlotSize)), plain);
  if (n < 0) return -1;
  const int r = str_copy_bounded_n(out, cap, reinterpret_cast<const char*>(plain), static_cast<size_t>(n));
  secret_wipe(plain, sizeof plain);
  if (r < 0) return -1;
  return r == 1 ? static_cast<int>(kNvramCut) : 0;
}

int IPCNVRAM::DeleteKey(const char* key) {
  char k[kNvramKeySize];
  if (ComposeKey(key, k) != 0) return -1;
  return db_.DeletePrefix(k);
}

// This is a prefix count: asking for "Offline/Dev1" also counts keys under "Offline/Dev10".
int32_t IPCNVRAM::Exists(const char* key) {
  char k[kNvramKeySize];
  int32_t n = 0;
  if (ComposeKey(key, k) != 0 || db_.CountPrefix(&n, k) != 0) return 0;
  return n;
}

int32_t IPCNVRAM::CountMatching(const char* key, const char* text) {
  char k[kNvramKeySize];
  int32_t n = 0;
  if (ComposeKey(key, k) != 0 || db_.CountMatching(&n, k, text) != 0) return 0;
  return n;
}

// The number and blob forms do not consult the pattern table, so a value stored through them stays
// in clear even under a key that a row matches.
int IPCNVRAM::GetInt(int32_t* value, const char* key) {
  char k[kNvramKeySize];
  return ComposeKey(key, k) == 0 ? db_.GetInt(value, k) : -1;
}

int IPCNVRAM::GetInt64(int64_t* value, const char* key) {
  char k[kNvramKeySize];
  return ComposeKey(key, k) == 0 ? db_.GetInt64(value, k) : -1;
}

int IPCNVRAM::GetUInt64(uint64_t* value, const char* key) {
  char k[kNvramKeySize];
  return ComposeKey(key, k) == 0 ? db_.GetUInt64(value, k) : -1;
}

// For a matching key the cipher text goes to a local buffer first, so the caller's cap limits only
// the plain text and a failed decryption never hands out cipher text.
int IPCNVRAM::GetString(char* out, size_t cap, const char* key) {
  char k[kNvramKeySize];
  if (!out || cap == 0 || ComposeKey(key, k) != 0) return -1;
  if (FindRow(k, k, kNvramDecryptOnRead)) {
    if (!HasKeyPair()) return -1;  // the missing key file was logged at set-up
    char work[kWorkSize];
    // A cut cipher text cannot be decrypted either.
    if (db_.GetString(work, kHvSlotSize, k) != 0) return -1;
    const int r = DecryptInto(work, out, cap);
    if (r < 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCNVRAM:: Failed to decrypt value of %s\n", k);
      return r;
    }
    // The result is the read's: the cipher text always fits the work buffer,
    // and a plain text cut to the caller's capacity is not reported as cut.
    return 0;
  }
  const int r = db_.GetString(out, cap, k);
  return r == kHvSqliteCut ? static_cast<int>(kNvramCut) : r;
}

int IPCNVRAM::GetBlob(void* out, size_t cap, const char* key, size_t* len) {
  char k[kNvramKeySize];
  return ComposeKey(key, k) == 0 ? db_.GetBlob(out, cap, k, len) : -1;
}

int IPCNVRAM::SetInt(int32_t value, const char* key) {
  char k[kNvramKeySize];
  return ComposeKey(key, k) == 0 ? db_.SetInt(value, k) : -1;
}

int IPCNVRAM::SetInt64(int64_t value, const char* key) {
  char k[kNvramKeySize];
  return ComposeKey(key, k) == 0 ? db_.SetInt64(value, k) : -1;
}

int IPCNVRAM::SetUInt64(uint64_t value, const char* key) {
  char k[kNvramKeySize];
  return ComposeKey(key, k) == 0 ? db_.SetUInt64(value, k) : -1;
}

// Two limits apply in turn: a value of 150 characters passes the general limit of 175 and is
// stored under a plain key, but under an encrypted key EncryptInto refuses it and nothing is
// written.
int IPCNVRAM::SetString(const char* value, const char* key) {
  char k[kNvramKeySize];
  if (!value || ComposeKey(key, k) != 0) return -1;
  if (strnlen(value, kWorkSize) > kNvramMaxString) return -1;
  if (FindRow(k, k, kNvramEncryptOnWrite)) {
    if (!HasKeyPair()) return -1;  // never stored in clear; logged at set-up
    HvStringSlot enc;
    if (EncryptInto(value, enc) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCNVRAM:: Failed to encrypt value of %s\n", k);
      return -1;
    }
    return db_.SetString(enc, k);
  }
  return db_.SetString(value, k);
}

int IPCNVRAM::SetBlob(const void* data, size_t len, const char* key) {
  char k[kNvramKeySize];
  return ComposeKey(key, k) == 0 ? db_.SetBlob(data, len, k) : -1;
}

// Reads all rows first, then decrypts and closes gaps in place. Keys are matched as given, so they
// must already be full keys from the root.
int IPCNVRAM::GetStringArray(HvStringSlot* values, int32_t* indices, const char* const* keys, int count) {
  if (table_.count == 0) return db_.GetStringArray(values, indices, keys, count);
  if (count > kNvramMaxArray) return -1;
  const int n = db_.GetStringArray(values, indices, keys, count);
  int kept = 0;
  for (int j = 0; j < n; ++j) {
    // The backend may return fewer values than keys; indices[j] tells which key value j belongs
    // to.
    const char* key = keys[indices[j]];
    if (FindRow(key, key, kNvramDecryptOnRead)) {
      HvStringSlot plain;
      // A cut result counts as a failure here, and so does a missing key pair, which leaves out
      // each matching entry.
      if (DecryptInto(values[j], plain, sizeof plain) != 0) continue;  // left out
      std::memcpy(values[j], plain, sizeof plain);
    }
    // Value and index move together, so the caller can still pair them. If the second of three
    // values fails, the third moves to slot 1 and keeps its own index. Since kept never exceeds j,
    // no unread slot is overwritten.
    if (kept != j) {
      std::memcpy(values[kept], values[j], sizeof values[j]);
      indices[kept] = indices[j];
    }
    ++kept;
  }
  return n < 0 ? n : kept;
}

// All keys of the run share base and leaf, so a single FindRow settles whether the whole run is
// decrypted.
int IPCNVRAM::GetIndexedStringArray(HvStringSlot* values, int32_t* indices, const char* base, const char* leaf,
                                    int count) {
  if (table_.count == 0 || !base || !leaf) return db_.GetIndexedStringArray(values, indices, base, leaf, count);
  if (count > kNvramMaxArray) return -1;
  const int n = db_.GetIndexedStringArray(values, indices, base, leaf, count);
  if (n <= 0 || !FindRow(base, leaf, kNvramDecryptOnRead)) return n;
  int kept = 0;
  for (int j = 0; j < n; ++j) {
    // Decrypting needs its own buffer, because values[kept] and the cipher text in values[j] are
    // the same slot until an entry is dropped.
    HvStringSlot plain;
    if (DecryptInto(values[j], plain, sizeof plain) != 0) continue;
    std::memcpy(values[kept], plain, sizeof plain);
    indices[kept] = indices[j];
    ++kept;
  }
  return kept;
}

// Everything is encrypted before the backend is called once, so a null entry or a value that
// cannot be encrypted returns -1 with nothing written. Values under keys that no row matches pass
// through by pointer, without a copy.
int IPCNVRAM::SetStringArray(const char* const* values, const char* const* keys, int count) {
  if (table_.count == 0 || count <= 0 || !values || !keys) return db_.SetStringArray(values, keys, count);
  if (count > kNvramMaxArray) return -1;
  std::vector<const char*> ptrs(static_cast<size_t>(count));
  // Sized once and never grown: ptrs keeps addresses into these slots, and a reallocation would
  // leave them dangling.
  std::vector<std::array<char, kHvSlotSize>> enc(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!values[i] || !keys[i]) return -1;
    ptrs[i] = values[i];
    if (FindRow(keys[i], keys[i], kNvramEncryptOnWrite)) {
      if (EncryptInto(values[i], enc[i].data()) != 0) return -1;
      ptrs[i] = enc[i].data();
    }
  }
  return db_.SetStringArray(ptrs.data(), keys, count);
}

// Without a matching write row the values go to the backend unchanged, and the limit on count is
// not applied here.
int IPCNVRAM::SetIndexedStringArray(const char* const* values, const char* base, const char* leaf, int count) {
  if (table_.count == 0 || count <= 0 || !values || !base || !leaf || !FindRow(base, leaf, kNvramEncryptOnWrite))
    return db_.SetIndexedStringArray(values, base, leaf, count);
  if (count > kNvramMaxArray) return -1;
  std::vector<const char*> ptrs(static_cast<size_t>(count));
  std::vector<std::array<char, kHvSlotSize>> enc(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!values[i] || EncryptInto(values[i], enc[i].data()) != 0) return -1;
    ptrs[i] = enc[i].data();
  }
  return db_.SetIndexedStringArray(ptrs.data(), base, leaf, count);
}

// The numeric and blob array forms pass straight through: neither directory nor pattern table has
// a part in them, so keys must be full.
int IPCNVRAM::GetIntArray(int32_t* values, int32_t* indices, const char* const* keys, int count) {
  return db_.GetIntArray(values, indices, keys, count);
}
int IPCNVRAM::GetInt64Array(int64_t* values, int32_t* indices, const char* const* keys, int count) {
  return db_.GetInt64Array(values, indices, keys, count);
}
int IPCNVRAM::GetIndexedIntArray(int32_t* values, int32_t* indices, const char* base, const char* leaf, int count) {
  return db_.GetIndexedIntArray(values, indices, base, leaf, count);
}
int IPCNVRAM::GetIndexedInt64Array(int64_t* values, int32_t* indices, const char* base, const char* leaf, int count) {
  return db_.GetIndexedInt64Array(values, indices, base, leaf, count);
}
int IPCNVRAM::SetIntArray(const int32_t* values, const char* const* keys, int count) {
  return db_.SetIntArray(values, keys, count);
}
int IPCNVRAM::SetInt64Array(const int64_t* values, const char* const* keys, int count) {
  return db_.SetInt64Array(values, keys, count);
}
int IPCNVRAM::SetBlobArray(const void* const* data, const int32_t* lengths, const char* const* keys, int count) {
  return db_.SetBlobArray(data, lengths, keys, count);
}

// Rewrites one stored plain value encrypted. A value that already decrypts
// under the pair is left alone (a repeated upgrade is harmless). A value that
// is a cipher block this pair cannot open (a store written under another
// installation's pair) is not plain text either: it is kept exactly as stored,
// unreadable here but never destroyed. A plain value too long to encrypt
// cannot be kept in clear and could never be read back through the table, so
// it is removed.
int IPCNVRAM::RewriteEncrypted(const char* key) {
  char work[kWorkSize];
  const int r = db_.GetString(work, kHvSlotSize, key);
  if (r == -1) return 0;  // absent
  // Only a value read whole can be a cipher block; a cut one goes on to the length test below.
  if (r == 0 && rsa_is_block_b64(work) == 1) {
    // One byte more than a block, so that a full block still fits with its terminator. A cut
    // result would otherwise pass for a value of another key pair.
    char plain[kRsaBlockSize + 1];
    const bool encrypted = DecryptInto(work, plain, sizeof plain) == 0;
    secret_wipe(plain, sizeof plain);
    secret_wipe(work, sizeof work);
    if (!encrypted)
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCNVRAM:: Stored value of %s is encrypted under another key pair, kept\n",
                   key);
    return 0;
  }
  if (r == kHvSqliteCut || strnlen(work, kWorkSize) > kNvramMaxSecret) {
    secret_wipe(work, sizeof work);
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCNVRAM:: Stored value of %s is too long to encrypt, removed\n", key);
    return db_.DeletePrefix(key);
  }
  HvStringSlot enc;
  const int e = EncryptInto(work, enc);
  // Wiped before the result is looked at, so the clear text is gone on the failure path as well.
  secret_wipe(work, sizeof work);
  if (e != 0) return -1;
  // Written through the backend because the key is already composed and the value already
  // encrypted; the member SetString would compose the key again.
  return db_.SetString(enc, key);
}

// Goes on after a failure, so one bad value does not keep the others in clear; the -1 is
// remembered in rc. Row prefixes are composed against the current directory, which is empty when
// Setup gets here.
int IPCNVRAM::EncryptExistingValues(const NvramKeyTable& table) {
  if (table.count > 0 && !table.rows) return -1;
  int rc = 0;
  for (int32_t t = 0; t < table.count; ++t) {
    const NvramKeyPattern& row = table.rows[t];
    if (row.operation != kNvramDecryptOnRead) continue;
    if (row.mode == kNvramSingleKey) {
      char k[kNvramKeySize];
      if (ComposeKey(row.prefix, k) != 0 || RewriteEncrypted(k) != 0) rc = -1;
    } else if (row.mode == kNvramIndexedKeys) {
      // Spares the 1280 lookups below when no stored key matches the row.
      if (CountMatching(row.prefix, row.substring) == 0) continue;
      char base[kNvramKeySize];
      if (ComposeKey(row.prefix, base) != 0) {
        rc = -1;
        continue;
      }
      // Indices may have gaps, so the walk does not stop at the first absent key; RewriteEncrypted
      // returns 0 for those.
      for (int i = 0; i < kNvramMaxArray; ++i) {
        HvStringSlot k;
        if (HvSqlite::FormatIndexedKey(k, base, i, row.substring) != 0 || RewriteEncrypted(k) != 0) rc = -1;
      }
    }
  }
  return rc;
}

namespace {

// The text is copied into a std::string, so the key pointer need not outlive the callback.
void kv_collect_key(const char* key, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(key); }

}  // namespace

// Unlike EncryptExistingValues it asks the store which keys match instead of building their names,
// so the row's mode and the index limit do not matter. A key listed under two rows is harmless:
// the second visit finds it encrypted.
int IPCNVRAM::EncryptPlainValues(const NvramKeyTable& table) {
  if (!HasKeyPair() || (table.count > 0 && !table.rows)) return -1;
  int rc = 0;
  for (int32_t t = 0; t < table.count; ++t) {
    const NvramKeyPattern& row = table.rows[t];
    if (row.operation != kNvramDecryptOnRead) continue;
    // Keys are gathered first and rewritten after the listing has ended, so the rows being listed
    // do not change under it.
    std::vector<std::string> keys;
    if (db_.ListKeysMatching(row.prefix, row.substring, &kv_collect_key, &keys) != 0) {
      rc = -1;
      continue;
    }
    for (const std::string& key : keys) {
      if (RewriteEncrypted(key.c_str()) != 0) rc = -1;
    }
  }
  return rc;
}

// A step that does not apply counts as done: with a null sink or another file name, steps 1 and 2
// return 0 and Upgrade still writes the new version, so the import is not tried again later. The
// path must not be null when a sink is given.
int IPCNVRAM::RunUpgradeStep(int step, const char* path, NvramLegacySink* legacy) {
  switch (step) {
    case 0:
      return EncryptExistingValues(nvram_upgrade_key_table());
    case 1:
      return (legacy && std::strstr(path, "dev.db")) ? ImportDevices(legacy) : 0;
    case 2:
      return (legacy && std::strstr(path, "appconfig.db")) ? ImportPreviewWindows(2, legacy) : 0;
    default:
      return 0;
  }
}

// The version is written last, after each step has succeeded. A failure anywhere leaves the old
// number, and the next Setup starts over from it, so the steps must bear being repeated.
int IPCNVRAM::Upgrade(int32_t version, const char* path, NvramLegacySink* legacy, const NvramKeyTable& table) {
  if (!HasKeyPair()) {
    // Without the pair nothing can be encrypted: the store keeps its version
    // and the next start with a readable key file upgrades it.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCNVRAM:: No key pair, the upgrade from version %d is held back\n",
                 static_cast<int>(version));
    return -1;
  }
  // Whatever version the store records, a credential it holds in clear is
  // encrypted before the store moves to the current version.
  if (EncryptPlainValues(table) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCNVRAM:: Stored credentials could not be encrypted, store stays at version %d\n",
                 static_cast<int>(version));
    return -1;
  }
  // The steps are cumulative: version 0 runs 0 to 3, version 2 runs only 2 and 3. Step 0 has to
  // come before step 1, because ImportDevices switches on decrypting reads, which fail on values
  // still in clear.
  for (int step = version; step <= 3; ++step) {
    if (RunUpgradeStep(step, path, legacy) != 0) {
      // Left at the old version so the next start runs the steps again.
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCNVRAM:: Upgrade step %d failed, store stays at version %d\n", step,
                   static_cast<int>(version));
      return -1;
    }
  }
  // The leading slash keeps the row at the root whatever the current directory is; it is stored as
  // "APPNVRAMVersion", the name Setup reads.
  if (SetInt(kNvramVersion, "/APPNVRAMVersion") != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCNVRAM:: Failed to write the store version\n");
    return -1;
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCNVRAM:: Store upgraded from version %d\n", static_cast<int>(version));
  return 0;
}

// The order matters: Upgrade needs the key pair in place, and the table comes after it because
// ImportDevices installs the application table, which would otherwise replace the caller's.
int IPCNVRAM::Setup(const char* path, const char* public_pem, const char* private_pem, NvramLegacySink* legacy,
                    const NvramKeyTable* table) {
  if (!path || Open(path) != 0) return -1;
  // Half a pair is refused and the store closed again. With both null, keys from an earlier Setup
  // are cleared so that HasKeyPair turns false.
  if (public_pem != nullptr || private_pem != nullptr) {
    if (!public_pem || !private_pem || SetPublicKey(public_pem) != 0 || SetPrivateKey(private_pem) != 0) {
      Close();
      return -1;
    }
  } else {
    public_key_[0] = '\0';
    secret_wipe(private_key_, sizeof private_key_);
  }
  const NvramKeyTable installed = table != nullptr ? *table : nvram_app_key_table();
  // The version row itself, not every key beginning with its name.
  int32_t version = 0;
  // A missing, unreadable or negative version counts as 0, so a new store also runs through the
  // steps once and ends at version 4.
  if (db_.GetInt(&version, "APPNVRAMVersion") != 0 || version < 0) version = 0;
  // The result is not passed on: after a failed upgrade the store is still open and usable, Setup
  // returns 0, and the recorded version makes the next Setup try again.
  if (version < kNvramVersion) Upgrade(version, path, legacy, installed);
  SetEncryptedKeyTable(installed);
  return 0;
}
