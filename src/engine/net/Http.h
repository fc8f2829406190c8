// The engine's HTTP client.
//
// Transfers run on one network thread of the client's own (started by the
// first Send), so bytes and TLS work proceed between frames at full speed.
// The main thread sees each request through a snapshot that PollFrame()
// refreshes once per frame (Engine::Step calls it first thing); between two
// PollFrame() calls nothing a Request reports changes.
//
// Threads: every function here is main-thread only. Nothing calls back into
// the caller from the network thread.
//
// Two ways to receive a body. In memory (Get, GetText): the body is received
// into one buffer that is handed to the Request when it completes; text() and
// bytes() view it without copying and stay valid as long as the Request
// lives. To a file (GetFile): the network thread writes the body to a
// temporary file as it arrives and hashes it (SHA-256); before the request
// reports itself done the file is fsynced and closed, so filePath(),
// downloadedBytes() and sha256Hex() describe durable bytes.
//
// Ownership: a Request owns its transfer and its temporary file. Destroying
// (or assigning over) a Request releases it exactly once; a transfer still
// running is cancelled on the network thread. A file download that fails in
// any way, or is released before it is done, removes its temporary file; one
// that succeeded removes it on release unless the caller has renamed it away.
//
// Failure: a transfer that gets no complete answer (name lookup, refused
// connection, certificate or TLS failure, cut transfer, a redirect from https
// to another scheme or too many redirects, a body over the request's byte
// limit, a temporary file that cannot be written) ends as ConnectionError; an
// answer with an HTTP status of 400 or above ends as ProtocolError. error()
// tells which in plain text. Certificates are always validated against the
// system store; SetExtraCaFile adds a CA to it. The client sets no time limit
// of its own: a server that accepts and then stays silent keeps the request
// in progress.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine::http {

enum class Result { InProgress, Success, ConnectionError, ProtocolError };

// The byte limit of a text answer (a version mapping, a version record).
inline constexpr std::uint64_t kTextAnswerLimit = 1024 * 1024;
// Redirects followed before a request fails.
inline constexpr long kMaxRedirects = 10;

struct Transfer;  // shared between the Request and the network thread

class Request {
 public:
  // A GET request for url, received in memory with no byte limit; nothing is
  // sent until Send().
  static Request Get(std::string url);
  // The same, failing as soon as the body is known to exceed maxBytes: from
  // its Content-Length when given, else when more bytes arrive.
  static Request GetText(std::string url, std::uint64_t maxBytes = kTextAnswerLimit);
  // A GET whose body goes to a new temporary file ".<name>.tmp-<unique>" in
  // folder (which must exist) as it arrives, failing as soon as the body is
  // known to exceed maxBytes. Throws engine::ArgumentError when folder is
  // empty or name is not a plain file name; a folder that cannot take the
  // file is a ConnectionError of the request.
  static Request GetFile(std::string url, std::string folder, std::string name, std::uint64_t maxBytes);

  Request() = default;  // holds no transfer
  ~Request();
  Request(Request&& other) noexcept;
  Request& operator=(Request&& other) noexcept;
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Hands the transfer to the network thread. A second call does nothing.
  void Send();

  // True from the first PollFrame() that sees the transfer finished.
  bool IsDone() const;
  Result result() const;
  // Empty while in progress or after Success; the reason for a
  // connection error; the status line ("HTTP/1.1 404 Not Found") for a
  // protocol error.
  std::string error() const;
  // Received body bytes over Content-Length, 0..1; 0 while the length is
  // unknown, 1 once the request is done with an answer.
  float downloadProgress() const;
  // The body once done with an answer (Success or ProtocolError); absent
  // before that, after a connection error, and for a file download.
  std::optional<std::string_view> text() const;
  // The same bytes; empty when text() is absent.
  std::span<const std::uint8_t> bytes() const;
  // The final HTTP status; 0 until done, and after a connection error.
  long responseCode() const;
  // Body bytes received so far; once a file download is done with Success,
  // the size of its file.
  std::uint64_t downloadedBytes() const;
  // A file download done with Success: the path of its temporary file, and
  // the lowercase hex SHA-256 of its bytes. Absent otherwise.
  std::optional<std::string> filePath() const;
  std::optional<std::string> sha256Hex() const;

 private:
  explicit Request(std::shared_ptr<Transfer> transfer);
  void Release();

  std::shared_ptr<Transfer> transfer_;
};

// Refreshes every sent request's snapshot. Engine::Step calls it at the
// start of each frame.
void PollFrame();

// Waits until `until`, or until a sent transfer finishes, whichever comes
// first; true when one finished since the last PollFrame(). The player paces
// its frames with it, so a finished download is seen at once rather than a
// whole frame later.
bool WaitForCompletion(std::chrono::steady_clock::time_point until);

// Trusts the CA certificates of a PEM file in addition to the system store,
// for requests sent afterwards. Throws engine::IOError when the file cannot
// be read or holds no certificate; the previous setting then stays.
void SetExtraCaFile(std::string path);

// Transfers not yet fully released, counting the ones the network thread is
// still cancelling.
int LiveRequestCount();

// Stops the network thread; transfers still running end as ConnectionError
// at the next PollFrame(). A later Send() starts the thread again. Call it
// before the process exits (Engine::Shutdown does): the TLS library cleans
// up at exit, possibly under a transfer still running on the thread.
void Shutdown();
// Shutdown() and forgets the extra CA. Tests only.
void ResetForTests();

}  // namespace engine::http
