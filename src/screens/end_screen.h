#pragma once
// The end screen: the player photographs the finished necklace inside a frame on screen,
// sees the photo, saves it or lets it go, shares a picture of the screen (the first share
// that goes through pays a one-time bonus) and moves on to the next customer.
//
// Photo flow: framing UI -> photo button -> one frame drawn without any UI, the camera at a
// field of view of 50, the frame's area read back -> preview and final UI, the photo
// already marked for discard -> save and/or share -> next level. The photo texture lives
// from the capture until the panel is disabled after a discard, or the next photo.
//
// Where photos are saved: the PhotoAlbum attached to the engine. The game's own data
// folder holds one photo file, "shared_img.png", that each save replaces; a folder of the
// player's own (a pictures folder) is never written over: a taken name gets the next free
// "shared_img (2).png"... Without an album, or on a platform that cannot read the screen
// back (headless), there is nothing to save and saving says so in the error log.
//
// The panel survives scene loads and only the first live one is registered in `ins`; the
// scene builder reuses that one on every reload instead of building another.
//
// In play the end screen opens over a finished piece (OpenForFinishedPiece: the win panel's
// Photo button once its reward is taken, the HUD's camera icon once the level is complete).
// The level was completed, and its reward is paid by the win panel (or owed to the next
// start), before the end screen shows; so its next button then only closes it and lets the
// level's own flow go on (back to the win panel's reward, its prizes, or the next customer),
// paying nothing and advancing nothing. Only an end screen shown before any completion
// advances the level and pays its coins itself.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/component.h"
#include "platform/picture_writer.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/share_sheet.h"
#include "platform/texture.h"
#include "platform/ui.h"

namespace lb {

class Camera;
class Canvas;
class CanvasGroup;
class Engine;
class GameObject;
class Image;
class RectTransform;
class Text;
struct Words_Data;

// Where the end screen saves photos for one engine, attached like the share sheet.
class PhotoAlbum {
 public:
  static constexpr const char* kPhotoFileName = "shared_img.png";

  // playerFolder: the folder belongs to the player (a pictures folder), so existing files
  // are kept and a new photo takes a free name; otherwise it is the game's own data folder
  // and the photo file is replaced.
  explicit PhotoAlbum(std::filesystem::path folder, bool playerFolder = false);
  ~PhotoAlbum();
  PhotoAlbum(const PhotoAlbum&) = delete;
  PhotoAlbum& operator=(const PhotoAlbum&) = delete;

  void Attach(Engine& engine);
  void Detach();
  static PhotoAlbum* Of(const Engine& engine);

  const std::filesystem::path& folder() const { return folder_; }
  bool playerFolder() const { return playerFolder_; }
  // Where a new photo goes: kPhotoFileName in the game's folder; in the player's folder the
  // first of "shared_img.png", "shared_img (2).png", ... that no file has taken.
  std::filesystem::path PathForNewPhoto() const;

 private:
  std::filesystem::path folder_;
  bool playerFolder_ = false;
  Engine* attachedTo = nullptr;
};

// The decorative part: a swinging bonus needle with its multiplier, stars, and a
// percentage that counts up and turns into a praise word.
class EndScreenShoot_UI : public Component {
 public:
  Ref<Text> wordText;
  std::shared_ptr<const Words_Data> words_Data;
  Ref<GameObject> Holder;  // shown when the percentage has finished counting
  SpriteRef completeStarSprite;
  std::vector<Ref<Image>> starsImages;
  Ref<RectTransform> rotaterHolder;     // the needle
  Vector2 rotatorRanges{-80.0f, 80.0f};  // swing limits about z, degrees
  float rotateTime = 0.8f;               // one swing from limit to limit
  Ref<Text> bubbleMultiText;             // "x" and the multiplier
  int initialValue = 1;                  // the coins value; only kept
  int currentMultiplier = 1;             // under the needle; shown, never paid
  bool activateBar = false;              // set when enabled, never cleared
  float currentZRot = 0;                 // the needle's angle from upright, 0 to 180

  static constexpr float kPercentSeconds = 2.0f;
  static constexpr float kGoodWordDelay = 0.6f;

  // The multiplier for a needle angleFromUpright degrees away from upright (0..180).
  static int MultiplierAt(float angleFromUpright);

  // The first count stars get completeStarSprite; 0 or less changes none.
  void SetStarsCount(int count);
  // Counts "00%" up to count over 2 s, then shows Holder and, 0.6 s later, a praise word.
  void SetPercentageValue(int count);
  // A uniformly random praise word.
  void SetGoodWordText();
  void SetInitialvalue(int value) { initialValue = value; }
  // Fades the canvas group on this object to clear over time seconds.
  void FadeOut(float time);

 private:
  void OnEnable() override;
  void Update() override;
  Routine SwingNeedle();
  Routine CountPercentage(int count);
  RoutineHandle needle;
};

// The panel with its capture, save, share and next-level logic.
class ScreenShareEndPanel : public Component {
 public:
  static inline Ref<ScreenShareEndPanel> ins;  // the registered panel

  Ref<EndScreenShoot_UI> endScreenShoot_UI;
  Ref<GameObject> previrwUIHolder;  // framing UI, hidden once the photo is taken
  Ref<RectTransform> screenRect;    // the frame whose area is photographed
  float fovFirstCapture = 50;
  Ref<GameObject> finalUIHolder;     // shown after the photo
  Ref<RectTransform> preiviewHolder;  // the preview's holder, enlarged for sharing
  Ref<GameObject> coinsHolder;
  Ref<GameObject> buttonsHolder;
  Ref<GameObject> shareButtonHolder;
  Ref<Image> previewImage;
  Ref<Canvas> canvas;  // the panel's own: its scale factor turns the frame into pixels
  Ref<Text> likesText;
  Ref<GameObject> shareMoneyIcon;  // shown until the share bonus is paid
  Ref<GameObject> collectCoins;    // the coin-collect effect, played by activating it
  // The share bonus's own burst, starting at shareMoneyIcon. A burst built by the scene
  // cannot be cloned where the bonus is paid, so the scene builds this copy ahead.
  Ref<GameObject> shareBonusCoins;
  Ref<GameObject> nextLevelButtonsHolder;
  std::vector<Ref<Text>> earnedValueText;
  std::vector<Ref<Image>> starsImages;  // three
  Ref<Image> textStateImage;
  SpriteRef starEmpty;
  SpriteRef starFull;
  std::vector<SpriteRef> textSatateSprites;  // high, middle, low verdicts
  int prizeChangeLevel = 5;
  SpriteRef generatedSprite;  // the photo as a sprite, for the preview
  TextureRef t;               // the photo; owned here
  int MoneyCollected = 0;     // paid on the next-level path and as the share bonus
  Ref<Camera> mainCamera;
  std::filesystem::path filePath;  // where the photo is written
  bool noPlaceEmpty = false;
  bool callDiscard = false;
  std::string prizeLevelSaveID = "prizeLevelSaveID";
  int currentPrizeLevel = 0;
  std::string prizesWonCountSaveID = "prizesWonCountSaveID";
  int prizesWonCount = 0;
  std::string shareSaveCode = "shareSaveCode";
  // The line that tells the player how a save went (a full or read-only folder included).
  Ref<Text> saveNoticeText;
  // The game's own UI, made see-through while the end screen is open over a finished
  // piece: the necklace shows in the frame, not the win panel or the HUD.
  Ref<CanvasGroup> gameUiGroup;
  // Whether a save waits for its file in the frame of the press (headless runs and tests,
  // so a run is the same on any machine) or is told on a later frame once written (the
  // window). Unset: the window's way on the desktop platform only.
  std::optional<bool> waitForSaves;

  static constexpr const char* kSavedNotice = "Photo saved";
  static constexpr const char* kNotSavedNotice = "Could not save the photo";
  static constexpr const char* kCacheFileName = "shared_img.png";  // the photo, as taken
  static constexpr const char* kShareFileName = "shared img.png";  // share pictures
  static constexpr const char* kShareSubject = "Quorvane";
  static constexpr const char* kShareText = "Lets Create";
  static constexpr int kSharePressCoins = 100;
  static constexpr float kShareScale = 1.4f;
  static constexpr float kLikesSeconds = 3.5f;
  static constexpr float kNextLevelWait = 1.25f + 0.5f;

  // The capture rectangle in screen pixels for a frame of size (w, h) canvas units
  // centred at (x, y) pixels, scale s pixels per unit, shrunk to fit the screen.
  static Rect CaptureRect(Vector2 centre, Vector2 size, float scale, int screenWidth, int screenHeight);

  void OnScreenShootButtonPressed();
  void OnSaveDiscardPressed(bool saveObj);
  // Writes the photo to filePath on the panel's writer thread; the notice tells how it went
  // once the file is whole on disk (see waitForSaves).
  void SaveImage();
  // A save asked for and not yet told.
  bool saving() const { return pendingSave != 0; }
  void ShowFinalUI();
  void OnShareScreenButton();
  void OnShareEnded(ShareResult result, const std::string& target);
  // Plays the coin-collect effect (the win panel's double-coins button calls this too).
  void OnNextLevelButtonPressed();
  void OnNextLevelButtonPressed_withAD();
  void CallToDisplayCoin_Ad();
  void SetCoinsValueText(int value);
  void SetStarsValue(float value);
  void LikesAnimations(int to);
  void CheckToShowPrizePanel();
  void DiscardImage();

  // Opens the end screen over the level's finished piece, with its coins and stars; the
  // game's UI goes see-through and the necklace shows through the frame.
  void OpenForFinishedPiece();
  // Closes it again; the game's UI and cameras are as they were.
  void CloseEndScreen();
  bool IsOpen() const;
  // The scene's end screen: the registered one, or the one the UI holds before it was
  // first shown (a panel registers itself when first activated).
  static ScreenShareEndPanel* OfScene();

 private:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  Routine TakeScreenshotAndSave(Ref<RectTransform> rectT);
  Routine ShareScreen();
  Routine CountLikes(int to);
  Routine LoadNextLevel(float wait);
  void ActivateFinalUI();
  void ShowSaveNotice(const char* text);
  // Keeps the win panel's camera off while the end screen is open over the piece: the main
  // camera frames the necklace for the photo.
  void LateUpdate() override;
  bool openOverPiece = false;
  bool secondaryCameraWasOn = false;
  bool goingOn = false;  // the next button was pressed for this opening
  std::filesystem::path savedPhoto;  // the file this photo was saved to, if any
  // The photo's PNG encoding and write: a picture of a few hundred pixels across takes the
  // encoder longer than a frame has, so it runs on a thread of its own.
  bool WaitsForSaves() const;
  void StartPhotoWrite(const std::filesystem::path& file);
  Routine TellWhenWritten(PictureWriter::Ticket ticket, std::filesystem::path file, int sceneLoad,
                          const Texture* photo);
  void TellWritten(const std::optional<PictureWriter::Result>& written, const std::filesystem::path& file);
  void DropPendingSave();
  PictureWriter::Ticket pendingSave = 0;
  const Texture* pendingPhoto = nullptr;  // the photo pendingSave writes
  RoutineHandle saveWatch;
  RoutineHandle photoTaking;  // the photo under way, if any
  // What the photo under way hid and changed, given back if the panel closes before it ends.
  struct PhotoUnderWay {
    Ref<GameObject> ui;
    Ref<Camera> camera;
    float fieldOfView = 0;
  };
  std::optional<PhotoUnderWay> photoUnderWay;
  void GiveBackWhatThePhotoHid();
  RoutineHandle sharing;      // the share under way, if any
  Camera* MainCamera();
  void Vibrate(int ms);
  void PlaySound(const char* name);
  PictureWriter photoWriter;  // last: its thread finishes the writes asked for before it goes
};

// The HUD's camera icon (iconObject, which this component does not sit on): kept hidden
// while the level is played and shown once its piece is finished (the level complete),
// photo-frame levels included, whose photo step switched it off; a press opens the end
// screen over the piece. The level's own end hides it again with its other buttons.
class EndScreenCameraIcon : public Component {
 public:
  Ref<GameObject> iconObject;

  void OnPressed();

 private:
  void Start() override;
  void Update() override;
  bool shown = false;
};

// One button that shares a picture of the whole game view, the necklace standing still.
class ScreenCaptureUtil : public Component {
 public:
  static constexpr const char* kShareSubject = "Subject goes here";
  std::string developerPageUrl;  // the share's text: the maker's page in the app store

  void CaptureScreen();

 private:
  Routine CaptureRoutine();
  RoutineHandle capturing;  // the capture under way, if any
};

}  // namespace lb
