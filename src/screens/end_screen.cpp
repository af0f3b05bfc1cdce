#include "screens/end_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <system_error>

#include "core/game_manager.h"
#include "core/level_data.h"
#include "core/level_manager.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/engine_slot.h"
#include "platform/files.h"
#include "platform/game_object.h"
#include "platform/image.h"
#include "platform/store.h"
#include "platform/transform.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"
#include "services/audio_manager.h"
#include "steps/necklace_holder.h"

namespace lb {

namespace {

constexpr int kSaveVibrationMs = 35;
constexpr int kAdVibrationMs = 25;
constexpr float kFinalUIDelay = 0.1f;
constexpr float kFinalUIAfterSave = 1.75f;
const Vector2 kSharePreviewPosition{0, -100};
constexpr float kHighStars = 0.75f;
constexpr float kMiddleStars = 0.4f;
// The win panel's stars: a second from 26 %, a third from 66 %.
constexpr int kSecondStarAt = 26;
constexpr int kThirdStarAt = 66;

// "00": whole number, at least two digits.
std::string TwoDigits(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02ld", std::lround(value));
  return buffer;
}

void SetActive(const Ref<GameObject>& object, bool value) {
  if (object) object->SetActive(value);
}

}  // namespace

// --- PhotoAlbum -------------------------------------------------------------------------

PhotoAlbum::PhotoAlbum(std::filesystem::path folder, bool playerFolder)
    : folder_(std::move(folder)), playerFolder_(playerFolder) {}

PhotoAlbum::~PhotoAlbum() { Detach(); }

void PhotoAlbum::Attach(Engine& engine) {
  Detach();
  if (PhotoAlbum* other = Of(engine)) other->Detach();
  EngineSlot<PhotoAlbum>::Put(engine, *this);
  attachedTo = &engine;
}

void PhotoAlbum::Detach() {
  if (!attachedTo) return;
  EngineSlot<PhotoAlbum>::Remove(*this);
  attachedTo = nullptr;
}

PhotoAlbum* PhotoAlbum::Of(const Engine& engine) { return EngineSlot<PhotoAlbum>::Of(engine); }

std::filesystem::path PhotoAlbum::PathForNewPhoto() const {
  const std::filesystem::path first = folder_ / kPhotoFileName;
  if (!playerFolder_) return first;
  std::error_code error;
  if (!std::filesystem::exists(first, error) && !error) return first;
  const std::string stem = std::filesystem::path(kPhotoFileName).stem().string();
  const std::string extension = std::filesystem::path(kPhotoFileName).extension().string();
  for (int n = 2;; ++n) {
    std::filesystem::path candidate = folder_ / (stem + " (" + std::to_string(n) + ")" + extension);
    error.clear();
    if (!std::filesystem::exists(candidate, error) && !error) return candidate;
  }
}

// --- EndScreenShoot_UI --------------------------------------------------------------------

int EndScreenShoot_UI::MultiplierAt(float angleFromUpright) {
  if (angleFromUpright < 8) return 8;
  if (angleFromUpright < 23) return 4;
  return 2;
}

void EndScreenShoot_UI::OnEnable() {
  activateBar = true;
  needle = StartRoutine(SwingNeedle());
}

Routine EndScreenShoot_UI::SwingNeedle() {
  if (!rotaterHolder) co_return;
  const Vector3 start = rotaterHolder->transform().localEulerAngles();
  const Quaternion left = Euler(start.x, start.y, rotatorRanges.x);
  const Quaternion right = Euler(start.x, start.y, rotatorRanges.y);
  bool toRight = true;
  while (activateBar && rotaterHolder) {
    const Quaternion from = toRight ? left : right;
    const Quaternion to = toRight ? right : left;
    float elapsed = 0;
    while (elapsed < rotateTime && rotaterHolder) {
      elapsed += engine().time().deltaTime;
      const float k = rotateTime > 0 ? std::clamp(elapsed / rotateTime, 0.0f, 1.0f) : 1.0f;
      rotaterHolder->transform().SetLocalRotation(glm::slerp(from, to, k));
      co_await NextFrame();
    }
    toRight = !toRight;
  }
}

void EndScreenShoot_UI::Update() {
  if (!activateBar || !rotaterHolder) return;
  float z = rotaterHolder->transform().eulerAngles().z;  // 0..360
  if (z > 180) z -= 360;
  currentZRot = std::fabs(z);
  currentMultiplier = MultiplierAt(currentZRot);
  if (bubbleMultiText) bubbleMultiText->text = "x" + std::to_string(currentMultiplier);
}

void EndScreenShoot_UI::SetStarsCount(int count) {
  const int stars = std::min(count, static_cast<int>(starsImages.size()));
  for (int i = 0; i < stars; ++i)
    if (Image* star = starsImages[static_cast<size_t>(i)].get()) star->sprite = completeStarSprite;
}

void EndScreenShoot_UI::SetPercentageValue(int count) { StartRoutine(CountPercentage(count)); }

Routine EndScreenShoot_UI::CountPercentage(int count) {
  float elapsed = 0;
  while (elapsed < kPercentSeconds) {
    elapsed += engine().time().deltaTime;
    const float k = std::clamp(elapsed * 0.5f, 0.0f, 1.0f);
    if (wordText) wordText->text = TwoDigits(k * static_cast<float>(count)) + "%";
    co_await NextFrame();
  }
  if (wordText) wordText->text = std::to_string(count) + "%";
  SetActive(Holder, true);
  co_await Seconds(kGoodWordDelay);
  SetGoodWordText();
}

void EndScreenShoot_UI::SetGoodWordText() {
  if (!wordText || !words_Data || words_Data->goodWords.empty()) return;
  const int count = static_cast<int>(words_Data->goodWords.size());
  wordText->text = words_Data->goodWords[static_cast<size_t>(engine().random().Range(0, count))];
}

void EndScreenShoot_UI::FadeOut(float time) {
  if (CanvasGroup* group = gameObject().GetComponent<CanvasGroup>()) DOFade(engine(), *group, 0, time);
}

// --- ScreenShareEndPanel ------------------------------------------------------------------

void ScreenShareEndPanel::Awake() {
  if (!ins) ins = this;
  engine().DontDestroyOnLoad(&gameObject());
}

void ScreenShareEndPanel::Start() {
  PersistentStore& store = engine().store();
  currentPrizeLevel = store.GetInt(prizeLevelSaveID, 0);
  prizesWonCount = store.GetInt(prizesWonCountSaveID, 0);
  mainCamera = Camera::Main(engine());
  if (store.GetInt(shareSaveCode, 0) == 0) SetActive(shareMoneyIcon, true);
}

void ScreenShareEndPanel::OnDisable() {
  DropPendingSave();
  // A photo cut short (the panel closed while its frame was on its way) ends with the
  // panel: the game's UI, the frame and the camera's view come back.
  GiveBackWhatThePhotoHid();
  if (callDiscard && t) DiscardImage();
}

Camera* ScreenShareEndPanel::MainCamera() {
  // The camera goes with each reload while the panel stays: take the new scene's one.
  if (!mainCamera) mainCamera = Camera::Main(engine());
  return mainCamera.get();
}

void ScreenShareEndPanel::Vibrate(int ms) { engine().app().haptics().Vibrate(ms); }

void ScreenShareEndPanel::PlaySound(const char* name) {
  if (AudioManagerMain* audio = AudioManagerMain::instance.get()) audio->Play(name);
}

Rect ScreenShareEndPanel::CaptureRect(Vector2 centre, Vector2 size, float scale, int screenWidth, int screenHeight) {
  Rect rect;
  rect.min = centre - size * 0.5f * scale;
  rect.size = size * scale;
  // Too wide or too tall: a square a hundredth of the old side short of the screen.
  if (rect.size.x > static_cast<float>(screenWidth)) {
    const float side = rect.size.x * (static_cast<float>(screenWidth) / rect.size.x - 0.01f);
    rect.size = Vector2(side, side);
  }
  if (rect.size.y > static_cast<float>(screenHeight)) {
    const float side = rect.size.y * (static_cast<float>(screenHeight) / rect.size.y - 0.01f);
    rect.size = Vector2(side, side);
  }
  return rect;
}

void ScreenShareEndPanel::OnScreenShootButtonPressed() {
  // One photo at a time: a second press while the first is taken would remember the photo's
  // field of view as the camera's own and leave the camera zoomed.
  if (engine().routines().IsRunning(photoTaking)) return;
  photoTaking = StartRoutine(TakeScreenshotAndSave(screenRect));
  PlaySound("photo");
}

Routine ScreenShareEndPanel::TakeScreenshotAndSave(Ref<RectTransform> rectT) {
  Engine& host = engine();
  ShowSaveNotice(nullptr);  // a new photo, not yet saved
  Ref<GameObject> uiObject;
  // Over a finished piece the game's UI is see-through already; switched off, it would end
  // the win panel's sequences (its payment, its move on) under the end screen.
  if (UIManager* ui = UIManager::instance.get(); ui && !openOverPiece) uiObject = ui->gameObject();
  if (rectT) rectT->gameObject().SetActive(false);
  SetActive(uiObject, false);
  Camera* camera = MainCamera();
  const float fieldOfView = camera ? camera->fieldOfView : 0;
  if (camera) camera->fieldOfView = fovFirstCapture;
  photoUnderWay = {uiObject, camera ? Ref<Camera>(*camera) : Ref<Camera>(), fieldOfView};
  // The camera's zoom effect sets the field of view in every Update: set it again after
  // the next frame's Updates, and read that frame once drawn.
  co_await NextFrame();
  if (camera && camera == MainCamera()) camera->fieldOfView = fovFirstCapture;
  co_await EndOfFrame();

  if (!ScreenCapture::Available(host)) {
    // Nothing was drawn to read back: no photo, and nothing to save.
    host.log().Debug("End screen: no screen capture on this platform");
    t.reset();
    generatedSprite.reset();
  } else {
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    const Vector2 size = rectT ? rectT->sizeDelta : Vector2(0.0f);
    const Vector2 centre = rectT ? rectT->ScreenRect().center() : Vector2(0.0f);
    const Rect area = CaptureRect(centre, size, scale, host.app().screenWidth(), host.app().screenHeight());
    // Cut, encoded and written off the main thread; the photo comes back for the preview.
    CaptureRequest request;
    request.area = {static_cast<int>(area.min.x), static_cast<int>(area.min.y),
                    std::max(1, static_cast<int>(area.size.x)), std::max(1, static_cast<int>(area.size.y))};
    request.keepPicture = true;
    if (ShareSheet* sheet = ShareSheet::Of(host)) request.file = sheet->cacheFolder() / kCacheFileName;
    PendingCapture capture = ScreenCapture::Request(host, request);
    co_await WaitForCapture(capture, host.time());
    t.reset();
    generatedSprite.reset();
    savedPhoto.clear();
    if (!capture.Done()) {
      host.log().Error("End screen: the screen capture did not come");
    } else if (!capture.captured()) {
      host.log().Debug("End screen: the screen could not be read back");
    } else {
      t = std::make_shared<Texture>(capture.TakePicture());
      if (!request.file.empty()) {
        filePath = request.file;
        if (!capture.written()) host.log().Error(capture.writeError());
      }
    }
  }
  co_await NextFrame();

  const PhotoAlbum* album = PhotoAlbum::Of(host);
  filePath = album ? album->PathForNewPhoto() : std::filesystem::path();
  host.log().Debug("End screen photo: " + filePath.string());
  if (t) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "EndScreenPhoto";
    sprite->texture = t;
    generatedSprite = sprite;
  }
  if (previewImage) previewImage->sprite = generatedSprite;
  co_await NextFrame();

  SetActive(previrwUIHolder, false);
  SetActive(uiObject, true);
  PlaySound("win");
  co_await NextFrame();

  if (Camera* restored = MainCamera(); restored && restored == camera) restored->fieldOfView = fieldOfView;
  photoUnderWay.reset();
  OnSaveDiscardPressed(false);
}

void ScreenShareEndPanel::GiveBackWhatThePhotoHid() {
  if (!photoUnderWay) return;
  const PhotoUnderWay hidden = *photoUnderWay;
  photoUnderWay.reset();
  SetActive(hidden.ui, true);
  if (screenRect) screenRect->gameObject().SetActive(true);
  if (Camera* camera = hidden.camera.get()) camera->fieldOfView = hidden.fieldOfView;
}

void ScreenShareEndPanel::OnSaveDiscardPressed(bool saveObj) {
  Vibrate(kSaveVibrationMs);
  if (saveObj) {
    SaveImage();
    Invoke(&ScreenShareEndPanel::ActivateFinalUI, kFinalUIAfterSave);
  } else {
    callDiscard = true;
    Invoke(&ScreenShareEndPanel::ActivateFinalUI, kFinalUIDelay);
  }
}

void ScreenShareEndPanel::ActivateFinalUI() { SetActive(finalUIHolder, true); }

void ScreenShareEndPanel::ShowFinalUI() { Invoke(&ScreenShareEndPanel::ActivateFinalUI, kFinalUIDelay); }

void ScreenShareEndPanel::SaveImage() {
  Engine& host = engine();
  if (!t) {
    host.log().Error("Texture Error saving");
    ShowSaveNotice(kNotSavedNotice);
    return;
  }
  if (filePath.empty()) {
    host.log().Error("Saving: no folder to keep photos in on this platform");
    ShowSaveNotice(kNotSavedNotice);
    return;
  }
  // Pressed again while this photo is on its way to disk: that write tells how it went.
  if (pendingSave && pendingPhoto == t.get()) return;
  DropPendingSave();
  // In the player's own folder a file that appeared under our name since the photo was
  // taken is kept; saving the same photo again rewrites only our own file.
  if (const PhotoAlbum* album = PhotoAlbum::Of(host); album && album->playerFolder() && filePath != savedPhoto) {
    std::error_code error;
    if (std::filesystem::exists(filePath, error)) filePath = album->PathForNewPhoto();
  }
  host.log().Debug("Saving");
  StartPhotoWrite(filePath);
}

bool ScreenShareEndPanel::WaitsForSaves() const {
  if (waitForSaves) return *waitForSaves;
  return engine().app().platform() != "desktop";
}

void ScreenShareEndPanel::StartPhotoWrite(const std::filesystem::path& file) {
  const PictureWriter::Ticket ticket = photoWriter.Write(*t, file);
  if (WaitsForSaves()) {
    TellWritten(photoWriter.Take(ticket, true), file);
    return;
  }
  pendingSave = ticket;
  pendingPhoto = t.get();
  saveWatch = StartRoutine(TellWhenWritten(ticket, file, engine().sceneLoadCount(), t.get()));
}

Routine ScreenShareEndPanel::TellWhenWritten(PictureWriter::Ticket ticket, std::filesystem::path file, int sceneLoad,
                                             const Texture* photo) {
  std::optional<PictureWriter::Result> written;
  // Never in the press's own frame, however quick the writer: the answer always comes later.
  do {
    co_await NextFrame();
  } while (!(written = photoWriter.Take(ticket, false)));
  if (pendingSave == ticket) pendingSave = 0;
  // The panel outlives the scene: a notice for a level or a photo the player has left behind
  // would speak of something no longer on screen. The file itself is whole either way.
  if (engine().sceneLoadCount() != sceneLoad || t.get() != photo) {
    engine().log().Debug("Photo save told after its screen went: " + file.string());
    co_return;
  }
  TellWritten(written, file);
}

void ScreenShareEndPanel::TellWritten(const std::optional<PictureWriter::Result>& written,
                                      const std::filesystem::path& file) {
  // A full or read-only folder is told on screen: the log alone would leave the player
  // believing the photo was kept.
  if (written && written->written) {
    savedPhoto = file;
    ShowSaveNotice(kSavedNotice);
    return;
  }
  engine().log().Error(written ? written->error : "Photo not saved: " + file.string());
  ShowSaveNotice(kNotSavedNotice);
}

void ScreenShareEndPanel::DropPendingSave() {
  if (!pendingSave) return;
  StopRoutine(saveWatch);
  // Taken if in, so the writer keeps no answer nobody will ask for.
  photoWriter.Take(pendingSave, false);
  pendingSave = 0;
  pendingPhoto = nullptr;
}

void ScreenShareEndPanel::ShowSaveNotice(const char* text) {
  Text* label = saveNoticeText.get();
  if (!label) return;
  label->text = text ? text : "";
  label->gameObject().SetActive(text != nullptr);
}

void ScreenShareEndPanel::DiscardImage() {
  if (!t) return;
  if (previewImage && previewImage->sprite == generatedSprite) previewImage->sprite.reset();
  generatedSprite.reset();
  t.reset();
}

void ScreenShareEndPanel::OnShareScreenButton() {
  // One share at a time: a second press before the first is handed over would remember the
  // enlarged preview's place as its own.
  if (engine().routines().IsRunning(sharing)) return;
  sharing = StartRoutine(ShareScreen());
}

Routine ScreenShareEndPanel::ShareScreen() {
  Engine& host = engine();
  SetActive(coinsHolder, false);
  SetActive(buttonsHolder, false);
  Vector2 remembered(0.0f);
  if (preiviewHolder) {
    preiviewHolder->transform().SetLocalScale(Vector3(kShareScale));
    remembered = preiviewHolder->anchoredPosition;
    preiviewHolder->anchoredPosition = kSharePreviewPosition;
  }
  SetActive(shareButtonHolder, false);
  // Every press pays, whether or not the sheet then shares.
  if (GameManager* game = GameManager::instance.get()) game->AddCoinsAmount(kSharePressCoins);
  co_await EndOfFrame();

  std::filesystem::path file;
  if (std::optional<CaptureRequest> request = SharedCaptureRequest(host, kShareFileName)) {
    // Encoded and written off the main thread; the panel stays as the picture shows it
    // until then.
    PendingCapture capture = ScreenCapture::Request(host, *request);
    co_await WaitForCapture(capture, host.time());
    if (SharedCaptureWritten(host, capture)) file = request->file;
  }
  co_await NextFrame();

  if (ShareSheet* sheet = ShareSheet::Of(host); sheet && !file.empty()) {
    Ref<ScreenShareEndPanel> self(*this);
    sheet->Share({file, kShareSubject, kShareText}, [self](ShareResult result, const std::string& target) {
      if (ScreenShareEndPanel* panel = self.get()) panel->OnShareEnded(result, target);
    });
  }
  co_await NextFrame();

  SetActive(shareButtonHolder, true);
  SetActive(coinsHolder, true);
  SetActive(buttonsHolder, true);
  if (preiviewHolder) {
    preiviewHolder->transform().SetLocalScale(Vector3(1.0f));
    preiviewHolder->anchoredPosition = remembered;
  }
}

void ScreenShareEndPanel::OnShareEnded(ShareResult result, const std::string& target) {
  (void)target;
  PersistentStore& store = engine().store();
  if (result != ShareResult::shared || store.GetInt(shareSaveCode, 0) != 0) return;
  if (shareBonusCoins) {
    shareBonusCoins->SetActive(false);  // a burst still flying starts over
    shareBonusCoins->SetActive(true);
  }
  SetActive(shareMoneyIcon, false);
  // The flag goes out in the coins' own commit: a bonus paid is never paid again.
  store.SetInt(shareSaveCode, 1);
  if (GameManager* game = GameManager::instance.get()) game->AddCoinsAmountUnsaved(MoneyCollected);
  store.Save();
}

void ScreenShareEndPanel::OnNextLevelButtonPressed() { SetActive(collectCoins, true); }

void ScreenShareEndPanel::OnNextLevelButtonPressed_withAD() {
  if (goingOn) return;  // one press per opening: a second in the same frame does nothing
  goingOn = true;
  // Over a finished piece the level has advanced already and its reward is the win panel's
  // to pay (or owed to the next start): going on must not advance it, nor pay, again.
  if (UIManager* ui = UIManager::instance.get(); ui && ui->levelComplete) {
    Vibrate(kAdVibrationMs);
    CloseEndScreen();
    return;
  }
  SetActive(nextLevelButtonsHolder, false);
  SetActive(collectCoins, true);
  PlaySound("coin");
  if (GameManager* game = GameManager::instance.get()) game->LevelCompleted();
  StartRoutine(LoadNextLevel(1.25f));
}

Routine ScreenShareEndPanel::LoadNextLevel(float wait) {
  co_await Seconds(wait + 0.5f);
  if (UIManager* ui = UIManager::instance.get()) ui->LoadNextLevel();
  if (GameManager* game = GameManager::instance.get()) game->AddCoinsAmount(MoneyCollected);
}

void ScreenShareEndPanel::CallToDisplayCoin_Ad() { Vibrate(kAdVibrationMs); }

void ScreenShareEndPanel::SetCoinsValueText(int value) {
  engine().log().Debug(std::to_string(value));
  MoneyCollected = value;
  for (const Ref<Text>& label : earnedValueText)
    if (label) label->text = std::to_string(value);
  if (endScreenShoot_UI) endScreenShoot_UI->SetInitialvalue(value);
}

void ScreenShareEndPanel::SetStarsValue(float value) {
  auto star = [this](size_t i, const SpriteRef& sprite) {
    if (i < starsImages.size() && starsImages[i]) starsImages[i]->sprite = sprite;
  };
  auto verdict = [this](size_t i) {
    if (textStateImage && i < textSatateSprites.size()) textStateImage->sprite = textSatateSprites[i];
  };
  if (value > kHighStars) {
    for (size_t i = 0; i < starsImages.size(); ++i) star(i, starFull);
    verdict(0);
    return;
  }
  star(0, starFull);
  star(1, value > kMiddleStars ? starFull : starEmpty);
  star(2, starEmpty);
  verdict(value > kMiddleStars ? 1 : 2);
}

void ScreenShareEndPanel::LikesAnimations(int to) { StartRoutine(CountLikes(to)); }

Routine ScreenShareEndPanel::CountLikes(int to) {
  float elapsed = 0;
  while (elapsed < kLikesSeconds) {
    elapsed += engine().time().deltaTime;
    const float k = std::clamp(elapsed / kLikesSeconds, 0.0f, 1.0f);
    const float eased = 3 * k * k - 2 * k * k * k;
    if (likesText) likesText->text = std::to_string(static_cast<int>(eased * static_cast<float>(to))) + " Likes!";
    co_await NextFrame();
  }
}

void ScreenShareEndPanel::CheckToShowPrizePanel() {
  PersistentStore& store = engine().store();
  store.SetInt(prizeLevelSaveID, currentPrizeLevel);
  store.Save();
}

void ScreenShareEndPanel::OpenForFinishedPiece() {
  UIManager* ui = UIManager::instance.get();
  if (!ui || !ui->levelComplete) {
    engine().log().Debug("End screen: no finished piece to photograph yet");
    return;
  }
  if (IsOpen()) return;
  const float percent = std::clamp(ui->completedPercent, 0.0f, 100.0f);
  const int coins = static_cast<int>(percent);
  goingOn = false;
  openOverPiece = true;
  // Back at the framing UI, whatever the last opening left.
  SetActive(previrwUIHolder, true);
  if (screenRect) screenRect->gameObject().SetActive(true);
  SetActive(finalUIHolder, false);
  SetActive(nextLevelButtonsHolder, true);
  ShowSaveNotice(nullptr);
  if (CanvasGroup* group = gameUiGroup.get()) {
    group->alpha = 0;
    group->interactable = false;
    group->blocksRaycasts = false;
  }
  secondaryCameraWasOn = false;
  LateUpdate();
  ui->ShowEndScreenShare();
  SetCoinsValueText(coins);
  SetStarsValue(percent / 100);
  LikesAnimations(coins);
  if (EndScreenShoot_UI* decor = endScreenShoot_UI.get()) {
    decor->SetStarsCount(1 + (coins >= kSecondStarAt ? 1 : 0) + (coins >= kThirdStarAt ? 1 : 0));
    decor->SetPercentageValue(coins);
  }
  PlaySound("button");
}

void ScreenShareEndPanel::LateUpdate() {
  if (!openOverPiece) return;
  // The completion flow switches the win panel's camera on while the end screen may be open.
  CameraRig* rig = CameraRig::instance.get();
  if (Camera* secondary = rig ? rig->secondryRenderCamera.get() : nullptr; secondary && secondary->gameObject().activeSelf()) {
    secondaryCameraWasOn = true;
    secondary->gameObject().SetActive(false);
  }
}

void ScreenShareEndPanel::CloseEndScreen() {
  const bool overPiece = openOverPiece;
  openOverPiece = false;
  if (CanvasGroup* group = gameUiGroup.get()) {
    group->alpha = 1;
    group->interactable = true;
    group->blocksRaycasts = true;
  }
  CameraRig* rig = CameraRig::instance.get();
  if (Camera* secondary = rig ? rig->secondryRenderCamera.get() : nullptr; secondary && secondaryCameraWasOn)
    secondary->gameObject().SetActive(true);
  secondaryCameraWasOn = false;
  gameObject().SetActive(false);
  if (!overPiece) return;
  // The win panel held its move to the next customer while the end screen was open.
  if (UIManager* ui = UIManager::instance.get())
    if (WinPanel* win = ui->winPanel.get()) win->OnEndScreenClosed();
}

bool ScreenShareEndPanel::IsOpen() const { return gameObject().activeInHierarchy(); }

ScreenShareEndPanel* ScreenShareEndPanel::OfScene() {
  if (ScreenShareEndPanel* registered = ins.get()) return registered;
  const UIManager* ui = UIManager::instance.get();
  return ui && ui->screenShareEndPanel ? ui->screenShareEndPanel->GetComponent<ScreenShareEndPanel>() : nullptr;
}

// --- EndScreenCameraIcon ------------------------------------------------------------------

void EndScreenCameraIcon::Start() {
  if (iconObject && !shown) iconObject->SetActive(false);
}

void EndScreenCameraIcon::Update() {
  if (shown) return;
  const UIManager* ui = UIManager::instance.get();
  if (!ui || !ui->levelComplete) return;
  shown = true;
  SetActive(iconObject, true);
}

void EndScreenCameraIcon::OnPressed() {
  if (ScreenShareEndPanel* panel = ScreenShareEndPanel::OfScene()) panel->OpenForFinishedPiece();
}

// --- ScreenCaptureUtil --------------------------------------------------------------------

void ScreenCaptureUtil::CaptureScreen() {
  // One capture at a time: a second would find the spin already off and leave it so.
  if (engine().routines().IsRunning(capturing)) return;
  capturing = StartRoutine(CaptureRoutine());
}

Routine ScreenCaptureUtil::CaptureRoutine() {
  Engine& host = engine();
  Ref<GameObject> uiObject;
  if (UIManager* ui = UIManager::instance.get()) uiObject = ui->gameObject();
  Ref<Rotate> spin;
  if (LevelManager* level = LevelManager::instance.get(); level && level->selectingNeacklesHolder)
    spin = level->selectingNeacklesHolder->GetRotateScript();
  if (spin) {
    spin->SetEnabled(false);
    spin->transform().SetRotation(Euler(90, 0, 0));
  }
  SetActive(uiObject, false);
  co_await EndOfFrame();

  if (!ScreenCapture::Available(host)) {
    host.log().Debug("Share: no screen capture on this platform");
  } else if (ShareSheet* sheet = ShareSheet::Of(host)) {
    CaptureRequest request;
    request.file = sheet->cacheFolder() / ScreenShareEndPanel::kShareFileName;
    PendingCapture capture = ScreenCapture::Request(host, request);
    co_await WaitForCapture(capture, host.time());
    if (!capture.Done()) {
      host.log().Error("Share: the screen capture did not come");
    } else if (!capture.captured()) {
      host.log().Debug("Share: the screen could not be read back");
    } else if (!capture.written()) {
      host.log().Error(capture.writeError());
    } else if (ShareSheet* open = ShareSheet::Of(host)) {
      Ref<ScreenCaptureUtil> self(*this);
      open->Share({request.file, kShareSubject, developerPageUrl}, [self](ShareResult result, const std::string& target) {
        if (self)
          self->engine().log().Debug(std::string("Share result: ") + ShareResultName(result) +
                                     ", selected app: " + target);
      });
    }
  }
  co_await NextFrame();

  SetActive(uiObject, true);
  if (spin) spin->SetEnabled(true);
}

}  // namespace lb
