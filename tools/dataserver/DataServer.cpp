#include "DataServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace dataserver {
namespace fs = std::filesystem;

namespace {

// Options of the listening socket; accepted connections inherit them.
void SocketOptions(int sock) {
  int yes = 1;
  // Not the port sharing the server library sets by default: a second server
  // on a port in use must fail, not take half of its connections.
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Headers and body are separate writes; without this the body of a small
  // answer waits for the client's delayed acknowledgement.
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// Why 127.0.0.1:port cannot be listened on, found by trying it the same way.
std::string ListenFailure(int port) {
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return std::strerror(errno);
  SocketOptions(sock);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reason = "the server library gave no reason";
  if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(sock, 1) != 0)
    reason = std::strerror(errno);
  ::close(sock);
  return reason;
}

}  // namespace

struct DataServer::Impl {
  Options options;
  fs::path root;  // canonical
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::mutex logMutex;
  int port = 0;

  void LogLine(const httplib::Request& req, int status, std::uint64_t bytes) {
    if (options.log == nullptr) return;
    std::lock_guard lock(logMutex);
    *options.log << req.method << ' ' << req.path << ' ' << status << ' ' << bytes << std::endl;
  }

  // The file under root that path names, or nothing when it names none or
  // would leave root.
  std::optional<fs::path> Resolve(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return {};
    fs::path relative = fs::path(path.substr(1)).lexically_normal();
    for (const auto& part : relative) {
      if (part == "..") return {};
    }
    std::error_code ec;
    fs::path full = fs::canonical(root / relative, ec);
    if (ec) return {};
    // A link inside root may point anywhere; only what lies in root is served.
    auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (rootEnd != root.end()) return {};
    if (!fs::is_regular_file(full, ec)) return {};
    return full;
  }

  void Serve(const httplib::Request& req, httplib::Response& res) {
    auto file = Resolve(req.path);
    std::error_code ec;
    std::uint64_t size = file ? fs::file_size(*file, ec) : 0;
    auto stream = file && !ec ? std::make_shared<std::ifstream>(*file, std::ios::binary) : nullptr;
    if (!stream || !*stream) {
      res.status = 404;
      res.set_content("not found\n", "text/plain");
      LogLine(req, 404, res.body.size());
      return;
    }
    res.status = 200;
    if (size == 0) {  // a provider of no bytes never answers
      res.set_content("", "application/octet-stream");
      LogLine(req, 200, 0);
      return;
    }
    auto sent = std::make_shared<std::uint64_t>(0);
    const std::uint64_t rate = options.rate;
    const std::optional<std::uint64_t> cutAfter = options.cutAfter;
    // Small chunks under a rate limit so progress moves smoothly.
    const std::size_t chunkSize =
        rate > 0 ? static_cast<std::size_t>(std::clamp<std::uint64_t>(rate / 50, 1, 64 * 1024))
                 : 256 * 1024;
    const auto start = std::chrono::steady_clock::now();
    res.set_content_provider(
        static_cast<std::size_t>(size), "application/octet-stream",
        [this, stream, sent, rate, cutAfter, chunkSize, start, buffer = std::vector<char>()](
            std::size_t offset, std::size_t length, httplib::DataSink& sink) mutable {
          if (stopping) return false;
          std::size_t chunk = std::min(length, chunkSize);
          if (cutAfter) {
            if (offset >= *cutAfter) return false;  // closes the connection mid-body
            chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, *cutAfter - offset));
          }
          if (rate > 0) {
            const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(
                                             static_cast<double>(offset + chunk) / static_cast<double>(rate)));
            while (std::chrono::steady_clock::now() < due) {
              if (stopping || !sink.is_writable()) return false;
              std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                  due - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
            }
          }
          buffer.resize(chunk);
          stream->seekg(static_cast<std::streamoff>(offset));
          if (!stream->read(buffer.data(), static_cast<std::streamsize>(chunk))) return false;
          if (!sink.write(buffer.data(), chunk)) return false;
          *sent += chunk;
          return true;
        },
        [this, req_method = req.method, req_path = req.path, sent, size](bool) {
          if (options.log == nullptr) return;
          std::lock_guard lock(logMutex);
          *options.log << req_method << ' ' << req_path << ' ' << 200 << ' ' << *sent
                       << (*sent < size && req_method != "HEAD" ? " (cut)" : "") << std::endl;
        });
  }
};

DataServer::DataServer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  std::error_code ec;
  impl_->root = fs::canonical(impl_->options.root, ec);
  if (ec || !fs::is_directory(impl_->root)) {
    throw std::runtime_error("not a folder: " + impl_->options.root.string());
  }
  const auto& o = impl_->options;
  if (o.certFile.has_value() != o.keyFile.has_value()) {
    throw std::runtime_error("HTTPS needs both a certificate and a key");
  }
  if (o.certFile) {
    auto server = std::make_unique<httplib::SSLServer>(o.certFile->c_str(), o.keyFile->c_str());
    if (!server->is_valid()) {
      throw std::runtime_error("cannot use certificate " + o.certFile->string() + " with key " +
                               o.keyFile->string());
    }
    impl_->server = std::move(server);
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  impl_->server->set_socket_options(SocketOptions);
  impl_->server->set_tcp_nodelay(true);
  // Range requests get the whole file with a plain 200: the library would
  // otherwise add a Content-Range to a 200, or to a 404 whose body it cuts.
  // (It answers a malformed Range header with 416 before this runs.)
  impl_->server->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    const_cast<httplib::Request&>(req).ranges.clear();  // the request is the library's own, not const
    return httplib::Server::HandlerResponse::Unhandled;
  });
  Impl* impl = impl_.get();
  impl_->server->Get(R"(/.*)", [impl](const httplib::Request& req, httplib::Response& res) {
    impl->Serve(req, res);
  });
  auto notFound = [impl](const httplib::Request& req, httplib::Response& res) {
    res.status = 404;
    res.set_content("not found\n", "text/plain");
    impl->LogLine(req, 404, res.body.size());
  };
  impl_->server->Post(R"(/.*)", notFound);
  impl_->server->Put(R"(/.*)", notFound);
  impl_->server->Delete(R"(/.*)", notFound);
  impl_->server->Patch(R"(/.*)", notFound);
}

DataServer::~DataServer() { Stop(); }

int DataServer::Bind() {
  const int port = impl_->options.port == 0 ? impl_->server->bind_to_any_port("127.0.0.1")
                                            : (impl_->server->bind_to_port("127.0.0.1", impl_->options.port)
                                                   ? impl_->options.port
                                                   : -1);
  if (port <= 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(impl_->options.port) + ": " +
                             ListenFailure(impl_->options.port));
  }
  impl_->port = port;
  return port;
}

void DataServer::Listen() { impl_->server->listen_after_bind(); }

int DataServer::Start() {
  const int port = Bind();
  impl_->thread = std::thread([this] { Listen(); });
  // stop() is a no-op until the server runs; wait so Stop() always ends it.
  while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port;
}

void DataServer::Stop() {
  impl_->stopping = true;
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int DataServer::port() const { return impl_->port; }

bool DataServer::https() const { return impl_->options.certFile.has_value(); }

std::string DataServer::baseUrl() const {
  return std::string(https() ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

}  // namespace dataserver
