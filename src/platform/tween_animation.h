#pragma once
// Tween animations prepared with the scene (what an editor's tween component holds): each
// entry has an id and builds its tween when played, so "play the animations with id X"
// reads the same as in the editor.

#include <functional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/tween.h"

namespace lb {

class TweenAnimation : public Component {
 public:
  struct Entry {
    std::string id;
    std::function<Tween(Engine&, GameObject&)> make;
  };
  std::vector<Entry> animations;

  // Starts every animation with this id; returns how many started.
  int DOPlayById(const std::string& id);
  int playedCount() const { return played; }

 private:
  int played = 0;
};

}  // namespace lb
