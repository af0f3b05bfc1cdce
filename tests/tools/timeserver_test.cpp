// lustrabee-timeserver as it runs in a deployment: its own process on loopback, asked over
// real sockets. It answers the game's request in the form the game reads, and whatever
// else arrives (junk, huge heads, silent or half-finished clients) gets a short error or
// a closed connection while the time keeps being served.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "screens/daily_rewards.h"

namespace lb {
namespace {

using namespace std::chrono;
using testing::ChildProcess;

// One connection to the server; the whole answer is what arrives until it closes.
class Connection {
 public:
  explicit Connection(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() { ::close(fd); }

  void Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;  // the server may close early on a head that is too large
      sent += static_cast<size_t>(n);
    }
  }
  // Everything until the server closes; nothing when it does not close in time.
  std::optional<std::string> ReadToClose(milliseconds timeout = seconds(5)) {
    std::string all;
    const auto giveUp = steady_clock::now() + timeout;
    while (steady_clock::now() < giveUp) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return all;
      all.append(buffer, static_cast<size_t>(n));
    }
    return std::nullopt;
  }

  bool connected = false;

 private:
  int fd = -1;
};

struct Answer {
  int status = 0;
  std::string head;
  std::string body;
};

Answer Split(const std::string& text) {
  Answer answer;
  const size_t end = text.find("\r\n\r\n");
  answer.head = text.substr(0, end);
  if (end != std::string::npos) answer.body = text.substr(end + 4);
  if (text.starts_with("HTTP/1.1 ") && text.size() >= 12) answer.status = std::stoi(text.substr(9, 3));
  return answer;
}

class TimeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<ChildProcess>(LUSTRABEE_TIMESERVER_BINARY,
                                            std::vector<std::string>{"--port", "0", "--client-timeout", "0.5", "--quiet"});
    const std::optional<std::string> base = server->FirstLine();
    ASSERT_TRUE(base) << "no address announced";
    const std::smatch match = [&] {
      std::smatch m;
      std::regex_match(*base, m, std::regex(R"(http://127\.0\.0\.1:(\d+))"));
      return m;
    }();
    ASSERT_FALSE(match.empty()) << *base;
    port = std::stoi(match[1]);
  }

  Answer Ask(const std::string& request) {
    Connection c(port);
    EXPECT_TRUE(c.connected);
    c.Send(request);
    const std::optional<std::string> text = c.ReadToClose();
    EXPECT_TRUE(text) << "the server kept the connection open";
    return Split(text.value_or(""));
  }

  // The time the game would read from a body, checked against this machine's clock.
  static void ExpectTimeNow(const std::string& body) {
    EXPECT_TRUE(std::regex_match(body, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << body;
    const std::optional<ServerTime> time = ParseServerTime(body);
    ASSERT_TRUE(time) << body;
    const auto now = floor<seconds>(system_clock::now());
    EXPECT_LE(abs(now - *time), seconds(5)) << body;
  }

  std::unique_ptr<ChildProcess> server;
  int port = 0;
};

TEST_F(TimeServerTest, AnswersTheGamesRequestAndOnlyThat) {
  const std::string tooLarge = "GET /MobileGames/time.php HTTP/1.1\r\nX-Filler: " + std::string(20000, 'a') + "\r\n\r\n";
  const struct {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"the game's request", "GET /MobileGames/time.php HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n", 200},
      {"with a query", "GET /MobileGames/time.php?x=1 HTTP/1.1\r\n\r\n", 200},
      {"HTTP/1.0", "GET /MobileGames/time.php HTTP/1.0\r\n\r\n", 200},
      {"bare line feeds", "GET /MobileGames/time.php HTTP/1.1\n\n", 200},
      {"HEAD", "HEAD /MobileGames/time.php HTTP/1.1\r\n\r\n", 200},
      {"another path", "GET / HTTP/1.1\r\n\r\n", 404},
      {"a longer path", "GET /MobileGames/time.php/x HTTP/1.1\r\n\r\n", 404},
      {"POST", "POST /MobileGames/time.php HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405},
      {"no version", "GET /MobileGames/time.php\r\n\r\n", 400},
      {"HTTP/2.0", "GET /MobileGames/time.php HTTP/2.0\r\n\r\n", 505},
      {"lower-case method", "get /MobileGames/time.php HTTP/1.1\r\n\r\n", 400},
      {"a TLS greeting", std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n", 15), 400},
      {"zero bytes", std::string("GET /\0x HTTP/1.1\r\n\r\n", 20), 400},
      {"a head too large", tooLarge, 431},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = Ask(c.request);
    EXPECT_EQ(answer.status, c.status) << answer.head;
    EXPECT_NE(answer.head.find("Connection: close"), std::string::npos) << answer.head;
    if (c.status == 200 && !c.request.starts_with("HEAD")) {
      EXPECT_NE(answer.head.find("Content-Type: text/plain"), std::string::npos) << answer.head;
      ExpectTimeNow(answer.body);
    }
    if (c.request.starts_with("HEAD")) {
      EXPECT_EQ(answer.body, "");
    }
  }
  // Still serving after all that.
  ExpectTimeNow(Ask("GET /MobileGames/time.php HTTP/1.1\r\n\r\n").body);
}

// A client that sends nothing, or half a request, holds no one else up and is let go when
// its time is over.
TEST_F(TimeServerTest, SilentAndUnfinishedClientsAreLetGo) {
  Connection silent(port);
  Connection half(port);
  half.Send("GET /MobileGames/ti");
  ASSERT_TRUE(silent.connected && half.connected);

  const auto asked = steady_clock::now();
  const Answer meanwhile = Ask("GET /MobileGames/time.php HTTP/1.1\r\n\r\n");
  EXPECT_EQ(meanwhile.status, 200);
  EXPECT_LT(steady_clock::now() - asked, milliseconds(400)) << "the waiting clients held the answer up";

  const std::optional<std::string> toSilent = silent.ReadToClose(seconds(3));
  ASSERT_TRUE(toSilent) << "the silent client was never let go";
  EXPECT_EQ(*toSilent, "");
  const std::optional<std::string> toHalf = half.ReadToClose(seconds(3));
  ASSERT_TRUE(toHalf);
  EXPECT_EQ(Split(*toHalf).status, 408);
}

TEST_F(TimeServerTest, StopsCleanlyOnTerm) {
  server->Signal(SIGTERM);
  EXPECT_EQ(server->Wait(seconds(5)), 0);
}

// Bad options and a taken port end the server with one line that says why.
TEST(TimeServerOptions, WhatItCannotListenOnIsSaid) {
  ChildProcess first(LUSTRABEE_TIMESERVER_BINARY, {"--port", "0", "--quiet"});
  const std::optional<std::string> base = first.FirstLine();
  ASSERT_TRUE(base);
  const std::string takenPort = base->substr(base->rfind(':') + 1);
  const std::filesystem::path err = std::filesystem::temp_directory_path() /
                                    ("lustrabee-timeserver-err-" + std::to_string(::getpid()) + ".txt");
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {"a taken port", {"--port", takenPort}, 1, "cannot listen"},
      {"a host name", {"--listen", "localhost.example", "--port", "0"}, 1, "not a numeric"},
      {"a port out of range", {"--port", "70000"}, 2, "--port"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess second(LUSTRABEE_TIMESERVER_BINARY, c.args, {}, err);
    EXPECT_EQ(second.Wait(seconds(5)), c.status);
    std::ifstream in(err);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
  std::filesystem::remove(err);
}

}  // namespace
}  // namespace lb
