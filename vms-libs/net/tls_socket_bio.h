// A socket BIO over the platform layer for TLS connections: writes never raise
// SIGPIPE when the peer has gone (the library's own socket BIO writes without
// MSG_NOSIGNAL). The BIO keeps the descriptor and never closes it; the caller
// frees the BIO (SSL_set_bio hands it to the SSL object). Thread-safe.
#pragma once
#include <openssl/bio.h>

// Null when the BIO cannot be made.
BIO* tls_new_socket_bio(int fd);
