#pragma once
// One program of the project run as a process of its own, the way a player's phone runs the
// game: it can be stopped where it stands, looked at, killed outright or left to finish.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lb::endurance {

class Child {
 public:
  enum class State { running, stopped, exited, killed };

  // Starts program with args; env entries ("NAME=value") come before the inherited ones.
  // stdout goes to a pipe that FirstLine reads when pipeOut is set, else to outFile (or
  // nowhere); stderr to errFile (or nowhere).
  Child(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
        bool pipeOut = false, const std::filesystem::path& outFile = {}, const std::filesystem::path& errFile = {});
  // A child still alive is killed and reaped.
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid > 0; }
  pid_t id() const { return pid; }

  // Waits up to timeout for the child to stop itself or end; running means neither came.
  State Wait(std::chrono::milliseconds timeout);
  // Freezes the child where it is (SIGSTOP) and waits until it is frozen or has ended.
  State Stop();
  // SIGKILL, as the system kills an app: no handler runs, nothing is flushed.
  void Kill();
  void Terminate();  // SIGTERM, for servers that stop cleanly on it
  void Continue();

  // The exit status once exited; nothing before or when it was killed by a signal.
  std::optional<int> status() const { return exitStatus; }
  State state() const { return current; }

  // The first whole line on the piped stdout, without its newline.
  std::optional<std::string> FirstLine(std::chrono::milliseconds timeout);

 private:
  void Record(int raw);

  pid_t pid = -1;
  int output = -1;
  State current = State::running;
  std::optional<int> exitStatus;
};

}  // namespace lb::endurance
