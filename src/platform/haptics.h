#pragma once
// The haptics facility: every vibration the game asks for goes through here, and none
// reaches the device while the player has switched vibration off. The flag lives as long
// as the application (the engine), across scene loads; it starts allowed.

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/recent_record.h"

namespace lb {

class Haptics {
 public:
  struct Request {
    int milliseconds;
    bool performed;
  };

  // Vibrates the device for that long when vibration is allowed; otherwise nothing.
  void Vibrate(int milliseconds) {
    requests.Add({milliseconds, allowed});
    if (allowed && device) device(milliseconds);
  }
  void SwitchOn() { allowed = true; }
  void SwitchOff() { allowed = false; }
  bool Allowed() const { return allowed; }

  // The newest requests in order, with whether each reached the device (the report lists
  // them). Pouring asks for one every frame, so only the newest few thousand are kept;
  // Dropped() counts the older ones let go.
  const std::vector<Request>& Requests() const { return requests.Entries(); }
  size_t Dropped() const { return requests.Dropped(); }
  // The device's vibrator; set by the application services.
  std::function<void(int milliseconds)> device;

 private:
  bool allowed = true;
  RecentRecord<Request> requests;
};

}  // namespace lb
