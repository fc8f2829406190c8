// A small file server for local data: serves one folder on 127.0.0.1 over
// HTTP, or HTTPS when given a certificate and key.
//
// Only GET (and HEAD) of files inside the folder are answered; anything else,
// a missing file or a path that would leave the folder is 404. Each request is
// logged as one line "METHOD PATH STATUS BYTES" to the log stream.
//
// For tests and scripts a download can be slowed to a byte rate (the body is
// streamed in chunks, so it spans many frames) or cut: the connection closes
// after a given number of body bytes.
//
// Threads: Start/Stop/port from one thread; requests are served on the
// server's own threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace dataserver {

struct Options {
  std::filesystem::path root;
  int port = 0;  // 0: any free port
  std::optional<std::filesystem::path> certFile;  // both set: HTTPS
  std::optional<std::filesystem::path> keyFile;
  std::uint64_t rate = 0;  // body bytes per second, 0: unlimited
  std::optional<std::uint64_t> cutAfter;  // close after this many body bytes
  std::ostream* log = nullptr;  // null: no request log
};

class DataServer {
 public:
  // Throws std::runtime_error when the folder does not exist or the
  // certificate or key cannot be used.
  explicit DataServer(Options options);
  ~DataServer();  // Stop()
  DataServer(const DataServer&) = delete;
  DataServer& operator=(const DataServer&) = delete;

  // Binds 127.0.0.1 and returns the port. Throws std::runtime_error on failure.
  int Bind();
  // Serves until Stop(); call after Bind().
  void Listen();
  // Bind() and Listen() on a thread of its own; returns the port.
  int Start();
  // Stops listening and ends running transfers; joins the thread of Start().
  void Stop();

  int port() const;
  bool https() const;
  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT"
  std::string baseUrl() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dataserver
