#pragma once
// The engine's scheduler of timed sequences. Components start routines through
// Component::StartRoutine; the engine resumes them once per frame after Update (and at
// the end of the frame for EndOfFrame waits).

#include <coroutine>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/routine.h"
#include "platform/time.h"

namespace lb {

class Component;
class Routines;

struct RoutineTask {
  std::uint64_t id = 0;
  const Component* owner = nullptr;
  Routines* scheduler = nullptr;
  Routine root;
  std::coroutine_handle<> leaf;  // the innermost suspended frame: what to resume
  RoutineWait wait;
  bool running = false;
  bool stopped = false;
};

class Routines {
 public:
  // Room for a scene's worth of sequences from the start, so starting and ending them in
  // play does not grow the lists.
  explicit Routines(const Time& time);
  ~Routines();
  Routines(const Routines&) = delete;
  Routines& operator=(const Routines&) = delete;

  // Runs the routine to its first wait and keeps it if it has not finished.
  RoutineHandle Start(const Component* owner, Routine routine);
  // Stops a sequence where it stands. Safe from inside the sequence itself: its frames
  // are freed once it has suspended.
  void Stop(RoutineHandle handle);
  void StopAllOf(const Component* owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t Count() const;

  // Resumes every sequence whose wait is over (all but EndOfFrame waits).
  void ResumeFramePass();
  void ResumeEndOfFrame();
  // Frees stopped and finished sequences; call outside any resume.
  void Cleanup();

  const Time& time() const { return clock; }

 private:
  void Resume(RoutineTask& task);
  bool Ready(const RoutineTask& task, bool endOfFrame) const;
  RoutineTask* FindTask(std::uint64_t id) const;

  const Time& clock;
  std::vector<std::unique_ptr<RoutineTask>> tasks;
  std::vector<std::unique_ptr<RoutineTask>> spareTasks;
  static constexpr size_t kTaskRoom = 128;
  static constexpr size_t kSeededTasks = 64;
  std::uint64_t nextId = 1;
  int resumeDepth = 0;
};

}  // namespace lb
