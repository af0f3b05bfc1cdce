#pragma once
// A real HTTP server for tests of the web client and what uses it: 127.0.0.1 on an
// ephemeral port, one connection at a time, every request answered with the reply set
// last. Never reachable from outside this machine.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace lb::testing {

// A tiny HTTP/1.1 server on 127.0.0.1 with an ephemeral port, one connection at a time,
// answering every request with the current reply.
class LocalHttpServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    bool sendLength = true;  // false: the body ends when the connection closes
    bool hang = false;       // never answer; hold the connection until the client leaves
  };

  LocalHttpServer() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0)
      ADD_FAILURE() << "the test server could not listen";
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    worker = std::thread([this] { Serve(); });
  }
  ~LocalHttpServer() {
    stop = true;
    worker.join();
    ::close(listener);
  }

  void Set(Reply value) {
    std::lock_guard lock(mutex);
    reply = std::move(value);
  }
  std::string Url(const std::string& path = "/MobileGames/time.php") const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  int hits() const { return hitCount; }
  std::string lastRequest() const {
    std::lock_guard lock(mutex);
    return request;
  }

 private:
  bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop) {
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }

  void Serve() {
    while (WaitReadable(listener)) {
      const int client = ::accept(listener, nullptr, nullptr);
      if (client < 0) continue;
      std::string received;
      char buffer[4096];
      while (received.find("\r\n\r\n") == std::string::npos && WaitReadable(client)) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
      }
      Reply now;
      {
        std::lock_guard lock(mutex);
        request = received;
        now = reply;
      }
      ++hitCount;
      if (now.hang) {
        // Until the client gives up (its end closes) or the test ends.
        while (WaitReadable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
        }
      } else {
        std::string head = "HTTP/1.1 " + std::to_string(now.status) + " X\r\nConnection: close\r\n";
        if (now.sendLength) head += "Content-Length: " + std::to_string(now.body.size()) + "\r\n";
        const std::string all = head + "\r\n" + now.body;
        size_t sent = 0;
        while (sent < all.size()) {
          const ssize_t n = ::send(client, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<size_t>(n);
        }
      }
      ::close(client);
    }
  }

  int listener = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> hitCount{0};
  mutable std::mutex mutex;
  Reply reply;
  std::string request;
  std::thread worker;
};

// A port on this machine that nothing listens on.
inline int ClosedLocalPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace lb::testing
