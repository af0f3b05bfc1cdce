#pragma once
// Every key the game keeps in the persistent store, with the value a missing key reads as.
// Integers unless noted. Keys built from editor data (a selection bar's category id plus a
// button id, a shop tab's save id plus "Selected" or an item index) are made by their owners.

#include <string_view>

namespace lb::store_keys {

inline constexpr std::string_view kCoins = "coinSaveId";  // coin balance, default 0
inline constexpr int kCoinsDefault = 0;
inline constexpr std::string_view kLevel = "levelSaveId";  // level played on the next load, default 1
inline constexpr int kLevelDefault = 1;
// Coins a finished level's win panel owes, stored with the level's advance and removed with
// the payment; a start that finds it pays it. Absent when nothing is owed.
inline constexpr std::string_view kPendingReward = "pendingRewardSaveId";
inline constexpr std::string_view kMission = "mission";  // mission number reported to analytics, default 0
inline constexpr std::string_view kSoundOff = "volumeSId";   // 1 = sound effects off, default 0
inline constexpr std::string_view kMusicOff = "musicSId";    // 1 = music off, default 0
inline constexpr std::string_view kVibrationOff = "vibrateSId";  // 1 = vibration off, default 0
// 1 = colour names and pattern marks on the cups and the order picture, default 0 (off).
inline constexpr std::string_view kColourNamesOn = "colorNamesSId";
inline constexpr std::string_view kAntiAliasOff = "antiAliasSId";  // 1 = smooth edges (multisampling) off, default 0
inline constexpr std::string_view kFirstImageTime = "FirstImagetime";  // 1 once the pick-image panel showed
inline constexpr std::string_view kFirstTime = "FirstTime";  // string "1" once a daily reward was claimed; absent
inline constexpr std::string_view kLastTime = "LastTime";    // string: server time of the last daily claim; absent
inline constexpr std::string_view kDay = "Day";              // next daily reward day, default 0
inline constexpr std::string_view kShareSaveCode = "shareSaveCode";  // 1 once the share bonus was paid
inline constexpr std::string_view kPrizeLevel = "prizeLevelSaveID";  // end-screen prize counters, default 0
inline constexpr std::string_view kPrizesWonCount = "prizesWonCountSaveID";
inline constexpr std::string_view kSelectedSuffix = "Selected";  // shop tab id + this: equipped item

}  // namespace lb::store_keys
