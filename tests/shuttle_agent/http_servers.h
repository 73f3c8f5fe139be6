// Servers on loopback for the agent's tests: nginx as a user would have
// it (started here on a free port with a throw-away configuration), and a
// small scripted server for what nginx will not do on request (a body cut
// midway, a body held back until the test lets it go).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "program.h"
#include "temp_folder.h"

namespace limn::test {

// A port nothing listens on right now.
inline int free_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

inline bool port_open(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

inline std::optional<std::string> find_nginx() {
  for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
    if (std::filesystem::exists(p)) return std::string(p);
  return std::nullopt;
}

// nginx serving `root()` on 127.0.0.1:port(), PUT allowed; stopped (and
// waited for) when the object goes.
class Nginx {
 public:
  explicit Nginx(const std::string& binary) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_.path() / "www");
    fs::create_directories(dir_.path() / "body");
    for (int attempt = 0; attempt < 5 && !program_; ++attempt) {
      port_ = free_port();
      const std::string d = dir_.path().string();
      std::ofstream(d + "/nginx.conf") << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                                       << "pid " << d << "/nginx.pid;\nerror_log " << d << "/error.log;\n"
                                       << "events { worker_connections 64; }\n"
                                       << "http {\n  access_log off;\n"
                                       << "  client_body_temp_path " << d << "/body;\n"
                                       << "  proxy_temp_path " << d << "/body;\n"
                                       << "  fastcgi_temp_path " << d << "/body;\n"
                                       << "  uwsgi_temp_path " << d << "/body;\n"
                                       << "  scgi_temp_path " << d << "/body;\n"
                                       << "  server {\n    listen 127.0.0.1:" << port_ << ";\n"
                                       << "    root " << d << "/www;\n"
                                       << "    location / { dav_methods PUT; client_max_body_size 64m; }\n"
                                       << "  }\n}\n";
      std::unique_ptr<limn::test::Program> nginx;
      try {
        nginx = std::make_unique<limn::test::Program>(limn::test::Launch{
            .args = {binary, "-c", d + "/nginx.conf", "-p", d + "/", "-e", d + "/error.log"},
            .capture_output = false,
            .errors = limn::test::Launch::Errors::kInherit});
      } catch (const std::runtime_error&) {
        return;
      }
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      bool up = false;
      while (!(up = port_open(port_)) && std::chrono::steady_clock::now() < until && nginx->running())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // One that did not come up is killed as it goes.
      if (up) program_ = std::move(nginx);
    }
  }
  ~Nginx() {
    if (program_) program_->stop(SIGTERM, std::chrono::seconds(10));
  }
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  bool running() const { return program_ != nullptr; }
  int port() const { return port_; }
  std::filesystem::path root() const { return dir_.path() / "www"; }
  std::string error_log() const { return limn::test::read_bytes(dir_.path() / "error.log"); }

 private:
  test::TempFolder dir_{"limn-nginx"};
  int port_ = 0;
  std::unique_ptr<limn::test::Program> program_;
};

// Answers every GET with `size` bytes of the body it was given: "/cut"
// sends a tenth of it and closes (the client sees a short body); "/stall"
// sends the headers only, "/silent" nothing at all, and any other path
// half the body, each the rest once release() was called.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::string body) : body_(std::move(body)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("scripted server: no socket");
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { serve(); });
  }
  ~ScriptedServer() {
    release();
    stopping_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    acceptor_.join();
    for (auto& t : connections_) t.join();
    ::close(listen_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const { return port_; }
  void release() { released_ = true; }
  // How many requests have been read whole.
  int requests() const { return requests_; }

 private:
  void serve() {
    for (;;) {
      const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      if (stopping_) {
        ::close(c);
        return;
      }
      connections_.emplace_back([this, c] { answer(c); });
    }
  }
  void send_all(int c, const char* p, std::size_t n) {
    while (n > 0) {
      const ssize_t w = ::send(c, p, n, MSG_NOSIGNAL);
      if (w <= 0) return;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
  }
  void answer(int c) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    ++requests_;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                             "\r\nConnection: close\r\n\r\n";
    const bool silent = request.find("GET /silent") == 0;
    if (!silent) send_all(c, head.data(), head.size());
    if (request.find("GET /cut") == 0) {
      send_all(c, body_.data(), body_.size() / 10);
    } else {
      const std::size_t first = silent || request.find("GET /stall") == 0 ? 0 : body_.size() / 2;
      send_all(c, body_.data(), first);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!released_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (silent) send_all(c, head.data(), head.size());
      send_all(c, body_.data() + first, body_.size() - first);
    }
    ::close(c);
  }

  std::string body_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> released_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread acceptor_;
  std::vector<std::thread> connections_;
};

}  // namespace limn::test
