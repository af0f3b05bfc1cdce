#pragma once
// The haptics facility: every vibration the game asks for goes through here, and none
// reaches the device while the player has switched vibration off. The flag lives as long
// as the application (the engine), across scene loads; it starts allowed.

#include <functional>
#include <vector>

namespace lb {

class Haptics {
 public:
  struct Request {
    int milliseconds;
    bool performed;
  };

  // Vibrates the device for that long when vibration is allowed; otherwise nothing.
  void Vibrate(int milliseconds) {
    requests.push_back({milliseconds, allowed});
    if (allowed && device) device(milliseconds);
  }
  void SwitchOn() { allowed = true; }
  void SwitchOff() { allowed = false; }
  bool Allowed() const { return allowed; }

  // Every request in order, with whether it reached the device (the report lists them).
  const std::vector<Request>& Requests() const { return requests; }
  // The device's vibrator; set by the application services.
  std::function<void(int milliseconds)> device;

 private:
  bool allowed = true;
  std::vector<Request> requests;
};

}  // namespace lb
