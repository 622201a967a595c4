// Certificates made at run time for the loopback stand-ins: a small CA that issues
// server certificates, and self-signed server certificates. Nothing is stored in the
// repository; a stand-in that keeps its CA across starts stores identity() itself. A TestCa is immutable after Create
// (thread-safe to read).
#pragma once
#include <string>
#include <vector>

namespace standin {

struct TestCert {
  std::string cert_pem;
  std::string key_pem;
};

class TestCa {
 public:
  // A new CA (EC P-256 key, self-signed, CA:TRUE). ok() is false on failure.
  // validity_days also applies to the certificates it issues.
  static TestCa Create(const std::string& common_name, int validity_days = 7);
  // A CA from a stored certificate and key; ok() is false unless the key matches a
  // CA certificate.
  static TestCa FromPem(const TestCert& ca_identity, int validity_days = 7);
  bool ok() const { return !ca_.cert_pem.empty(); }
  const std::string& cert_pem() const { return ca_.cert_pem; }
  const TestCert& identity() const { return ca_; }

  // A server certificate signed by this CA for the common name, with the DNS names
  // and IP address texts as subject alternative names (both may be empty).
  TestCert Issue(const std::string& common_name, const std::vector<std::string>& dns_names,
                 const std::vector<std::string>& ip_texts) const;

  // A self-signed server certificate (what a device presents).
  static TestCert SelfSigned(const std::string& common_name, const std::vector<std::string>& dns_names,
                             const std::vector<std::string>& ip_texts);

 private:
  TestCert ca_;
  int validity_days_ = 7;
};

}  // namespace standin
