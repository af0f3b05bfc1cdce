#include "platform/routines.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

namespace lb {

namespace {

// Coroutine frames by size class (multiples of kFrameGrain bytes up to kLargestPooledFrame);
// a freed frame waits on its class's list for the next routine of that size. Larger
// frames, which no sequence here needs, go to the heap as usual.
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kLargestPooledFrame = 4096;
constexpr std::size_t kFrameClasses = kLargestPooledFrame / kFrameGrain;

struct FreeFrame {
  FreeFrame* next;
};

// The small classes, which nearly every sequence falls in, start with this many frames
// each: a burst of sequences started at once mid-level (a coin's spin and flight, ten
// coins at a time; a fading emoji's nested phase) then takes its frames from the pool
// rather than the heap, whatever ran before it.
constexpr std::size_t kSeededClasses = 8;  // up to 512 bytes
constexpr int kSeededFrames = 32;

struct FramePool {
  FreeFrame* heads[kFrameClasses] = {};
  bool seeded = false;
  void Seed() {
    if (seeded) return;
    seeded = true;
    for (std::size_t index = 0; index < kSeededClasses; ++index)
      for (int i = 0; i < kSeededFrames; ++i) {
        auto* frame = static_cast<FreeFrame*>(::operator new((index + 1) * kFrameGrain));
        frame->next = heads[index];
        heads[index] = frame;
      }
  }
  ~FramePool() {
    for (FreeFrame*& head : heads)
      while (head) ::operator delete(std::exchange(head, head->next));
  }
};

thread_local FramePool framePool;

std::size_t FrameClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain - 1; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  if (size == 0 || size > kLargestPooledFrame) return ::operator new(size);
  const std::size_t index = FrameClass(size);
  if (FreeFrame* frame = framePool.heads[index]) {
    framePool.heads[index] = frame->next;
    return frame;
  }
  return ::operator new((index + 1) * kFrameGrain);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  if (size == 0 || size > kLargestPooledFrame) {
    ::operator delete(frame);
    return;
  }
  const std::size_t index = FrameClass(size);
  auto* free = static_cast<FreeFrame*>(frame);
  free->next = framePool.heads[index];
  framePool.heads[index] = free;
}

namespace {
// Float clocks drift by a few ulps over many frames; a wait of 0.75 s at 60 frames per
// second must still end after exactly 45 frames.
constexpr double kClockSlack = 1e-6;
}  // namespace

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle) handle.destroy();
    handle = std::exchange(other.handle, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle) handle.destroy();
}

void Routine::promise_type::unhandled_exception() {
  // Game code does not throw; an exception escaping a sequence is a programming error.
  std::fputs("fatal: exception escaped a timed sequence\n", stderr);
  std::terminate();
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
  promise_type& promise = finished.promise();
  if (promise.continuation) {
    if (promise.task) promise.task->leaf = promise.continuation;
    return promise.continuation;
  }
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
  child.promise().task = parent.promise().task;
  child.promise().continuation = parent;
  if (child.promise().task) child.promise().task->leaf = child;
  return child;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
  RoutineTask* task = h.promise().task;
  if (!task) return;  // a routine resumed outside the scheduler never comes back
  const Time& time = task->scheduler->time();
  wait.frame = time.frameCount;
  if (wait.kind == RoutineWait::Kind::seconds) wait.until += time.time;
  if (wait.kind == RoutineWait::Kind::realSeconds) wait.until += time.realtimeSinceStartup;
  task->wait = std::move(wait);
  task->leaf = h;
}

WaitAwaiter NextFrame() { return {RoutineWait{RoutineWait::Kind::nextFrame}}; }
WaitAwaiter Seconds(float seconds) { return {RoutineWait{RoutineWait::Kind::seconds, seconds}}; }
WaitAwaiter RealSeconds(float seconds) { return {RoutineWait{RoutineWait::Kind::realSeconds, seconds}}; }
WaitAwaiter EndOfFrame() { return {RoutineWait{RoutineWait::Kind::endOfFrame}}; }
WaitAwaiter Until(std::function<bool()> predicate) {
  RoutineWait wait{RoutineWait::Kind::until};
  wait.predicate = std::move(predicate);
  return {std::move(wait)};
}

Routines::Routines(const Time& time) : clock(time) {
  tasks.reserve(kTaskRoom);
  spareTasks.reserve(kTaskRoom);
  // As with the frames: the first sequences running side by side find their bookkeeping
  // ready.
  for (size_t i = 0; i < kSeededTasks; ++i) spareTasks.push_back(std::make_unique<RoutineTask>());
  framePool.Seed();
}

Routines::~Routines() {
  // Frames are freed root first; each root frame owns the nested frames it awaits.
  tasks.clear();
}

RoutineHandle Routines::Start(const Component* owner, Routine routine) {
  if (routine.done()) return {};
  std::unique_ptr<RoutineTask> task;
  if (spareTasks.empty()) {
    task = std::make_unique<RoutineTask>();
  } else {
    task = std::move(spareTasks.back());
    spareTasks.pop_back();
  }
  task->id = nextId++;
  task->owner = owner;
  task->scheduler = this;
  task->root = std::move(routine);
  task->root.handle.promise().task = task.get();
  task->leaf = task->root.handle;
  RoutineTask& started = *task;
  tasks.push_back(std::move(task));
  Resume(started);
  if (started.root.done() || started.stopped) return {};
  return RoutineHandle(started.id);
}

void Routines::Stop(RoutineHandle handle) {
  if (RoutineTask* task = FindTask(handle.Id())) task->stopped = true;
}

void Routines::StopAllOf(const Component* owner) {
  for (auto& task : tasks)
    if (task->owner == owner) task->stopped = true;
}

bool Routines::IsRunning(RoutineHandle handle) const {
  const RoutineTask* task = FindTask(handle.Id());
  return task && !task->stopped && !task->root.done();
}

size_t Routines::Count() const {
  return static_cast<size_t>(std::count_if(tasks.begin(), tasks.end(), [](const auto& t) {
    return !t->stopped && !t->root.done();
  }));
}

bool Routines::Ready(const RoutineTask& task, bool endOfFrame) const {
  if (task.stopped || task.running || task.root.done()) return false;
  const RoutineWait& wait = task.wait;
  if (endOfFrame) return wait.kind == RoutineWait::Kind::endOfFrame;
  if (wait.kind == RoutineWait::Kind::endOfFrame) return false;
  // Every other wait lasts at least until the next frame.
  if (clock.frameCount <= wait.frame) return false;
  switch (wait.kind) {
    case RoutineWait::Kind::none:
    case RoutineWait::Kind::nextFrame: return true;
    case RoutineWait::Kind::seconds: return clock.time + kClockSlack >= wait.until;
    case RoutineWait::Kind::realSeconds: return clock.realtimeSinceStartup + kClockSlack >= wait.until;
    case RoutineWait::Kind::until: return !wait.predicate || wait.predicate();
    case RoutineWait::Kind::endOfFrame: return false;
  }
  return false;
}

void Routines::Resume(RoutineTask& task) {
  task.running = true;
  task.wait = {};
  ++resumeDepth;
  task.leaf.resume();
  --resumeDepth;
  task.running = false;
}

void Routines::ResumeFramePass() {
  // Sequences started during the pass wait at least a frame, so a growing list is fine.
  for (size_t i = 0; i < tasks.size(); ++i)
    if (Ready(*tasks[i], false)) Resume(*tasks[i]);
}

void Routines::ResumeEndOfFrame() {
  const size_t count = tasks.size();
  for (size_t i = 0; i < count; ++i)
    if (Ready(*tasks[i], true)) Resume(*tasks[i]);
}

void Routines::Cleanup() {
  if (resumeDepth > 0) return;
  // Ended tasks are kept, emptied, for the next sequences to start: a routine started every
  // few frames takes nothing from the heap for its bookkeeping.
  std::erase_if(tasks, [this](std::unique_ptr<RoutineTask>& t) {
    if (t->running || !(t->stopped || t->root.done())) return false;
    *t = RoutineTask{};
    spareTasks.push_back(std::move(t));
    return true;
  });
}

RoutineTask* Routines::FindTask(std::uint64_t id) const {
  if (id == 0) return nullptr;
  for (const auto& task : tasks)
    if (task->id == id) return task.get();
  return nullptr;
}

}  // namespace lb
