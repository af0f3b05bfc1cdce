#pragma once
// `--autoplay N`: a bot that plays N whole levels as a player would, through the same input
// a finger gives (presses, holds and drags on what it sees on screen, by name, as a script
// names them). It reads the customer's order and builds it; with `--bot-accuracy A` below 1
// it errs on each choice (the frame, each colour, each decoration, glitter or not) with
// probability 1 - A. It takes the reward, passes the prize panels and the day's end, and
// keeps for the report each level's order, its choices, the rating and the coins paid.
// Its own random numbers come from the run's seed, apart from the game's, so a seed gives
// the same run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/rating.h"
#include "platform/math.h"
#include "platform/random.h"

namespace lb {

class GameSession;

// A headless run of the bot given no game time stops after this much per level.
inline constexpr double kAutoplaySecondsPerLevel = 180;

struct AutoplayOptions {
  int levels = 1;
  double accuracy = 1;  // 0 to 1: the chance of getting each choice right
  std::uint32_t seed = 1;
};

// What the bot means to make of the current level.
struct AutoplayPlan {
  int levelNumber = 0;
  VariationItem order;
  MadePendant intended;
  MadePendant made;  // as the level recorded it, when the reward is taken
  bool frameChosen = false, coloursChosen = false, decorationsChosen = false, glitterChosen = false;
  bool frameTapped = false;
  bool cupTapped = false;      // the cup of coloursDone is picked (its stroke may be on)
  bool strokePending = false;  // an item is picked: the finger goes onto the pendant next
  size_t coloursDone = 0;
  size_t decorationsDone = 0;
  bool glitterDone = false;
  bool rewardTaken = false;
  float rating = -1;  // as a percentage, read when the reward is taken
  int coinsBefore = 0;
};

// The finger: a press held until its time runs out or a condition holds, then released.
struct AutoplayPress {
  Vector2 at{0.0f};
  std::optional<Vector2> dragTo;  // a drag's end, reached evenly over the press
  double seconds = 0;             // how long the finger stays down (0: a tap)
  double held = 0;
  bool untilNext = false;         // lifts as soon as the next button can be pressed
};

class Autoplayer {
 public:
  Autoplayer(GameSession& session, AutoplayOptions options);

  // Before each frame's step: looks at the screen and moves the finger.
  void Feed(float dt);

  bool Done() const { return completed.size() >= static_cast<size_t>(options.levels); }
  // A level that would not finish (the bot found nothing it could press for too long).
  const std::string& Error() const { return error; }
  // One entry per completed level: order, choices, rating, coins.
  nlohmann::json Levels() const { return completed; }

 private:
  using Plan = AutoplayPlan;
  using Press = AutoplayPress;

  void StartLevel();
  void ChooseFrame();
  void ChooseColours();
  void ChooseDecorations();
  void ChooseGlitter();
  void Decide();
  bool Pressable(const std::string& name) const;
  std::optional<Vector2> PointOf(const std::string& name) const;
  void Tap(const std::string& name);
  void Hold(Vector2 at, double seconds, bool untilNext = false);
  // Scrolls the bar or row holding the named item until it can be pressed.
  enum class Reach { ready, waiting, locked };
  Reach BringIntoView(const std::string& name);
  void NoteUnreachable(const std::string& what);
  // Brings an item into view and picks it, so the finger goes onto the pendant next.
  // Skipped: it cannot be picked on this day (a log line says so).
  enum class Pick { picked, waiting, skipped };
  Pick PickItem(const std::string& name);
  Vector2 PendantPoint(size_t stroke) const;
  void FinishLevel();
  bool Errs() { return random.Value() > static_cast<float>(options.accuracy); }

  GameSession& session;
  AutoplayOptions options;
  Random random;
  std::optional<Plan> plan;
  std::optional<Press> press;
  bool pressDown = false;
  double wait = 0;        // seconds before the next decision: a player's pace
  double idle = 0;        // seconds without anything to press
  int scrollTries = 0;
  nlohmann::json completed = nlohmann::json::array();
  std::string error;
};

}  // namespace lb
