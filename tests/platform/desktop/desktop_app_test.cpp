// The desktop backend around the renderer: the 9:16 view inside any window, the mouse and
// keys as the game's input, screenshots written off the main thread, and the real
// `lustrabee` executable opening its window offscreen (or refusing clearly without one).

#include "platform/desktop/desktop_app.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/desktop_run.h"
#include "common/game_fixture.h"
#include "platform/desktop/desktop_fixture.h"
#include "platform/desktop/engine_window_fixture.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/ui.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using testing::GlFlavour;

TEST(LetterboxedViewTest, KeepsNineBySixteenCentredInAnyDrawable) {
  struct Case {
    int width, height;
    PixelRect expected;
  };
  const Case cases[] = {
      {540, 960, {0, 0, 540, 960}},       // exactly portrait: the whole drawable
      {400, 400, {87, 0, 225, 400}},      // square: bars left and right
      {1920, 1080, {656, 0, 608, 1080}},  // landscape display, full screen
      {90, 1000, {0, 420, 90, 160}},      // too tall: bars above and below
      {1, 1, {0, 0, 1, 1}},               // never empty
      {0, 600, {0, 0, 0, 0}},             // a minimised window
  };
  for (const Case& c : cases) {
    const PixelRect view = LetterboxedView(c.width, c.height);
    EXPECT_EQ(view, c.expected) << c.width << " x " << c.height << " gave " << view.x << ", " << view.y << ", "
                                << view.width << " x " << view.height;
  }
}

TEST(FittedViewTest, FollowsThePhoneShapesFromNineBySixteenToNineByTwentyOne) {
  struct Case {
    const char* name;
    int width, height;
    PixelRect expected;
  };
  const Case cases[] = {
      {"9:16", 540, 960, {0, 0, 540, 960}},
      {"9:19.5", 540, 1170, {0, 0, 540, 1170}},
      {"9:21", 540, 1260, {0, 0, 540, 1260}},
      {"square: 9:16 with bars beside", 400, 400, {87, 0, 225, 400}},
      {"landscape display", 1920, 1080, {656, 0, 608, 1080}},
      {"taller than 9:21: 9:21 with bars above and below", 90, 1000, {0, 395, 90, 210}},
      {"never empty", 1, 1, {0, 0, 1, 1}},
      {"minimised", 0, 600, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PixelRect view = FittedView(c.width, c.height);
    EXPECT_EQ(view, c.expected) << c.name << ": " << c.width << " x " << c.height << " gave " << view.x << ", "
                                << view.y << ", " << view.width << " x " << view.height;
  }
}

// A bare engine in a square offscreen window, so the view has bars beside it.
class DesktopInputTest : public testing::EngineWindowFixture<::testing::Test> {
 protected:
  void SetUp() override {
    OpenEngineWindow(400, 400, GlFlavour::core);
    if (!engine) return;
    canvas = engine->CreateObject("Canvas")->AddComponent<Canvas>();
  }

  // Mouse events in window coordinates (top-down), as SDL delivers them.
  static void PushButton(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }
  static void PushMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
  }
  static void PushKey(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
  }
  // Takes the events in and runs the frame that sees them.
  bool Frame() {
    const bool open = app->PumpEvents();
    engine->Step(1.0f / 60.0f);
    return open;
  }

  Canvas* canvas = nullptr;
};

TEST_F(DesktopInputTest, LeftButtonIsOneTouchInGameViewPixelsFromTheBottomLeft) {
  ASSERT_EQ(engine->app().screenWidth(), 225);
  ASSERT_EQ(engine->app().screenHeight(), 400);
  EXPECT_EQ(engine->app().platform(), "desktop");
  const Input& input = engine->input();

  PushButton(SDL_MOUSEBUTTONDOWN, 87 + 100, 50);  // 100 px into the view, 50 px below its top
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::began);
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_NEAR(input.mousePosition().x, 100.5f, 0.01f);
  EXPECT_NEAR(input.mousePosition().y, 349.5f, 0.01f);

  PushMotion(87 + 20, 300);
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::moved);
  EXPECT_NEAR(input.mousePosition().y, 99.5f, 0.01f);

  // Dragged out into the bar, the finger stays on the view's edge.
  PushMotion(5, 300);
  PushButton(SDL_MOUSEBUTTONUP, 5, 300);
  Frame();
  EXPECT_NEAR(input.mousePosition().x, 0.0f, 0.01f);
  Frame();
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  Frame();
  EXPECT_EQ(input.touchCount(), 0);

  // A press in the bars is not a touch, and neither is its release.
  PushButton(SDL_MOUSEBUTTONDOWN, 20, 200);
  PushButton(SDL_MOUSEBUTTONUP, 20, 200);
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
  EXPECT_FALSE(input.GetMouseButtonDown(0));
}

TEST_F(DesktopInputTest, EscapeIsTheBackKeyResizingRescalesTheUiAndClosingEndsTheLoop) {
  PushKey(SDLK_ESCAPE);
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(engine->input().BackPressed());
  Frame();
  EXPECT_FALSE(engine->input().BackPressed());

  app->window().SetSize(720, 640);  // wider than 9:16: bars left and right
  Frame();
  EXPECT_EQ(engine->app().screenWidth(), 360);
  EXPECT_EQ(engine->app().screenHeight(), 640);
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f / 3.0f);

  // A tall phone's shape fills the window, and the UI keeps its size by the width.
  app->window().SetSize(360, 840);  // 9:21
  Frame();
  EXPECT_EQ(engine->app().screenWidth(), 360);
  EXPECT_EQ(engine->app().screenHeight(), 840);
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f / 3.0f);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(Frame());
  EXPECT_TRUE(app->closed());
}

TEST(ScreenshotWriterTest, WritesEveryQueuedPictureAsPngAndNamesTheOnesItCannot) {
  const fs::path dir = testing::FreshTempFolder("shots");
  std::vector<Texture> pictures;
  for (int i = 0; i < 3; ++i) {
    Texture picture(16 + i, 9);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        picture.At(x, y) = {static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 20),
                            static_cast<std::uint8_t>(i * 80), 255};
    pictures.push_back(picture);
  }
  fs::create_directories(dir / "blocker");
  std::ofstream(dir / "blocker" / "file") << "not a folder";
  {
    ScreenshotWriter writer;
    for (int i = 0; i < 3; ++i)
      writer.Write(pictures[static_cast<size_t>(i)], dir / ("shot" + std::to_string(i) + ".png"));
    const fs::path impossible = dir / "blocker" / "file" / "shot.png";
    writer.Write(pictures[0], impossible);
    const std::vector<std::string> failures = writer.Finish();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(impossible.string()), std::string::npos) << failures[0];
    EXPECT_EQ(writer.writtenCount(), 3);
    EXPECT_TRUE(writer.Finish().empty()) << "failures are reported once";
  }
  for (int i = 0; i < 3; ++i) {
    const DecodedImage decoded = DecodeImageFile(dir / ("shot" + std::to_string(i) + ".png"));
    ASSERT_TRUE(decoded.texture) << decoded.error;
    EXPECT_EQ(decoded.texture->width, pictures[static_cast<size_t>(i)].width);
    EXPECT_TRUE(decoded.texture->pixels == pictures[static_cast<size_t>(i)].pixels) << "rows stay bottom-up";
  }
  fs::remove_all(dir);
}

// A frame grabbed for a screenshot is read back without a stall: it arrives on a later
// frame, is the frame that was drawn when it was asked for (not a later one), is opaque
// where the framebuffer kept a blended alpha, and leaves the plain read-back as it was; a
// frame asked for more often than there are read-back buffers still arrives every time.
class DesktopGrabTest : public testing::EngineWindowFixture<::testing::TestWithParam<GlFlavour>> {
 protected:
  void SetUp() override {
    OpenEngineWindow(90, 160, GetParam());
    if (!engine) return;
    GameObject* canvas = engine->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    // Half see-through over the background: the framebuffer's alpha is not 255 there.
    image = canvas->AddComponent<Image>();
    image->color = {0.9f, 0.2f, 0.4f, 0.5f};
  }
  void Frame() {
    app->PumpEvents();
    engine->Step(1.0f / 60.0f);
  }

  Image* image = nullptr;
};

TEST_P(DesktopGrabTest, AGrabbedFrameArrivesLaterAsTheFrameDrawnOpaque) {
  Frame();
  Texture drawn;
  app->renderer().ReadFrame(drawn);
  ASSERT_EQ(drawn.width, 90);
  std::vector<Texture> grabbed;
  constexpr int kGrabs = GlRenderer::kFrameReads + 1;  // one more than the buffers
  for (int i = 0; i < kGrabs; ++i) app->GrabFrame([&grabbed](Texture picture) { grabbed.push_back(std::move(picture)); });
  const fs::path dir = testing::FreshTempFolder("grabs");
  EXPECT_LE(grabbed.size(), 1u) << "only the grab without a buffer is read back at once";

  // The next frames show something else; the grabs still hold the frame they were asked for.
  image->color = {0.1f, 0.8f, 0.3f, 1.0f};
  for (int frame = 0; frame < 100 && grabbed.size() < static_cast<size_t>(kGrabs); ++frame) Frame();
  ASSERT_EQ(grabbed.size(), static_cast<size_t>(kGrabs));
  EXPECT_EQ(app->grabsPending(), 0u);
  for (const Texture& picture : grabbed) {
    ASSERT_EQ(picture.width, drawn.width);
    ASSERT_EQ(picture.height, drawn.height);
    EXPECT_TRUE(picture.pixels == drawn.pixels) << "the frame drawn at the grab, rows bottom-up";
    EXPECT_TRUE(std::all_of(picture.pixels.begin(), picture.pixels.end(), [](Color32 p) { return p.a == 255; }));
  }

  // A grab written to a file: the same picture, through the worker's encoder.
  Texture later;
  app->renderer().ReadFrame(later);
  EXPECT_FALSE(later.pixels == drawn.pixels) << "the plain read-back sees the new frame";
  app->GrabFrameToFile(dir / "later.png");
  app->FinishGrabs();
  EXPECT_TRUE(app->screenshots().Finish().empty());
  const DecodedImage decoded = DecodeImageFile(dir / "later.png");
  ASSERT_TRUE(decoded.texture) << decoded.error;
  EXPECT_TRUE(decoded.texture->pixels == later.pixels);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Contexts, DesktopGrabTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const ::testing::TestParamInfo<GlFlavour>& info) { return testing::FlavourName(info.param); });

// A grabbed frame keeps its colours channel for channel, in the picture handed over and in
// the PNG written, and is the game view alone where a wide window puts bars beside it: a
// read-back in the framebuffer's own channel order, or from the drawable's corner, would
// turn a red frame blue or show the bars.
class DesktopGrabColourTest : public ::testing::TestWithParam<GlFlavour> {};

TEST_P(DesktopGrabColourTest, APureColourStaysThatColourInThePictureAndThePng) {
  std::string reason;
  std::unique_ptr<DesktopApp> app = testing::OpenOffscreen(200, 160, GetParam(), reason);
  if (!app) GTEST_SKIP() << reason;
  const PixelRect view = app->window().view();
  ASSERT_GT(view.x, 0) << "the window is wider than the game view";
  EngineOptions options;
  options.echoLog = false;
  Engine engine(std::move(options));
  app->Attach(engine);
  GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<RectTransform>()->Stretch();
  Image* image = canvas->AddComponent<Image>();
  struct Case {
    const char* name;
    Color drawn;
    Color32 expected;
  };
  const Case cases[] = {
      {"red", {1, 0, 0, 1}, {255, 0, 0, 255}},
      {"green", {0, 1, 0, 1}, {0, 255, 0, 255}},
      {"blue", {0, 0, 1, 1}, {0, 0, 255, 255}},
  };
  const fs::path dir = testing::FreshTempFolder("grab-colours");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image->color = c.drawn;
    app->PumpEvents();
    engine.Step(1.0f / 60.0f);
    std::vector<Texture> grabbed;
    app->GrabFrame([&grabbed](Texture picture) { grabbed.push_back(std::move(picture)); });
    const fs::path file = dir / (std::string(c.name) + ".png");
    app->GrabFrameToFile(file);
    // Another colour drawn meanwhile must not show.
    image->color = {0.5f, 0.5f, 0.5f, 1};
    for (int frame = 0; frame < 100 && app->grabsPending() > 0; ++frame) {
      app->PumpEvents();
      engine.Step(1.0f / 60.0f);
    }
    app->FinishGrabs();
    EXPECT_TRUE(app->screenshots().Finish().empty());
    ASSERT_EQ(grabbed.size(), 1u);
    const DecodedImage decoded = DecodeImageFile(file);
    ASSERT_TRUE(decoded.texture) << decoded.error;
    for (const Texture* picture : {&grabbed[0], decoded.texture.get()}) {
      ASSERT_EQ(picture->width, view.width);
      ASSERT_EQ(picture->height, view.height);
      const auto wrong = std::find_if(picture->pixels.begin(), picture->pixels.end(),
                                      [&c](Color32 p) { return !(p == c.expected); });
      EXPECT_TRUE(wrong == picture->pixels.end())
          << (picture == &grabbed[0] ? "picture" : "png") << " pixel "
          << std::distance(picture->pixels.begin(), wrong) << " is (" << int(wrong->r) << ", " << int(wrong->g)
          << ", " << int(wrong->b) << ", " << int(wrong->a) << ")";
    }
  }
  app->Detach();
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Contexts, DesktopGrabColourTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const ::testing::TestParamInfo<GlFlavour>& info) { return testing::FlavourName(info.param); });

TEST(ScreenshotRequestTest, ParsesTimeColonPath) {
  struct Case {
    const char* text;
    bool ok;
    double time;
    const char* file;
  };
  const Case cases[] = {
      {"2:/tmp/start.png", true, 2, "/tmp/start.png"},
      {"0.25:shot.png", true, 0.25, "shot.png"},
      {"1.5:dir/with:colon.png", true, 1.5, "dir/with:colon.png"},  // the first colon splits
      {"abc:shot.png", false, 0, ""},
      {"-1:shot.png", false, 0, ""},
      {"inf:shot.png", false, 0, ""},
      {"2x:shot.png", false, 0, ""},
      {":shot.png", false, 0, ""},
      {"2:", false, 0, ""},
      {"2", false, 0, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<ScreenshotRequest> request = ParseScreenshotRequest(c.text, error);
    EXPECT_EQ(request.has_value(), c.ok) << c.text << ": " << error;
    if (request) {
      EXPECT_DOUBLE_EQ(request->time, c.time) << c.text;
      EXPECT_EQ(request->file, fs::path(c.file)) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

// --- The executable ---------------------------------------------------------------------

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DesktopCliTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testing::FreshTempFolder("desktop-cli"); }
  void TearDown() override { fs::remove_all(dir); }

  struct Result {
    int status = -1;
    std::string err;
  };
  // Runs lustrabee with the environment changes first ("env" arguments).
  Result Run(const std::string& environment, const std::vector<std::string>& args) const {
    std::string command = "env " + environment + " " + ShellQuoted(LUSTRABEE_BINARY);
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    command += " >/dev/null 2>" + ShellQuoted((dir / "stderr.txt").string());
    const int raw = std::system(command.c_str());
    Result result;
    if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    result.err = ReadText(dir / "stderr.txt");
    return result;
  }
  static constexpr const char* kOffscreen = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null";
  static constexpr const char* kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ALSOFT_DRIVERS=null";

  fs::path dir;
};

TEST_F(DesktopCliTest, OffscreenWindowWritesTheScreenshotsAskedForAndTheReport) {
  const fs::path early = dir / "early.png", late = dir / "late.png", never = dir / "never.png";
  const Result run =
      Run(kOffscreen, {"--data-dir", (dir / "home").string(), "--window", "360x640", "--seconds", "1", "--screenshot",
                       "0.9:" + late.string(), "--screenshot", "0.1:" + early.string(), "--screenshot",
                       "5:" + never.string(), "--report", (dir / "report.json").string()});
  if (run.status == kExitBadInput && run.err.find("cannot open the game window") != std::string::npos)
    GTEST_SKIP() << run.err;
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_NE(run.err.find("no screenshot at 5 s"), std::string::npos) << run.err;
  for (const fs::path& file : {early, late}) {
    const DecodedImage picture = DecodeImageFile(file);
    ASSERT_TRUE(picture.texture) << picture.error;
    EXPECT_EQ(picture.texture->width, 360);
    EXPECT_EQ(picture.texture->height, 640);
  }
  EXPECT_FALSE(fs::exists(never));

  const nlohmann::json report = nlohmann::json::parse(ReadText(dir / "report.json"), nullptr, false);
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["scene"], 1) << "the splash handed over within the second";
  ASSERT_EQ(report["screenshots"].size(), 2u);
  EXPECT_EQ(report["screenshots"][0]["t"], 0.1);  // in time order
  EXPECT_GE(report["screenshots"][0]["at"].get<double>(), 0.1 - 1e-6);
  EXPECT_GE(report["screenshots"][1]["at"].get<double>(), 0.9 - 1e-6);
  EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
}

// The start is measured as a player waits through it: the log says when the first frame
// was shown, and a --profile report gives the stages up to its swap, which add up to it, and
// that swap on the monotonic clock, after the moment the run was started.
TEST_F(DesktopCliTest, AProfiledWindowRunReportsWhenItsFirstFrameWasShown) {
  const auto launched = std::chrono::steady_clock::now();
  const Result run = Run(kOffscreen, {"--data-dir", (dir / "home").string(), "--seconds", "0.5", "--profile",
                                      "--report", (dir / "report.json").string()});
  if (run.status == kExitBadInput && run.err.find("cannot open the game window") != std::string::npos)
    GTEST_SKIP() << run.err;
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const nlohmann::json report = nlohmann::json::parse(ReadText(dir / "report.json"), nullptr, false);
  ASSERT_TRUE(report.is_object());
  const nlohmann::json& start = report["start"];
  ASSERT_TRUE(start.is_object()) << report.dump();
  const double shownMs = start["firstSwapMs"].get<double>();
  EXPECT_GT(shownMs, 0);
  double sum = 0;
  std::vector<std::string> stages;
  for (const nlohmann::json& stage : start["stages"]) {
    stages.push_back(stage["stage"].get<std::string>());
    EXPECT_GE(stage["ms"].get<double>(), 0) << stages.back();
    sum += stage["ms"].get<double>();
  }
  EXPECT_NEAR(sum, shownMs, 0.01 * shownMs + 0.01) << "the stages are the whole start";
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.front(), "options");
  EXPECT_EQ(stages.back(), "swap");
  EXPECT_NE(std::find(stages.begin(), stages.end(), "window"), stages.end());
  EXPECT_NE(std::find(stages.begin(), stages.end(), "first frame"), stages.end());
  const auto launchedNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(launched.time_since_epoch()).count();
  EXPECT_GT(start["firstSwapSteadyNs"].get<std::int64_t>(), launchedNs);
  bool logged = false;
  for (const nlohmann::json& line : report["log"])
    logged = logged || line.get<std::string>().rfind("Start: first frame shown after ", 0) == 0;
  EXPECT_TRUE(logged) << report["log"].dump();
}

TEST_F(DesktopCliTest, RefusesInOneClearLineWithoutADisplayOrWithBadWindowOptions) {
  struct Case {
    const char* name;
    const char* environment;
    std::vector<std::string> args;
    const char* mentions;
  };
  const Case cases[] = {
      {"no display", kNoDisplay, {"--seconds", "1"}, "--headless"},
      {"bad screenshot", kOffscreen, {"--screenshot", "soon:shot.png"}, "--screenshot"},
      {"bad window size", kOffscreen, {"--window", "12x"}, "--window"},
      {"screenshot without a window", kOffscreen, {"--headless", "--screenshot", "1:shot.png"}, "--screenshot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--data-dir", (dir / "home").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result run = Run(c.environment, args);
    EXPECT_EQ(run.status, kExitBadInput) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace lb
