#include "app/autoplay.h"

#include <algorithm>

#include "app/game_session.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "steps/color_cups.h"
#include "steps/step_controllers.h"

namespace lb {
namespace {

// A player's pace between two presses, and how long a finger stays on each kind of work.
constexpr double kPause = 0.35;
constexpr double kColourHold = 1.2;
constexpr double kDecorationHold = 0.6;
constexpr double kGlitterHold = 2.0;
constexpr double kLongestHold = 12.0;  // pour and cure: lifted once the next button shows
constexpr double kDragSeconds = 0.4;
// With nothing to press for this long the level is stuck: the run stops with an error.
constexpr double kStuckSeconds = 60.0;
constexpr int kMaxScrollTries = 12;
constexpr int kMaxItemId = 64;  // item buttons are looked up by id up to this

// Ids of the items whose button exists, in id order, and of those a press can pick.
std::vector<int> ItemIds(const Engine& engine, const std::string& prefix, bool unlockedOnly) {
  std::vector<int> ids;
  for (int id = 0; id < kMaxItemId; ++id) {
    const GameObject* object = engine.Find(prefix + std::to_string(id));
    if (!object) continue;
    const Button* button = object->GetComponent<Button>();
    if (unlockedOnly && button && !button->interactable) continue;
    ids.push_back(id);
  }
  return ids;
}

// A uniformly chosen entry other than avoid; avoid itself when there is no other.
int OtherThan(Random& random, const std::vector<int>& choices, int avoid) {
  std::vector<int> others;
  for (int id : choices)
    if (id != avoid) others.push_back(id);
  if (others.empty()) return avoid;
  return others[static_cast<size_t>(random.Range(0, static_cast<int>(others.size())))];
}

struct Cup {
  int index;
  Color32 colour;
  bool locked;
};

std::vector<Cup> Cups(const Engine& engine) {
  std::vector<Cup> cups;
  for (int i = 0; i < kMaxItemId; ++i) {
    const GameObject* object = engine.Find("ColorCup" + std::to_string(i));
    if (!object) break;
    const ColorCupHolder* cup = object->GetComponent<ColorCupHolder>();
    if (!cup) continue;
    cups.push_back({i, ToColor32(cup->cupColor), cup->isLocked});
  }
  return cups;
}

nlohmann::json ColoursJson(const std::vector<Color32>& colours) {
  nlohmann::json list = nlohmann::json::array();
  for (const Color32& c : colours) list.push_back({c.r, c.g, c.b, c.a});
  return list;
}

}  // namespace

Autoplayer::Autoplayer(GameSession& session, AutoplayOptions options)
    : session(session), options(options), random(options.seed ^ 0x9e3779b9u) {}

std::optional<Vector2> Autoplayer::PointOf(const std::string& name) const { return session.ScreenPointOf(name); }

bool Autoplayer::Pressable(const std::string& name) const {
  const GameObject* object = session.engine().Find(name);
  if (!object || !object->activeInHierarchy()) return false;
  const std::optional<Vector2> point = PointOf(name);
  if (!point || !EventSystem::current) return false;
  return EventSystem::current->PressRefusal(*object, *point).empty();
}

void Autoplayer::Tap(const std::string& name) {
  if (const std::optional<Vector2> point = PointOf(name)) press = Press{*point};
}

void Autoplayer::Hold(Vector2 at, double seconds, bool untilNext) {
  press = Press{at};
  press->seconds = seconds;
  press->untilNext = untilNext;
}

Autoplayer::Reach Autoplayer::BringIntoView(const std::string& name) {
  if (Pressable(name)) {
    scrollTries = 0;
    return Reach::ready;
  }
  const GameObject* object = session.engine().Find(name);
  const std::optional<Vector2> point = PointOf(name);
  if (!object || !point || !EventSystem::current) return Reach::waiting;
  const std::string refusal = EventSystem::current->PressRefusal(*object, *point);
  if (refusal.find("not interactable") != std::string::npos) return Reach::locked;
  const AppServices& app = session.engine().app();
  const float width = static_cast<float>(app.screenWidth());
  const bool offSide = point->x < 0 || point->x > width || refusal.find("masked out") != std::string::npos;
  if (!offSide) return Reach::waiting;  // under a panel or the hand for a moment
  if (scrollTries >= kMaxScrollTries) return Reach::locked;
  ++scrollTries;
  // Swipe the row the other way from where the item is, across the middle of the screen.
  const bool itemOnTheRight = point->x > width * 0.5f;
  const Vector2 from(width * (itemOnTheRight ? 0.62f : 0.38f), point->y);
  const Vector2 to(width * (itemOnTheRight ? 0.38f : 0.62f), point->y);
  press = Press{from, to, kDragSeconds};
  return Reach::waiting;
}

Autoplayer::Pick Autoplayer::PickItem(const std::string& name) {
  const Reach reach = BringIntoView(name);
  if (reach == Reach::locked) {
    NoteUnreachable(name);
    return Pick::skipped;
  }
  if (reach != Reach::ready) return Pick::waiting;
  plan->strokePending = true;
  Tap(name);
  return Pick::picked;
}

void Autoplayer::NoteUnreachable(const std::string& what) {
  session.engine().log().Debug("autoplay: level " + std::to_string(plan->levelNumber) + " wants " + what +
                               ", which cannot be picked: another instead");
  scrollTries = 0;
}

Vector2 Autoplayer::PendantPoint(size_t stroke) const {
  const Vector2 centre = PointOf("Pendant").value_or(Vector2(0.0f));
  // Each colour on a spot of its own, so every stroke shows.
  const float step = static_cast<float>(session.engine().app().screenWidth()) * 0.05f;
  static constexpr float kOffsets[][2] = {{0, 0}, {-1, 1}, {1, -1}, {1, 1}, {-1, -1}};
  const auto& offset = kOffsets[stroke % std::size(kOffsets)];
  return centre + Vector2(offset[0] * step, offset[1] * step);
}

void Autoplayer::StartLevel() {
  GameManager* game = GameManager::instance.get();
  plan.emplace();
  plan->levelNumber = game->currentLevel;
  plan->order = game->GetVariationData();
  plan->coinsBefore = session.engine().store().GetInt(game->coinSaveID, 0);
}

// Each choice is made when its step shows its items, so what is locked is known by then.
void Autoplayer::ChooseFrame() {
  const std::vector<int> frames = ItemIds(session.engine(), "FrameButton", true);
  plan->intended.frameId = Errs() ? OtherThan(random, frames, plan->order.shapeId) : plan->order.shapeId;
  plan->frameChosen = true;
}

void Autoplayer::ChooseColours() {
  // A wrong colour is a cup of a colour the order does not want.
  const std::vector<Cup> cups = Cups(session.engine());
  const std::vector<Color32>& wantedColours = plan->order.rihgtColors;
  std::vector<Color32> unwanted;
  for (const Cup& cup : cups)
    if (!cup.locked && std::find(wantedColours.begin(), wantedColours.end(), cup.colour) == wantedColours.end())
      unwanted.push_back(cup.colour);
  std::vector<Color32>& colours = plan->intended.colours;
  auto add = [&colours](const Color32& colour) {
    if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
  };
  for (const Color32& wanted : wantedColours) {
    if (Errs() && !unwanted.empty())
      add(unwanted[static_cast<size_t>(random.Range(0, static_cast<int>(unwanted.size())))]);
    else
      add(wanted);
  }
  // The next button waits for some colour on the pendant: with none wanted, one anyway.
  if (colours.empty())
    for (const Cup& cup : cups)
      if (!cup.locked) {
        add(cup.colour);
        break;
      }
  plan->coloursChosen = true;
}

void Autoplayer::ChooseDecorations() {
  const std::vector<int> decorations = ItemIds(session.engine(), "DecorationButton", true);
  for (int wanted : plan->order.rightShapesID)
    plan->intended.decorationIds.push_back(Errs() ? OtherThan(random, decorations, wanted) : wanted);
  // The next button waits for a decoration on the pendant: with none wanted, one anyway.
  if (plan->intended.decorationIds.empty() && !decorations.empty())
    plan->intended.decorationIds.push_back(decorations.front());
  plan->decorationsChosen = true;
}

void Autoplayer::ChooseGlitter() {
  plan->intended.glitterUsed = Errs() ? !plan->order.containsGlitter : plan->order.containsGlitter;
  plan->glitterChosen = true;
}

void Autoplayer::FinishLevel() {
  GameManager* game = GameManager::instance.get();
  nlohmann::json entry;
  entry["level"] = plan->levelNumber;
  entry["order"] = {{"frame", plan->order.shapeId},
                    {"colours", ColoursJson(plan->order.rihgtColors)},
                    {"decorations", plan->order.rightShapesID},
                    {"glitter", plan->order.containsGlitter}};
  // What the level recorded, which is what the rating read: the bot's intentions could
  // still miss (an item that would not come into view).
  entry["choices"] = {{"frame", plan->made.frameId},
                      {"colours", ColoursJson(plan->made.colours)},
                      {"decorations", plan->made.decorationIds},
                      {"glitter", plan->made.glitterUsed}};
  entry["rating"] = plan->rating;
  entry["coins"] = (game ? session.engine().store().GetInt(game->coinSaveID, 0) : 0) - plan->coinsBefore;
  completed.push_back(std::move(entry));
}

void Autoplayer::Feed(float dt) {
  if (Done() || !error.empty()) return;
  Input& input = session.engine().input();
  if (press) {
    if (!pressDown) {
      input.PointerDown(press->at);
      pressDown = true;
      return;
    }
    press->held += dt;
    const bool nextShows = press->untilNext && Pressable("NextButton");
    if (press->dragTo) {
      const float along = static_cast<float>(std::clamp(press->held / press->seconds, 0.0, 1.0));
      input.PointerMove(press->at + (*press->dragTo - press->at) * along);
      if (along < 1.0f) return;
      input.PointerUp(*press->dragTo);
    } else {
      if (press->held < press->seconds && !nextShows) return;
      input.PointerUp(press->at);
    }
    press.reset();
    pressDown = false;
    wait = kPause;
    return;
  }
  if (wait > 0) {
    wait -= dt;
    return;
  }
  Decide();
  if (press) {
    idle = 0;
  } else if ((idle += dt) > kStuckSeconds) {
    error = "autoplay: nothing to press for " + std::to_string(static_cast<int>(kStuckSeconds)) + " s in level " +
            std::to_string(plan ? plan->levelNumber : 0);
  }
}

void Autoplayer::Decide() {
  LevelManager* level = LevelManager::instance.get();
  GameManager* game = GameManager::instance.get();
  if (!level || !game) return;  // the splash, or a reload between customers

  // A new customer: the scene reloaded after the reward. The finished level is counted
  // now, once its coins are paid and stored.
  if (plan && plan->rewardTaken && !level->levelEnded) {
    FinishLevel();
    plan.reset();
    if (Done()) return;
  }
  if (!plan) StartLevel();
  if (Pressable("StartButton")) return Tap("StartButton");

  if (level->levelEnded) {
    if (!plan->rewardTaken && Pressable("CollectButton")) {
      plan->rewardTaken = true;
      plan->rating = level->lastRatingPercent;
      plan->made = level->Made();
      return Tap("CollectButton");
    }
    if (plan->rewardTaken && Pressable("UnlockItemButton")) return Tap("UnlockItemButton");
    idle = 0;  // the finale and the panels take their time
    return;
  }

  switch (level->currentStep) {
    case GameSteps::selectingRing: {
      // The bar shows behind the start screen: frames are for once the level plays.
      if (!level->selectingFrame_Manager || !level->selectingFrame_Manager->isPlaying) return;
      if (!plan->frameChosen) {
        if (ItemIds(session.engine(), "FrameButton", false).empty()) return;  // the bar still slides in
        ChooseFrame();
      }
      const std::string frame = "FrameButton" + std::to_string(plan->intended.frameId);
      if (!plan->frameTapped) {
        const Reach reach = BringIntoView(frame);
        if (reach == Reach::locked) {
          NoteUnreachable(frame);
          plan->intended.frameId =
              OtherThan(random, ItemIds(session.engine(), "FrameButton", true), plan->intended.frameId);
          return;
        }
        if (reach != Reach::ready) return;
        plan->frameTapped = true;
        return Tap(frame);
      }
      if (Pressable("NextButton")) return Tap("NextButton");
      return;
    }
    case GameSteps::puttingResin:
      if (Pressable("NextButton")) return Tap("NextButton");
      if (Pressable("Pendant")) return Hold(PendantPoint(0), kLongestHold, true);
      return;
    case GameSteps::coloringResin: {
      if (!plan->coloursChosen) ChooseColours();
      if (plan->strokePending) {
        plan->strokePending = false;
        return Hold(PendantPoint(plan->coloursDone), kColourHold);
      }
      if (plan->cupTapped) {  // the stroke of the last cup is on the pendant
        plan->cupTapped = false;
        ++plan->coloursDone;
      }
      if (plan->coloursDone < plan->intended.colours.size()) {
        const Color32 colour = plan->intended.colours[plan->coloursDone];
        const std::vector<Cup> cups = Cups(session.engine());
        const auto cup = std::find_if(cups.begin(), cups.end(), [&](const Cup& c) { return c.colour == colour; });
        if (cup == cups.end()) {
          ++plan->coloursDone;  // no cup of that colour: nothing a finger could do
          return;
        }
        // The cup picks on the press; the stroke follows once the tool has the colour.
        switch (PickItem("ColorCup" + std::to_string(cup->index))) {
          case Pick::skipped: ++plan->coloursDone; break;
          case Pick::picked: plan->cupTapped = true; break;
          case Pick::waiting: break;
        }
        return;
      }
      if (Pressable("NextButton")) return Tap("NextButton");
      return;
    }
    case GameSteps::puttingDecorations: {
      if (!plan->decorationsChosen) {
        if (ItemIds(session.engine(), "DecorationButton", false).empty()) return;
        ChooseDecorations();
      }
      if (plan->strokePending) {
        plan->strokePending = false;
        ++plan->decorationsDone;
        return Hold(PendantPoint(plan->decorationsDone), kDecorationHold);
      }
      if (plan->decorationsDone < plan->intended.decorationIds.size()) {
        const int id = plan->intended.decorationIds[plan->decorationsDone];
        if (PickItem("DecorationButton" + std::to_string(id)) == Pick::skipped) ++plan->decorationsDone;
        return;
      }
      if (Pressable("NextButton")) return Tap("NextButton");
      return;
    }
    case GameSteps::glitterPutting: {
      if (!plan->glitterChosen) {
        if (ItemIds(session.engine(), "GlitterButton", false).empty()) return;
        ChooseGlitter();
      }
      if (plan->strokePending) {
        plan->strokePending = false;
        plan->glitterDone = true;
        return Hold(PendantPoint(0), kGlitterHold);
      }
      if (plan->intended.glitterUsed && !plan->glitterDone) {
        const std::vector<int> kinds = ItemIds(session.engine(), "GlitterButton", true);
        if (kinds.empty()) {
          plan->glitterDone = true;
          return;
        }
        const int kind = kinds[static_cast<size_t>(plan->levelNumber) % kinds.size()];
        if (PickItem("GlitterButton" + std::to_string(kind)) == Pick::skipped) plan->glitterDone = true;
        return;
      }
      if (Pressable("NextButton")) return Tap("NextButton");
      return;
    }
    case GameSteps::uvPart:
      if (Pressable("NextButton")) return Tap("NextButton");
      if (Pressable("Pendant")) return Hold(PendantPoint(0), kLongestHold, true);
      return;
    case GameSteps::neaclesHolder:
    case GameSteps::pickImage:
      if (Pressable("SkipPhotoButton")) return Tap("SkipPhotoButton");
      return;
    default: return;
  }
}

}  // namespace lb
