// The gallery across real killed processes: `lustrabee --headless` plays a level to its
// finale and is killed (SIGKILL: nothing more runs, nothing more is saved) at a random moment
// while the piece's picture is written and the level commits. Whatever the moment, what is
// on disk agrees: an entry only with its whole picture and only with the level's advance,
// a picture without an entry only while the level has not advanced, and after the next
// launch the index and the pictures are exactly the same pieces.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/child_process.h"
#include "common/game_runs.h"
#include "common/game_fixture.h"
#include "core/store_keys.h"
#include "platform/image.h"
#include "platform/log.h"
#include "platform/store.h"
#include "screens/gallery.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildProcess;
using testing::ReadText;

constexpr const char* kFinale = "Final ";

struct DiskState {
  bool levelAdvanced = false;
  std::set<std::string> entryFiles;  // the pictures the index names
  std::set<std::string> files;       // what the folder holds
};

class GalleryKillRuns : public testing::GameRunsTest<> {
 protected:
  GalleryKillRuns() : GameRunsTest("gallery-kill") {}

  fs::path DataDir(int trial) const { return dir / ("home" + std::to_string(trial)); }
  fs::path GalleryFolder(int trial) const { return DataDir(trial) / "data" / PieceGallery::kFolderName; }

  DiskState Read(int trial) const {
    DiskState state;
    Log log;
    log.SetEcho(false);
    auto store = PersistentStore::Open(DataDir(trial) / "data" / "store.db", log);
    state.levelAdvanced = store->GetInt(store_keys::kLevel, 1) == 2;
    for (const PersistentStore::Entry& entry : store->Entries()) {
      if (entry.key.rfind(PieceGallery::kPieceKeyPrefix, 0) != 0) continue;
      std::string fault;
      const std::optional<GalleryPiece> piece = ReadPieceJson(entry.textValue, fault);
      EXPECT_TRUE(piece) << entry.key << ": " << fault;
      if (piece) state.entryFiles.insert(piece->FileName());
    }
    std::error_code error;
    for (fs::directory_iterator it(GalleryFolder(trial), error), end; !error && it != end; it.increment(error))
      state.files.insert(it->path().filename().string());
    return state;
  }

  static bool WholePicture(const fs::path& file) {
    const DecodedImage image = DecodeImageFile(file);
    return image.texture && image.texture->width == 512 && image.texture->height == 512;
  }
};

TEST_F(GalleryKillRuns, IndexAndPicturesAgreeWhereverTheGameIsKilled) {
  const fs::path script = dir / "to_the_finale.json";
  std::ofstream(script) << testing::WholeLevelScriptWithoutItsReward().dump();
  std::mt19937 random(20261226);
  // From a little before the finale's frame to well after its commit.
  std::uniform_int_distribution<int> delayMicros(0, 150'000);
  int withPiece = 0, withoutPiece = 0;
  constexpr int kTrials = 8;
  for (int trial = 0; trial < kTrials; ++trial) {
    const int delay = delayMicros(random);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", killed " + std::to_string(delay) + " us after the finale");
    {
      ChildProcess game(LUSTRABEE_BINARY,
                        {"--headless", "--data-dir", DataDir(trial).string(), "--seconds", "600", "--script",
                         script.string()},
                        {"ALSOFT_DRIVERS=null"}, ErrPath());
      const fs::path log = DataDir(trial) / "data" / "lustrabee.log";
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (ReadText(log).find(kFinale) == std::string::npos && game.Running() &&
             std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      ASSERT_TRUE(game.Running()) << "the run ended before its finale: " << ReadText(ErrPath()) << ReadText(log);
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      game.Signal(SIGKILL);
      EXPECT_EQ(game.Wait(), -1);
    }

    // What the killed game left.
    const DiskState killed = Read(trial);
    EXPECT_EQ(killed.entryFiles.size(), killed.levelAdvanced ? 1u : 0u) << "the piece and the level in different commits";
    for (const std::string& file : killed.entryFiles) {
      EXPECT_TRUE(killed.files.contains(file)) << "an entry without its picture: " << file;
      EXPECT_TRUE(WholePicture(GalleryFolder(trial) / file)) << "a half-written picture: " << file;
    }
    for (const std::string& file : killed.files) {
      if (killed.entryFiles.contains(file)) continue;
      EXPECT_FALSE(killed.levelAdvanced) << "a picture beside the committed piece: " << file;
      // Written and renamed before its commit: whole. A temporary may be cut short.
      if (file.front() != '.') EXPECT_TRUE(WholePicture(GalleryFolder(trial) / file)) << file;
    }
    (killed.levelAdvanced ? withPiece : withoutPiece)++;

    // The next launch: the index and the folder name the same pieces.
    const fs::path reportPath = dir / "report.json";
    ChildProcess relaunch(LUSTRABEE_BINARY,
                          {"--headless", "--data-dir", DataDir(trial).string(), "--seconds", "0.2", "--report",
                           reportPath.string()},
                          {"ALSOFT_DRIVERS=null"}, ErrPath());
    ASSERT_EQ(relaunch.Wait(), 0) << ReadText(ErrPath());
    const json report = json::parse(ReadText(reportPath), nullptr, false);
    const DiskState after = Read(trial);
    EXPECT_EQ(after.files, after.entryFiles);
    EXPECT_EQ(after.entryFiles, killed.entryFiles) << "a committed piece was lost";
    EXPECT_EQ(after.levelAdvanced, killed.levelAdvanced);
    EXPECT_EQ(report["gallery"]["pieces"], after.entryFiles.size());
    EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
  }
  std::printf("killed with the piece kept: %d, before its commit: %d\n", withPiece, withoutPiece);
}

}  // namespace
}  // namespace lb
