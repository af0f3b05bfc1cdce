/*
 * Plays a whole level through the level manager's public calls and checks what each step, the
 * finale and the rating leave behind. A test launches a session, walks the steps with
 * OnNextButtonPressed, lets game time pass with Step or StepSeconds, and then reads the managers,
 * which are shared singletons of the running session. Most of the later tests start from
 * PlayToUvStep: with a plain frame the next press runs the finale at once, with the photo frame it
 * waits for a picture or a skip. Tests that depend on chance seed the engine's generator and
 * replay the same draws on a second one.
 */
#include <gtest/gtest.h>

#include <charconv>

#include "common/game_fixture.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "customer/character.h"
#include "customer/reactions.h"
#include "effects/camera_effects.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/mesh.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/tween_animation.h"
#include "scenes/layout.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"
#include "services/audio_manager.h"
#include "steps/neacleas_holder.h"
#include "steps/step_controllers.h"

namespace lb {
namespace {

using testing::GameFixture;

// Frame ids double as indices into the content's frameTemplates, so both constants must stay
// inside that list.
constexpr int kPlainFrame = 0;
constexpr int kPhotoFrame = layout::kPhotoFrameId;

class LevelManagerTest : public GameFixture {
 protected:
  LevelManager& level() { return *LevelManager::instance; }
  UIManager& ui() { return *UIManager::instance; }

  // What the frame step does once the player has chosen a frame.
  GameObject* ChooseFrame(int id) {
    // Three things have to agree afterwards: the frame hangs under the step's holder, the step
    // points at it, and selectedID carries its index. The steps that follow take the pendant from
    // here, and the rating compares the id with the order's shape.
    SelectingFrame_Manager& frameStep = *level().selectingFrame_Manager;
    GameObject* frame = engine().Instantiate(session->content().frameTemplates[static_cast<size_t>(id)],
                                             frameStep.instantiteHolder.get());
    frameStep.instantiatedPrefab = frame;
    frameStep.selectedID = id;
    return frame;
  }

  // No frame passes between the presses, so each step has to hand over to the next within the call
  // itself.
  void PressNext(int times) {
    for (int i = 0; i < times; ++i) level().OnNextButtonPressed();
  }

  // Plays to the UV step with the given frame; the next press leaves it.
  GameObject* PlayToUvStep(int frameId) {
    level().StartPlaying();
    // StartPlaying only starts the frame step a frame later, so time must pass before a frame is
    // chosen.
    Step(2);
    GameObject* frame = ChooseFrame(frameId);
    // Five presses lead from selectingRing through puttingResin, coloringResin, puttingDecorations
    // and glitterPutting to uvPart.
    PressNext(5);
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns a pointer.
    EXPECT_EQ(level().currentStep, GameSteps::uvPart);
    return frame;
  }

  // The step markers as the player sees them: C completed, I in progress, . untouched.
  std::string Markers() {
    std::string out;
    // A marker's state is read from the sprite it shows, compared with the two sprites the UI
    // manager holds; any other sprite counts as untouched.
    for (const Ref<Image>& marker : ui().stateImages)
      out += marker->sprite == ui().completedSprite ? 'C' : marker->sprite == ui().inStateSprite ? 'I' : '.';
    return out;
  }

  // Counts the requests since launch, so a test takes the difference around the action it looks
  // at.
  int VibrationRequests() const {
    return static_cast<int>(session->engine().app().haptics().Requests().size());
  }
};

TEST_F(LevelManagerTest, CustomerIsClonedUnderItsHolder) {
  std::set<std::string> looks;
  // The look depends on the launch seed. Twelve seeds are enough for each entry of kCustomers to
  // turn up at least once; a longer customer list may need more of them.
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    Launch(seed);
    CharcterHolder* customer = level().charcterHolder.get();
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(customer->transform().parent(), level().charcterTransHolder.get());
    looks.insert(customer->look);
    // The session is torn down before the next Launch, so that each seed begins with fresh
    // managers.
    session.reset();
  }
  EXPECT_EQ(looks.size(), layout::kCustomers.size());
}

TEST_F(LevelManagerTest, StartPlayingStartsTheFrameStepOneFrameLater) {
  Launch();
  level().StartPlaying();
  EXPECT_EQ(level().currentStep, GameSteps::selectingRing);
  EXPECT_EQ(Markers(), "I....");
  // The step and its marker change at once, but the frame step itself is not playing until a frame
  // has passed.
  EXPECT_FALSE(level().selectingFrame_Manager->isPlaying);
  Step();
  EXPECT_TRUE(level().selectingFrame_Manager->isPlaying);
  EXPECT_TRUE(level().selectingFrame_Manager->showHint);  // level 1 shows hints
}

TEST_F(LevelManagerTest, EachPressStopsOneStepAndStartsTheNext) {
  Launch();
  level().StartPlaying();
  Step(2);
  GameObject* frame = ChooseFrame(kPlainFrame);
  auto& resin = *level().resinStep_Manager;
  auto& decorations = *level().dragingItems_Manager;
  auto& glitter = *level().glitterCanMover_Manager;
  auto& uv = *level().uVStep_Manager;
  GameObject& cups = level().colorCubs->gameObject();
  GameObject& glitterBar = *level().glitterSelectHolderUI;

  // The state expected after one press. The rows build on each other, since the level is never
  // relaunched between them.
  struct Row {
    GameSteps after;
    const char* markers;
    bool resinPlaying, decorationsPlaying, glitterPlaying, uvPlaying, cupsShown, glitterBarShown;
  };
  // Putting and colouring resin share the second marker, which is why six steps fit five markers
  // and the second press leaves the string at "CI...". The resin step also keeps playing across
  // that press; only the cups appear.
  const Row rows[] = {
      {GameSteps::puttingResin, "CI...", true, false, false, false, false, false},
      {GameSteps::coloringResin, "CI...", true, false, false, false, true, false},
      {GameSteps::puttingDecorations, "CCI..", false, true, false, false, false, false},
      {GameSteps::glitterPutting, "CCCI.", false, false, true, false, false, true},
      {GameSteps::uvPart, "CCCCI", false, false, false, true, false, false},
  };
  int press = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("press " + std::to_string(++press));
    level().OnNextButtonPressed();
    EXPECT_EQ(level().currentStep, row.after);
    EXPECT_EQ(Markers(), row.markers);
    // Checked on each row, because the frame step must stay stopped after the first press has
    // ended it.
    EXPECT_FALSE(level().selectingFrame_Manager->isPlaying);
    EXPECT_EQ(resin.isPlaying, row.resinPlaying);
    EXPECT_EQ(decorations.isPlaying, row.decorationsPlaying);
    EXPECT_EQ(glitter.isPlaying, row.glitterPlaying);
    EXPECT_EQ(uv.isPlaying, row.uvPlaying);
    EXPECT_EQ(cups.activeSelf(), row.cupsShown);
    EXPECT_EQ(glitterBar.activeSelf(), row.glitterBarShown);
    for (const auto& r : engine().app().haptics().Requests()) EXPECT_EQ(r.milliseconds, 25);
  }
  // The steps receive the pendant chosen at the start: the resin step its holder, the UV step the
  // renderer of its second child, the part to be cured.
  EXPECT_EQ(resin.neacleasHolder.get(), frame->GetComponent<NeacleasHolder>());
  EXPECT_TRUE(resin.colouring);
  EXPECT_EQ(uv.curing.get(), frame->transform().GetChild(1)->gameObject().GetComponent<MeshRenderer>());
}

TEST_F(LevelManagerTest, WithoutAPhotoFrameTheUvPressRunsTheFinaleInTheSameFrame) {
  Launch();
  GameObject* frame = PlayToUvStep(kPlainFrame);
  // Earlier presses have vibrated too, so only the difference counts.
  const int before = VibrationRequests();
  level().OnNextButtonPressed();

  EXPECT_EQ(level().currentStep, GameSteps::neaclesHolder);
  // Three passes of 25 ms, plus the HUD's own 25 ms for each marker change (step 5 and
  // the completion).
  EXPECT_EQ(VibrationRequests() - before, 5);
  EXPECT_EQ(Markers(), "CCCCC");
  EXPECT_FALSE(level().uVStep_Manager->isPlaying);
  EXPECT_TRUE(level().selectingNeacklesHolder->gameObject().activeSelf());
  // Sent away as the curing ends, the customer is back within the same press to react.
  EXPECT_TRUE(level().charcterHolder->gameObject().activeSelf());
  EXPECT_FALSE(level().selectingNeacklesHolder->rotate->enabled());  // the spin begins 1.6 s later
  EXPECT_TRUE(level().pointLight->activeSelf());
  // Three passes run inside this one press, yet the sheet and the end particles play once, so the
  // finale's effects must not be repeated by each pass.
  EXPECT_EQ(level().plasticSheet->playedCount(), 1);
  for (const auto& particles : level().endParticles) EXPECT_EQ(particles->playCount(), 1);
  EXPECT_EQ(level().neacleasHolder.get(), frame->GetComponent<NeacleasHolder>());
  EXPECT_FALSE(ui().pickImagePanel->activeSelf());
  // The rating's base is at least 0.35 and the sum is clamped to 1, which gives 35 to 100 as a
  // percentage.
  EXPECT_GE(ui().completedPercent, 35);
  EXPECT_LE(ui().completedPercent, 100);
  // 1.55 s and then 1.65 s after the press enclose the start of the spin at 1.6 s.
  StepSeconds(1.55);
  EXPECT_FALSE(level().selectingNeacklesHolder->rotate->enabled());
  StepSeconds(0.1);
  EXPECT_TRUE(level().selectingNeacklesHolder->rotate->enabled());
}

TEST_F(LevelManagerTest, ReactionsFollowTheDrawsInnermostPassFirst) {
  for (std::uint32_t seed : {3u, 17u, 99u, 2024u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Launch();
    PlayToUvStep(kPlainFrame);
    // The presses on the way here may have cheered already, so the count is compared with this
    // one.
    const int emojisBefore = EmojiParticles_Manager::instance->goodEmojisPlayed;
    // Seeded only now, because the play up to this point takes draws of its own. From here the
    // replica must make the same calls in the same order as the game.
    engine().random().Seed(seed);
    Random replica(seed);
    replica.Range(0.35f, 0.55f);  // the rating's base, drawn in the innermost pass
    int expected = 0;
    for (int pass = 0; pass < 3; ++pass)
      if (replica.Value() > 0.35f) {
        // A pass cheers when its draw is above 0.35. The three further draws happen only then;
        // making them for a silent pass as well would shift the numbers of the passes after it.
        ++expected;
        // The cheer draws its face and then its place from the same numbers.
        replica.Range(0, static_cast<int>(EmojiParticles_Manager::instance->goodEmojisAnimated.size()));
        replica.Range(-350, 350);
        replica.Range(-400, 500);
      }
    level().OnNextButtonPressed();
    EXPECT_EQ(EmojiParticles_Manager::instance->goodEmojisPlayed - emojisBefore, expected);
    session.reset();
  }
}

TEST_F(LevelManagerTest, WithAPhotoFrameTheLevelWaitsAtThePickImagePanel) {
  Launch();
  GameObject* frame = PlayToUvStep(kPhotoFrame);
  level().OnNextButtonPressed();
  EXPECT_EQ(level().currentStep, GameSteps::neaclesHolder);
  EXPECT_TRUE(ui().pickImagePanel->activeSelf());
  EXPECT_EQ(level().photoFrame.get(), frame->GetComponent<NeacleasHolder>()->photoFrame.get());
  EXPECT_TRUE(level().photoFrame->gameObject().activeSelf());
  for (const auto& object : ui().takePhotoComponents) EXPECT_FALSE(object->activeSelf());
  // completedPercent stays negative until a finale has set it, so a value below zero shows that no
  // rating was given yet.
  EXPECT_LT(ui().completedPercent, 0);  // no finale yet
  EXPECT_EQ(level().plasticSheet->playedCount(), 0);
  // Time for the camera to reach its place for the pick-image panel, at x = 0.4.
  StepSeconds(0.6);
  EXPECT_NEAR(CameraRig::instance->cameraTrans->position().x, 0.4f, 1e-4f);
}

TEST_F(LevelManagerTest, APickedPhotoGoesIntoTheFrameAndTheHolderTurnsOnce) {
  Launch();
  GameObject* frame = PlayToUvStep(kPhotoFrame);
  level().OnNextButtonPressed();
  Transform& attach = *level().selectingNeacklesHolder->attachPoint;
  // Taken before the photo arrives, to show later that opening the frame did not move the attach
  // point.
  const Vector3 attachBefore = attach.position();
  auto photo = std::make_shared<Texture>(4, 4);
  // Stands for the gallery handing back a picture; the finale runs inside this call.
  level().NativeGaleeryPickerCallBack(photo);

  EXPECT_EQ(level().photoFrame->Photo(), photo);
  EXPECT_FALSE(ui().pickImagePanel->activeSelf());
  EXPECT_TRUE(level().imageSelected);
  EXPECT_TRUE(frame->GetComponent<NeacleasHolder>()->frameOpen);
  EXPECT_FALSE(level().selectingNeacklesHolder->rotate->enabled());  // one slow turn instead
  // The pendant with its photo hangs on the stand like any other: the attach point stays.
  EXPECT_LT(glm::length(attach.position() - attachBefore), 1e-5f);
  EXPECT_GE(ui().completedPercent, 35);
  EXPECT_FALSE(engine().log().Contains("Photo Frame not set"));

  StepSeconds(1.1);
  // The camera faces the stand, the win panel's camera widens.
  EXPECT_NEAR(CameraRig::instance->cameraTrans->position().x, attach.position().x, 1e-4f);
  EXPECT_NEAR(CameraRig::instance->secondryRenderCamera->transform().position().x, attach.position().x, 1e-4f);
  EXPECT_NEAR(CameraRig::instance->secondryRenderCamera->fieldOfView, 65, 1e-4f);
  EXPECT_EQ(frame->transform().parent(), &attach);
  EXPECT_LT(glm::length(frame->transform().position() - attach.position()), 1e-4f);
  // Together with the 1.1 s above this makes 5.7 s, just past the 5.5 s that the wait and the turn
  // take.
  StepSeconds(4.6);  // 2 s of waiting, 3.5 s of turning
  EXPECT_NEAR(level().selectingNeacklesHolder->rotate->transform().eulerAngles().y, 345, 0.5f);
}

TEST_F(LevelManagerTest, APhotoWithoutAPhotoFrameIsLoggedAndTheFinaleStillRuns) {
  Launch();
  PlayToUvStep(kPhotoFrame);
  level().OnNextButtonPressed();
  // Without this check the test could pass through another route: the callback matters only while
  // the level waits for a picture.
  ASSERT_TRUE(level().WaitingForPhoto());
  // Clearing the reference forces the branch for a missing photo frame, which must log and carry
  // on rather than leave the level stuck.
  level().photoFrame = nullptr;
  level().NativeGaleeryPickerCallBack(std::make_shared<Texture>(2, 2));
  EXPECT_TRUE(engine().log().Contains("Photo Frame not set"));
  EXPECT_EQ(level().plasticSheet->playedCount(), 1);
  EXPECT_GE(ui().completedPercent, 35);
}

TEST_F(LevelManagerTest, ASkippedPhotoRunsTheFinaleWithTheFrameHidden) {
  Launch();
  GameObject* frame = PlayToUvStep(kPhotoFrame);
  level().OnNextButtonPressed();
  // What the skip-photo button does.
  level().OnNextButtonPressed();
  level().DisablePhotoFrame();
  // Just past the 1.6 s at which the spin starts. Without a photo the holder spins as it does for
  // a plain pendant.
  StepSeconds(1.65);
  EXPECT_TRUE(level().selectingNeacklesHolder->rotate->enabled());
  EXPECT_FALSE(frame->GetComponent<NeacleasHolder>()->photoFrame->gameObject().activeSelf());
  EXPECT_FALSE(frame->GetComponent<NeacleasHolder>()->frameOpen);
  EXPECT_GE(ui().completedPercent, 35);
}

TEST_F(LevelManagerTest, FinaleTimings) {
  Launch();
  GameObject* frame = PlayToUvStep(kPlainFrame);
  Transform& attach = *level().selectingNeacklesHolder->attachPoint;
  // The first component stands for the group.
  GameObject& takePhoto = *ui().takePhotoComponents.front();
  const Quaternion flat = Euler(Vector3(90, 0, 0));
  level().OnNextButtonPressed();
  // Read after the press, so elapsed() counts from the finale's start, not from launch.
  const double start = engine().time().time;
  auto elapsed = [&] { return engine().time().time - start; };
  // Looks the clip up by name and gives false when there is none, so the check for true below also
  // proves that the entry exists.
  auto winPlaying = [] {
    for (const SoundClips& entry : AudioManagerMain::instance->soundClips)
      if (entry.clipName == "win") return entry.audioSource->isPlaying();
    return false;
  };

  while (elapsed() < 0.9) Step();
  // At 0.9 s the pendant is still in flight: it has not been re-parented and has not reached the
  // attach point.
  EXPECT_NE(frame->transform().parent(), &attach);
  EXPECT_GT(glm::length(frame->transform().position() - attach.position()), 1e-3f);
  EXPECT_TRUE(CameraZoomEffect::instance->atEndPosition);
  while (frame->transform().parent() != &attach && elapsed() < 1.5) Step();
  // 0.25 s of waiting and 0.7 s of flight.
  EXPECT_NEAR(elapsed(), 0.95, 1.5 * kDt);
  EXPECT_EQ(frame->transform().parent(), &attach);
  EXPECT_LT(glm::length(frame->transform().position() - attach.position()), 1e-4f);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared,
  // and a value near 1 means the pendant lies as flat expects.
  EXPECT_GT(std::abs(glm::dot(frame->transform().rotation(), flat)), 1 - 1e-5f);

  while (elapsed() < 1.95) Step();
  EXPECT_FALSE(winPlaying());
  while (elapsed() < 2.0 - 1e-6) Step();
  // The loop stops a hair before or at 2.0 s, depending on rounding. One more frame makes sure
  // that whatever is due at 2.0 s has run.
  Step();
  EXPECT_TRUE(winPlaying());
  // The last request is the win's own 60 ms, unlike the 25 ms of the step presses.
  EXPECT_EQ(engine().app().haptics().Requests().back().milliseconds, 60);
  for (const auto& particles : level().endParticles) EXPECT_EQ(particles->playCount(), 2);
  while (elapsed() < 2.45) Step();
  // 2.45 s and 2.55 s enclose the moment at which the photo controls are hidden.
  EXPECT_TRUE(takePhoto.activeSelf());
  while (elapsed() < 2.55) Step();
  EXPECT_FALSE(takePhoto.activeSelf());
}

TEST_F(LevelManagerTest, ItemButtonsReachOnlyTheStepsWithASelectionBar) {
  Launch();
  level().StartPlaying();
  Step(2);
  ChooseFrame(kPlainFrame);
  auto& frameStep = *level().selectingFrame_Manager;
  auto& decorations = *level().dragingItems_Manager;
  auto& glitter = *level().glitterCanMover_Manager;
  auto& holder = *level().selectingNeacklesHolder;
  // The four ids that a button could change. Comparing all of them shows the right one changing
  // and the other three staying as they were.
  auto snapshot = [&] {
    return std::vector<int>{frameStep.selectedID, decorations.selectedItem, glitter.glitterKind, holder.holderId};
  };
  const struct {
    GameSteps step;
    int changed;  // index into the snapshot, -1 for none
  } cases[] = {
      {GameSteps::selectingRing, 0}, {GameSteps::puttingResin, -1},      {GameSteps::coloringResin, -1},
      {GameSteps::puttingDecorations, 1}, {GameSteps::glitterPutting, 2}, {GameSteps::uvPart, -1},
      {GameSteps::pickImage, -1},    {GameSteps::neaclesHolder, 3},
  };
  // Grows with each case, so a stale value cannot pass for a fresh one. The fourth case,
  // puttingDecorations, sends 43 and expects it at index 1 only.
  int id = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(GameStepName(c.step));
    // Set directly instead of by pressing, since the button's target is chosen from currentStep
    // alone.
    level().currentStep = c.step;
    std::vector<int> expected = snapshot();
    if (c.changed >= 0) expected[static_cast<size_t>(c.changed)] = id;
    level().OnNeaclesSelectButtonPressed(id);
    EXPECT_EQ(snapshot(), expected);
    ++id;
  }
}

TEST_F(LevelManagerTest, ShopItemsReachTheirTool) {
  Launch();
  level().UpdatePlayerItem(StoreItemType::uvScanner, 2);
  level().UpdatePlayerItem(StoreItemType::resintool, 3);
  level().UpdatePlayerItem(StoreItemType::tong, 4);
  // A type other than the three above must be ignored; the skins are read only after this call, so
  // a stray write of 9 would show.
  level().UpdatePlayerItem(static_cast<StoreItemType>(7), 9);
  EXPECT_EQ(level().uVStep_Manager->scannerSkin, 2);
  EXPECT_EQ(level().resinStep_Manager->toolSkin, 3);
  EXPECT_EQ(level().dragingItems_Manager->tongSkin, 4);
}

TEST_F(LevelManagerTest, CameraRigMovesToThePlayPosition) {
  Launch();
  CameraRig& rig = *CameraRig::instance;
  rig.MoveCameraToPlayPos();
  // A little longer than the animation, so the last frame has surely put the camera at its end
  // pose.
  StepSeconds(rig.animTime + 0.05);
  EXPECT_LT(glm::length(rig.cameraTrans->position() - rig.gamePlayPos->position()), 1e-4f);
  EXPECT_GT(std::abs(glm::dot(rig.cameraTrans->rotation(), rig.gamePlayPos->rotation())), 1 - 1e-5f);
  level().DisableWorld();
  EXPECT_FALSE(level().levelHolder->activeSelf());
}

// The rating: a base drawn from 0.35..0.55 plus the matches. The engine's generator is
// re-seeded and replayed so the base is known exactly.
// --- the finished necklace on its stand --------------------------------------------------

struct FinaleCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  bool photo;  // a photo went into the frame (the one slow turn), or a plain pendant (the spin)
};

class FinaleTest : public LevelManagerTest, public ::testing::WithParamInterface<FinaleCase> {
 protected:
  // The pendant hangs on the stand's attach point and every corner of its outline and
  // resin is inside the main camera's view: what the player sees of it, whole.
  bool HungAndSeenWhole(const GameObject& frame) {
    if (frame.transform().parent() != level().selectingNeacklesHolder->attachPoint.get()) return false;
    const Camera& camera = *Camera::Main(session->engine());
    // The first two children are the outline and the resin. Any further child, such as a photo
    // frame, is not looked at.
    for (int i = 0; i < 2; ++i) {
      const Transform& part = *frame.transform().GetChild(i);
      Vector3 low, high;
      // The bounds are in the mesh's own space, so each corner goes through the part's transform
      // before the camera projects it.
      part.gameObject().GetComponent<MeshRenderer>()->mesh->Bounds(low, high);
      // Each bit of c picks low or high on one axis: c = 5, binary 101, gives high x, low y and
      // high z. With all eight corners in view, the box and the mesh inside it are in view too.
      for (int c = 0; c < 8; ++c) {
        const Vector3 v = camera.WorldToViewportPoint(
            part.TransformPoint({c & 1 ? high.x : low.x, c & 2 ? high.y : low.y, c & 4 ? high.z : low.z}));
        // The viewport runs from 0 to 1 both ways. The depth is tested as well, because a point
        // behind the camera can still project into that range.
        if (v.z <= 0 || v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) return false;
      }
    }
    return true;
  }
  // Plays to the finale, with a photo put into the frame when the case has one.
  GameObject* PlayToFinale() {
    GameObject* frame = PlayToUvStep(GetParam().photo ? kPhotoFrame : kPlainFrame);
    level().OnNextButtonPressed();
    // The photo frame's press only opens the panel, so that case needs a picture before the finale
    // runs. A plain pendant is already there.
    if (GetParam().photo) level().NativeGaleeryPickerCallBack(std::make_shared<Texture>(4, 4));
    EXPECT_TRUE(level().levelEnded);
    return frame;
  }
};

INSTANTIATE_TEST_SUITE_P(Pendants, FinaleTest,
                         ::testing::Values(FinaleCase{"plain", false}, FinaleCase{"with_a_photo", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FinaleTest, ThePendantHangsOnItsStandInTheMiddleOfTheView) {
  Launch();
  GameObject* frame = PlayToFinale();
  const Vector3 stand = level().selectingNeacklesHolder->transform().position();
  // The pendant lands after 0.95 s, so by now it hangs and the camera has settled.
  StepSeconds(1.5);
  ASSERT_TRUE(HungAndSeenWhole(*frame));
  // On the stand, not beside it.
  EXPECT_NEAR(frame->transform().position().x, stand.x, 1e-3f);
  EXPECT_NEAR(frame->transform().position().z, stand.z, 1e-3f);
  // Its middle in the middle third of the view, across and up.
  const Vector3 middle = Camera::Main(engine())->WorldToViewportPoint(frame->transform().position());
  // Thirds leave room for small changes to the layout while still catching a pendant pushed
  // towards an edge.
  EXPECT_GT(middle.x, 1 / 3.0f);
  EXPECT_LT(middle.x, 2 / 3.0f);
  EXPECT_GT(middle.y, 1 / 3.0f);
  EXPECT_LT(middle.y, 2 / 3.0f);
}

// She comes back to see her necklace: head and both arms inside the finale's view, beside
// the stand rather than behind the pendant or cut by the edge (an arm poking in read as a fault).
TEST_P(FinaleTest, TheCustomerSeesHerNecklaceWholeInTheFinalesView) {
  Launch();
  GameObject* frame = PlayToFinale();
  StepSeconds(1.5);  // the camera is at the stand
  ASSERT_TRUE(level().charcterHolder);
  const Transform& customer = level().charcterHolder->transform();
  ASSERT_TRUE(customer.gameObject().activeInHierarchy());
  const Camera& camera = *Camera::Main(engine());
  const Vector3 pendant = camera.WorldToViewportPoint(frame->transform().position());
  // The parts are found by name in the customer's hierarchy, and each is judged by its origin, not
  // its extent. The margin of 0.05 at the view's edges makes up for some of that.
  for (const char* part : {"Head", "ArmLeft", "ArmRight"}) {
    SCOPED_TRACE(part);
    const Transform* found = customer.Find(part);
    ASSERT_NE(found, nullptr);
    const Vector3 seen = camera.WorldToViewportPoint(found->position());
    EXPECT_GT(seen.z, 0);
    EXPECT_GT(seen.x, 0.05f);
    EXPECT_LT(seen.x, 0.95f);
    EXPECT_GT(seen.y, 0.05f);
    EXPECT_LT(seen.y, 0.95f);
    // A tenth of the view's width to the right of the pendant's middle.
    EXPECT_GT(seen.x, pendant.x + 0.1f) << "beside the pendant, not behind it";
  }
}

TEST_P(FinaleTest, TheWinPanelWaitsUntilTheHungNecklaceWasSeenWholeForASecondAndAHalf) {
  Launch();
  GameObject* frame = PlayToFinale();
  // Completion, saving and the rewards owed do not wait: they happen with the finale.
  EXPECT_EQ(StoredInt("levelSaveId", -1), 2);
  const GameObject& panel = ui().winPanel->gameObject();
  // Negative means the necklace is not whole in view right now. A single frame out of view resets
  // it, so what is measured is one unbroken stretch.
  double seenSince = -1;
  // The limit on game time, counted from launch, ends the test with a failure instead of an
  // endless loop if the panel never opens.
  while (!panel.activeSelf() && engine().time().time < 30) {
    Step();
    // Leaves before the view is examined again, so a first sighting in the panel's own frame
    // cannot count as the start of the stretch.
    if (panel.activeSelf()) break;
    if (!HungAndSeenWhole(*frame))
      seenSince = -1;
    else if (seenSince < 0)
      seenSince = engine().time().time;
  }
  ASSERT_TRUE(panel.activeSelf());
  ASSERT_GE(seenSince, 0) << "the necklace was never seen whole before the panel";
  const double seen = engine().time().time - seenSince;
  EXPECT_GE(seen, LevelManager::kNecklaceSeenSeconds - 1e-3);
  EXPECT_LT(seen, LevelManager::kNecklaceSeenSeconds + 0.1) << "the panel waits no longer than it must";
  // The panel must open because the necklace was seen, not because the waiting ran out.
  EXPECT_FALSE(engine().log().Contains("never seen whole"));
}

// A scene whose finale camera never shows the necklace whole still reaches the rewards.
TEST_F(LevelManagerTest, ANecklaceNeverSeenWholeHoldsTheWinPanelBackOnlySoLong) {
  Launch();
  PlayToUvStep(kPlainFrame);
  // The finale's camera pose turned away from the stand.
  level().cameraEffects->targeEndPos->SetEulerAngles({0, 180, 0});
  level().OnNextButtonPressed();
  const GameObject& panel = ui().winPanel->gameObject();
  // 6.4 s and 6.6 s after the press enclose the longest wait, after which the panel opens although
  // necklaceSeen is still false.
  StepSeconds(6.4);
  EXPECT_FALSE(panel.activeSelf());
  StepSeconds(0.2);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_FALSE(level().necklaceSeen);
  EXPECT_TRUE(engine().log().Contains("The necklace was never seen whole: the win panel opens all the same"));
}

// The customer, sent away as the curing ends, is back at the finale and shows what the
// rating says: a happy hop for a good one, a sad face for a poor one.
struct ReactionCase {
  const char* name;
  // The customer is happy when the rating is at or above this. 0 lets each rating pass and 101
  // lies above the highest possible, so the outcome does not depend on the drawn base.
  float happyFrom;  // the rating (percent) the customer is happy from
  bool happy;
};

class CustomerReactionTest : public LevelManagerTest, public ::testing::WithParamInterface<ReactionCase> {};

INSTANTIATE_TEST_SUITE_P(Ratings, CustomerReactionTest,
                         ::testing::Values(ReactionCase{"good_rating", 0, true}, ReactionCase{"poor_rating", 101, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CustomerReactionTest, TheCustomerReactsAtTheFinaleAsTheRatingSays) {
  Launch();
  PlayToUvStep(kPlainFrame);
  // Set before the press, because the finale compares the rating with it during that call.
  level().happyRatingPercent = GetParam().happyFrom;
  CharcterHolder& customer = *level().charcterHolder;
  Animator& animator = *customer.charcterAnimator;
  level().OnNextButtonPressed();
  StepSeconds(0.5);
  EXPECT_TRUE(customer.gameObject().activeInHierarchy());
  EXPECT_EQ(animator.CurrentStateName(0) == "Happy", GetParam().happy);
  // The two face layers exclude each other: one has full weight while the other has none.
  EXPECT_NEAR(animator.GetLayerWeight(2), GetParam().happy ? 0 : 1, 1e-3f);  // the sad face
  EXPECT_NEAR(animator.GetLayerWeight(1), GetParam().happy ? 1 : 0, 1e-3f);  // content otherwise
}

TEST_F(LevelManagerTest, TheCustomersMoodFollowsTheRatingAgainstItsThreshold) {
  for (std::uint32_t seed : {1u, 5u, 23u, 77u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Launch(seed);
    PlayToUvStep(kPlainFrame);
    level().OnNextButtonPressed();
    StepSeconds(0.5);
    // Here the threshold is the level's own and the rating varies with the seed. A rating equal to
    // the threshold counts as good.
    const bool good = level().lastRatingPercent >= level().happyRatingPercent;
    EXPECT_EQ(level().charcterHolder->charcterAnimator->CurrentStateName(0) == "Happy", good);
    EXPECT_NEAR(level().charcterHolder->charcterAnimator->GetLayerWeight(2), good ? 0 : 1, 1e-3f);
    session.reset();
  }
}

// Replaces the game's orders with a single blank one that each test fills in. The manager shares
// the same object, so changes made through order() after the launch still reach the rating.
class RatingTest : public LevelManagerTest {
 protected:
  void SetUp() override {
    LevelManagerTest::SetUp();
    Launch();
    GameManager::instance->neackleasVariationData = orders;
    GameManager::instance->currentPrefabIndex = 0;
  }

  // Returns the rating and writes the drawn base to *base, which must not be null. It works only
  // while the base is the first number CalculateRating draws and its range is the one used here.
  float Rate(std::uint32_t seed, float* base) {
    engine().random().Seed(seed);
    Random replica(seed);
    *base = replica.Range(0.35f, 0.55f);
    return level().CalculateRating();
  }

  VariationItem& order() { return orders->neackleasVariationDatas[0]; }
  std::shared_ptr<NeackleasVariationData> orders = std::make_shared<NeackleasVariationData>(
      NeackleasVariationData{{VariationItem{}}});
};

constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};
constexpr Color32 kGreen{0, 255, 0, 255};

TEST_F(RatingTest, WorkedExampleAddsUpToTheDocumentedSum) {
  // Frame 1 instead of 3 earns nothing. One of two colours with equally long lists gives 1/2 *
  // 0.25, one of two decorations with only one placed gives 1/2 * 0.2, and wanted glitter that was
  // used gives 0.05.
  order().shapeId = 3;
  order().rihgtColors = {kRed, kBlue};
  order().rightShapesID = {4, 7};
  order().containsGlitter = true;
  level().selectingFrame_Manager->selectedID = 1;
  level().resinStep_Manager->selectedColors = {kRed, kGreen};
  level().dragingItems_Manager->dragedItemsIds = {4};
  level().glitterCanMover_Manager->glitterUsed = true;
  float base = 0;
  const float rating = Rate(11, &base);
  // With a base of 0.40 this is 0.675, sent as 67.5.
  EXPECT_NEAR(rating - base, 0.125f + 0.1f + 0.05f, 1e-6f);
  EXPECT_NEAR(0.40f + (rating - base), 0.675f, 1e-6f);
  char text[32];
  // to_chars writes the shortest text that reads back as the same float, and the log line must
  // match it digit for digit.
  const auto end = std::to_chars(text, text + sizeof(text), rating);
  EXPECT_TRUE(engine().log().Contains("Final " + std::string(text, end.ptr)));
}

TEST_F(RatingTest, NothingWantedAndWrongChoicesGiveTheEmptyListWeights) {
  // No colours wanted and none applied earn the full 0.25. No decorations wanted but one placed
  // earn 0.2. The wrong frame and the missing glitter add nothing.
  order().shapeId = 3;
  order().containsGlitter = true;
  level().selectingFrame_Manager->selectedID = 1;
  level().dragingItems_Manager->dragedItemsIds = {2};
  float base = 0;
  const float rating = Rate(5, &base);
  // Base 0.35 would give 0.35 + 0.25 + 0.2 = 0.8, sent as 80.
  EXPECT_NEAR(rating - base, 0.25f + 0.2f, 1e-6f);
}

TEST_F(RatingTest, PerfectPendantIsClampedToOne) {
  order().shapeId = 2;
  order().rihgtColors = {kRed};
  order().rightShapesID = {6};
  order().containsGlitter = false;
  level().selectingFrame_Manager->selectedID = 2;
  level().resinStep_Manager->selectedColors = {kRed};
  level().dragingItems_Manager->dragedItemsIds = {6};
  // Even the lowest base passes 1: 0.35 + 0.3 + 0.25 + 0.25 + 0.05 = 1.2. The clamp therefore
  // applies for any seed, and the result can be compared exactly.
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    float base = 0;
    EXPECT_EQ(Rate(seed, &base), 1.0f);
  }
  // The log keeps the sum before clamping.
  const auto lines = engine().log().DebugLines();
  ASSERT_FALSE(lines.empty());
  // substr(6) skips the six characters of "Final " to reach the number.
  EXPECT_GT(std::stof(lines.back().substr(6)), 1.0f);
}

// The score is the share of wanted entries found, times 0.25 when both lists are equally long and
// 0.2 when not. An empty wanted list earns the whole weight. Red alone for red and blue gives 1/2
// * 0.2 = 0.1.
TEST(MatchScoreTest, CountsWantedEntriesWithTheWeightOfTheListLengths) {
  const struct {
    std::vector<Color32> wanted, done;
    float score;
  } cases[] = {
      {{}, {}, 0.25f},
      {{}, {kRed, kBlue}, 0.2f},
      {{kRed, kBlue}, {kRed, kGreen}, 0.125f},
      {{kRed, kBlue}, {kRed}, 0.1f},
      {{kRed, kRed}, {kRed, kGreen}, 0.25f},  // a colour wanted twice counts twice
      {{kRed}, {kBlue, kGreen, kRed}, 0.2f},
      {{kRed}, {Color32{255, 0, 0, 254}}, 0.0f},  // all four bytes must match
  };
  for (const auto& c : cases) EXPECT_NEAR(MatchScore(c.wanted, c.done), c.score, 1e-6f);
}

}  // namespace
}  // namespace lb
