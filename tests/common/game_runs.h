#pragma once
// What the tests that run `lustrabee` as its own process share: a fresh folder per case with
// the data folder, stderr and report inside it, the committed whole-level script, and reading
// back what a run left.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "common/game_fixture.h"

namespace lb::testing {

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The committed script that plays one whole level, its last press the reward.
inline nlohmann::json WholeLevelScript() {
  return nlohmann::json::parse(
      ReadText(std::filesystem::path(LUSTRABEE_SOURCE_ASSETS).parent_path() / "tests" / "scripts" / "whole_level.json"));
}

// The same without its last press: the run plays to the finale and leaves the reward untaken.
inline nlohmann::json WholeLevelScriptWithoutItsReward() {
  nlohmann::json actions = WholeLevelScript();
  actions.erase(actions.end() - 1);
  return actions;
}

// How many of a report's log lines start with prefix.
inline int LogLines(const nlohmann::json& report, const std::string& prefix) {
  int count = 0;
  for (const nlohmann::json& line : report["log"]) count += line.get<std::string>().starts_with(prefix) ? 1 : 0;
  return count;
}

// A fresh folder per case for the runs' files, removed after it.
template <class Base = ::testing::Test>
class GameRunsTest : public Base {
 protected:
  explicit GameRunsTest(std::string tag) : tag_(std::move(tag)) {}
  void SetUp() override { dir = FreshTempFolder(tag_); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path DataDir() const { return dir / "home"; }
  std::filesystem::path ErrPath() const { return dir / "stderr.txt"; }
  std::filesystem::path ReportPath() const { return dir / "report.json"; }

  std::filesystem::path dir;

 private:
  std::string tag_;
};

}  // namespace lb::testing
