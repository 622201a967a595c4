// IPCNVRAM: the key-value settings store (appconfig.db): keys relative to a current
// directory, typed values, RSA encryption of string values whose keys match the pattern table.
// Thread-safe per call, except the current directory and key pair (instance state: set
// before sharing, or hold the directory for a group of calls). The caller hands in the
// key pair (rsa_keypair_load_or_create) and keeps the rows of an installed pattern table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "devicemodel/hv_sqlite.h"

class NvramLegacySink;

// Front-end results beside 0 and -1.
enum { kNvramCut = 1 };  // a string was read but cut to the caller's buffer

// One row of an encrypted-key pattern table. A composed key matches when it
// begins with prefix and contains substring (byte for byte, case-sensitive).
struct NvramKeyPattern {
  char prefix[128];
  char substring[128];
  int32_t mode;       // kNvramSingleKey or kNvramIndexedKeys
  int32_t operation;  // kNvramEncryptOnWrite or kNvramDecryptOnRead
};

enum : int32_t {
  kNvramSingleKey = 2,    // the row names the key given by its prefix
  kNvramIndexedKeys = 3,  // the row names the keys "%s%d/%s" (prefix, i, substring)
  kNvramEncryptOnWrite = 1,
  kNvramDecryptOnRead = 2,
};

struct NvramKeyTable {
  int32_t count;
  const NvramKeyPattern* rows;
};

// The 14 rows installed on the app-config store, and the 4 rows of upgrade step 0.
NvramKeyTable nvram_app_key_table();
NvramKeyTable nvram_upgrade_key_table();

// Sizes of the instance's fields (with terminator).
constexpr size_t kNvramKeySize = 128;
constexpr size_t kNvramPublicKeySize = 640;
constexpr size_t kNvramPrivateKeySize = 1280;
// Largest value SetString takes, and largest an encrypted value may have.
constexpr size_t kNvramMaxString = 175;
constexpr size_t kNvramMaxSecret = 116;
// Largest array handled while a pattern table is installed; also the highest
// index + 1 the upgrade walks for indexed keys.
constexpr int kNvramMaxArray = 1280;
// Name of the installation's key-pair file in the data folder (mode 0600).
constexpr char kNvramKeyFileName[] = "nvram_key.pem";
// The version a store ends at after Setup.
constexpr int32_t kNvramVersion = 4;

class IPCNVRAM {
 public:
  IPCNVRAM();
  ~IPCNVRAM();
  IPCNVRAM(const IPCNVRAM&) = delete;
  IPCNVRAM& operator=(const IPCNVRAM&) = delete;

  // Empties the current directory and opens the file. 0, or -1.
  int Open(const char* path);
  // Forgets the pattern table and closes the file. 0, or -1.
  int Close();
  HvSqlite& Backend() { return db_; }

  // Copy PEM texts (public: SubjectPublicKeyInfo, private: PKCS#8; the bare
  // base64 body works too). 0, or -1 when the text does not fit its field.
  int SetPublicKey(const char* pem);
  int SetPrivateKey(const char* pem);
  // Replaces the installed pattern table (count 0 or null rows: none).
  void SetEncryptedKeyTable(const NvramKeyTable& table);

  // Directory handling; -1 (directory unchanged) when the result would not fit.
  int SetDirectory(const char* path);
  int EnterDirectory(const char* name);  // appends "/" and name, also when empty
  void ResetDirectory();
  const char* Directory() const { return dir_; }
  // Composes key against the current directory ("/X" is absolute and gives "X").
  // 0, or -1 when the result would exceed 127 characters.
  int ComposeKey(const char* key, char (&out)[kNvramKeySize]) const;

  // Deletes the composed key and every key below it. 0, or -1.
  int DeleteKey(const char* key);
  // Number of stored keys beginning with the composed key (ASCII case-insensitive,
  // "%" and "_" literal); 0 also when the query fails.
  int32_t Exists(const char* key);
  // Number of stored keys containing the composed key and text.
  int32_t CountMatching(const char* key, const char* text);

  int GetInt(int32_t* value, const char* key);
  int GetInt64(int64_t* value, const char* key);
  int GetUInt64(uint64_t* value, const char* key);
  // Reads and, for a key matching a decrypting row, decrypts. 0; kNvramCut when
  // a plain value is cut to cap-1 characters (a decrypted one is cut silently:
  // the result is that of reading the cipher text); -1 when absent, unreadable
  // or decryption fails (out untouched).
  int GetString(char* out, size_t cap, const char* key);
  int GetBlob(void* out, size_t cap, const char* key, size_t* len = nullptr);

  // Update the one column when the key exists, else insert. 0, or -1.
  int SetInt(int32_t value, const char* key);
  int SetInt64(int64_t value, const char* key);
  int SetUInt64(uint64_t value, const char* key);
  // Encrypts for a key matching an encrypting row; -1 and nothing stored when
  // the value is longer than kNvramMaxString, or (encrypted key) longer than
  // kNvramMaxSecret or the key pair is unusable.
  int SetString(const char* value, const char* key);
  int SetBlob(const void* data, size_t len, const char* key);

  // Array forms: keys are already composed; results as in HvSqlite. String
  // values are decrypted/encrypted per the table; an entry that cannot be
  // decrypted is left out of the result, one that cannot be encrypted fails
  // the whole write.
  int GetStringArray(HvStringSlot* values, int32_t* indices, const char* const* keys, int count);
  int GetIndexedStringArray(HvStringSlot* values, int32_t* indices, const char* base, const char* leaf, int count);
  int SetStringArray(const char* const* values, const char* const* keys, int count);
  int SetIndexedStringArray(const char* const* values, const char* base, const char* leaf, int count);
  int GetIntArray(int32_t* values, int32_t* indices, const char* const* keys, int count);
  int GetInt64Array(int64_t* values, int32_t* indices, const char* const* keys, int count);
  int GetIndexedIntArray(int32_t* values, int32_t* indices, const char* base, const char* leaf, int count);
  int GetIndexedInt64Array(int64_t* values, int32_t* indices, const char* base, const char* leaf, int count);
  int SetIntArray(const int32_t* values, const char* const* keys, int count);
  int SetInt64Array(const int64_t* values, const char* const* keys, int count);
  int SetBlobArray(const void* const* data, const int32_t* lengths, const char* const* keys, int count);

  // Upgrade step 0: encrypts the stored plain values named by the table's
  // decrypting rows. Values already encrypted under the pair are left alone,
  // so a repeated run is harmless. 0, or -1 when a value could not be rewritten.
  int EncryptExistingValues(const NvramKeyTable& table);

  // Encrypts in place every stored value in clear whose key matches a
  // decrypting row of the table (any mode; keys matched as the table matches
  // them on read). Values already encrypted under the pair are left alone; one
  // too long to encrypt is removed. 0, or -1 (also without a key pair).
  int EncryptPlainValues(const NvramKeyTable& table);

  // The app-config open: opens path, installs the key pair and, for a stored
  // "/APPNVRAMVersion" below 4, encrypts every credential still in clear (over
  // the decrypting rows of the table to install), runs the upgrade steps the
  // version asks for and writes version 4, only when all of it succeeded.
  // Then installs the table (null: the 14-row table; its rows stay the
  // caller's). legacy (may be null) carries the legacy device and preview rows
  // to the device list. Both keys null: a store without a key pair, whose
  // encrypted keys refuse every write and read and whose upgrade is held back.
  // -1 when the open fails (or one key alone is given, or a key does not
  // fit), else 0.
  int Setup(const char* path, const char* public_pem, const char* private_pem, NvramLegacySink* legacy,
            const NvramKeyTable* table = nullptr);
  // False for a store set up without a key pair.
  bool HasKeyPair() const { return public_key_[0] != '\0' && private_key_[0] != '\0'; }

  // Legacy imports run by the upgrade (defined with the legacy hooks).
  int ImportDevices(NvramLegacySink* legacy);
  int ImportPreviewWindows(int step, NvramLegacySink* legacy);

 private:
  const NvramKeyPattern* FindRow(const char* prefix_text, const char* substring_text, int32_t operation) const;
  int DecryptInto(const char* cipher, char* out, size_t cap) const;
  int EncryptInto(const char* plain, HvStringSlot out) const;
  int RewriteEncrypted(const char* composed_key);
  int RunUpgradeStep(int step, const char* path, NvramLegacySink* legacy);
  int Upgrade(int32_t version, const char* path, NvramLegacySink* legacy, const NvramKeyTable& table);

  char dir_[kNvramKeySize];
  char public_key_[kNvramPublicKeySize];
  char private_key_[kNvramPrivateKeySize];
  NvramKeyTable table_;
  HvSqlite db_;
};
