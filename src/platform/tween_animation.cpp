/*
 * Starts the prepared tweens that share an id and keeps a running total of those started.
 */
#include "platform/tween_animation.h"

#include "platform/game_object.h"

namespace lb {

int TweenAnimation::DOPlayById(const std::string& id) {
  int count = 0;
  for (const Entry& entry : animations)
    if (entry.id == id && entry.make) {
      entry.make(engine(), gameObject());
      ++count;
    }
  played += count;
  return count;
}

}  // namespace lb
