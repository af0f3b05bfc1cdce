#pragma once
// lustrabee-timeserver: the time server the daily rewards ask. It answers
// GET /MobileGames/time.php with the current UTC time as plain text,
// "YYYY-MM-DD HH:MM:SS", the form the game reads back from its store at every start.
//
// A small HTTP/1.1 server on POSIX sockets, one thread, one poll loop: every request is
// answered once and the connection closed. Whatever arrives is bounded: the request head
// has a size limit, every connection a deadline, the number of open connections a cap, and
// bytes that are not HTTP get a 400, never a crash. TLS is not its business: a deployment
// puts it behind an HTTPS front (the game asks plain http only of its own machine).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace lb::timeserver {

inline constexpr const char* kTimePath = "/MobileGames/time.php";

struct Options {
  std::string listen = "127.0.0.1";  // a numeric IPv4 or IPv6 address
  int port = 8431;                   // 0: any free port (the announced address says which)
  double clientTimeoutSeconds = 5;   // from accepting a connection to its answer
  std::size_t maxRequestBytes = 8192;
  int maxClients = 64;               // connections beyond wait in the listen queue
  bool logRequests = true;           // one line per answer on stderr
};

// The reply body for a moment: "YYYY-MM-DD HH:MM:SS" in UTC.
std::string FormatTime(std::chrono::system_clock::time_point time);

// Listens, then calls announce with the base address ("http://127.0.0.1:8431") and serves
// until stop becomes true. Returns false, with error set, when it cannot listen.
bool Serve(const Options& options, const std::atomic<bool>& stop,
           const std::function<void(const std::string& baseAddress)>& announce, std::string& error);

}  // namespace lb::timeserver
