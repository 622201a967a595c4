#include "loopback/test_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace standin {
namespace {

std::string PemOfBio(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (ext == nullptr) return false;
  int rc = X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  return rc == 1;
}

// Builds and signs one certificate. issuer_cert/issuer_key null = self-signed.
TestCert MakeCert(const std::string& cn, bool is_ca, const std::vector<std::string>& dns,
                  const std::vector<std::string>& ips, X509* issuer_cert, EVP_PKEY* issuer_key, int validity_days) {
  TestCert out;
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  BIO* cbio = BIO_new(BIO_s_mem());
  BIO* kbio = BIO_new(BIO_s_mem());
  bool ok = key != nullptr && cert != nullptr && cbio != nullptr && kbio != nullptr;
  if (ok) {
    unsigned char serial[8];
    ok = RAND_bytes(serial, sizeof serial) == 1;
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    ok = ok && bn != nullptr && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
  }
  if (ok) {
    X509_set_version(cert, 2);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), static_cast<long>(validity_days) * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Omnel test"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    X509* signer = issuer_cert != nullptr ? issuer_cert : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    ok = AddExtension(cert, signer, NID_basic_constraints, is_ca ? "critical,CA:TRUE" : "critical,CA:FALSE") &&
         AddExtension(cert, signer, NID_key_usage,
                      is_ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature") &&
         AddExtension(cert, signer, NID_subject_key_identifier, "hash");
    if (ok && issuer_cert != nullptr) {
      ok = AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    }
    std::string san;
    for (const auto& d : dns) san += (san.empty() ? "" : ",") + std::string("DNS:") + d;
    for (const auto& ip : ips) san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
    if (ok && !san.empty()) ok = AddExtension(cert, signer, NID_subject_alt_name, san);
    if (ok && !is_ca) ok = AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    ok = ok && X509_sign(cert, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0;
  }
  if (ok && PEM_write_bio_X509(cbio, cert) == 1 &&
      PEM_write_bio_PrivateKey(kbio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
    out.cert_pem = PemOfBio(cbio);
    out.key_pem = PemOfBio(kbio);
  }
  BIO_free(cbio);
  BIO_free(kbio);
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

X509* ParseCert(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = bio != nullptr ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  return cert;
}

EVP_PKEY* ParseKey(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = bio != nullptr ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  return key;
}

}  // namespace

TestCa TestCa::Create(const std::string& common_name, int validity_days) {
  TestCa ca;
  ca.validity_days_ = validity_days;
  ca.ca_ = MakeCert(common_name, true, {}, {}, nullptr, nullptr, validity_days);
  return ca;
}

TestCa TestCa::FromPem(const TestCert& ca_identity, int validity_days) {
  TestCa ca;
  ca.validity_days_ = validity_days;
  X509* cert = ParseCert(ca_identity.cert_pem);
  EVP_PKEY* key = ParseKey(ca_identity.key_pem);
  if (cert != nullptr && key != nullptr && X509_check_private_key(cert, key) == 1 && X509_check_ca(cert) != 0) {
    ca.ca_ = ca_identity;
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  return ca;
}

TestCert TestCa::Issue(const std::string& common_name, const std::vector<std::string>& dns_names,
                       const std::vector<std::string>& ip_texts) const {
  X509* cert = ParseCert(ca_.cert_pem);
  EVP_PKEY* key = ParseKey(ca_.key_pem);
  TestCert out;
  if (cert != nullptr && key != nullptr) {
    out = MakeCert(common_name, false, dns_names, ip_texts, cert, key, validity_days_);
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

TestCert TestCa::SelfSigned(const std::string& common_name, const std::vector<std::string>& dns_names,
                            const std::vector<std::string>& ip_texts) {
  return MakeCert(common_name, false, dns_names, ip_texts, nullptr, nullptr, 7);
}

}  // namespace standin
