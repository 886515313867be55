// Paths read as text, and folders made, as std::filesystem reads and makes
// them: on Windows the programs do both without it.

#include "files/Paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "files/FileSystem.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

TEST(Paths, ExtensionIsTheLastNamesFromItsLastPoint) {
  const struct {
    const char* Path;
    const char* Extension;
  } cases[] = {
      {"leaf.nef", ".nef"},  {"dir/leaf.CHC", ".CHC"}, {"leaf.tar.nef", ".nef"}, {"leaf.", "."},
      {".nef", ""},          {"leaf", ""},             {"dir.d/leaf", ""},      {"dir/", ""},
      {".", ""},             {"..", ""},               {"dir/..", ""},          {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(files::ExtensionOf(c.Path), c.Extension) << c.Path;
}

// Made with the folders on the way, told whether this call made it, and
// refused where a file stands.
TEST(Paths, MakeFoldersMakesTheMissingOnesAndSaysWhy) {
  TTempFolder folder;
  WriteFile(folder / "file", "x");
  fs::create_directories(folder.Path / "there");
  const struct {
    std::string Path;
    bool Ready;
    bool Made;
    int Error;
  } cases[] = {
      {folder / "there", true, false, 0},
      {folder / "new", true, true, 0},
      {folder / "a/b/c", true, true, 0},
      {folder / "a/b", true, false, 0},
      {folder / "trailing/", true, true, 0},
      {folder / "d/./e/../f", true, true, 0},
      {folder / "\xC3\xA9t\xC3\xA9/\xE5\x9B\xBE", true, true, 0},
      {folder / "file", false, false, ENOTDIR},
      {folder / "file/sub", false, false, ENOTDIR},
      {folder / "file/sub/deeper", false, false, ENOTDIR},
  };
  for (const auto& c : cases) {
    bool made = !c.Made;
    int error = 0;
    EXPECT_EQ(files::MakeFolders(c.Path, made, error), c.Ready) << c.Path;
    if (c.Ready) {
      EXPECT_EQ(made, c.Made) << c.Path;
      EXPECT_TRUE(fs::is_directory(PathOf(c.Path))) << c.Path;
    } else {
      EXPECT_EQ(error, c.Error) << c.Path;
    }
  }
  EXPECT_TRUE(fs::is_directory(folder.Path / "d/f"));
}

#ifdef _WIN32

// The texts on Windows: as std::filesystem::path reads them there, which the
// programs no longer link.
std::string Native(const fs::path& path) { return files::Narrow(path.native()); }
fs::path Path(const std::string& text) { return fs::path(files::Wide(text)); }

const char* const WindowsPaths[] = {
    "",       "leaf.nef",     "dir/leaf.nef", "dir\\sub\\",   "dir//leaf",       "C:",
    "C:leaf", "C:\\",         "C:\\leaf",     "C:/dir/leaf",  "C:\\\\dir\\\\",   "\\leaf",
    "/",      "\\\\\\leaf",   ".",            "..",           "dir\\..",         ".nef",
    "\\\\server",             "\\\\server\\share",            "\\\\server\\share\\dir\\leaf.chc",
    "\\\\?\\C:\\",            "\\\\?\\C:\\dir\\leaf.nef",     "\\\\?\\UNC\\server\\share\\leaf",
    "d\xC3\xA9j\xC3\xA0\\\xE5\x9B\xBE.nef",
};

TEST(WindowsPaths, PartsAreThoseStdFilesystemReads) {
  for (const char* text : WindowsPaths) {
    const fs::path path = Path(text);
    EXPECT_EQ(files::FileNameOf(text), Native(path.filename())) << text;
    EXPECT_EQ(files::ParentOf(text), Native(path.parent_path())) << text;
    EXPECT_EQ(files::ExtensionOf(text), Native(path.extension())) << text;
  }
}

TEST(WindowsPaths, AppendedIsStdFilesystemsSlash) {
  const char* const folders[] = {"", "C:", "C:\\", "C:\\dir", "C:/dir/", "\\\\server\\share", "\\\\?\\C:\\dir"};
  const char* const paths[] = {"leaf.nef", "sub/leaf.nef", "\\leaf", "C:leaf", "c:leaf",
                               "D:leaf",   "D:\\leaf",     "C:\\leaf", "\\\\other\\share\\leaf"};
  for (const char* folder : folders) {
    for (const char* path : paths) {
      EXPECT_EQ(files::Appended(folder, path), Native(Path(folder) / Path(path))) << folder << " + " << path;
    }
  }
}

// What the keys of files compare: the path from the root without "." and
// "..", where part of it exists and where none does; trailing separators
// aside, which no file's path ends in.
TEST(WindowsPaths, AbsoluteIsTheWeaklyCanonicalPath) {
  TTempFolder folder;
  fs::create_directories(folder.Path / "out");
  const std::string root = TextOf(folder.Path);
  const std::string cases[] = {
      root,
      folder / "out",
      folder / "out/../out/./new.nef",
      folder / "missing/../missing/deeper/./x.nef",
      folder / "out\\\\x.nef",
      root.substr(0, 2) + "relative-to-the-drive",
      ".",
      "..\\leaf.nef",
      "leaf.nef",
  };
  for (const std::string& text : cases) {
    std::error_code error;
    const fs::path absolute = fs::absolute(Path(text), error);
    ASSERT_FALSE(error) << text;
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    EXPECT_EQ(files::Absolute(text), Native(error ? absolute.lexically_normal() : resolved)) << text;
  }
}

// Where std::filesystem made "Z:\?\C:\..." of a long path, and of a share's
// "Z:\server\share\...", the system's own reading is kept; ".." still goes.
TEST(WindowsPaths, AbsoluteKeepsLongPathsAndShares) {
  TTempFolder folder;
  const std::string out = TextOf(folder.Path / "out");
  EXPECT_EQ(files::Absolute("\\\\?\\" + out + "\\..\\out\\.\\x.nef"), "\\\\?\\" + out + "\\x.nef");
  EXPECT_EQ(files::Absolute("\\\\server\\share\\dir\\..\\x.nef"), "\\\\server\\share\\x.nef");
}

#endif

}  // namespace
