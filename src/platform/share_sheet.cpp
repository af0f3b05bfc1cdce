#include "platform/share_sheet.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "platform/engine.h"
#include "platform/engine_slot.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/log.h"

namespace lb {

namespace {

// Makes what a request asks of its frames, one after another, on a thread of its own: the
// main thread pays for neither the cut nor the encoding nor the disk.
class CaptureWorker {
 public:
  using State = PendingCapture::State;
  struct Job {
    std::weak_ptr<State> state;
    Texture frame;
  };

  CaptureWorker() = default;
  // Finishes what is queued (a picture the player asked for is not lost to a closing game),
  // then joins.
  ~CaptureWorker();
  CaptureWorker(const CaptureWorker&) = delete;
  CaptureWorker& operator=(const CaptureWorker&) = delete;

  void Queue(Job job);

 private:
  void Work(std::stop_token quit);
  static void Make(Job& job);

  std::mutex mutex;
  std::condition_variable_any wake;
  std::deque<Job> jobs;
  std::jthread thread;  // last: joined before anything it reads goes away
};

struct Capture {
  const Engine* engine = nullptr;
  ScreenCapture::Reader reader;
  ScreenCapture::Grabber grabber;
  std::function<void()> prepare;
  std::shared_ptr<CaptureWorker> worker;  // made at the first request
};

// The captures live here rather than in their backends, so a backend only has to hand over
// a function when it attaches.
std::vector<Capture>& Captures() {
  static std::vector<Capture> captures;
  return captures;
}

Capture* Find(const Engine& engine) {
  for (Capture& capture : Captures())
    if (capture.engine == &engine) return &capture;
  return nullptr;
}

// The area of the screen, rows bottom-up; what lies off the screen reads clear.
Texture Cut(const Texture& screen, const CaptureRequest::Area& area) {
  Texture out(area.width, area.height, Color32{0, 0, 0, 0});
  const int x0 = std::max(0, -area.x), x1 = std::min(area.width, screen.width - area.x);
  for (int y = 0; y < area.height && x0 < x1; ++y) {
    const int from = area.y + y;
    if (from < 0 || from >= screen.height) continue;
    std::copy_n(&screen.At(area.x + x0, from), x1 - x0, &out.At(x0, y));
  }
  return out;
}

}  // namespace

struct PendingCapture::State {
  CaptureRequest request;
  bool readAtOnce = false;  // a look waits for the worker

  std::mutex mutex;
  std::condition_variable changed;
  bool over = false;
  bool captured = false;
  bool written = false;
  std::string writeError;
  Texture picture;
  std::vector<std::uint8_t> png;
};

CaptureWorker::~CaptureWorker() {
  if (!thread.joinable()) return;
  thread.request_stop();
  wake.notify_all();
  thread.join();
}

void CaptureWorker::Queue(Job job) {
  {
    std::lock_guard lock(mutex);
    jobs.push_back(std::move(job));
    if (!thread.joinable()) thread = std::jthread([this](std::stop_token quit) { Work(quit); });
  }
  wake.notify_one();
}

void CaptureWorker::Work(std::stop_token quit) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, quit, [this] { return !jobs.empty(); });
      if (jobs.empty()) return;  // asked to quit with nothing left to make
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    Make(job);
  }
}

void CaptureWorker::Make(Job& job) {
  CaptureRequest request;
  {
    // The asker may let go at any moment: the state is held only while it is read or set.
    const std::shared_ptr<State> state = job.state.lock();
    if (!state) return;
    request = state->request;
  }
  Texture& frame = job.frame;
  // Opaque whatever the framebuffer keeps in its alpha channel; the area's pixels off the
  // screen stay clear.
  for (Color32& pixel : frame.pixels) pixel.a = 255;
  Texture picture = request.area.width > 0 && request.area.height > 0 ? Cut(frame, request.area) : std::move(frame);
  ++picture.version;
  bool written = false;
  std::string writeError;
  std::vector<std::uint8_t> png;
  if ((!request.file.empty() || request.keepPng) && !job.state.expired()) png = EncodePng(picture);
  if (!request.file.empty() && !job.state.expired()) {
    // The game's log belongs to the main thread: the reason travels back with the answer.
    Log quiet;
    quiet.SetEcho(false);
    written = !png.empty() && !job.state.expired() && WriteBytesAtomically(request.file, png, quiet);
    if (!written) {
      const std::vector<std::string> errors = quiet.ErrorLines();
      writeError = !errors.empty() ? errors.back()
                   : png.empty()   ? "Empty picture, not written: " + request.file.string()
                                   : "Capture dropped before it was written: " + request.file.string();
    }
  }
  const std::shared_ptr<State> state = job.state.lock();
  if (!state) return;
  {
    std::lock_guard lock(state->mutex);
    state->over = true;
    state->captured = true;
    state->written = written;
    state->writeError = std::move(writeError);
    if (request.keepPicture) state->picture = std::move(picture);
    if (request.keepPng) state->png = std::move(png);
  }
  state->changed.notify_all();
}

PendingCapture::PendingCapture(std::shared_ptr<State> state) : state(std::move(state)) {}

PendingCapture::~PendingCapture() = default;

bool PendingCapture::Done() {
  if (!state) return true;
  std::unique_lock lock(state->mutex);
  if (state->readAtOnce) state->changed.wait(lock, [this] { return state->over; });
  return state->over;
}

bool PendingCapture::captured() const {
  if (!state) return false;
  std::lock_guard lock(state->mutex);
  return state->captured;
}

bool PendingCapture::written() const {
  if (!state) return false;
  std::lock_guard lock(state->mutex);
  return state->written;
}

std::string PendingCapture::writeError() const {
  if (!state) return std::string();
  std::lock_guard lock(state->mutex);
  return state->writeError;
}

Texture PendingCapture::TakePicture() {
  if (!state) return Texture();
  std::lock_guard lock(state->mutex);
  return std::exchange(state->picture, Texture());
}

std::vector<std::uint8_t> PendingCapture::TakePng() {
  if (!state) return {};
  std::lock_guard lock(state->mutex);
  return std::exchange(state->png, {});
}

void ScreenCapture::Install(const Engine& engine, Reader reader) {
  Remove(engine);
  if (reader) Captures().push_back({&engine, std::move(reader), {}, {}, nullptr});
}

void ScreenCapture::InstallGrabber(const Engine& engine, Grabber grabber, std::function<void()> prepare) {
  Remove(engine);
  if (grabber) Captures().push_back({&engine, {}, std::move(grabber), std::move(prepare), nullptr});
}

void ScreenCapture::Remove(const Engine& engine) {
  // Out of the list first: the worker's join may take a moment, and nothing may find it then.
  std::shared_ptr<CaptureWorker> worker;
  auto& captures = Captures();
  for (auto it = captures.begin(); it != captures.end(); ++it) {
    if (it->engine != &engine) continue;
    worker = std::move(it->worker);
    captures.erase(it);
    break;
  }
}

bool ScreenCapture::Available(const Engine& engine) { return Find(engine) != nullptr; }

void ScreenCapture::Prepare(const Engine& engine) {
  if (Capture* capture = Find(engine); capture && capture->prepare) capture->prepare();
}

PendingCapture ScreenCapture::Request(const Engine& engine, CaptureRequest request) {
  auto state = std::make_shared<PendingCapture::State>();
  state->request = std::move(request);
  Capture* capture = Find(engine);
  if (!capture) {
    state->over = true;
    return PendingCapture(std::move(state));
  }
  if (!capture->worker) capture->worker = std::make_shared<CaptureWorker>();
  // Only weak links to the asker and the worker: either may be gone when the frame comes.
  ScreenCapture::Delivery deliver = [asker = std::weak_ptr<PendingCapture::State>(state),
                                     to = std::weak_ptr<CaptureWorker>(capture->worker)](Texture frame) {
    const std::shared_ptr<PendingCapture::State> waiting = asker.lock();
    if (!waiting) return;  // let go of: the frame is dropped here
    const std::shared_ptr<CaptureWorker> worker = to.lock();
    const bool readable = frame.width > 0 && frame.height > 0 &&
                          frame.pixels.size() == static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    if (!worker || !readable) {
      {
        std::lock_guard lock(waiting->mutex);
        waiting->over = true;
      }
      waiting->changed.notify_all();
      return;
    }
    worker->Queue({asker, std::move(frame)});
  };
  if (capture->reader) {
    state->readAtOnce = true;
    const Reader reader = capture->reader;  // the reader may install another capture
    Texture frame;
    reader(frame);
    deliver(std::move(frame));
  } else {
    const Grabber grabber = capture->grabber;
    grabber(std::move(deliver));
  }
  return PendingCapture(std::move(state));
}

Routine WaitForCapture(PendingCapture& capture, const Time& time) {
  for (double waited = 0; !capture.Done() && waited < ScreenCapture::kWaitSeconds; waited += time.unscaledDeltaTime)
    co_await NextFrame();
}

std::optional<CaptureRequest> SharedCaptureRequest(Engine& engine, const std::string& fileName) {
  if (!ScreenCapture::Available(engine)) {
    engine.log().Debug("Share: no screen capture on this platform");
    return std::nullopt;
  }
  const ShareSheet* sheet = ShareSheet::Of(engine);
  if (!sheet) {
    engine.log().Debug("Share: no share sheet on this platform");
    return std::nullopt;
  }
  CaptureRequest request;
  request.file = sheet->cacheFolder() / fileName;
  return request;
}

bool SharedCaptureWritten(Engine& engine, PendingCapture& capture) {
  if (!capture.Done()) {
    engine.log().Error("Share: the screen capture did not come");
  } else if (!capture.captured()) {
    engine.log().Debug("Share: the screen could not be read back");
  } else if (!capture.written()) {
    engine.log().Error(capture.writeError());
  } else {
    return true;
  }
  return false;
}

const char* ShareResultName(ShareResult result) {
  switch (result) {
    case ShareResult::shared: return "Shared";
    case ShareResult::notShared: return "NotShared";
    case ShareResult::unknown: break;
  }
  return "Unknown";
}

ShareSheet::ShareSheet(ShareSheetOptions options) : options(std::move(options)) {}

ShareSheet::~ShareSheet() { Detach(); }

void ShareSheet::Attach(Engine& engine) {
  Detach();
  if (ShareSheet* previous = Of(engine)) previous->Detach();
  EngineSlot<ShareSheet>::Put(engine, *this);
  attachedTo = &engine;
}

void ShareSheet::Detach() {
  if (!attachedTo) return;
  EngineSlot<ShareSheet>::Remove(*this);
  attachedTo = nullptr;
}

ShareSheet* ShareSheet::Of(const Engine& engine) { return EngineSlot<ShareSheet>::Of(engine); }

void ShareSheet::Share(ShareRequest request, const ShareCallback& callback) {
  if (options.desktop && attachedTo) attachedTo->log().Debug("Share sheet: " + request.file.string());
  requests.push_back(std::move(request));
  if (callback) callback(ShareResult::unknown, std::string());
}

}  // namespace lb
