/*
 * Answers HTTP requests for one path with the current UTC time, using a single thread and
 * non-blocking sockets. Serve opens the listener, announces its address and then stays in
 * Server::Run, which polls, advances each connection that has events and accepts new ones. A
 * connection moves one way, from reading through writing to draining, and each pass does at most
 * one receive or send for it. The request parsing and composing functions touch no sockets, so the
 * connection's buffers and deadline are the only state carried between passes.
 */
#include "time_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <string_view>
#include <vector>

namespace lb::timeserver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 4096;
// How long a closed-for-writing connection may keep sending before it is dropped: reading
// what is left lets the answer arrive instead of being cut off by a reset.
constexpr auto kDrainTime = std::chrono::milliseconds(500);
// The longest poll sleeps, so a stop request is seen soon even without a signal.
constexpr int kLongestPollMs = 250;

// The descriptor is not closed by this struct: Run, ExpireOverdue or the Server destructor closes
// it, so whoever erases an entry must close fd first.
struct Connection {
  enum class State { reading, writing, draining };
  int fd = -1;
  std::string peer;
  State state = State::reading;
  std::string received;
  std::string answer;
  // Offset in answer of the next byte to send; it grows over several passes when the socket takes
  // only a part.
  std::size_t sent = 0;
  // Set once on accepting and not moved by arriving bytes, so a client that trickles its request
  // gains no time.
  Clock::time_point deadline;
};

struct Answer {
  int status = 200;
  std::string body;
  bool head = false;  // HEAD: the headers only
};

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 431: return "Request Header Fields Too Large";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

// Content-Length counts the body even for HEAD, where the body itself is left off. A 404 has the
// body "Not Found\n" and so announces 10 bytes.
std::string Compose(const Answer& answer) {
  std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
  text += "Content-Type: text/plain; charset=utf-8\r\n";
  text += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  text += "Cache-Control: no-store\r\n";
  if (answer.status == 405) text += "Allow: GET, HEAD\r\n";
  text += "Connection: close\r\n\r\n";
  if (!answer.head) text += answer.body;
  return text;
}

Answer Error(int status) { return {status, std::string(Reason(status)) + "\n"}; }

// Upper-case letters only, so "get" ends as a 400 in AnswerTo, while an unsupported but
// well-formed "POST" can reach the 405.
bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7f.
// Empty text passes, which is why AnswerTo tests for an empty target itself.
bool IsPrintable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// Where the request head ends (just past the empty line), or npos while it is incomplete.
// Bare line feeds are taken as line ends too, as lenient clients send them.
std::size_t HeadEnd(std::string_view received) {
  const std::size_t crlf = received.find("\r\n\r\n");
  const std::size_t lf = received.find("\n\n");
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::string_view::npos;
  // The earlier of the two endings wins, so later bytes cannot move the end of the head. "GET /
  // HTTP/1.1" is 14 characters: followed by two CRLFs the result is 14 + 4 = 18, by two bare line
  // feeds 14 + 2 = 16.
  if (lf == std::string_view::npos || (crlf != std::string_view::npos && crlf < lf)) return crlf + 4;
  return lf + 2;
}

// The request line is the whole of what is read: the game sends no body, and headers
// change nothing about the answer.
Answer AnswerTo(std::string_view head, std::string& requestLine) {
  std::string_view line = head.substr(0, head.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Filled before any check, so a rejected request still shows its first 200 characters in the
  // log.
  requestLine.assign(line.substr(0, 200));
  const std::size_t first = line.find(' ');
  // With no first space, second becomes npos too, so the next test covers both cases; it also
  // demands exactly two spaces in the line.
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return Error(400);
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!IsToken(method) || target.empty() || target.front() != '/' || !IsPrintable(target)) return Error(400);
  // The size test comes first and makes the fixed indexes valid: in "HTTP/1.1" the digits sit at 5
  // and 7 and the dot at 6.
  if (version.size() != 8 || !version.starts_with("HTTP/") || version[6] != '.' || version[5] < '0' ||
      version[5] > '9' || version[7] < '0' || version[7] > '9')
    return Error(400);
  // Any 1.x passes; a well-formed "HTTP/2.0" gets the 505 and not a 400.
  if (version[5] != '1') return Error(505);
  const std::string_view path = target.substr(0, target.find('?'));
  // The path is judged before the method: POST to another path is a 404, POST to the time path a
  // 405. A query string has already been cut off.
  if (path != kTimePath) return Error(404);
  if (method != "GET" && method != "HEAD") return Error(405);
  Answer answer{200, FormatTime(std::chrono::system_clock::now())};
  answer.head = method == "HEAD";
  return answer;
}

std::string PeerName(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  else if (address.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  return text;
}

// Owns the listener and every accepted descriptor. Listen must have succeeded before Run is
// called.
class Server {
 public:
  explicit Server(const Options& options) : options(options) {}
  ~Server() {
    for (Connection& c : connections) ::close(c.fd);
    if (listener >= 0) ::close(listener);
  }

  bool Listen(std::string& baseAddress, std::string& error) {
    if (options.port < 0 || options.port > 65535) {
      error = "the port must lie in 0 to 65535, not " + std::to_string(options.port);
      return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric only, so getaddrinfo never waits for a name lookup.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(options.port);
    if (::getaddrinfo(options.listen.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
      error = "\"" + options.listen + "\" is not a numeric IPv4 or IPv6 address to listen on";
      return false;
    }
    listener = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    int yes = 1;
    // Lets a restarted server bind its port again while connections of the previous run linger in
    // TIME_WAIT.
    if (listener >= 0) ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const bool bound = listener >= 0 && ::bind(listener, found->ai_addr, found->ai_addrlen) == 0 &&
                       ::listen(listener, 64) == 0;
    const int family = found->ai_family;
    ::freeaddrinfo(found);
    if (!bound) {
      error = "cannot listen on " + options.listen + " port " + port + ": " + std::strerror(errno);
      return false;
    }
    // Asks the socket for its address because port 0 leaves the choice to the system, and the
    // announced address needs the real port.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int actualPort = family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port)
                                              : ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
    const std::string host = family == AF_INET6 ? "[" + PeerName(address) + "]" : PeerName(address);
    baseAddress = "http://" + host + ":" + std::to_string(actualPort);
    return true;
  }

  void Run(const std::atomic<bool>& stop) {
    std::vector<pollfd> polled;
    while (!stop) {
      const Clock::time_point now = Clock::now();
      // Runs before the poll list is built, so freed places count towards accepting and a fresh
      // 408 is polled for writing in the same pass.
      ExpireOverdue(now);
      polled.clear();
      // At the cap the listener is left out of the poll; a waiting client would otherwise wake it
      // at once on every pass.
      const bool accepting = static_cast<int>(connections.size()) < options.maxClients;
      if (accepting) polled.push_back({listener, POLLIN, 0});
      for (const Connection& c : connections)
        polled.push_back({c.fd, static_cast<short>(c.state == Connection::State::writing ? POLLOUT : POLLIN), 0});
      int wait = kLongestPollMs;
      for (const Connection& c : connections) {
        // The cast rounds down, so 1 is added to avoid waking just before the deadline and
        // spinning. With 120.7 ms left the wait drops from 250 to 121; a connection with 3 s left
        // does not raise it again.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - now).count() + 1;
        wait = static_cast<int>(std::clamp<long long>(left, 0, wait));
      }
      const int ready = ::poll(polled.data(), polled.size(), wait);
      if (ready < 0) continue;  // a signal: the loop looks at stop
      // The connections in the same order as polled, after the listener when it was polled.
      std::size_t index = accepting ? 1 : 0;
      // The index moves on for erased connections too, keeping it in step with the polled list.
      for (auto it = connections.begin(); it != connections.end(); ++index) {
        const short events = polled[index].revents;
        const bool keep = events == 0 || Advance(*it, events);
        if (keep) {
          ++it;
        } else {
          ::close(it->fd);
          it = connections.erase(it);
        }
      }
      // Accepting comes last because new connections have no entry in polled and would upset the
      // matching above.
      if (accepting && (polled[0].revents & POLLIN)) AcceptAll();
    }
  }

 private:
  void AcceptAll() {
    while (static_cast<int>(connections.size()) < options.maxClients) {
      sockaddr_storage address{};
      socklen_t length = sizeof address;
      const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;  // nothing more waiting, or a client that left already
      Connection c;
      c.fd = fd;
      c.peer = PeerName(address);
      c.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options.clientTimeoutSeconds));
      connections.push_back(std::move(c));
    }
  }

  // Returns false when the connection is finished with.
  bool Advance(Connection& c, short events) {
    switch (c.state) {
      case Connection::State::reading: return Read(c, events);
      case Connection::State::writing: return Write(c);
      case Connection::State::draining: return Drain(c);
    }
    return false;
  }

  bool Read(Connection& c, short events) {
    char buffer[kReadChunk];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    // Zero bytes means the client has finished sending; without a complete head the connection is
    // dropped unanswered.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) || (events & (POLLERR | POLLNVAL))) return false;
    if (n < 0) return true;
    c.received.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = HeadEnd(c.received);
    if (end == std::string::npos) {
      // With the default limit, 8192 bytes without an end keep waiting and 8193 get the 431. One
      // more chunk is the most that received can exceed the limit by.
      if (c.received.size() > options.maxRequestBytes) StartAnswer(c, Error(431), "(request head too large)");
      return true;
    }
    std::string requestLine;
    // A complete head over the limit is refused unparsed, which leaves requestLine empty in the
    // log.
    const Answer answer = end > options.maxRequestBytes ? Error(431) : AnswerTo(c.received.substr(0, end), requestLine);
    StartAnswer(c, answer, requestLine);
    return true;
  }

  // Only queues the answer: sending starts once a later poll reports the socket writable. The
  // deadline stays as it is, so a caller whose deadline has passed must set a new one.
  void StartAnswer(Connection& c, const Answer& answer, const std::string& requestLine) {
    if (options.logRequests) {
      std::string shown;
      // Control characters and non-ASCII bytes become '?', so one request cannot break the log
      // into extra lines.
      for (char ch : requestLine) shown += ch >= ' ' && ch < 0x7f ? ch : '?';
      std::fprintf(stderr, "%s \"%s\" %d\n", c.peer.c_str(), shown.c_str(), answer.status);
    }
    c.answer = Compose(answer);
    c.sent = 0;
    c.received.clear();
    c.state = Connection::State::writing;
  }

  bool Write(Connection& c) {
    // MSG_NOSIGNAL turns a closed peer into an error return here instead of a SIGPIPE.
    const ssize_t n = ::send(c.fd, c.answer.data() + c.sent, c.answer.size() - c.sent, MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    c.sent += static_cast<std::size_t>(n);
    if (c.sent < c.answer.size()) return true;
    ::shutdown(c.fd, SHUT_WR);
    c.state = Connection::State::draining;
    // Draining can shorten the deadline but not extend it. With a 5 s timeout, an answer sent
    // after 0.1 s leaves until 0.6 s, one sent after 4.8 s only until 5 s.
    c.deadline = std::min(c.deadline, Clock::now() + kDrainTime);
    return true;
  }

  // Throws away what arrives; the client closing its side, or an error, ends the connection.
  bool Drain(Connection& c) {
    char buffer[kReadChunk];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
  }

  // A connection past its deadline: a request still coming gets a 408 (with a short time
  // to take it), anything else is closed.
  void ExpireOverdue(Clock::time_point now) {
    for (auto it = connections.begin(); it != connections.end();) {
      if (now < it->deadline) {
        ++it;
        continue;
      }
      if (it->state == Connection::State::reading && !it->received.empty()) {
        StartAnswer(*it, Error(408), "(request not finished in time)");
        // Without a new deadline the next pass would close the connection before the 408 had its
        // time. As the state is now writing, a second expiry closes it.
        it->deadline = now + kDrainTime;
        ++it;
        continue;
      }
      ::close(it->fd);
      it = connections.erase(it);
    }
  }

  Options options;
  int listener = -1;
  std::list<Connection> connections;
};

}  // namespace

std::string FormatTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  // The text takes 19 characters and its terminator, so it fits for four-digit years.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

// Blocks the calling thread until stop is set. Announce runs when the socket already listens, so a
// client may connect from then on and waits in the queue until Run accepts it. Returning destroys
// the server, which closes whatever is still open, unfinished answers included.
bool Serve(const Options& options, const std::atomic<bool>& stop,
           const std::function<void(const std::string& baseAddress)>& announce, std::string& error) {
  Server server(options);
  std::string baseAddress;
  if (!server.Listen(baseAddress, error)) return false;
  if (announce) announce(baseAddress);
  server.Run(stop);
  return true;
}

}  // namespace lb::timeserver
