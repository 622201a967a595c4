// RSA helpers: PKCS#1 v1.5 encryption of short secrets under a PEM public key
// with base64 text on the encrypted side, decryption under a PEM private key,
// PEM armour for bare key bodies, and the per-installation key pair file.
// Reentrant: each call opens and frees its own library objects. Keys and
// buffers are owned by the caller. Failures print a line on standard output.
#pragma once
#include <cstddef>

// All keys are 1024-bit: one block is 128 bytes, its base64 text 172 characters.
constexpr size_t kRsaBlockSize = 128;
constexpr size_t kRsaMaxPlain = 117;  // PKCS#1 v1.5 room in one block
constexpr size_t kRsaB64Size = 173;   // base64 of one block and its terminator

// Encrypts len bytes (1-117) under the public key (PEM "PUBLIC KEY" text of at
// most 511 characters, or its bare base64 body) and writes the base64 text of
// the block into out (at least kRsaB64Size bytes), terminated. Result: the
// number of characters (172), or -1.
int rsa_public_encrypt_b64(const char* key_text, const void* data, int len, char* out);

// Decodes b64 (1-173 characters) and decrypts the block under the private key
// (PEM "PRIVATE KEY" text of at most 1,023 characters, or its bare body) into
// out (at least kRsaBlockSize bytes, not terminated). Result: the number of
// plain bytes, or -1 (bad text, wrong key, damaged block).
int rsa_private_decrypt_b64(const char* key_text, const char* b64, int b64_len, unsigned char* out);

// 1 when text is the 172-character base64 form of exactly one block (under
// whatever key it was made), else 0. Looks at the text only.
int rsa_is_block_b64(const char* text);

// Wraps a bare base64 key body into PEM armour ("PUBLIC KEY" when is_public,
// else "PRIVATE KEY"; 64-character lines; no line feed after the end line).
// -1 when an argument is null or the result does not fit out_cap, else 0.
int pem_wrap(int is_public, const char* body, char* out, size_t out_cap);

// Generates a fresh 1024-bit pair as PEM texts (public SubjectPublicKeyInfo,
// private PKCS#8). 0, or -1 (also when a text does not fit its buffer).
int rsa_generate_keypair_pem(char* public_pem, size_t public_cap, char* private_pem, size_t private_cap);

// Loads the installation's key pair from path (a PKCS#8 private key PEM file),
// or, when nothing exists at path, generates a pair and writes it there with
// mode 0600 (into a file of a unique name beside it, owner-only from its
// creation, synced, and given the name only while the path is still free, so a
// torn or empty file never appears and an existing one is never replaced; when
// another start placed its file first, that one is loaded and returned). The
// folder must be one only its owner may write. A file with wider permissions
// is narrowed to its owner. The public text is derived from the private key.
// 0, or -1 (logged once: an empty, unreadable or damaged file, not a 1024-bit
// RSA key, a missing folder or one others may write, buffers too small).
int rsa_keypair_load_or_create(const char* path, char* public_pem, size_t public_cap, char* private_pem,
                               size_t private_cap);
