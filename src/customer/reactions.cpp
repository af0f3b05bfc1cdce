/*
 * Shows short-lived feedback at random spots on the play screen: emojis that fade out, and words
 * that vanish after a fixed time. A play call picks an item, places it, activates it and starts a
 * routine that waits and then ends it. For emojis, a count per emoji, shared by the showing code
 * and the waiting routines, tells a timer whether its own showing is still the current one. Picks
 * and places come from the engine's random generator, so the order of the draws matters for
 * repeatable runs.
 */
#include "customer/reactions.h"

#include "effects/ui_animations.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/routines.h"
#include "platform/ui.h"

namespace lb {

namespace {

constexpr float kWordSeconds = 2;

}  // namespace

void EmojiParticles_Manager::Awake() {
  // The first one awake keeps the role; a later duplicate removes its whole game object, not just
  // this component.
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
}

void EmojiParticles_Manager::PlayRandomGoodAnimatedEmoji() {
  // Counted before the checks, so a request with nothing to show still counts.
  ++goodEmojisPlayed;
  if (goodEmojisAnimated.empty()) return;
  const int id = engine().random().Range(0, static_cast<int>(goodEmojisAnimated.size()));
  Show(goodEmojisAnimated[static_cast<size_t>(id)].get());
}

void EmojiParticles_Manager::PlayGoodAnimatedEmoji(int id) {
  ++goodEmojisPlayed;
  if (id < 0 || static_cast<size_t>(id) >= goodEmojisAnimated.size()) return;
  Show(goodEmojisAnimated[static_cast<size_t>(id)].get());
}

void EmojiParticles_Manager::PlayRandomBadAnimatedEmoji() {
  ++badEmojisPlayed;
  if (badEmojisAnimated.empty()) return;
  const int id = engine().random().Range(0, static_cast<int>(badEmojisAnimated.size()));
  Show(badEmojisAnimated[static_cast<size_t>(id)].get());
}

void EmojiParticles_Manager::Show(CanvasGroubAlphaAnim* emoji) {
  if (!emoji) return;
  Random& random = engine().random();
  // Drawn in this order, x then y, so a seed gives the same places on every platform.
  const int x = random.Range(-350, 350);
  const int y = random.Range(-400, 500);
  if (auto* rect = emoji->gameObject().GetComponent<RectTransform>())
    rect->anchoredPosition = {static_cast<float>(x), static_cast<float>(y)};
  int& showing = ShowingsOf(*emoji);
  // Must be read before SetActive, which would make a hidden emoji look already shown. With
  // emojiTime at 2, requests at 0 s and 1 s both carry count 1; a fresh showing at 2.8 s makes it
  // 2, so the timer due at 3 s holds a stale 1 and stops.
  if (!emoji->gameObject().activeSelf()) ++showing;
  emoji->gameObject().SetActive(true);
  StartRoutine(FadeAfter(Ref<CanvasGroubAlphaAnim>(*emoji), showing, emojiTime));
}

// The reference points into the vector and holds only until the next entry is added; Show passes
// the number to its routine by value.
int& EmojiParticles_Manager::ShowingsOf(CanvasGroubAlphaAnim& emoji) {
  for (Showings& entry : showings)
    if (entry.emoji.get() == &emoji) return entry.count;
  showings.push_back({Ref<CanvasGroubAlphaAnim>(emoji), 0});
  return showings.back().count;
}

Routine EmojiParticles_Manager::FadeAfter(Ref<CanvasGroubAlphaAnim> emoji, int showing, float seconds) {
  co_await Seconds(seconds);
  // A later request's timer finds the emoji already faded and hidden, or shown afresh by
  // a request after that: either way this showing is over and there is nothing to do.
  if (!emoji || ShowingsOf(*emoji) != showing) co_return;
  if (emoji->gameObject().activeInHierarchy()) emoji->FadeOut(true);
}

void TextEffect::Awake() {
  // A second instance stays in the scene but does not take over.
  if (!instance) instance = this;
}

void TextEffect::Play() {
  const std::vector<std::string>& phrases = textEffectData.phrases;
  Random& random = engine().random();
  // The phrase is drawn before the place and the burst, as the steps run.
  const std::string word =
      phrases.empty() ? std::string() : phrases[static_cast<size_t>(random.Range(0, static_cast<int>(phrases.size())))];
  if (holder) holder->gameObject().SetActive(true);
  if (effectText) effectText->text = word;
  PlaceHolder();
  if (!wordsBgParticles.empty()) {
    const int burst = random.Range(0, static_cast<int>(wordsBgParticles.size()));
    if (ParticleSystem* particles = wordsBgParticles[static_cast<size_t>(burst)].get()) particles->Play();
  }
  StartRoutine(HideAfter(kWordSeconds));
}

void TextEffect::Play(const std::string& data) {
  if (holder) holder->gameObject().SetActive(true);
  if (effectText) effectText->text = data;
  PlaceHolder();
  StartRoutine(HideAfter(kWordSeconds));
}

void TextEffect::PlaceHolder() {
  Random& random = engine().random();
  // Both numbers are drawn even without a holder, so later draws do not shift.
  const int x = random.Range(-250, 250);
  const int y = random.Range(-325, 400);
  if (holder) holder->anchoredPosition = {static_cast<float>(x), static_cast<float>(y)};
}

Routine TextEffect::HideAfter(float seconds) {
  co_await Seconds(seconds);
  if (holder) holder->gameObject().SetActive(false);
}

}  // namespace lb
