#pragma once
// Application services: frame rate, the display, the version text, the screen size and
// the few calls out of the game (open a page, quit, play a video). A backend fills in the
// display values and the handlers; the headless one records what was asked.

#include <functional>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/haptics.h"
#include "platform/recent_record.h"

namespace lb {

class AppServices {
 public:
  // The frame rate the game asks for; -1 lets the platform choose.
  int targetFrameRate() const { return targetRate; }
  void SetTargetFrameRate(int fps) { targetRate = fps; }
  // The display's refresh rate in Hz (a display that reports 0 is taken as 60).
  int refreshRate() const { return displayRate > 0 ? displayRate : 60; }
  void SetDisplayRefreshRate(int hz) { displayRate = hz; }

  const std::string& version() const { return versionText; }
  void SetVersion(std::string v) { versionText = std::move(v); }
  const std::string& platform() const { return platformName; }
  void SetPlatform(std::string name) { platformName = std::move(name); }

  // Multisample anti-aliasing of the drawn frames, on unless the player switched it off. A
  // backend that draws applies it from its next frame; the headless one only keeps it.
  bool antiAliasing() const { return multisample; }
  void SetAntiAliasing(bool on) { multisample = on; }

  int screenWidth() const { return width; }
  int screenHeight() const { return height; }
  void SetScreenSize(int w, int h) {
    width = w;
    height = h;
  }

  void OpenURL(const std::string& url);
  void Quit() { quit = true; }
  bool QuitRequested() const { return quit; }
  void PlayFullScreenVideo(const std::string& path);

  // The haptics facility in front of the vibrator below.
  Haptics& haptics() {
    if (!hapticsFacility.device) hapticsFacility.device = [this](int ms) { Vibrate(ms); };
    return hapticsFacility;
  }
  // The publisher's analytics events.
  Analytics& analytics() { return analyticsService; }

  // The device's vibrator (the game goes through haptics(), never here directly).
  // Vibrations() holds the newest few thousand, as the haptics record does.
  void Vibrate(int milliseconds);
  const std::vector<int>& Vibrations() const { return vibrations.Entries(); }

  const std::vector<std::string>& OpenedUrls() const { return openedUrls; }
  const std::vector<std::string>& PlayedVideos() const { return playedVideos; }
  std::function<void(const std::string& url)> onOpenUrl;
  std::function<void(const std::string& path)> onPlayVideo;
  std::function<void(int milliseconds)> onVibrate;

 private:
  int targetRate = -1;
  int displayRate = 60;
  std::string versionText = "0.0.0";
  std::string platformName = "headless";
  bool multisample = true;
  int width = 1080;
  int height = 1920;
  bool quit = false;
  std::vector<std::string> openedUrls;
  std::vector<std::string> playedVideos;
  RecentRecord<int> vibrations;
  Haptics hapticsFacility;
  Analytics analyticsService;
};

}  // namespace lb
