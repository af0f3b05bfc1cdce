#pragma once
// The panel that closes a level: the match percentage with a filling bar and one to three
// stars, the coins it pays (or twice as many), the prizes a finished day unlocks, and
// sharing a picture of the necklace; then the fade to the next customer.
//
// The completion flow activates the panel 1.5 s after the level is done and hands it the
// rating a frame later (SetProgreesVale). Every way out of it ends in the scene reload:
//   normal reward: coins counted and paid -> prize panel on the last customer of a day
//                  with unlocks, one press per item -> reload; otherwise reload at once;
//   double reward: twice the coins paid -> reload;
//   share:         back to the same panel.
// One reward per level: the first reward press greys out both reward buttons and no later
// press pays, whatever came between (a share, the back key, a second press in the frame).
// The level's completion stored the normal reward as owed; the payment clears that in its
// own commit, so a game ended before it gets the normal reward at its next start.

#include <memory>
#include <string>
#include <vector>

#include "core/colour_names.h"
#include "core/rating.h"
#include "platform/component.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class GameObject;
class Image;
class Text;
class Transform;
struct LockedItemsData;

class WinPanel : public Component {
 public:
  static inline Ref<WinPanel> instance;  // the first panel created

  Ref<GameObject> collectCoins;  // the coin-collect effect, shown with the normal reward
  Ref<Text> progressText;        // the percentage followed by "%"
  Ref<Image> progresssSlider;    // filled to the percentage
  SpriteRef completeStarSprite;
  std::vector<Ref<Image>> starsImages;  // three, left to right (indexed unchecked)
  Ref<Text> earnedCoinsText;
  Ref<Text> doubleEarnText;
  Ref<GameObject> buttonsHolders;  // the reward buttons
  Ref<GameObject> prizePanel;
  Ref<Transform> prizesContent;  // where the shown prize item is cloned
  PrefabRef prizePrefab;         // its first child carries the Image showing the item
  std::shared_ptr<const LockedItemsData> lockedItemsData;
  std::vector<Ref<GameObject>> shareHideItems;  // hidden while the share picture is taken
  Ref<Transform> shareItemHolder;               // enlarged for the share picture
  std::string shareLink;                        // the game's page, ending the share text

  // What earned the rating, under the percentage: a row per line of the level's breakdown
  // (style, frame, each wanted colour, decorations, glitter) with its share in whole
  // percent, the shares adding up to the percentage shown.
  struct BreakdownRow {
    Ref<GameObject> row;
    Ref<Text> label;
    Ref<Text> share;
    Ref<Image> swatch;  // a colour line's colour; hidden on the other lines
  };
  std::vector<BreakdownRow> breakdownRows;
  std::shared_ptr<const ColourNames> colourNames;  // names the colour lines

  int earnedValue = 0;                    // coins earned this level: the percentage, whole
  std::vector<SpriteRef> unlockedSprites;  // the finished day's unlocks, read at the press that pays
  int currentUnlockCount = 0;             // which of them the prize panel shows
  Ref<GameObject> unlockItem;             // the prize clone on show, owned here
  bool rewardTaken = false;               // a reward press came: neither pays again
  bool movingOn = false;                  // the fade to the next customer has begun

  static constexpr float kProgressSeconds = 1.5f;   // the percentage counts up
  static constexpr float kCoinCountSeconds = 2.25f;  // the coin labels count up
  static constexpr float kPayoutDelay = 2.5f;       // from a reward press to the payment
  static constexpr float kShareScale = 1.2f;
  // Written into the application's temporary cache folder, over any earlier one.
  static constexpr const char* kShareFileName = "shared img.png";
  static constexpr const char* kShareSubject = "Lustrabee";
  static constexpr const char* kShareText =
      "you can craft cute necklaces in this game! Join me to create more fun resin art ";

  // The rating as a percentage, 0 to 100 (the completion flow clamps it): sets the coin
  // labels and stars at once and counts the percentage and the bar up over 1.5 s.
  void SetProgreesVale(float value);
  // Fills the rows from a breakdown whose rating is `value` percent; with more lines than
  // rows the colours share one ("Colours 1 of 3"). A breakdown of another rating (none was
  // made) shows no rows.
  void ShowBreakdown(const RatingBreakdown& breakdown, float value);
  // A line as the player reads it: "Style", "Frame right", "Sky found", "Decorations 1 of 2".
  static std::string BreakdownLineText(const RatingLine& line, const ColourNames* names);

  // The normal reward: hides the reward buttons, counts the coin labels up and pays
  // earnedValue 2.5 s later, then shows the day's prizes or moves on.
  void OnNextLevelButtonPressed();
  // Pays twice earnedValue 2.5 s after the press and moves on; no prizes.
  void OnDoubleCoinsButtonPressed();
  // The prize panel's button: the next unlocked item, or the next level after the last.
  void OnUnlockItemButton();
  // Shares a picture of the screen without the hidden items, the necklace standing still.
  void OnShareScreen();
  // The fade to black and the reload with the next customer, once.
  void ShowAdAndLoad();

  // The Photo button, shown once a reward is taken: the end screen opens over the
  // finished piece. While it is open the panel holds its move to the next customer (the
  // payment and the prizes go on), and goes on when it closes.
  Ref<GameObject> photoButtonHolder;
  void OnPhotoButtonPressed();
  void OnEndScreenClosed();

 private:
  void Awake() override;
  Routine AnimProgressValue(float value);
  // Lights the first star, and the second and third once shownPercent (never beyond the
  // earned value) reaches them.
  void LightStarsUpTo(int shownPercent);
  Routine LoadNextLevelWait();
  Routine LoadNextLevelWait1();
  Routine TakeScreenshotAndShare();
  // Replaces the prize clone with one showing unlockedSprites[currentUnlockCount].
  void ShowUnlockItem();
  // The first reward press takes it: false for every later one. Greys the reward buttons.
  bool TakeReward();
  static void SwitchOffButtons(GameObject* holder);
  bool rewardButtonsPutAway = false;  // the normal reward hid them: a share leaves them so
  bool loadAfterEndScreen = false;    // the move on came while the end screen was open
  RoutineHandle sharing;              // the share under way, if any
  static bool EndScreenOpen();
  void PlaySound(const char* name);
};

}  // namespace lb
