#pragma once
// Bursts of encouragement over the play screen: an emoji that pops up somewhere and fades
// away (EmojiParticles_Manager, asked by the sequencer for a random good one after a next
// press), and a floating word of praise over a particle burst (TextEffect, which nothing in
// the game's code calls; it is there for authored events).
//
// Each emoji is a UI element carrying CanvasGroubAlphaAnim: activating it fades it in, its
// FadeOut(true) fades it out and deactivates it. A second request for an emoji that still
// shows only moves it; the first request's timer still fades it out on time, and the later
// timer then finds it hidden and does nothing. A timer only ends the showing it belongs
// to: once the emoji has gone and a later request shows it afresh, the older timers leave
// it alone, so a quick run of next presses never cuts a new emoji short.

#include <string>
#include <vector>

#include "core/level_data.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace lb {

class Canvas;
class CanvasGroubAlphaAnim;
class ParticleSystem;
class RectTransform;
class Text;

class EmojiParticles_Manager : public Component {
 public:
  static inline Ref<EmojiParticles_Manager> instance;

  float emojiTime = 2;  // seconds an emoji stays before it fades
  std::vector<Ref<CanvasGroubAlphaAnim>> goodEmojisAnimated;
  std::vector<Ref<CanvasGroubAlphaAnim>> badEmojisAnimated;

  void PlayRandomGoodAnimatedEmoji();
  void PlayGoodAnimatedEmoji(int id);
  void PlayRandomBadAnimatedEmoji();

  // How many emojis were asked for (the report and tests read it).
  int goodEmojisPlayed = 0;
  int badEmojisPlayed = 0;

 private:
  void Awake() override;
  void Show(CanvasGroubAlphaAnim* emoji);
  Routine FadeAfter(Ref<CanvasGroubAlphaAnim> emoji, int showing, float seconds);
  // How many times an emoji was shown afresh (from hidden), one entry per emoji asked for.
  int& ShowingsOf(CanvasGroubAlphaAnim& emoji);

  struct Showings {
    Ref<CanvasGroubAlphaAnim> emoji;
    int count = 0;
  };
  std::vector<Showings> showings;
};

class TextEffect : public Component {
 public:
  static inline Ref<TextEffect> instance;

  Ref<Canvas> canvas;
  Ref<Text> effectText;
  Ref<RectTransform> holder;  // active only while a word shows
  TextEffectData textEffectData;
  std::vector<Ref<ParticleSystem>> wordsBgParticles;

  // A random phrase over a random background burst.
  void Play();
  // The given text, without particles.
  void Play(const std::string& data);
  // The canvas would be given the main camera at a plane distance of 0.1; our canvases are
  // drawn over the whole screen whatever the camera, so there is nothing to set.
  void Setup() {}

 private:
  void Awake() override;
  void PlaceHolder();
  Routine HideAfter(float seconds);
};

}  // namespace lb
