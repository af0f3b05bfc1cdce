// lustrabee-timeserver [--listen ADDRESS] [--port N] [--client-timeout SECONDS] [--quiet]
//
// Prints its base address on stdout once it listens (the line to hand to the game's
// --time-endpoint), logs one line per answer on stderr, and stops cleanly on SIGINT or
// SIGTERM.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <string>

#include "time_server.h"

namespace {

std::atomic<bool> stopRequested{false};

void RequestStop(int) { stopRequested = true; }

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"lustrabee-timeserver: answers GET /MobileGames/time.php with the current UTC time"};
  lb::timeserver::Options options;
  bool quiet = false;
  cli.add_option("--listen", options.listen, "Numeric IPv4 or IPv6 address to listen on (default 127.0.0.1)");
  cli.add_option("--port", options.port, "TCP port (default 8431; 0 picks a free one)")->check(CLI::Range(0, 65535));
  cli.add_option("--client-timeout", options.clientTimeoutSeconds,
                 "Seconds a connection may take to send its request (default 5)")
      ->check(CLI::Range(0.05, 600.0));
  cli.add_flag("--quiet", quiet, "No line per answer on stderr");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = cli.exit(e);
    return status == 0 ? 0 : 2;
  }
  options.logRequests = !quiet;

  // No SA_RESTART: a signal wakes the poll at once.
  struct sigaction action{};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  std::string error;
  const bool served = lb::timeserver::Serve(
      options, stopRequested,
      [](const std::string& baseAddress) {
        std::printf("%s\n", baseAddress.c_str());
        std::fflush(stdout);
      },
      error);
  if (!served) {
    std::fprintf(stderr, "lustrabee-timeserver: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
