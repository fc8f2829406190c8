// Certificates for tests that talk HTTPS to a data server on 127.0.0.1.
//
// Generate() writes PEM files into a folder: a test CA, a server certificate
// for IP 127.0.0.1 signed by it, and a self-signed certificate for the same
// address that nothing trusts. Throws std::runtime_error on failure.
#pragma once

#include <filesystem>

namespace testsupport {

struct TestCerts {
  std::filesystem::path caCert;
  std::filesystem::path serverCert;
  std::filesystem::path serverKey;
  std::filesystem::path untrustedCert;
  std::filesystem::path untrustedKey;

  static TestCerts Generate(const std::filesystem::path& folder);
};

}  // namespace testsupport
