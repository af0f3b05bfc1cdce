#include "scenes/reactions_scene.h"

#include <string>

#include "customer/reactions.h"
#include "effects/ui_animations.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"

namespace lb {

namespace {

using namespace scene;

const Vector2 kEmojiSize{200, 200};
constexpr float kEmojiFadeSeconds = 0.3f;
const Vector2 kWordSize{700, 150};
constexpr float kWordFontSize = 84;
const Vector3 kWordBurstOffset{0, 0.3f, 0};  // over the pendant, towards the camera
// The reactions pop up at random around the pendant, in the clear band between the selection
// bars and the step's instruction: scaled so that their whole random range, faces included,
// fits the band at every phone shape and keeps clear of the texts and the buttons.
const Vector2 kAreaAnchor{0.5f, 0.44f};
constexpr float kAreaScale = 0.65f;

CanvasGroubAlphaAnim* Emoji(Engine& engine, const GameContent& content, GameObject& parent, std::string_view sprite) {
  const std::string name(sprite);
  RectTransform* rect = UiChild(engine, name.c_str(), &parent, {0.5f, 0.5f}, {0, 0}, kEmojiSize);
  Image* image = AddImage(rect->gameObject(), content, sprite);
  image->raycastTarget = false;  // a face over the pendant must not swallow a pour
  image->preserveAspect = true;
  rect->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
  auto* fade = rect->gameObject().AddComponent<CanvasGroubAlphaAnim>();
  fade->timeAll = kEmojiFadeSeconds;
  rect->gameObject().SetActive(false);
  return fade;
}

}  // namespace

void BuildReactions(Engine& engine, const GameContent& content, GameObject& canvas, GameObject& level,
                    EmojiParticles_Manager& emojis, const TextEffectData& words) {
  // Inside the level's HUD: they belong to the play and go with it when the win panel comes,
  // so a face never lands on the stars.
  // The faces and the word live in a band inside the level's HUD: they belong to the play and
  // go with it when the win panel comes, so a face never lands on the stars. The word's
  // component stays on the canvas, registered from the scene's start.
  RectTransform* area = UiChild(engine, "Reactions", &canvas, {0.5f, 0.5f}, {0, 0}, {0, 0});
  GameObject* hud = engine.FindIncludingInactive("LevelHUD");
  RectTransform* band = UiChild(engine, "ReactionsBand", hud ? hud : &canvas, kAreaAnchor, {0, 0}, {0, 0});
  band->transform().SetLocalScale(Vector3(kAreaScale, kAreaScale, 1));
  for (std::string_view sprite : layout::kGoodEmojiSprites)
    emojis.goodEmojisAnimated.emplace_back(Emoji(engine, content, band->gameObject(), sprite));
  for (std::string_view sprite : layout::kBadEmojiSprites)
    emojis.badEmojisAnimated.emplace_back(Emoji(engine, content, band->gameObject(), sprite));

  RectTransform* holder = UiChild(engine, "TextEffect", &band->gameObject(), {0.5f, 0.5f}, {0, 0}, kWordSize);
  auto* effect = area->gameObject().AddComponent<TextEffect>();
  effect->canvas = canvas.GetComponent<Canvas>();
  effect->holder = holder;
  effect->effectText = AddText(holder->gameObject(), "", kWordFontSize, layout::kAccentDark);
  effect->textEffectData = words;
  for (const Color& colour : {layout::kAccent, layout::kCoinGold}) {
    auto* burst = Child(engine, "WordBurst", &level, layout::kPendantSpot + kWordBurstOffset)->AddComponent<ParticleSystem>();
    burst->startColor = colour;
    burst->endColor = Color{1, 1, 1, 0};
    burst->burstCount = 24;
    burst->startSize = 0.05f;
    effect->wordsBgParticles.emplace_back(burst);
  }
  holder->gameObject().SetActive(false);
}

}  // namespace lb
