// The "Colour names" setting as a player meets it: off on a fresh install, switched on in
// the settings by a run of the real game, still on when the game is started again, and
// then each cup of the colouring step and each wanted colour of the order picture shows
// its name and pattern mark; switched off, they are gone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <sys/wait.h>

#include "common/game_fixture.h"
#include "common/shell_text.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "customer/order_picture.h"
#include "platform/engine.h"
#include "platform/font.h"
#include "platform/ui_layout.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/layout.h"
#include "screens/settings.h"
#include "steps/color_cups.h"

namespace lb {
namespace {

namespace fs = std::filesystem;

class ColourNamesShownTest : public testing::GameFixture {
 protected:
  // The cups' tags as they stand: for each cup, its name when the tag shows, "" when not.
  std::vector<std::string> ShownCupNames() {
    std::vector<std::string> shown;
    const Transform& row = LevelManager::instance->colorCubs->transform();
    for (int i = 0; i < row.childCount(); ++i) {
      const auto* cup = row.GetChild(i)->gameObject().GetComponent<ColorCupHolder>();
      EXPECT_TRUE(cup && cup->colourTag) << "cup " << i << " has no tag";
      if (!cup || !cup->colourTag) continue;
      const bool visible = cup->colourTag->activeInHierarchy() && cup->colourTagMark->sprite;
      shown.push_back(visible ? cup->colourTagName->text : "");
    }
    return shown;
  }

  // The order picture's legend rows on show, by name.
  std::vector<std::string> ShownLegend() {
    std::vector<std::string> shown;
    for (const OrderPicture::LegendRow& row : GameManager::instance->orderPicture->legend)
      if (row.row && row.row->activeInHierarchy() && row.mark->sprite) shown.push_back(row.name->text);
    return shown;
  }

  // A run of the real game in this fixture's folder: settings opened, the switch pressed.
  void SwitchOnInAnotherProcess() {
    const fs::path script = dir / "switch_on.json";
    std::ofstream(script) << R"([{"t": 1.0, "tap": "SettingsButton"}, {"t": 1.6, "tap": "ColourNamesSwitch"}])";
    const std::string command = testing::ShellQuoted(LUSTRABEE_BINARY) + " --headless --data-dir " +
                                testing::ShellQuoted(dir.string()) + " --seconds 2.5 --script " +
                                testing::ShellQuoted(script.string()) + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  }
};

TEST_F(ColourNamesShownTest, OffOnAFreshInstallSoNoCupOrPictureCarriesANameOrMark) {
  Launch();
  EXPECT_EQ(UIManager::instance->settingsHolder->colourNamesOn, false);
  Tap("StartButton");
  StepSeconds(2.5);
  PlayToColouring();
  StepSeconds(0.5);
  for (const std::string& name : ShownCupNames()) EXPECT_EQ(name, "");
  EXPECT_TRUE(ShownLegend().empty());
}

TEST_F(ColourNamesShownTest, SwitchedOnInOneRunTheCupsAndThePictureShowNamesAndMarksInTheNext) {
  SwitchOnInAnotherProcess();
  EXPECT_EQ(StoredInt("colorNamesSId", 0), 1);

  Launch();
  SettingsHolder* settings = UIManager::instance->settingsHolder.get();
  EXPECT_TRUE(settings->colourNamesOn);
  EXPECT_EQ(settings->colourNamesStateText->text, "On");
  Tap("StartButton");
  StepSeconds(2.5);
  // The order picture names every colour the customer wants, once each.
  const VariationItem& order = GameManager::instance->GetVariationData();
  std::set<std::string> wanted;
  for (const Color32& colour : order.rihgtColors)
    if (const ColourName* named = session->data()->colourNames.Find(colour)) wanted.insert(named->name);
  const std::vector<std::string> legend = ShownLegend();
  EXPECT_EQ(std::set<std::string>(legend.begin(), legend.end()), wanted);
  EXPECT_EQ(legend.size(), wanted.size());

  PlayToColouring();
  StepSeconds(0.5);
  const std::vector<std::string> names = ShownCupNames();
  ASSERT_EQ(names.size(), layout::kResinPalette.size());
  std::set<const Sprite*> marks;
  const Transform& row = LevelManager::instance->colorCubs->transform();
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], std::string(layout::kResinPalette[i].name)) << "cup " << i;
    marks.insert(row.GetChild(static_cast<int>(i))->gameObject().GetComponent<ColorCupHolder>()->colourTagMark->sprite.get());
  }
  EXPECT_EQ(marks.size(), names.size()) << "two cups share a pattern mark";

  // Switched off in the middle of the step: the tags go at once, and stay gone next time.
  Tap("SettingsButton");
  StepSeconds(0.5);
  Tap("ColourNamesSwitch");
  EXPECT_EQ(settings->colourNamesStateText->text, "Off");
  for (const std::string& name : ShownCupNames()) EXPECT_EQ(name, "");
  EXPECT_TRUE(ShownLegend().empty());
  EXPECT_EQ(StoredInt("colorNamesSId", -1), 0);
}

TEST_F(ColourNamesShownTest, TheMarksChangeThePicturesResinWhereTheColoursLie) {
  Launch();
  OrderPicture* picture = GameManager::instance->orderPicture.get();
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->picture);
  const std::vector<Color32> plain = picture->picture->pixels;
  UIManager::instance->settingsHolder->OnColourNamesButtonPressed();
  const std::vector<Color32> marked = picture->picture->pixels;
  size_t changed = 0;
  for (size_t i = 0; i < plain.size(); ++i) changed += plain[i] == marked[i] ? 0 : 1;
  // The marks cover a good part of the resin, not a stray pixel or two.
  EXPECT_GT(changed, plain.size() / 50) << "the picture did not change with the marks";
  UIManager::instance->settingsHolder->OnColourNamesButtonPressed();
  EXPECT_EQ(picture->picture->pixels, plain) << "switching off leaves marks behind";
}

TEST_F(ColourNamesShownTest, ABrokenNamesFileIsOneErrorLineAndTheCupsAreStillNamedAndMarked) {
  const fs::path assets = dir / "assets";
  fs::copy(LUSTRABEE_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  std::ofstream(assets / "colour_names.json", std::ios::trunc)
      << R"({"colours": [{"colour": "#4FB3FF", "name": "Sky", "mark": "spirals"}]})";
  SeedStore({{"colorNamesSId", 1}});
  SessionOptions options = Options();
  options.assetsDir = assets;
  Open(options, 60);

  std::vector<std::string> problems;
  for (const std::string& line : engine().log().ErrorLines())
    if (line.find("colour_names.json") != std::string::npos) problems.push_back(line);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("assets/colour_names.json: colours[0].mark: \"spirals\" is not a pattern mark", 0), 0u)
      << problems[0];

  Tap("StartButton");
  StepSeconds(2.5);
  PlayToColouring();
  StepSeconds(0.5);
  const std::vector<std::string> names = ShownCupNames();
  ASSERT_EQ(names.size(), layout::kResinPalette.size());
  EXPECT_EQ(names[0], "Blue") << "a cup the file got wrong is named by its hue";
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const std::string& name : names) EXPECT_NE(name, "");
}

// The names and the legend at every phone shape the game runs on, the picture at rest and
// enlarged: inside the view, and no text or button over another.
struct Shape {
  const char* name;
  int width, height;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class ColourNamesLayoutTest : public ColourNamesShownTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(ColourNamesLayoutTest, TheNamesFitBesideEverythingElse) {
  Log quiet;
  quiet.SetEcho(false);
  const auto path = Font::FindSystemFont();
  ASSERT_TRUE(path) << "no system font to measure the texts with";
  const std::unique_ptr<Font> font = Font::Load(*path, 64, quiet);
  SeedStore({{"colorNamesSId", 1}, {"levelSaveId", 2}});
  LaunchOnScreen(GetParam().width, GetParam().height);
  std::vector<std::string> faults;
  const auto check = [&](const std::string& screen) {
    for (const std::string& fault : CheckLayout(engine(), font.get())) faults.push_back(screen + ": " + fault);
  };
  Tap("StartButton");
  StepSeconds(2.5);
  ASSERT_FALSE(ShownLegend().empty());
  check("frame step");
  PlayToColouring();
  StepSeconds(0.5);
  check("colouring step");
  Tap("ReferenceImage");
  StepSeconds(0.5);
  check("picture enlarged");
  std::string all;
  for (const std::string& fault : faults) all += "\n  " + fault;
  EXPECT_TRUE(faults.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(Phones, ColourNamesLayoutTest,
                         ::testing::Values(Shape{"9x16", 1080, 1920}, Shape{"9x19_5", 1080, 2340},
                                           Shape{"9x21", 1080, 2520}),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
