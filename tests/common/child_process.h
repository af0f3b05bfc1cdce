#pragma once
// A program of the project run as its own process, the way a player or a deployment runs it:
// arguments, extra environment, the first line it prints, a signal, the exit status. A child
// still running when the object goes is killed and reaped, so a failing test leaves nothing
// behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lb::testing {

class ChildProcess {
 public:
  // Starts program with args; stdout comes to this object (FirstLine), stderr goes to
  // errFile when given, else it is dropped. env entries are "NAME=value".
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {}, const std::filesystem::path& errFile = {}) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe for " << program;
      return;
    }
    // Everything the child needs is made before the fork: other threads of the test may
    // hold locks that the child would never see released.
    std::vector<std::string> environment = env;  // first, so they win over inherited ones
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string errPath = errFile.empty() ? std::string("/dev/null") : errFile.string();
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (err >= 0) ::dup2(err, STDERR_FILENO);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    output = out[0];
  }
  ~ChildProcess() {
    if (pid > 0 && !status) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (output >= 0) ::close(output);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The first line printed on stdout, without its newline; nothing when the process
  // closed stdout first or printed no whole line in time.
  std::optional<std::string> FirstLine(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (std::chrono::steady_clock::now() < giveUp) {
      pollfd p{output, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char c;
      if (::read(output, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line += c;
    }
    return std::nullopt;
  }

  // Whether the process is still running (one that ended is reaped, Wait gives its status).
  bool Running() {
    if (status) return false;
    int raw = 0;
    if (::waitpid(pid, &raw, WNOHANG) != pid) return true;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return false;
  }

  void Signal(int signal) {
    if (pid > 0 && !status) ::kill(pid, signal);
  }

  // The exit status, or -1 for a process that did not exit normally (or not in time: it
  // is killed then).
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    if (status) return *status;
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    int raw = 0;
    while (true) {
      const pid_t done = ::waitpid(pid, &raw, WNOHANG);
      if (done == pid) break;
      if (std::chrono::steady_clock::now() >= giveUp) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
        status = -1;
        return *status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return *status;
  }

 private:
  pid_t pid = -1;
  int output = -1;
  std::optional<int> status;
};

}  // namespace lb::testing
