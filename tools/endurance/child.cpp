/*
 * Forks and execs one program, then follows it by its pid until it has been reaped. The
 * constructor prepares arguments, environment and output paths, and Wait, Stop and Kill collect
 * waitpid reports that Record turns into the current state. That state decides which signals may
 * still be sent. FirstLine reads from the pipe, if one was asked for, separately from the state.
 */
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace lb::endurance {

Child::Child(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
             bool pipeOut, const std::filesystem::path& outFile, const std::filesystem::path& errFile) {
  int out[2] = {-1, -1};
  if (pipeOut && ::pipe2(out, O_CLOEXEC) != 0) return;
  // Everything the child needs is made before the fork: the harness runs trials on several
  // threads, and a lock held by another thread would never be released in the child.
  std::vector<std::string> environment = env;
  // getenv takes the first match, so an entry of env wins over an inherited variable of the same
  // name.
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  std::vector<char*> envp;
  // These pointers reach into the strings, so environment must not grow from here on.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string outPath = outFile.empty() ? std::string("/dev/null") : outFile.string();
  const std::string errPath = errFile.empty() ? std::string("/dev/null") : errFile.string();

  pid = ::fork();
  if (pid == 0) {
    // dup2 leaves close-on-exec off on the copy, so the program keeps the standard streams while
    // the original descriptors close at the exec.
    if (pipeOut) {
      ::dup2(out[1], STDOUT_FILENO);
    } else if (const int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); fd >= 0) {
      ::dup2(fd, STDOUT_FILENO);
    }
    if (const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); fd >= 0)
      ::dup2(fd, STDERR_FILENO);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // With the write end still open here, FirstLine would never see end of file when the child dies.
  if (pipeOut) {
    ::close(out[1]);
    output = out[0];
  }
}

Child::~Child() {
  if (pid > 0 && (current == State::running || current == State::stopped)) Kill();
  if (output >= 0) ::close(output);
}

void Child::Record(int raw) {
  if (WIFSTOPPED(raw)) {
    current = State::stopped;
  } else if (WIFEXITED(raw)) {
    current = State::exited;
    exitStatus = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    current = State::killed;
  }
}

Child::State Child::Wait(std::chrono::milliseconds timeout) {
  // A child that never started counts as exited but has no status.
  if (pid <= 0) return current = State::exited;
  if (current == State::exited || current == State::killed) return current;
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int raw = 0;
    const pid_t done = ::waitpid(pid, &raw, WNOHANG | WUNTRACED);
    if (done == pid) {
      Record(raw);
      return current;
    }
    // Checked after waitpid, so even a timeout of 0 ms looks at the child once.
    if (std::chrono::steady_clock::now() >= giveUp) return State::running;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Child::State Child::Stop() {
  if (current != State::running) return current;
  ::kill(pid, SIGSTOP);
  int raw = 0;
  // The child may have ended before the signal came; Record then notes that end instead of a stop.
  if (::waitpid(pid, &raw, WUNTRACED) == pid) Record(raw);
  return current;
}

void Child::Kill() {
  // Once reaped, the pid may belong to another process, so it must not be signalled.
  if (pid <= 0 || current == State::exited || current == State::killed) return;
  ::kill(pid, SIGKILL);
  int raw = 0;
  // A stopped child reports the kill once it is gone; an earlier stop report may come first.
  while (::waitpid(pid, &raw, 0) == pid) {
    Record(raw);
    if (current == State::exited || current == State::killed) return;
  }
  current = State::killed;
}

void Child::Terminate() {
  if (pid > 0 && current == State::running) ::kill(pid, SIGTERM);
}

void Child::Continue() {
  if (pid > 0 && current == State::stopped) {
    ::kill(pid, SIGCONT);
    current = State::running;
  }
}

std::optional<std::string> Child::FirstLine(std::chrono::milliseconds timeout) {
  if (output < 0) return std::nullopt;
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  std::string line;
  while (std::chrono::steady_clock::now() < giveUp) {
    pollfd p{output, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char c;
    // One byte at a time leaves whatever follows the newline in the pipe. End of file drops an
    // unfinished line.
    if (::read(output, &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

}  // namespace lb::endurance
