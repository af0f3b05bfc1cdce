#pragma once
// The publisher's analytics as the game sees it: four mission events, each with the mission
// number where it has one and the load's parameter dictionary, sent and forgotten (nothing
// the service answers matters to the game). Every event is recorded for tests and the
// report, and handed to the backend's sink when one is set; the record keeps the newest
// events only, like the vibration record.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/recent_record.h"

namespace lb {

enum class AnalyticsEvent { missionStarted, missionComplete, missionFailed, levelUp };
// "mission started", "mission complete", "mission failed", "level up"
const char* AnalyticsEventName(AnalyticsEvent event);

class Analytics {
 public:
  using Parameters = std::map<std::string, std::string>;
  struct Sent {
    AnalyticsEvent event;
    std::optional<int> mission;  // mission complete and failed carry none
    Parameters parameters;
  };

  void MissionStarted(int mission, const Parameters& parameters) {
    Send({AnalyticsEvent::missionStarted, mission, parameters});
  }
  void MissionComplete(const Parameters& parameters) { Send({AnalyticsEvent::missionComplete, {}, parameters}); }
  void MissionFailed(const Parameters& parameters) { Send({AnalyticsEvent::missionFailed, {}, parameters}); }
  void LevelUp(int mission, const Parameters& parameters) { Send({AnalyticsEvent::levelUp, mission, parameters}); }

  // The service's set-up call, made once at start by the managers object; the flag records
  // that it was made (events are recorded either way).
  void Start() { startedFlag = true; }
  bool started() const { return startedFlag; }

  const std::vector<Sent>& Events() const { return events.Entries(); }
  // Where a backend forwards the events (a publisher's service); empty keeps them here.
  std::function<void(const Sent&)> sink;

 private:
  void Send(const Sent& sent) {
    events.Add(sent);
    if (sink) sink(sent);
  }
  RecentRecord<Sent, 256> events;
  bool startedFlag = false;
};

inline const char* AnalyticsEventName(AnalyticsEvent event) {
  switch (event) {
    case AnalyticsEvent::missionStarted: return "mission started";
    case AnalyticsEvent::missionComplete: return "mission complete";
    case AnalyticsEvent::missionFailed: return "mission failed";
    case AnalyticsEvent::levelUp: return "level up";
  }
  return "unknown";
}

}  // namespace lb
