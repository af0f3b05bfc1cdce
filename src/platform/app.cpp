/*
 * Each request is added to its record before the matching handler runs, so it stays listed even
 * with no handler set.
 */
#include "platform/app.h"

namespace lb {

void AppServices::OpenURL(const std::string& url) {
  openedUrls.push_back(url);
  if (onOpenUrl) onOpenUrl(url);
}

void AppServices::PlayFullScreenVideo(const std::string& path) {
  playedVideos.push_back(path);
  if (onPlayVideo) onPlayVideo(path);
}

void AppServices::Vibrate(int milliseconds) {
  vibrations.Add(milliseconds);
  if (onVibrate) onVibrate(milliseconds);
}

}  // namespace lb
