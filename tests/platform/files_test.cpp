// Atomic writes, reads and the desktop folders, on real files in a temporary folder.

#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace lb {
namespace {

namespace fs = std::filesystem;

// Tests built on FilesTest write and read real files in a folder of their own, made in SetUp and
// cleared in TearDown. Pattern supplies known bytes, WriteBytesAtomically stores them, ReadBytes
// fetches them back, and Names lists the folder so that a leftover file shows. The fixture's log
// is the second witness: empty after good writes, one line naming the target after a failed one.
// Failing targets come from a table whose prepare functions stage the fault inside the fixture's
// folder. The last test touches no files: it changes environment variables under a guard and
// compares the paths DesktopFolders returns.
std::vector<std::uint8_t> Pattern(size_t count, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(count);
  // With seed 0 the bytes run 0, 31, 62 and so on; index 9 gives 279, which wraps to 23. As 31 is
  // odd, 256 bytes in a row hold 256 different values, zero included, so a shifted or repeated
  // stretch is likely to show up in a comparison.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) & 0xff);
  return bytes;
}

// Every name in a folder, sorted: a leftover temporary file shows up here.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so callers could not compare two listings without this
  // sort.
  std::sort(names.begin(), names.end());
  return names;
}

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    // Parameterized tests carry slashes in both their suite and test names; left in, they would
    // turn the one folder name below into nested folders.
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps two runs at the same time out of each other's folder.
    dir = fs::path(testing::TempDir()) / ("lustrabee_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    log.SetEcho(false);
  }

  void TearDown() override {
    std::error_code ignored;
    // Removing an entry needs write permission on its folder, which the read-only case takes away,
    // so permissions come back before remove_all. The error_code overloads keep a failed cleanup
    // from throwing out of TearDown.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(dir, ignored))
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
  }

  fs::path dir;
  Log log;
};

TEST_F(FilesTest, WriteCreatesMissingFoldersAndReadsBackTheSameBytes) {
  const fs::path photo = dir / "data" / "photos" / "end_screen.png";
  // Larger than one read chunk, and full of zero bytes, so nothing is cut short.
  const std::vector<std::uint8_t> bytes = Pattern(200 * 1024 + 17, 0);

  ASSERT_TRUE(WriteBytesAtomically(photo, bytes, log));
  EXPECT_EQ(ReadBytes(photo), bytes);
  EXPECT_EQ(Names(photo.parent_path()), std::vector<std::string>{"end_screen.png"});
  EXPECT_TRUE(log.ErrorLines().empty());
}

TEST_F(FilesTest, RewriteReplacesTheWholeContentAndLeavesNoTemporaryFile) {
  const fs::path capture = dir / "share.png";
  // The order matters: 3 bytes after 70000 would expose an old tail left behind, the empty vector
  // checks that a file can shrink to nothing, and 5000 checks that it grows again.
  for (const std::vector<std::uint8_t>& bytes : {Pattern(70000, 1), Pattern(3, 2), std::vector<std::uint8_t>{},
                                                 Pattern(5000, 3)}) {
    ASSERT_TRUE(WriteBytesAtomically(capture, bytes, log));
    EXPECT_EQ(ReadBytes(capture), bytes) << "after writing " << bytes.size() << " bytes";
    EXPECT_EQ(Names(dir), std::vector<std::string>{"share.png"});
  }
  EXPECT_TRUE(log.ErrorLines().empty());
}

// Targets that cannot be written, and what each must leave behind.
struct WriteFailure {
  const char* name;
  bool needsNonRoot;  // root writes through permissions, so the fault cannot be staged
  std::function<fs::path(const fs::path& dir)> prepare;  // returns the target
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const WriteFailure& c, std::ostream* out) { *out << c.name; }

class FileWriteFailureTest : public FilesTest, public testing::WithParamInterface<WriteFailure> {};

TEST_P(FileWriteFailureTest, FailsWithOneLineNamingTheFileAndLeavesNoTrace) {
  if (GetParam().needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "root can write to any folder";
  const fs::path target = GetParam().prepare(dir);
  const std::vector<std::string> before = Names(dir);
  // Taken after prepare and before the write, like the listing above. It is nullopt for the folder
  // target and for the path under a file, and the old picture's bytes in the read-only case, so
  // one comparison at the end serves all three.
  const std::optional<std::vector<std::uint8_t>> oldContent = ReadBytes(target);

  EXPECT_FALSE(WriteBytesAtomically(target, Pattern(1000, 9), log));
  ASSERT_EQ(log.ErrorLines().size(), 1u);
  EXPECT_NE(log.ErrorLines()[0].find(target.string()), std::string::npos) << log.ErrorLines()[0];
  EXPECT_EQ(Names(dir), before);
  // The listing of dir does not look inside subfolders, so a stray file within the target folder
  // needs its own check.
  if (fs::is_directory(target)) {
    EXPECT_TRUE(Names(target).empty());
  }
  EXPECT_EQ(ReadBytes(target), oldContent);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FileWriteFailureTest,
    testing::Values(WriteFailure{"TargetIsAFolder", false,
                                 [](const fs::path& dir) {
                                   fs::create_directories(dir / "photo.png");
                                   return dir / "photo.png";
                                 }},
                    WriteFailure{"ParentIsAFile", false,
                                 [](const fs::path& dir) {
                                   // The unnamed stream is destroyed at the end of this statement,
                                   // so the byte is flushed and the file closed before the path is
                                   // returned.
                                   std::ofstream(dir / "photos") << "x";
                                   return dir / "photos" / "photo.png";
                                 }},
                    WriteFailure{"ReadOnlyFolderKeepsTheOldFile", true,
                                 [](const fs::path& dir) {
                                   std::ofstream(dir / "photo.png") << "old picture";
                                   // This replaces the permissions, leaving read and search: the
                                   // old file can still be listed and read, but no entry can be
                                   // created or renamed. It has to follow the line that creates
                                   // the picture.
                                   fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
                                   return dir / "photo.png";
                                 }}),
    [](const testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

TEST_F(FilesTest, ReadBytesGivesNothingForAMissingFileOrAFolder) {
  EXPECT_EQ(ReadBytes(dir / "missing.png"), std::nullopt);
  EXPECT_EQ(ReadBytes(dir / "no" / "such" / "folder.png"), std::nullopt);
  // On Linux a folder can be opened for reading and fail at the first read, so a successful open
  // alone does not prove there is a file.
  EXPECT_EQ(ReadBytes(dir), std::nullopt);

  std::ofstream(dir / "empty.png").close();
  const std::optional<std::vector<std::uint8_t>> empty = ReadBytes(dir / "empty.png");
  ASSERT_TRUE(empty.has_value()) << "an empty file is there, just empty";
  EXPECT_TRUE(empty->empty());
}

// Sets environment variables for one test and puts the old values back afterwards.
class EnvironmentGuard {
 public:
  explicit EnvironmentGuard(std::vector<std::string> names) : names(std::move(names)) {
    // The parameter hides the member of the same name and has already been moved from, hence the
    // explicit this.
    for (const std::string& name : this->names) {
      const char* value = std::getenv(name.c_str());
      // The text is copied because a later setenv may invalidate the pointer from getenv. nullopt
      // records a variable that was not set, which differs from one set to an empty string.
      saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~EnvironmentGuard() {
    for (size_t i = 0; i < names.size(); ++i) Set(names[i], saved[i]);
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }

 private:
  // Parallel to saved: the value at index i belongs to the name at index i.
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> saved;
};

TEST(DesktopFoldersTest, FollowAbsoluteXdgVariablesAndIgnoreRelativeOnes) {
  struct Case {
    const char* name;
    std::optional<std::string> dataHome;
    std::optional<std::string> cacheHome;
    fs::path persistentData;
    fs::path temporaryCache;
  };
  // HOME points at a made-up folder: DesktopFolders only names folders, it never creates them.
  const Case cases[] = {
      {"unset", std::nullopt, std::nullopt, "/home/tester/.local/share/lustrabee", "/home/tester/.cache/lustrabee"},
      {"absolute", "/srv/xdg/data", "/var/tmp/xdg-cache", "/srv/xdg/data/lustrabee", "/var/tmp/xdg-cache/lustrabee"},
      {"relative", "xdg/data", "./cache", "/home/tester/.local/share/lustrabee", "/home/tester/.cache/lustrabee"},
      {"empty", "", "", "/home/tester/.local/share/lustrabee", "/home/tester/.cache/lustrabee"},
      {"mixed", "relative/data", "/tmp/c", "/home/tester/.local/share/lustrabee", "/tmp/c/lustrabee"},
  };
  // A variable changed below must be listed here, or its new value would leak into later tests in
  // this process.
  EnvironmentGuard guard({"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"});
  EnvironmentGuard::Set("HOME", "/home/tester");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are set or cleared on each pass, so nothing carries over from the previous
    // case.
    EnvironmentGuard::Set("XDG_DATA_HOME", c.dataHome);
    EnvironmentGuard::Set("XDG_CACHE_HOME", c.cacheHome);
    // Each variable is judged alone: in "mixed", relative/data is ignored and the data folder
    // falls back to /home/tester/.local/share/lustrabee, while the absolute /tmp/c still gives
    // /tmp/c/lustrabee.
    const FileFolders folders = DesktopFolders("lustrabee");
    EXPECT_EQ(folders.persistentData, c.persistentData);
    EXPECT_EQ(folders.temporaryCache, c.temporaryCache);
  }
}

}  // namespace
}  // namespace lb
