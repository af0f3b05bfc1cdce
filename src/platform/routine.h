#pragma once
// Timed sequences as C++20 coroutines. A component's sequence reads top to bottom:
//
//   Routine Splash::Run() {
//     co_await Seconds(0.75f);
//     co_await LoadGameScene();      // a nested routine; resumes here when it ends
//   }
//
// A Routine is lazy: nothing runs until Component::StartRoutine hands it to the engine,
// which runs it to its first wait and then resumes it once per frame whenever the wait is
// over. Waits: NextFrame (the next frame's routine pass), Seconds (scaled game time),
// RealSeconds (unscaled time), EndOfFrame (after this frame is drawn), Until (a
// predicate tested once per frame) and another Routine.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace lb {

struct RoutineTask;

struct RoutineWait {
  enum class Kind { none, nextFrame, seconds, realSeconds, endOfFrame, until };
  Kind kind = Kind::none;
  double until = 0;                 // seconds or realSeconds: the clock value to reach
  std::int64_t frame = 0;           // frame in which the routine suspended
  std::function<bool()> predicate;  // until
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle finished) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    RoutineTask* task = nullptr;             // the started sequence this frame belongs to
    std::coroutine_handle<> continuation;    // the routine awaiting this one, if nested

    // Frames come from a recycling pool of the thread that runs them: a sequence that
    // starts a wait or a nested step every few frames (a hint's loop, a retry) takes
    // nothing from the heap once its first round has run.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  // Awaiting a nested routine runs it at once, inside the same started sequence.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool done() const { return !handle || handle.done(); }
  NestedAwaiter operator co_await() & noexcept { return {handle}; }
  NestedAwaiter operator co_await() && noexcept { return {handle}; }

 private:
  friend class Routines;
  explicit Routine(Handle h) : handle(h) {}
  Handle handle;
};

// Identifies a started sequence. It is empty when StartRoutine kept nothing (the routine
// ended before its first wait, or the object was inactive) and once StopRoutine cleared it;
// a copy still held after the sequence ended is not cleared (ask Routines::IsRunning), and
// stopping it then does nothing.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::uint64_t id) : id(id) {}
  std::uint64_t Id() const { return id; }
  explicit operator bool() const { return id != 0; }
  void Clear() { id = 0; }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

 private:
  std::uint64_t id = 0;
};

// The awaitable waits. Each records itself on the sequence and suspends.
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

WaitAwaiter NextFrame();
WaitAwaiter Seconds(float seconds);
WaitAwaiter RealSeconds(float seconds);
WaitAwaiter EndOfFrame();
WaitAwaiter Until(std::function<bool()> predicate);

}  // namespace lb
