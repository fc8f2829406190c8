#include "support/TestCerts.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

struct Deleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(FILE* p) const { std::fclose(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter>;
using Cert = std::unique_ptr<X509, Deleter>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

Key NewKey() {
  Key key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// issuer/issuerKey null: self-signed.
Cert NewCert(EVP_PKEY* key, const char* commonName, long serial, bool isCa, X509* issuer,
             EVP_PKEY* issuerKey) {
  Cert cert(X509_new());
  Check(cert != nullptr, "X509_new");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("starthost tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (isCa) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1");
  }
  if (issuer != nullptr) AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  Check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

std::unique_ptr<FILE, Deleter> Open(const std::filesystem::path& path) {
  std::unique_ptr<FILE, Deleter> file(std::fopen(path.c_str(), "wb"));
  Check(file != nullptr, "opening a PEM file");
  return file;
}

void WriteCert(const std::filesystem::path& path, X509* cert) {
  Check(PEM_write_X509(Open(path).get(), cert) == 1, "writing a certificate");
}

void WriteKey(const std::filesystem::path& path, EVP_PKEY* key) {
  Check(PEM_write_PrivateKey(Open(path).get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "writing a key");
}

}  // namespace

TestCerts TestCerts::Generate(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  TestCerts out{folder / "ca.pem", folder / "server.pem", folder / "server.key",
                folder / "untrusted.pem", folder / "untrusted.key"};

  Key caKey = NewKey();
  Cert ca = NewCert(caKey.get(), "starthost test CA", 1, true, nullptr, nullptr);
  Key serverKey = NewKey();
  Cert server = NewCert(serverKey.get(), "127.0.0.1", 2, false, ca.get(), caKey.get());
  Key untrustedKey = NewKey();
  Cert untrusted = NewCert(untrustedKey.get(), "127.0.0.1", 3, false, nullptr, nullptr);

  WriteCert(out.caCert, ca.get());
  WriteCert(out.serverCert, server.get());
  WriteKey(out.serverKey, serverKey.get());
  WriteCert(out.untrustedCert, untrusted.get());
  WriteKey(out.untrustedKey, untrustedKey.get());
  return out;
}

}  // namespace testsupport
