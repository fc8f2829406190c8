// The servers the HTTP client's tests talk to, all on 127.0.0.1: the data
// server on a folder of files (which can slow or cut a body), and a server of
// the fixture's own for what the data server never does: a body that never
// ends, a Content-Length far larger than what follows, redirects.
//
// The own server answers
//   /endless        a chunked body that never ends
//   /claims         Content-Length: 6000000000, then a trickle of bytes
//   /redirect?to=U  302 to U
//   /loop           302 to itself
//   /hello.txt      "hello, world\n"
// and counts the requests it gets.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DataServer.h"
#include "engine/net/Http.h"
#include "support/TempDir.h"
#include "support/TestCerts.h"

namespace nettest {

namespace fs = std::filesystem;

inline std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(gen());
  return out;
}

inline void WriteFile(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, hidden ones included.
inline std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

class OwnServer {
 public:
  explicit OwnServer(const testsupport::TestCerts* certs) {
    if (certs != nullptr)
      server_ = std::make_unique<httplib::SSLServer>(certs->serverCert.c_str(), certs->serverKey.c_str());
    else
      server_ = std::make_unique<httplib::Server>();
    server_->Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_chunked_content_provider("application/octet-stream",
                                       [this, chunk = std::string(64 * 1024, 'x')](std::size_t, httplib::DataSink& sink) {
                                         return !stopping_ && sink.write(chunk.data(), chunk.size());
                                       });
    });
    server_->Get("/claims", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content_provider(6'000'000'000, "application/octet-stream",
                               [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                 return !stopping_ && sink.write("trickle\n", 8);
                               });
    });
    server_->Get("/redirect", [this](const httplib::Request& req, httplib::Response& res) {
      ++requests;
      res.set_redirect(req.get_param_value("to"));
    });
    server_->Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_redirect("/loop");
    });
    server_->Get("/hello.txt", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content("hello, world\n", "text/plain");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    base_ = std::string(certs != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
  }
  ~OwnServer() {
    stopping_ = true;
    server_->stop();
    thread_.join();
  }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  const std::string& base() const { return base_; }
  std::atomic<int> requests{0};

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
  std::string base_;
};

class HttpFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_.emplace("starthost-http-net");
    root_ = tmp_->path();
    certs_ = testsupport::TestCerts::Generate(root_ / "certs");
    fs::create_directories(root_ / "www");
    WriteFile(root_ / "www" / "hello.txt", "hello, world\n");
    WriteFile(root_ / "www" / "empty.txt", "");
    large_ = RandomBytes(1024 * 1024 + 17, 11);
    WriteFile(root_ / "www" / "large.bin", large_);
  }
  static void TearDownTestSuite() { tmp_.reset(); }

  void SetUp() override {
    engine::http::ResetForTests();
    engine::http::SetExtraCaFile(certs_.caCert.string());
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // Connections close first, so no server waits out a kept-alive one.
    engine::http::ResetForTests();
    server_.reset();
    own_.clear();
  }

  // Starts a server of the fixture's own, over HTTPS or plain HTTP.
  OwnServer& Own(bool https) {
    own_.push_back(std::make_unique<OwnServer>(https ? &certs_ : nullptr));
    return *own_.back();
  }

  // Starts the data server on the test folder over HTTPS; returns its base URL.
  std::string Serve(std::uint64_t rate = 0, std::optional<std::uint64_t> cutAfter = {}) {
    dataserver::Options options;
    options.root = root_ / "www";
    options.certFile = certs_.serverCert;
    options.keyFile = certs_.serverKey;
    options.rate = rate;
    options.cutAfter = cutAfter;
    server_ = std::make_unique<dataserver::DataServer>(options);
    server_->Start();
    return server_->baseUrl();
  }

  static int RunUntilDone(const engine::http::Request& request, int maxFrames = 3000) {
    int frames = 0;
    while (!request.IsDone() && frames < maxFrames) {
      engine::http::PollFrame();
      ++frames;
      if (!request.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return frames;
  }

  static engine::http::Request Fetch(engine::http::Request request) {
    request.Send();
    RunUntilDone(request);
    return request;
  }

  static bool WaitForNoLiveRequests() {
    for (int i = 0; i < 500 && engine::http::LiveRequestCount() != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return engine::http::LiveRequestCount() == 0;
  }

  static inline std::optional<testsupport::TempDir> tmp_;
  static inline fs::path root_;
  static inline testsupport::TestCerts certs_;
  static inline std::string large_;
  testsupport::TempDir store_{"starthost-http-store"};
  const fs::path folder_ = store_.path() / "store";
  std::unique_ptr<dataserver::DataServer> server_;
  std::vector<std::unique_ptr<OwnServer>> own_;
};

}  // namespace nettest
