#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace lb {
namespace {

// A tiny HTTP/1.1 server on 127.0.0.1 with an ephemeral port, one connection at a time,
// answering every request with the current reply.
class LocalServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    bool sendLength = true;  // false: the body ends when the connection closes
    bool hang = false;       // never answer; hold the connection until the client leaves
  };

  LocalServer() {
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
  ~LocalServer() {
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
int ClosedPort() {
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

// Asks once and runs frames until the reply is handed over. The wall-clock bound only
// keeps a broken client from hanging the suite.
std::optional<HttpReply> Fetch(HttpClient& client, const std::string& url) {
  std::optional<HttpReply> answer;
  int calls = 0;
  client.Get(url, [&](const HttpReply& reply) {
    answer = reply;
    ++calls;
  });
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!answer && std::chrono::steady_clock::now() < giveUp) {
    client.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < 3; ++i) client.Update();
  EXPECT_LE(calls, 1) << "a reply is handed over once";
  EXPECT_EQ(client.openCount(), 0);
  return answer;
}

TEST(HttpClientAddress, HttpsAnywherePlainHttpOnlyToThisMachine) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://games.example/MobileGames/time.php", true},
      {"HTTPS://games.example", true},
      {"http://127.0.0.1:8080/MobileGames/time.php", true},
      {"http://127.3.4.5/", true},
      {"http://localhost/x", true},
      {"http://LOCALHOST:99/x", true},
      {"http://[::1]:8080/x", true},
      {"http://games.example/MobileGames/time.php", false},
      {"http://10.0.0.1/", false},
      {"http://127.0.0.1.games.example/", false},
      {"http://127.0.0.1@games.example/", false},
      {"http://localhost.games.example/", false},
      {"ftp://127.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"games.example/time.php", false},
      {"https://", false},
      {"", false},
      {"https://games.example/a b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAllowedWebAddress(c.url), c.allowed) << c.url;
}

TEST(HttpClient, RefusedAddressAnswersLaterWithoutTouchingTheNetwork) {
  HttpClient client;
  bool called = false;
  HttpReply got;
  client.Get("http://games.example/MobileGames/time.php", [&](const HttpReply& reply) {
    called = true;
    got = reply;
  });
  EXPECT_FALSE(called) << "never answered from inside the request";
  client.Update();
  ASSERT_TRUE(called);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.status, 0);
  EXPECT_NE(got.error.find("refused"), std::string::npos) << got.error;
}

TEST(HttpClient, GetsTheBodyAsTextWithAPlainRequest) {
  LocalServer server;
  server.Set({200, "2026-12-23 10:11:12", true, false});
  HttpClient client;
  const std::optional<HttpReply> reply = Fetch(client, server.Url());
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok) << reply->error;
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "2026-12-23 10:11:12");
  const std::string request = server.lastRequest();
  EXPECT_EQ(request.rfind("GET /MobileGames/time.php HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_EQ(request.find("Content-Length"), std::string::npos) << "no body";
}

TEST(HttpClient, AnswerArrivesOnAFrameAfterTheRequest) {
  LocalServer server;
  server.Set({200, "ok", true, false});
  HttpClient client;
  bool called = false;
  client.Get(server.Url(), [&](const HttpReply&) { called = true; });
  // Let the transfer finish on its thread before the first Update of this frame.
  while (server.hits() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(called);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!called && std::chrono::steady_clock::now() < giveUp) {
    client.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(called);
}

// Every way a request can fail ends in one reply with ok false and no body.
TEST(HttpClient, FailuresAreRepliesNotCrashes) {
  HttpClientOptions options;
  options.timeoutMilliseconds = 300;
  options.maxReplyBytes = 1024;
  const std::string big(4096, 'x');
  const struct {
    const char* name;
    LocalServer::Reply reply;
    const char* errorHas;
  } cases[] = {
      {"server error", {500, "2026-12-23 10:11:12", true, false}, "status 500"},
      {"not found", {404, "", true, false}, "status 404"},
      {"slow server hits the timeout", {200, "", true, true}, "timed out"},
      {"oversized reply with a length", {200, big, true, false}, "larger than 1024"},
      {"oversized reply without a length", {200, big, false, false}, "larger than 1024"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalServer server;
    server.Set(c.reply);
    HttpClient client(options);
    const std::optional<HttpReply> reply = Fetch(client, server.Url());
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_TRUE(reply->body.empty());
    EXPECT_NE(reply->error.find(c.errorHas), std::string::npos) << reply->error;
  }
}

TEST(HttpClient, ReplyAtTheCapStillArrives) {
  HttpClientOptions options;
  options.maxReplyBytes = 1024;
  LocalServer server;
  server.Set({200, std::string(1024, 'y'), false, false});
  HttpClient client(options);
  const std::optional<HttpReply> reply = Fetch(client, server.Url());
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok) << reply->error;
  EXPECT_EQ(reply->body.size(), 1024u);
}

TEST(HttpClient, ConnectionRefusedIsAFailedReply) {
  HttpClient client;
  const std::optional<HttpReply> reply =
      Fetch(client, "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/MobileGames/time.php");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->status, 0);
  EXPECT_FALSE(reply->error.empty());
}

TEST(HttpClient, DestroyingTheClientAbortsOpenTransfersWithoutCallingBack) {
  LocalServer server;
  server.Set({200, "", true, true});
  bool called = false;
  {
    HttpClient client;  // the default timeout is far longer than this test
    client.Get(server.Url(), [&](const HttpReply&) { called = true; });
    while (server.hits() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace lb
