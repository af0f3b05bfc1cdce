// The small UI animations: what each shows frame by frame, which clock it runs on, when it
// ends, and what its start and stop operations leave behind.

#include "effects/ui_animations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "services/audio_manager.h"

namespace lb {
namespace {

// A sixtieth has no exact binary value, so tests that step by it either compare times with a
// tolerance or run with part of a frame to spare.
constexpr float kDt = 1.0f / 60.0f;
// Frame times that are exact in binary, so phase ends fall on a known frame.
constexpr float kEighth = 0.125f;
constexpr float kSixteenth = 0.0625f;

// The world angle about z in degrees, in (-180, 180].
float AngleZ(const Transform& transform) {
  float z = EulerAngles(transform.rotation()).z;
  // An angle of 350 becomes -10, while exactly 180 stays as it is, so expected values can be
  // written as signed turns from level.
  return z > 180 ? z - 360 : z;
}

// Every channel must be strictly within eps, alpha included, and a NaN in any channel makes the
// result false.
bool Near(const Color& a, const Color& b, float eps = 1e-5f) {
  return std::abs(a.r - b.r) < eps && std::abs(a.g - b.g) < eps && std::abs(a.b - b.b) < eps &&
         std::abs(a.a - b.a) < eps;
}

std::string Show(const Color& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// Alpha is blended along with the colour channels: halfway from (0, 0, 1, 0) to (1, 0, 0, 0.5) is
// (0.5, 0, 0.5, 0.25).
Color Mix(const Color& a, const Color& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

class UiAnimationsTest : public ::testing::Test {
 protected:
  // Every test body starts with one 1/60 s frame already behind it. A test that steps by another
  // length has to prime again before it makes its component, or the first routine step would still
  // be 1/60 s long.
  UiAnimationsTest() : engine(Options()) { Prime(kDt); }
  static EngineOptions Options() {
    EngineOptions options;
    // Only the echo is changed. The seed stays at its default, which lets a test replay the
    // engine's random draws from a generator of its own.
    options.echoLog = false;
    return options;
  }

  // A routine's first step runs when it starts, on the last frame's time: one frame of
  // `dt` first makes that step as long as the later ones.
  void Prime(float dt) { engine.Step(dt); }
  void Step(int frames = 1, float dt = kDt) {
    for (int i = 0; i < frames; ++i) engine.Step(dt);
  }

  // An object with the component, built as a scene builds it: fields set before Awake.
  template <class T, class Setup>
  T* Make(Setup setup, bool active = true) {
    // The scope closes as Make returns, so the component wakes with its fields set and a routine
    // begun on enable has already taken its first step when the caller looks at it. Many
    // expectations below therefore check a value before any Step.
    Engine::BuildScope scope(engine);
    GameObject* object = engine.CreateObject("Animated");
    T* component = object->AddComponent<T>();
    setup(*object, *component);
    // Deactivating inside the scope means the component never gets to start its enable-time
    // routine.
    if (!active) object->SetActive(false);
    return component;
  }

  AudioSystem audio;  // outlives the engine whose sources play through it
  Engine engine;
};

// ---------------------------------------------------------------------------------------
// UIAnimateAlpha

TEST_F(UiAnimationsTest, AnimateAlphaTurnsToARandomWholeAngleAndFadesOverRandomLengths) {
  // The draws have to be listed in the order the component makes them: angle, fade-in length,
  // fade-out length, next angle. Swapping two would shift every later value. The integer arguments
  // give whole angles and the float ones give fractional seconds.
  Random expected(EngineOptions{}.seed);  // the same draws the engine's generator makes
  const int angle1 = expected.Range(0, 360);
  const float fadeIn = expected.Range(1.0f, 3.0f);
  const float fadeOut = expected.Range(1.0f, 3.0f);
  const int angle2 = expected.Range(0, 360);

  Image* image = nullptr;
  auto* glint = Make<UIAnimateAlpha>([&](GameObject& o, UIAnimateAlpha& c) {
    image = o.AddComponent<Image>();
    c.image = image;
  });
  // The drawn angle runs from 0 up, while AngleZ is signed, so the expectation is folded the same
  // way: a draw of 270 is compared as -90.
  EXPECT_NEAR(AngleZ(image->transform()), angle1 > 180 ? angle1 - 360 : angle1, 1e-2f);
  EXPECT_GT(image->color.a, 0.0f);
  EXPECT_EQ(image->color.r, 1.0f);

  // Fully in after the drawn length, to the frame; then out over the second.
  int frames = 1;
  while (image->color.a < 1.0f && frames < 1000) Step(), ++frames;
  // The count began at 1 for the step taken inside Make, so frames x kDt is the time the fade has
  // really run. Full alpha comes on the first frame at or past the drawn length, which puts that
  // time less than one frame beyond it.
  EXPECT_GE(frames * kDt, fadeIn - 1e-4f);
  EXPECT_LT(frames * kDt, fadeIn + kDt);
  // This count starts at 0 because the frame that brought alpha to 1 belonged to the fade-in; the
  // next frame is the first step of the fade-out.
  frames = 0;
  while (image->color.a > 0.0f && frames < 1000) Step(), ++frames;
  EXPECT_GE(frames * kDt, fadeOut - 1e-4f);
  EXPECT_LT(frames * kDt, fadeOut + kDt);
  Step();  // the next round turns the image again
  EXPECT_NEAR(AngleZ(image->transform()), angle2 > 180 ? angle2 - 360 : angle2, 1e-2f);

  // Disabled, it stops where it stands.
  Step(10);
  glint->SetEnabled(false);
  const Color frozen = image->color;
  Step(30);
  EXPECT_EQ(image->color, frozen);
}

// ---------------------------------------------------------------------------------------
// AnimateImageAlpha

TEST_F(UiAnimationsTest, AnimateImageAlphaRunsInRealTimeAndDeactivatesItself) {
  engine.time().timeScale = 0;  // a paused game
  // The fixture primed with 1/60 s. Without this longer frame the first step would be too short
  // and every exact value below would be missed.
  Prime(kEighth);
  const double gameTime = engine.time().time;
  Image* image = nullptr;
  auto* flash = Make<AnimateImageAlpha>([&](GameObject& o, AnimateImageAlpha& c) {
    image = o.AddComponent<Image>();
    c.image = image;
  });
  // Up over timeTo (0.5 s), down over timeTo, four frames each at 1/8 s.
  const float expected[] = {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0};
  // Each value is checked before stepping, so entry 0 is what Make left behind: 0.125 / 0.5 =
  // 0.25. The object is still active while it shows 0 and is switched off only by the step after
  // that.
  for (size_t frame = 0; frame < std::size(expected); ++frame) {
    SCOPED_TRACE(frame);
    const float v = expected[frame];
    EXPECT_TRUE(Near(image->color, {v, v, v, v})) << Show(image->color);
    EXPECT_TRUE(flash->gameObject().activeSelf());
    Step(1, kEighth);
  }
  EXPECT_FALSE(flash->gameObject().activeSelf());
  // Game time has not moved at all, so the whole flash must have been driven by real time.
  EXPECT_EQ(engine.time().time, gameTime);
}

// ---------------------------------------------------------------------------------------
// CanvasGroubAlphaAnim

struct FadeCase {
  const char* name;
  bool fadeOut;           // FadeOut(false) once the enable's fade-in is over; else the fade-in
  float from, to;
  // GoogleTest finds this through the argument's type and prints the case's name in its messages
  // instead of the raw bytes of the struct.
  friend void PrintTo(const FadeCase& c, std::ostream* out) { *out << c.name; }
};

class CanvasGroupFadeTest : public UiAnimationsTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(CanvasGroupFadeTest, WaitsAFrameThenTheDelayThenFadesOneFrameLongerThanTimeAll) {
  const FadeCase& fade = GetParam();
  Prime(kEighth);
  CanvasGroup* group = nullptr;
  auto* anim = Make<CanvasGroubAlphaAnim>([&](GameObject& o, CanvasGroubAlphaAnim& c) {
    group = o.AddComponent<CanvasGroup>();  // found on the object when enabled
    // Since 0.3 is neither end of a fade, any write to alpha before the first frame would show.
    group->alpha = 0.3f;
    c.delayWait = 0.25f;
  });
  EXPECT_EQ(anim->ReturnCanvasGroup(), group);
  if (fade.fadeOut) {
    // Twenty frames are 2.5 s, well past the eight frames the enable's fade-in takes. Once no
    // routine is left, the counts below can only refer to the fade-out.
    Step(20, kEighth);
    ASSERT_EQ(group->alpha, 1.0f);
    ASSERT_EQ(engine.routines().Count(), 0u);
    group->alpha = 0.3f;
    anim->FadeOut(false);
  }
  EXPECT_EQ(group->alpha, 0.3f) << "nothing happens before the next frame";
  // Frame 1 sets the start, frames 2 and 3 wait 0.25 s, then 0.5 s at 1/8 s a frame, one
  // more frame at the end (the clock may reach timeAll), and then the final value.
  const float t[] = {0, 0, 0.25f, 0.5f, 0.75f, 1, 1, 1};
  // Unlike the tests whose first step happens in Make, this one steps before it checks. The delay
  // runs out on frame 3, and that same frame takes the first fade step, 0.125 / 0.5 = 0.25; frame
  // 6 reaches 1 and frame 8 ends the routine.
  for (size_t frame = 0; frame < std::size(t); ++frame) {
    SCOPED_TRACE(frame);
    Step(1, kEighth);
    EXPECT_NEAR(group->alpha, Lerp(fade.from, fade.to, t[frame]), 1e-6f);
    EXPECT_EQ(engine.routines().Count(), frame + 1 < std::size(t) ? 1u : 0u);
  }
  EXPECT_TRUE(anim->gameObject().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Fades, CanvasGroupFadeTest,
                         ::testing::Values(FadeCase{"InOnEnable", false, 0, 1}, FadeCase{"Out", true, 1, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(UiAnimationsTest, CanvasGroupFadeRunsInRealTimeButItsDelayInGameTime) {
  engine.time().timeScale = 0;
  CanvasGroup* group = nullptr;
  Make<CanvasGroubAlphaAnim>([&](GameObject& o, CanvasGroubAlphaAnim& c) {
    group = o.AddComponent<CanvasGroup>();
    c.canvasGroup = group;
    c.delayWait = 0.1f;
  });
  // One real second is longer than the delay and the fade together, so an alpha still at the start
  // value shows that the delay is not counting real time.
  Step(60);
  EXPECT_EQ(group->alpha, 0.0f) << "the delay waits for game time";
  engine.time().timeScale = 1;
  // Seven frames give about 0.117 s of game time, just over the 0.1 s delay. Six would land right
  // on it, where rounding decides.
  Step(7);
  engine.time().timeScale = 0;
  // Forty frames are about 0.67 s of real time, enough for the 0.5 s fade and its extra frames
  // although game time stands still.
  Step(40);  // the fade itself goes on in a paused game
  EXPECT_EQ(group->alpha, 1.0f);
}

TEST_F(UiAnimationsTest, FadeOutToDisappearHidesAnActiveObjectAndLeavesAnInactiveOneAlone) {
  Prime(kEighth);
  for (bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    CanvasGroup* group = nullptr;
    auto* anim = Make<CanvasGroubAlphaAnim>(
        [&](GameObject& o, CanvasGroubAlphaAnim& c) {
          group = o.AddComponent<CanvasGroup>();
          c.canvasGroup = group;
        },
        active);
    // The inactive object has no fade-in to wait for; the steps simply keep both cases alike. The
    // first case ends with no routine running, so the count of 0 below holds for the second as
    // well.
    Step(20, kEighth);  // past the enable's fade-in
    group->alpha = 1;
    ASSERT_EQ(engine.routines().Count(), 0u);

    anim->FadeOut(true);
    // On an inactive object the call starts no routine and leaves alpha at 1, so there are no
    // steps to follow.
    if (!active) {
      Step(20, kEighth);
      EXPECT_EQ(group->alpha, 1.0f);
      EXPECT_FALSE(anim->gameObject().activeSelf());
      EXPECT_EQ(engine.routines().Count(), 0u);
      continue;
    }
    // No frame wait, no delay: the first step is taken at once.
    EXPECT_EQ(group->alpha, 0.75f);
    const float expected[] = {0.5f, 0.25f, 0, 0};  // 0 at 0.5 s, and one more frame at most
    for (float alpha : expected) {
      Step(1, kEighth);
      EXPECT_FLOAT_EQ(group->alpha, alpha);
      EXPECT_TRUE(anim->gameObject().activeSelf());
    }
    // This is the fifth frame after the call. The four before it end on two frames at alpha 0 with
    // the object still active, and only now is it hidden.
    Step(1, kEighth);
    EXPECT_FALSE(anim->gameObject().activeSelf());
    EXPECT_EQ(group->alpha, 0.0f);
  }
}

// ---------------------------------------------------------------------------------------
// UIPulsingEffect

TEST_F(UiAnimationsTest, PulsingStoppedMidBeatKeepsItsScaleAndLevelsTheRotation) {
  // Pausing and disabling are expected to leave exactly the same state, so both go through the
  // same checks.
  const std::function<void(UIPulsingEffect&)> stops[] = {
      [](UIPulsingEffect& p) { p.PauseEffect(); },
      [](UIPulsingEffect& p) { p.SetEnabled(false); },
  };
  for (const auto& stop : stops) {
    auto* pulse = Make<UIPulsingEffect>([](GameObject& o, UIPulsingEffect& c) {
      c.duration = 1;
      c.startAutomaticly = true;
      // The object starts tilted so that levelling it is a visible change.
      o.transform().SetEulerAngles({0, 0, 30});
    });
    Transform& t = pulse->transform();
    // With the step in Make this is 16 frames, about 0.27 s of the 0.5 s rise, so the scale is
    // strictly between rest and peak when the effect is stopped.
    Step(15);
    const Vector3 midBeat = t.localScale();
    ASSERT_GT(midBeat.x, 1.05f);
    ASSERT_LT(midBeat.x, 1.15f);
    stop(*pulse);
    EXPECT_EQ(t.localScale(), midBeat);
    // Quaternion takes w first, so this is the identity, and a dot product of 1 means no rotation
    // is left.
    EXPECT_NEAR(glm::dot(t.rotation(), Quaternion(1, 0, 0, 0)), 1.0f, 1e-6f);
    Step(60);
    EXPECT_EQ(t.localScale(), midBeat);
    engine.Destroy(&pulse->gameObject());
    Step();
  }
}

TEST_F(UiAnimationsTest, PulsingBeatsUpToTheMultiplierAndRestsWithTheDelayTakenAtEnable) {
  Prime(kEighth);
  auto* pulse = Make<UIPulsingEffect>([](GameObject&, UIPulsingEffect& c) {
    c.duration = 0.5f;
    c.delay = 0.5f;
    c.scaleMultiplier = 1.5f;
    c.startAutomaticly = true;
  });
  const Transform& t = pulse->transform();
  // Up over 0.25 s, down over 0.25 s.
  const float beat[] = {1.25f, 1.5f, 1.25f, 1};
  // The step in Make covers 0.125 s of the 0.25 s rise, half of the way from 1 to 1.5.
  EXPECT_FLOAT_EQ(t.localScale().x, beat[0]);
  for (size_t i = 1; i < std::size(beat); ++i) {
    Step(1, kEighth);
    EXPECT_FLOAT_EQ(t.localScale().y, beat[i]);
  }
  // Frames resting at scale 1 from here until the next beat begins.
  auto rest = [&] {
    // The first loop lets a beat in progress finish and the second counts steps until the scale
    // grows again, including the step on which it does. The shared guard ends both loops if the
    // pulse gets stuck, so the test fails instead of hanging.
    int frames = 0, guard = 0;
    while (t.localScale().x > 1 + 1e-4f && ++guard < 1000) Step(1, kEighth);
    while (t.localScale().x <= 1 + 1e-4f && ++guard < 1000) Step(1, kEighth), ++frames;
    return frames;
  };
  const int first = rest();
  EXPECT_EQ(first, 5);  // the frame that ends the beat and 0.5 s of waiting
  // The beat length is unchanged and only the delay goes from 0.5 to 2 s, so any change in the
  // measured rest comes from the delay.
  pulse->ChangeDuration(0.5f, 2);
  EXPECT_EQ(rest(), first) << "the rest built at enable keeps the old delay";
  // Enabling again rebuilds the rest with the new delay: 2 s are 16 frames, plus the one that ends
  // the beat makes 17, which is 12 more than before.
  pulse->gameObject().SetActive(false);
  pulse->gameObject().SetActive(true);
  EXPECT_EQ(rest(), first + 12) << "1.5 s longer once enabled again";
}

// ---------------------------------------------------------------------------------------
// UIShaker

TEST_F(UiAnimationsTest, ShakerWobblesInRealTimeAndPauseLevelsIt) {
  engine.time().timeScale = 0;
  Prime(kEighth);
  auto* shaker = Make<UIShaker>([](GameObject&, UIShaker& c) {
    c.duration = 1;
    c.delay = 0.25f;
    c.fromAngle = 20;
    c.toAngle = -20;
    c.startAutomaticly = true;
  });
  const Transform& t = shaker->transform();
  // 0 -> 20 over 0.25 s, 20 -> -20 over 0.5 s, -20 -> 0 over 0.25 s, 0.25 s real rest.
  const float angles[] = {10, 20, 10, 0, -10, -20, -10, 0, 0, 0, 10, 20};
  // Entry 0 is the step from Make, 20 x 0.125 / 0.25 = 10 degrees. After the wobble returns to 0,
  // one frame closes it and two cover the 0.25 s rest, the second of them already turning to 10
  // again.
  for (size_t frame = 0; frame < std::size(angles); ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_NEAR(AngleZ(t), angles[frame], 1e-2f);
    Step(1, kEighth);
  }
  shaker->PauseEffect();
  EXPECT_NEAR(glm::dot(t.rotation(), Quaternion(1, 0, 0, 0)), 1.0f, 1e-6f);
  // These 1.25 s are as long as a whole wobble with its rest, so a routine that had survived the
  // pause would have tilted the object again.
  Step(10, kEighth);
  EXPECT_NEAR(AngleZ(t), 0, 1e-4f);
  shaker->StartEffect();
  EXPECT_NEAR(AngleZ(t), 10, 1e-3f) << "a fresh wobble from 0";
}

// ---------------------------------------------------------------------------------------
// UIRotateScale

TEST_F(UiAnimationsTest, RotateScaleSpinsAboutFiveHundredSixtyDegreesAndStopsShortOfFullSize) {
  // The same loop on paper: turn and scale from the clock, then advance it.
  const float duration = 1.5f;
  double expectedTurn = 0;
  float lastScale = 0;
  // The sum is built by the same float additions as the clock, because rounding decides how many
  // passes fit into the duration. Summing from the start of each frame gives about 6 degrees more
  // than the exact area, 500 x 1.5 x 1.5 / 2 = 562.5, which the tolerance of 10 below allows for.
  for (float clock = 0; clock < duration; clock += kDt) {
    expectedTurn += kDt * (duration - clock) * 500;
    lastScale = Clamp01(clock / duration);
  }
  Image* image = nullptr;
  Make<UIRotateScale>([&](GameObject& o, UIRotateScale& c) {
    image = o.AddComponent<Image>();
    c.image = image;
    // The odd starting scale makes the write of 0 visible.
    o.transform().SetLocalScale(Vector3(7));
  });
  const Transform& t = image->transform();
  EXPECT_EQ(t.localScale(), Vector3(0.0f)) << "set before adding: the first scale is 0";
  double turned = 0;
  float previous = 0;
  // Adds up the turn across the wrap of AngleZ: going from 175 to -172.5 reads as -347.5, and
  // adding 360 gives the real 12.5. This works because the fastest frame turns only 12.5 degrees,
  // far below half a circle, and the spin goes one way.
  auto track = [&] {
    float step = AngleZ(t) - previous;
    if (step < -180) step += 360;
    turned += step;
    previous = AngleZ(t);
  };
  // Counts the turn already made inside Make, which the loop would otherwise miss.
  track();
  for (int frame = 0; frame < 150; ++frame) {
    Step();
    track();
  }
  EXPECT_NEAR(turned, expectedTurn, 0.05);
  EXPECT_NEAR(turned, 562.5, 10) << "about 562 degrees at 60 frames a second";
  EXPECT_FLOAT_EQ(t.localScale().x, lastScale);
  EXPECT_LT(t.localScale().x, 1.0f) << "no final value is forced";
  EXPECT_EQ(engine.routines().Count(), 0u);
}

TEST_F(UiAnimationsTest, RotateScaleStoppedByPauseStaysWhereItWas) {
  auto* spin = Make<UIRotateScale>([&](GameObject& o, UIRotateScale& c) { c.image = o.AddComponent<Image>(); });
  Step(20);
  spin->PauseEffect();
  const Quaternion rotation = spin->transform().rotation();
  const Vector3 scale = spin->transform().localScale();
  Step(20);
  // Exact equality is meant: this pause neither levels the rotation nor resets the scale, unlike
  // the pulsing and shaking effects.
  EXPECT_EQ(spin->transform().rotation(), rotation);
  EXPECT_EQ(spin->transform().localScale(), scale);
}

// ---------------------------------------------------------------------------------------
// UITextureAnimate

TEST_F(UiAnimationsTest, TextureAnimateCyclesTheSpritesAndCarriesOnWhereItStopped) {
  std::vector<SpriteRef> sprites;
  // Sprites are compared by pointer below, so each needs an object of its own.
  for (const char* name : {"a", "b", "c"}) sprites.push_back(std::make_shared<Sprite>(Sprite{name, nullptr}));
  Image* image = nullptr;
  auto* flipBook = Make<UITextureAnimate>([&](GameObject& o, UITextureAnimate& c) {
    image = o.AddComponent<Image>();
    c.image = image;
    c.sprites = sprites;
    // The half frame keeps rounding of the summed clock from adding or dropping a frame: 99 frames
    // always fall short of the duration and 100 always pass it.
    c.duration = 99.5f * kDt;  // a run of 100 frames
  });
  GameObject& object = flipBook->gameObject();
  // The list begins with the sprite set inside Make, so 99 more steps bring it to 100.
  std::vector<SpriteRef> shown{image->sprite};
  EXPECT_EQ(image->color, (Color{1, 1, 1, 1})) << "set before adding: fully opaque at first";
  float lastAlpha = 1;
  for (int guard = 0; guard < 200; ++guard) {
    Step();
    if (!object.activeSelf()) break;
    shown.push_back(image->sprite);
    EXPECT_LT(image->color.a, lastAlpha);
    lastAlpha = image->color.a;
  }
  EXPECT_FALSE(object.activeSelf());
  ASSERT_EQ(shown.size(), 100u);
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], sprites[i % 3]) << "frame " << i;
  EXPECT_GT(lastAlpha, 0.0f);
  // A hundred sprites were shown and 100 modulo 3 is 1, so index 1 is next. Deactivating keeps
  // this place in the cycle.
  EXPECT_EQ(flipBook->currentNumber, 1);

  object.SetActive(true);
  EXPECT_EQ(image->sprite, sprites[1]) << "the next run carries on the cycle";
  Step();
  EXPECT_EQ(image->sprite, sprites[2]);
  flipBook->PauseEffect();
  Step();
  EXPECT_EQ(image->sprite, sprites[0]) << "pausing does nothing";
}

// ---------------------------------------------------------------------------------------
// UIExpand

TEST_F(UiAnimationsTest, ExpandBreathesBetweenItsStartingScaleAndTheTargetSize) {
  Prime(kSixteenth);
  auto* expand = Make<UIExpand>([](GameObject& o, UIExpand& c) {
    c.duration = 0.25f;
    c.delay = 0.125f;
    // This is the scale to reach, not a factor: starting from 2 the object grows to 4, by 0.5 a
    // frame.
    c.toSize = Vector3(4);
    o.transform().SetLocalScale(Vector3(2));
  });
  // Four frames up, four back, the frame that ends the phase and 0.125 s of rest, again.
  const float scales[] = {2.5f, 3, 3.5f, 4, 3.5f, 3, 2.5f, 2, 2, 2, 2.5f, 3};
  for (size_t frame = 0; frame < std::size(scales); ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_FLOAT_EQ(expand->transform().localScale().z, scales[frame]);
    Step(1, kSixteenth);
  }
}

// ---------------------------------------------------------------------------------------
// ButtonClickTween

AudioClipRef PopClip() {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "pop";
  clip->sampleRate = 1000;
  clip->samples.assign(500, 0.5f);
  return clip;
}

// A canvas with an event system, the sound manager and two buttons side by side: the
// bouncing one and a plain one.
class ButtonClickTweenTest : public UiAnimationsTest, public ::testing::WithParamInterface<bool> {
 protected:
  void Build(bool blockUI) {
    audio.Attach(engine);
    // One scope covers the whole build, so nothing wakes until the sound manager, event system and
    // canvas are all in place.
    Engine::BuildScope scope(engine);
    GameObject* sound = engine.CreateObject("Audio");
    sound->AddComponent<AudioManagerMain>()->soundClips = {{pop, "pop", 1, {}}};
    engine.CreateObject("EventSystem")->AddComponent<EventSystem>();
    GameObject* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    auto button = [&](const char* name, float x) {
      GameObject* object = engine.CreateObject(name, &canvas->transform());
      auto* rect = object->AddComponent<RectTransform>();
      // The two buttons are placed 600 apart and are 200 wide, so they cannot overlap and a tap
      // reaches just one of them.
      rect->anchoredPosition = {x, 0};
      rect->sizeDelta = {200, 100};
      object->AddComponent<Image>();
      return object->AddComponent<Button>();
    };
    bouncing = button("Bouncing", -300);
    tween = bouncing->gameObject().AddComponent<ButtonClickTween>();
    tween->blockUI = blockUI;
    tween->onClick.push_back([this] { actionTimes.push_back(engine.time().time); });
    plain = button("Plain", 300);
    plain->AddListener([this] { ++plainClicks; });
  }
  // The press and the release are handled on separate frames, so a tap costs two frames and the
  // click arrives on the second.
  void Tap(const Button& button) {
    const Vector2 at = button.gameObject().GetComponent<RectTransform>()->ScreenRect().center();
    engine.input().PointerDown(at);
    Step();
    engine.input().PointerUp(at);
    Step();
  }
  int PopsPlayed() const {
    int count = 0;
    // The cast is unchecked and relies on the audio system running on its null device. Voices are
    // matched by clip pointer, so other sounds do not count.
    for (const auto& voice : static_cast<const NullAudioDevice&>(audio.device()).Voices())
      if (voice.clip == pop) ++count;
    return count;
  }

  AudioClipRef pop = PopClip();
  // The engine owns these objects. Build points the fields at the newest ones, so they must not be
  // used after the roots are destroyed until Build has run again.
  Button* bouncing = nullptr;
  Button* plain = nullptr;
  ButtonClickTween* tween = nullptr;
  std::vector<double> actionTimes;
  int plainClicks = 0;
};

TEST_P(ButtonClickTweenTest, BouncesThenPopsAndActsAfterThreeTenthsOfASecond) {
  const bool blockUI = GetParam();
  Build(blockUI);
  Step();
  Tap(*bouncing);
  const double clickedAt = engine.time().time;
  // The event system is switched off by the click itself, not on a later frame, so even a tap
  // right after it is blocked.
  EXPECT_EQ(EventSystem::current->enabled(), !blockUI);
  EXPECT_TRUE(actionTimes.empty()) << "the action waits for the bounce";

  Tap(*plain);  // during the bounce
  EXPECT_EQ(plainClicks, blockUI ? 0 : 1);

  float biggest = 0;
  // The limit of 40 frames is about twice the 0.3 s wait, so an action that never comes fails the
  // assertion below instead of looping forever.
  for (int frame = 0; frame < 40 && actionTimes.empty(); ++frame) {
    EXPECT_EQ(PopsPlayed(), 0);
    Step();
    biggest = std::max(biggest, bouncing->transform().localScale().x);
  }
  ASSERT_EQ(actionTimes.size(), 1u);
  EXPECT_NEAR(actionTimes[0] - clickedAt, 0.3, 1.5 * kDt);
  EXPECT_EQ(PopsPlayed(), 1);
  EXPECT_TRUE(EventSystem::current->enabled());
  EXPECT_NEAR(biggest, 1.1f, 0.01f);
  EXPECT_NEAR(bouncing->transform().localScale().x, 1.0f, 1e-5f);

  Tap(*plain);
  EXPECT_EQ(plainClicks, blockUI ? 1 : 2) << "input is back after the bounce";
  // Another half second passes to show that one click runs the action once only.
  Step(30);
  EXPECT_EQ(actionTimes.size(), 1u);
}

// A bouncing button destroyed with its object, or whose bounce or panel is taken away
// under it, leaves the rest of the UI taking presses.
TEST_P(ButtonClickTweenTest, AButtonGoneMidBounceLeavesTheUiTakingPresses) {
  struct Case {
    const char* name;
    std::function<void(Engine&, Button&)> takeAway;
    bool acts;  // the button's action still runs after the bounce
  };
  // Destroying the object or just its bounce drops the pending action, while a deactivated button
  // still acts. In all three cases the event system must end up enabled.
  const Case cases[] = {
      {"object destroyed", [](Engine& e, Button& b) { e.Destroy(&b.gameObject()); }, false},
      {"bounce destroyed", [](Engine& e, Button& b) { e.Destroy(b.gameObject().GetComponent<ButtonClickTween>()); },
       false},
      {"object deactivated", [](Engine&, Button& b) { b.gameObject().SetActive(false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(GetParam());
    Step();
    Tap(*bouncing);
    Step(3);  // in the middle of the bounce
    c.takeAway(engine, *bouncing);
    // Half a second is more than the whole bounce, so whatever was still due has happened before
    // the checks.
    Step(30);
    ASSERT_TRUE(EventSystem::current);
    EXPECT_TRUE(EventSystem::current->enabled());
    // Plain clicks are not reset between cases, so the check compares with the count just before
    // the tap.
    const int before = plainClicks;
    Tap(*plain);
    EXPECT_EQ(plainClicks, before + 1);
    EXPECT_EQ(actionTimes.size(), c.acts ? 1u : 0u);
    // Each case builds a full scene, so the old one has to go first or the next would have two
    // canvases and two event systems.
    for (GameObject* root : engine.RootObjects()) engine.Destroy(root);
    Step();
    actionTimes.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(BlockUI, ButtonClickTweenTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Blocking" : "NotBlocking"; });

// ---------------------------------------------------------------------------------------
// AnimateAnchorPosition, FortuneWheelSliderImage

TEST_F(UiAnimationsTest, AnchorPositionJumpsDownThenSlidesUpKeepingX) {
  RectTransform* rect = nullptr;
  Make<AnimateAnchorPosition>([&](GameObject& o, AnimateAnchorPosition& c) {
    rect = o.AddComponent<RectTransform>();
    // The height of 99 is outside the range, so the jump to -200 shows, and the 15 must survive
    // the whole slide.
    rect->anchoredPosition = {15, 99};
    c.upRange = {-200, 40};
  });
  EXPECT_EQ(rect->anchoredPosition, Vector2(15, -200));
  Step(9);
  EXPECT_GT(rect->anchoredPosition.y, -200.0f);
  EXPECT_LT(rect->anchoredPosition.y, 40.0f);
  Step(10);
  EXPECT_EQ(rect->anchoredPosition, Vector2(15, 40));
}

TEST_F(UiAnimationsTest, WheelSliderImageFollowsTheClampedValueAcrossItsRange) {
  struct Case {
    float value, x;
  };
  // The position is (value - 0.5) x 350 with the value held to 0..1: 0.25 gives -87.5, 3 counts as
  // 1, and both -0.5 and NaN end at the low side.
  const Case cases[] = {{0.5f, 0}, {0, -175}, {1, 175}, {0.25f, -87.5f}, {-0.5f, -175}, {3, 175}, {NAN, -175}};
  RectTransform* rect = nullptr;
  auto* slider = Make<FortuneWheelSliderImage>([&](GameObject& o, FortuneWheelSliderImage& c) {
    rect = o.AddComponent<RectTransform>();
    rect->anchoredPosition = {1, 33};
    c.rectTransform = rect;
  });
  for (const Case& c : cases) {
    slider->OnWheelSliderValueChanged(c.value);
    EXPECT_EQ(rect->anchoredPosition, Vector2(c.x, 33)) << "value " << c.value;
  }
}

// ---------------------------------------------------------------------------------------
// SpriteFlashDisappear

TEST_F(UiAnimationsTest, SpriteFlashesItsCountThenFadesToNothingAndStaysActive) {
  for (int flashes : {0, 1, 4}) {
    SCOPED_TRACE(flashes);
    SpriteRenderer* sprite = nullptr;
    auto* flash = Make<SpriteFlashDisappear>([&](GameObject& o, SpriteFlashDisappear& c) {
      sprite = o.AddComponent<SpriteRenderer>();
      c.spriteRenderer = sprite;
      c.flashesCount = flashes;
    });
    int halfway = 0, frames = 0;
    bool atHalf = false;
    while (engine.routines().Count() > 0 && frames < 1000) {
      Step();
      ++frames;
      // A flash may stay at half alpha for several frames, so only arriving there is counted.
      // Requiring full red leaves out the final fade, where the colour drops together with alpha.
      if (sprite->color.a == 0.5f && sprite->color.r == 1 && !atHalf) ++halfway;
      atHalf = sprite->color.a == 0.5f;
    }
    EXPECT_EQ(halfway, flashes);
    // Each flash takes 0.8 s and the last fade 0.5 s. The allowance is 2.5 frames for each of the
    // two halves of a flash and for the fade: four flashes should take 3.7 s, give or take 0.375
    // s.
    EXPECT_NEAR(frames * kDt, flashes * 0.8f + 0.5f, 2.5f * kDt * (flashes * 2 + 1));
    EXPECT_EQ(sprite->color, (Color{0, 0, 0, 0}));
    EXPECT_TRUE(flash->gameObject().activeSelf());
    engine.Destroy(&flash->gameObject());
    Step();
  }
}

// ---------------------------------------------------------------------------------------
// DamageImageEffect

class DamageImageEffectTest : public UiAnimationsTest {
 protected:
  DamageImageEffectTest() {
    Prime(kSixteenth);
    effect = Make<DamageImageEffect>([&](GameObject& o, DamageImageEffect& c) {
      image = o.AddComponent<Image>();  // found before the first frame
      c.duration = 0.25f;
      c.myColor = {1, 0, 0, 0.5f};
      // The clear colours have hues of their own, so using the wrong pair or mixing in the wrong
      // direction would show even at low alpha.
      c.colorTranspaarent = {0, 0, 1, 0};
      c.myColor2 = {1, 1, 0, 0.5f};
      c.colorTranspaarent2 = {0, 1, 0, 0};
    });
    // The component needs this frame to have found its image before a test starts a flash.
    Step(1, kSixteenth);
  }
  DamageImageEffect* effect = nullptr;
  Image* image = nullptr;
};

TEST_F(DamageImageEffectTest, EachFlashGoesThereAndBackStoppingShortOfTheEnds) {
  ASSERT_EQ(effect->myimage.get(), image);
  struct Case {
    void (DamageImageEffect::*call)();
    Color first, second;
  };
  const Case cases[] = {{&DamageImageEffect::DamageEffect, effect->colorTranspaarent, effect->myColor},
                        {&DamageImageEffect::GoldEffect, effect->colorTranspaarent2, effect->myColor2}};
  for (const Case& c : cases) {
    (effect->*c.call)();
    // 0.25 s each way at 1/16 s a frame, the colour set before the clock moves on.
    const float t[] = {0, 0.25f, 0.5f, 0.75f};
    // No phase shows its own end: the full second colour appears as the first frame of the way
    // back. The damage flash stops at 0.75 of that way, leaving (0.25, 0, 0.75, 0.125) on the
    // image.
    for (int phase = 0; phase < 2; ++phase) {
      const Color& from = phase == 0 ? c.first : c.second;
      const Color& to = phase == 0 ? c.second : c.first;
      for (float tt : t) {
        EXPECT_TRUE(Near(image->color, Mix(from, to, tt))) << Show(image->color) << " phase " << phase << " t " << tt;
        Step(1, kSixteenth);
      }
    }
    EXPECT_TRUE(Near(image->color, Mix(c.second, c.first, 0.75f)));
    EXPECT_EQ(engine.routines().Count(), 0u);
  }
}

TEST_F(DamageImageEffectTest, ASecondFlashResetsTheSharedClockAndBothAdvanceIt) {
  effect->DamageEffect();
  Step(2, kSixteenth);
  EXPECT_FLOAT_EQ(effect->currentTime, 3 * kSixteenth);
  effect->GoldEffect();
  EXPECT_FLOAT_EQ(effect->currentTime, kSixteenth);
  EXPECT_TRUE(Near(image->color, effect->colorTranspaarent2));
  // The damage sequence steps first and moves the clock from 1/16 to 2/16. The gold one then
  // paints over it at 0.125 / 0.25 = 0.5 and moves the clock to 3/16, so each sequence runs at
  // double speed while both are alive.
  Step(1, kSixteenth);
  EXPECT_FLOAT_EQ(effect->currentTime, 3 * kSixteenth) << "two sequences, two steps a frame";
  EXPECT_TRUE(Near(image->color, Mix(effect->colorTranspaarent2, effect->myColor2, 0.5f))) << Show(image->color);
  Step(20, kSixteenth);
  EXPECT_EQ(engine.routines().Count(), 0u);
}

}  // namespace
}  // namespace lb
