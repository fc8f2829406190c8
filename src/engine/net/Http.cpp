/*
 * Runs HTTP transfers through libcurl's multi interface on one background thread and shows their
 * state to the main thread. Sending a Request hands its shared Transfer to the single Client,
 * whose thread starts it, receives the body into memory or a temporary file, and publishes the
 * outcome under the client's mutex. PollFrame moves that outcome into the main thread's snapshot,
 * which is what the getters read, so they show nothing new until it runs. Progress counters travel
 * through atomics instead. Requests, PollFrame and the wait and setup functions share unlocked
 * state, so they belong on the main thread.
 */
#include "engine/net/Http.h"

#include <curl/curl.h>
#include <sys/mman.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <filesystem>
#include <system_error>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/base/errors.h"
#include "engine/net/internal/DownloadFile.h"

namespace engine::http {
namespace {

// Counts Transfer objects, not running downloads: an unsent one counts, and so does a cancelled
// one until the network thread lets go of it. Atomic because the last reference may go on either
// thread.
std::atomic<int> liveTransfers{0};

// Curl hands the write callback at most this much at a time; large reads keep
// the per-chunk overhead (and the progress lock) small on fast links.
constexpr long kReceiveBufferSize = 256 * 1024;

// Owns parsed certificates and frees them once, hence no copying. Shared as const, so transfers
// already sent keep their set when the main thread installs another.
struct CaCerts {
  std::vector<X509*> certs;
  CaCerts() = default;
  CaCerts(const CaCerts&) = delete;
  CaCerts& operator=(const CaCerts&) = delete;
  ~CaCerts() {
    for (X509* cert : certs) X509_free(cert);
  }
};

}  // namespace

// What a Request shows. The network thread fills `published` under the
// client's mutex; PollFrame copies it into `snap`, which only the main thread
// touches.
struct State {
  bool done = false;
  Result result = Result::InProgress;
  std::string error;
  long code = 0;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;  // Content-Length, 0 when unknown
  // Tells an answer with an empty body (true, body "") from one whose body was not kept.
  bool hasBody = false;
  std::string body;
  std::optional<std::string> filePath;
  std::optional<std::string> sha256Hex;
};

// Where a body goes, and how much of it is taken.
struct Sink {
  std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max();
  bool toFile = false;
  std::string folder;  // of the temporary file
  std::string name;    // the temporary file's stem
};

// One request's whole state, divided by the thread that may touch each part. The Request, the
// client's queues and its active map share ownership, because curl holds raw pointers to this
// object and its error buffer while the transfer runs.
struct Transfer {
  Transfer(std::string u, Sink s) : url(std::move(u)), sink(std::move(s)) { ++liveTransfers; }
  ~Transfer() { --liveTransfers; }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  bool toFile() const { return sink.toFile; }

  const std::string url;
  const Sink sink;

  // Main thread only.
  bool sent = false;
  State snap;

  // Guarded by Client::mutex.
  State published;

  // Network thread only (set before the transfer is handed over).
  std::shared_ptr<const CaCerts> extraCa;
  // Null unless the transfer has a curl handle; Drop relies on this to ignore transfers that never
  // started or have already ended.
  CURL* easy = nullptr;
  std::string body;
  // The file of a file download; destroyed with the transfer, which removes
  // the file unless the caller renamed it away.
  internal::DownloadFile file;
  std::uint64_t got = 0;  // body bytes taken, in memory or in the file
  std::uint64_t total = 0;
  // Set once the final answer's Content-Length has been looked at, so that OnBody does not look
  // again.
  bool sized = false;
  std::string statusLine;
  // Why one of our callbacks aborted the transfer; Finish prefers it to curl's generic write
  // error.
  std::string writeError;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // Progress, written by the network thread for every chunk; atomics keep the
  // mutex out of the receive path.
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> totalSeen{0};
};

namespace {

class Client {
 public:
  static Client& Instance() {
    static Client client;
    return client;
  }
  ~Client() { Stop(); }

  // Does not throw when the thread cannot start: the transfer is published as already failed, and
  // the next PollFrame reports it like any other connection error.
  void Submit(std::shared_ptr<Transfer> transfer) {
    std::string failure;
    try {
      EnsureStarted();
    } catch (const std::exception& e) {
      failure = std::string("cannot start the network thread: ") + e.what();
    }
    std::lock_guard lock(mutex);
    if (!failure.empty()) {
      transfer->published.done = true;
      transfer->published.result = Result::ConnectionError;
      transfer->published.error = failure;
      return;
    }
    toAdd_.push_back(std::move(transfer));
    // Without the wakeup the network thread could sleep in curl_multi_poll for up to a second
    // before it saw the queue.
    curl_multi_wakeup(multi_);
  }

  // The queue takes over the caller's reference, so the transfer outlives its Request until the
  // network thread has detached it from curl.
  void Cancel(std::shared_ptr<Transfer> transfer) {
    if (!thread_.joinable()) return;  // shut down: nothing runs any more
    std::lock_guard lock(mutex);
    toCancel_.push_back(std::move(transfer));
    curl_multi_wakeup(multi_);
  }

  void Stop() {
    if (!thread_.joinable()) return;
    {
      // The lock must be released before the join, since Run takes the same mutex to read the
      // flag.
      std::lock_guard lock(mutex);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    // Only after the join, because Run uses the multi handle until it returns.
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
  }

  std::mutex mutex;
  // Signalled when a transfer finishes; finishedSincePoll is guarded by mutex.
  std::condition_variable finished;
  bool finishedSincePoll = false;
  // Main thread only.
  std::shared_ptr<const CaCerts> extraCa;
  // Raw pointers: Release must erase an entry before it gives up the Request's reference.
  std::unordered_set<Transfer*> polled;  // sent, not yet seen done

 private:
  Client() = default;

  // Also restarts the client after Stop, which leaves thread_ not joinable. curl's global setup
  // runs once, and its result is kept, so a failure there is reported again on later calls.
  void EnsureStarted() {
    if (thread_.joinable()) return;
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) throw Error(curl_easy_strerror(init));
    multi_ = curl_multi_init();
    if (multi_ == nullptr) throw Error("curl_multi_init failed");
    stopping_ = false;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (...) {
      curl_multi_cleanup(multi_);
      multi_ = nullptr;
      throw;
    }
  }

  // The network thread's loop: take the queued work, let curl move data, finish what is complete,
  // then sleep until a socket or a wakeup needs attention.
  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<Transfer>> adds, cancels;
      bool stop;
      {
        // Only the swaps happen under the lock. Start can call Publish, which locks the same
        // mutex, so handling the queues in here would deadlock.
        std::lock_guard lock(mutex);
        adds.swap(toAdd_);
        cancels.swap(toCancel_);
        stop = stopping_;
      }
      // Adds go before cancels: a transfer sent and cancelled within one round is started and then
      // dropped. The other way round, Drop would find no handle and the transfer would run on.
      for (auto& transfer : adds) Start(std::move(transfer));
      for (auto& transfer : cancels) Drop(*transfer);
      // Lets go of cancelled transfers now; otherwise this round would hold them, with their
      // bodies and files, through the poll below.
      cancels.clear();
      // Checked after the adds, so transfers queued just before a stop reach active_ and are
      // published as failed below.
      if (stop) break;

      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        // The fields are passed by value because msg is no longer valid once Finish removes the
        // handle.
        if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
      }
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    while (!active_.empty()) {
      // A copy of the pointer, not a reference into the map, keeps the transfer alive while Drop
      // erases its entry.
      auto transfer = active_.begin()->second;
      Publish(*transfer, Result::ConnectionError, "HTTP client shut down", 0, false);
      Drop(*transfer);
    }
  }

  // curl calls this for a new TLS context. The store takes its own reference to each certificate,
  // so CaCerts remains the owner of its own.
  static CURLcode AddExtraCa(CURL*, void* sslCtx, void* data) {
    // Adding to the context's own store keeps the system CAs it was given.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    for (X509* cert : static_cast<const CaCerts*>(data)->certs) {
      X509_STORE_add_cert(store, cert);  // a duplicate is harmless
    }
    // Errors left in the thread's OpenSSL queue, such as one for a duplicate, could be taken for a
    // failure of the handshake that follows.
    ERR_clear_error();
    return CURLE_OK;
  }

  // A large body faults in 2 MiB pages instead of 4 KiB ones, which is most
  // of the cost of receiving into memory.
  static void AdviseHugePages(char* data, size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = 2 * 1024 * 1024;
    if (size < 2 * kHuge) return;
    // Rounds the start up and the end down, so that only whole 2 MiB pages inside the buffer are
    // advised. A 6 MiB buffer at address 5 MiB spans 5 to 11 and gets 6 to 10. The 4 MiB minimum
    // above leaves at least one such page.
    const auto begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
  }

  // The scheme a URL names, lower-cased; empty for a relative reference.
  static std::string SchemeOf(std::string_view url) {
    std::string scheme;
    for (char c : url) {
      if (c == ':') return scheme;
      const auto u = static_cast<unsigned char>(c);
      if (!(std::isalpha(u) || (!scheme.empty() && (std::isdigit(u) || c == '+' || c == '-' || c == '.'))))
        return {};
      scheme += static_cast<char>(std::tolower(u));
    }
    return {};
  }

  static std::string OverLimit(std::uint64_t limit) {
    return "the answer is longer than the limit of " + std::to_string(limit) + " bytes";
  }

  // Takes the final answer's Content-Length; false, with the reason, when it
  // is over the limit, so that such a body is refused before any of it is read.
  static bool TakeContentLength(Transfer* t) {
    curl_off_t length = -1;
    curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // No length was given: total stays 0, and the limit is enforced chunk by chunk in OnBody.
    if (length < 0) return true;
    if (static_cast<std::uint64_t>(length) > t->sink.maxBytes) {
      t->writeError = "the answer's Content-Length of " + std::to_string(length) +
                      " bytes is over the limit of " + std::to_string(t->sink.maxBytes) + " bytes";
      return false;
    }
    t->total = static_cast<std::uint64_t>(length);
    t->totalSeen.store(t->total, std::memory_order_relaxed);
    return true;
  }

  // Stores one chunk in memory or in the file. Exceptions are turned into an error return here,
  // because they must not pass through curl's C code.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    try {
      if (!t->sized) {  // the end of the headers went unseen
        t->sized = true;
        if (!TakeContentLength(t)) return CURL_WRITEFUNC_ERROR;
      }
      if (!t->toFile() && t->body.empty() && t->total > t->body.capacity()) {
        // Reserve once so a large body never grows by doubling.
        t->body.reserve(static_cast<size_t>(t->total));
        AdviseHugePages(t->body.data(), t->body.capacity());
      }
      // Subtracting cannot wrap, as got never exceeds maxBytes, whereas got + length could. With a
      // limit of 100 and 90 taken, a chunk of 11 is refused and one of 10 is accepted.
      if (length > t->sink.maxBytes - t->got) {
        t->writeError = OverLimit(t->sink.maxBytes);
        return CURL_WRITEFUNC_ERROR;
      }
      if (t->toFile())
        t->file.Append(data, length);
      else
        t->body.append(data, length);
    } catch (const Error& e) {  // the file
      t->writeError = e.what();
      return CURL_WRITEFUNC_ERROR;
    } catch (const std::exception& e) {
      t->writeError = std::string("cannot hold the response body in memory: ") + e.what();
      return CURL_WRITEFUNC_ERROR;
    }
    t->got += length;
    t->received.store(t->got, std::memory_order_relaxed);
    return length;
  }

  // Called for every header line of every answer, redirects included. Any return other than the
  // line's length makes curl abort the transfer.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      t->statusLine.assign(line);  // the last response of a redirect chain wins
      return length;
    }
    const auto space = t->statusLine.find(' ');
    // The number after the first space: "HTTP/1.1 302 Found" gives 302. Without a status line it
    // is 0, which counts neither as a redirect nor as a final answer.
    const int status = space == std::string::npos ? 0 : std::atoi(t->statusLine.c_str() + space + 1);
    const bool redirect = status >= 300 && status < 400;
    constexpr std::string_view kLocation = "location:";
    if (redirect && line.size() >= kLocation.size() &&
        std::equal(kLocation.begin(), kLocation.end(), line.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
      std::string_view target = line.substr(kLocation.size());
      while (!target.empty() && (target.front() == ' ' || target.front() == '\t')) target.remove_prefix(1);
      char* current = nullptr;
      curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &current);
      const std::string scheme = SchemeOf(target);
      // An answer read over https never leads to one read in the clear.
      if (current != nullptr && SchemeOf(current) == "https" && !scheme.empty() && scheme != "https") {
        t->writeError = "redirect from https to " + scheme + " refused: " + std::string(target);
        return 0;
      }
    } else if (line.empty() && status >= 200 && !redirect) {
      // The blank line ends a final answer's headers. Interim 1xx answers and redirects are
      // excluded because their Content-Length does not describe the wanted body.
      t->sized = true;
      if (!TakeContentLength(t)) return 0;
    }
    return length;
  }

  // Decided once, from the first handle that asks, and reused for the life of the process. A
  // folder that cannot be opened counts as not hashed.
  static bool SystemCaFolderIsHashed(CURL* easy) {
    static const bool hashed = [easy] {
      char* folder = nullptr;
      if (curl_easy_getinfo(easy, CURLINFO_CAPATH, &folder) != CURLE_OK || folder == nullptr) return false;
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Looks for eight lower-case hex digits and ".0", as in "0a1b2c3d.0": ten characters, with
        // the first non-hex one at index 8.
        if (name.size() == 10 && name.ends_with(".0") &&
            name.find_first_not_of("0123456789abcdef") == 8) {
          return true;
        }
      }
      return false;
    }();
    return hashed;
  }

  // Creates the file and the curl handle and registers both. Each failure publishes an error and
  // returns before the transfer enters active_, so a handle made here must also be freed here.
  void Start(std::shared_ptr<Transfer> t) {
    if (t->toFile()) {
      try {
        t->file.Create(t->sink.folder, t->sink.name);
      } catch (const std::exception& e) {
        Publish(*t, Result::ConnectionError, e.what(), 0, false);
        return;
      }
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
      Publish(*t, Result::ConnectionError, "cannot create a transfer", 0, false);
      return;
    }
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    // Keeps curl from using signals, which do not suit a process with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     SchemeOf(t->url) == "https" ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Client::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Client::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    if (t->extraCa) {
      if (curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Client::AddExtraCa) != CURLE_OK) {
        Publish(*t, Result::ConnectionError, "this TLS library cannot add an extra CA", 0, false);
        curl_easy_cleanup(easy);
        t->easy = nullptr;
        return;
      }
      curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, t->extraCa.get());
      // A cached store is shared between connections; ours gets the extra CA.
      curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
      // Without the cache, the system bundle would be parsed again for every
      // connection; the system's hashed folder holds the same CAs and is read
      // only for the issuer a handshake asks for.
      if (SystemCaFolderIsHashed(easy)) curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    }
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      Publish(*t, Result::ConnectionError, "cannot start a transfer", 0, false);
      curl_easy_cleanup(easy);
      t->easy = nullptr;
      return;
    }
    // From here active_ keeps the transfer alive for the raw pointers given to curl above.
    active_.emplace(easy, std::move(t));
  }

  // Turns curl's result and the HTTP status into the request's Result. A curl failure wins over
  // any status, so a 200 whose body broke the size limit is a ConnectionError that still carries
  // code 200.
  void Finish(CURL* easy, CURLcode code) {
    auto it = active_.find(easy);
    if (it == active_.end()) return;
    Transfer& t = *it->second;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
      // The most specific reason first: our callback's, then curl's detailed text, then the
      // generic text for the code.
      std::string message = !t.writeError.empty()     ? t.writeError
                            : t.errorBuffer[0] != '\0' ? std::string(t.errorBuffer)
                                                       : std::string(curl_easy_strerror(code));
      Publish(t, Result::ConnectionError, std::move(message), status, false);
    } else if (status >= 400) {
      std::string message =
          t.statusLine.empty() ? "HTTP " + std::to_string(status) : t.statusLine;
      // An error answer's body is kept when it was received into memory; Publish removes it when
      // it went to a file.
      Publish(t, Result::ProtocolError, std::move(message), status, true);
    } else {
      std::string failure;
      if (t.toFile()) {
        try {
          t.file.Finish();  // durable before the request reports itself done
        } catch (const std::exception& e) {
          failure = e.what();
        }
      }
      if (failure.empty())
        Publish(t, Result::Success, "", status, true);
      else
        Publish(t, Result::ConnectionError, std::move(failure), status, false);
    }
    Drop(t);
  }

  // Records the final outcome for PollFrame. File removal and freeing the body come before the
  // lock, so the main thread does not wait for them.
  void Publish(Transfer& t, Result result, std::string error, long status, bool keepBody) {
    const std::uint64_t received = t.got;
    const bool fileKept = t.toFile() && result == Result::Success;
    if (t.toFile() && !fileKept) t.file.Remove();
    keepBody = keepBody && !t.toFile();
    // Swapping with an empty string releases the memory, which clear() would not promise to do.
    if (!keepBody) std::string().swap(t.body);
    std::lock_guard lock(mutex);
    State& p = t.published;
    p.done = true;
    p.result = result;
    p.error = std::move(error);
    p.code = status;
    p.downloaded = received;
    p.total = t.total;
    p.hasBody = keepBody;
    p.body = std::move(t.body);
    if (fileKept) {
      p.filePath = t.file.path();
      p.sha256Hex = t.file.sha256Hex();
    }
    // Set under the mutex that WaitForCompletion waits with, so a finish just before the wait is
    // not missed.
    finishedSincePoll = true;
    finished.notify_all();
  }

  // Detaches a transfer from curl. Calling it again does nothing, so a cancel that arrives after
  // the finish is harmless. The handle leaves the multi handle before it is freed.
  void Drop(Transfer& t) {
    if (t.easy == nullptr) return;
    CURL* easy = t.easy;
    t.easy = nullptr;
    curl_multi_remove_handle(multi_, easy);
    curl_easy_cleanup(easy);
    active_.erase(easy);  // may free t
  }

  std::thread thread_;
  CURLM* multi_ = nullptr;
  // Guarded by mutex.
  std::vector<std::shared_ptr<Transfer>> toAdd_, toCancel_;
  bool stopping_ = false;
  // Network thread only.
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
};

// Returns the earliest queued OpenSSL error and empties the queue, so that nothing carries over
// into a later call.
std::string OpenSslReason() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char buffer[256];
  ERR_error_string_n(code, buffer, sizeof buffer);
  return buffer;
}

}  // namespace

// The default Sink keeps the body in memory without a size limit. Nothing runs until Send.
Request Request::Get(std::string url) { return Request(std::make_shared<Transfer>(std::move(url), Sink{})); }

Request Request::GetText(std::string url, std::uint64_t maxBytes) {
  Sink sink;
  sink.maxBytes = maxBytes;
  return Request(std::make_shared<Transfer>(std::move(url), std::move(sink)));
}

Request Request::GetFile(std::string url, std::string folder, std::string name, std::uint64_t maxBytes) {
  // Bad arguments throw here, before a Transfer exists, instead of appearing later as a failed
  // request.
  if (folder.empty()) throw ArgumentError("GetFile: no folder for the temporary file");
  if (name.empty() || name.find('/') != std::string::npos)
    throw ArgumentError("GetFile: the file name \"" + name + "\" is not a plain name");
  return Request(std::make_shared<Transfer>(std::move(url), Sink{maxBytes, true, std::move(folder), std::move(name)}));
}

Request::Request(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}

Request::~Request() { Release(); }

Request::Request(Request&& other) noexcept : transfer_(std::move(other.transfer_)) {}

Request& Request::operator=(Request&& other) noexcept {
  // Without this check a self-assignment would cancel the request's own transfer.
  if (this != &other) {
    Release();
    transfer_ = std::move(other.transfer_);
  }
  return *this;
}

// Ends this Request's interest in its transfer. One not yet seen done is cancelled, even if the
// network thread has just finished it; Drop then finds no handle and ignores it.
void Request::Release() {
  if (!transfer_) return;
  if (transfer_->sent) {
    Client& client = Client::Instance();
    client.polled.erase(transfer_.get());
    if (!transfer_->snap.done) {
      client.Cancel(std::move(transfer_));
    }
  }
  transfer_.reset();
}

// A second call does nothing. The extra CAs are taken here, before the hand-over, so a later
// SetExtraCaFile affects only requests sent after it.
void Request::Send() {
  if (!transfer_ || transfer_->sent) return;
  Client& client = Client::Instance();
  transfer_->sent = true;
  transfer_->extraCa = client.extraCa;
  client.polled.insert(transfer_.get());
  client.Submit(transfer_);
}

bool Request::IsDone() const { return transfer_ && transfer_->snap.done; }

Result Request::result() const { return transfer_ ? transfer_->snap.result : Result::InProgress; }

std::string Request::error() const { return transfer_ ? transfer_->snap.error : std::string(); }

// 50 of 200 bytes gives 0.25. While the length is unknown it stays 0, then jumps to 1 when an
// answer completes; a connection error keeps the fraction reached.
float Request::downloadProgress() const {
  if (!transfer_) return 0.0f;
  const State& s = transfer_->snap;
  if (s.done && (s.result == Result::Success || s.result == Result::ProtocolError)) return 1.0f;
  if (s.total == 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(s.downloaded) /
                                           static_cast<double>(s.total)));
}

// The view points into the snapshot, so it must not outlive this Request's hold on the transfer.
// Absent for file downloads and connection errors.
std::optional<std::string_view> Request::text() const {
  if (!transfer_ || !transfer_->snap.done || !transfer_->snap.hasBody) return std::nullopt;
  return std::string_view(transfer_->snap.body);
}

// An empty span can mean an empty body or none; text() tells them apart.
std::span<const std::uint8_t> Request::bytes() const {
  auto body = text();
  if (!body) return {};
  return {reinterpret_cast<const std::uint8_t*>(body->data()), body->size()};
}

long Request::responseCode() const { return transfer_ && transfer_->snap.done ? transfer_->snap.code : 0; }

std::uint64_t Request::downloadedBytes() const { return transfer_ ? transfer_->snap.downloaded : 0; }

std::optional<std::string> Request::filePath() const {
  return transfer_ ? transfer_->snap.filePath : std::nullopt;
}

std::optional<std::string> Request::sha256Hex() const {
  return transfer_ ? transfer_->snap.sha256Hex : std::nullopt;
}

void PollFrame() {
  Client& client = Client::Instance();
  if (client.polled.empty()) return;
  std::lock_guard lock(client.mutex);
  // Cleared under the same lock that reads the outcomes, so a transfer finishing afterwards sets
  // it again for the next wait.
  client.finishedSincePoll = false;
  for (auto it = client.polled.begin(); it != client.polled.end();) {
    Transfer& t = **it;
    State& p = t.published;
    t.snap.downloaded = t.received.load(std::memory_order_relaxed);
    t.snap.total = t.totalSeen.load(std::memory_order_relaxed);
    if (p.done) {
      t.snap.downloaded = p.downloaded;
      t.snap.total = p.total;
      t.snap.done = true;
      t.snap.result = p.result;
      // Moving is fine because a finished transfer leaves polled below and its published state is
      // not read again.
      t.snap.error = std::move(p.error);
      t.snap.code = p.code;
      t.snap.hasBody = p.hasBody;
      t.snap.body = std::move(p.body);
      t.snap.filePath = std::move(p.filePath);
      t.snap.sha256Hex = std::move(p.sha256Hex);
      it = client.polled.erase(it);
    } else {
      ++it;
    }
  }
}

// The file is read completely before the new set is installed, so a failure throws and leaves the
// previous CAs in use.
void SetExtraCaFile(std::string path) {
  ERR_clear_error();
  BIO* bio = BIO_new_file(path.c_str(), "r");
  if (bio == nullptr) throw IOError("cannot read CA file " + path + ": " + OpenSslReason());
  auto certs = std::make_shared<CaCerts>();
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    certs->certs.push_back(cert);
  }
  BIO_free(bio);
  ERR_clear_error();  // the read loop ends on an expected "no start line"
  if (certs->certs.empty()) throw IOError("no certificate in CA file " + path);
  Client::Instance().extraCa = std::move(certs);
}

bool WaitForCompletion(std::chrono::steady_clock::time_point until) {
  Client& client = Client::Instance();
  // With nothing pending no finish can come, so this sleeps the whole time and returns false.
  if (client.polled.empty()) {
    std::this_thread::sleep_until(until);
    return false;
  }
  std::unique_lock lock(client.mutex);
  // The flag stays set until PollFrame, so waiting again without polling returns true at once.
  return client.finished.wait_until(lock, until, [&] { return client.finishedSincePoll; });
}

int LiveRequestCount() { return liveTransfers.load(); }

// Blocks until the network thread has ended. Unfinished requests become connection errors that the
// next PollFrame shows, and a later Send starts a new thread.
void Shutdown() { Client::Instance().Stop(); }

void ResetForTests() {
  Shutdown();
  Client::Instance().extraCa.reset();
}

}  // namespace engine::http
