// starthost-dataserver: serves a folder on 127.0.0.1 for the host's tests,
// scripts and demos.
#include <cstdio>
#include <iostream>

#include "DataServer.h"
#include "cli/ToolCli.h"

int main(int argc, char** argv) {
  CLI::App app{"Serves a folder on 127.0.0.1 over HTTP, or HTTPS with --cert and --key."};
  dataserver::Options options;
  std::string root, cert, key;
  std::uint64_t cutAfter = 0;
  app.add_option("folder", root, "Folder to serve")->required()->check(CLI::ExistingDirectory);
  app.add_option("--port", options.port, "Port on 127.0.0.1; 0 picks a free one")
      ->default_val(0)
      ->check(toolcli::WholeNumber(0, 65535));
  auto* certOpt = app.add_option("--cert", cert, "Server certificate (PEM) for HTTPS")
                      ->check(CLI::ExistingFile);
  auto* keyOpt = app.add_option("--key", key, "Private key (PEM) of the certificate")
                     ->check(CLI::ExistingFile);
  // Each option requires the other, so --cert alone is a usage error with status 2, before the
  // DataServer constructor could throw and turn it into status 1.
  certOpt->needs(keyOpt);
  keyOpt->needs(certOpt);
  // The minimum is 1 because a rate of 0 means unlimited; that is what leaving the option out
  // gives.
  app.add_option("--rate", options.rate, "Limit file bodies to BYTES_PER_SECOND")
      ->check(toolcli::WholeNumber(1, UINT64_MAX));
  auto* cutOpt = app.add_option("--cut-after", cutAfter,
                                "Close the connection after sending this many bytes of a file body")
                     ->check(toolcli::WholeNumber(0, UINT64_MAX));
  toolcli::Conventions(app, "starthost-dataserver");
  if (auto status = toolcli::Parse(app, argc, argv)) return *status;

  options.root = root;
  if (!cert.empty()) {
    options.certFile = cert;
    options.keyFile = key;
  }
  // Zero is a valid limit, so the count, not the value, tells whether the option was given:
  // --cut-after 0 closes before the first body byte, while no option sends the whole file.
  if (cutOpt->count() > 0) options.cutAfter = cutAfter;
  options.log = &std::cerr;
  try {
    dataserver::DataServer server(options);
    // Must precede baseUrl(): with --port 0 the real port is known only after binding.
    server.Bind();
    // The flush matters, since Listen() then blocks and a script reading a pipe would wait for
    // this line.
    std::cout << "listening on " << server.baseUrl() << std::endl;
    server.Listen();
  } catch (const std::exception& e) {
    std::cerr << "starthost-dataserver: " << e.what() << std::endl;
    return toolcli::kRunFailure;
  }
  return 0;
}
