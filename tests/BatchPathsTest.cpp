#include "files/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "contourflip/Formats.h"

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// A batch splits and joins paths as plain text; the names, folders and
// outputs must still be those std::filesystem makes. (The Windows reading
// is held to std::filesystem's in PathsTest.)
TEST(Paths, SplitAndJoinedAsStdFilesystemDoes) {
  const char* const paths[] = {"",    "/",     "//",   "///",  "a",      "a/",     "a//",   "a/b",
                               "a//b", "/a",   "//a",  "/a/",  "a/b/",   ".",      "..",    "a/.",
                               "a/..", "./b",  "/b//c", "é/ü.nef", "a\\b.nef", ".nef", "x.y/z"};
  for (const std::string path : paths) {
    SCOPED_TRACE("path [" + path + "]");
    const fs::path given(path);
    EXPECT_EQ(files::FileNameOf(path), given.filename().string());
    EXPECT_EQ(files::ParentOf(path), given.parent_path().string());
    for (const std::string name : {"n.nef", "", "/abs.nef"}) {
      EXPECT_EQ(files::Appended(path, name), (given / fs::path(name)).string()) << "name [" << name << "]";
    }
  }
}
#endif

TEST(Formats, FormatByTheLastNamesExtensionInAnyCase) {
  const Format* nef = FindFormat("nef");
  const Format* chc = FindFormat("chc");
  const struct {
    const char* Path;
    const Format* Expected;
  } cases[] = {
      {"a.nef", nef},       {"dir/A.NEF", nef},   {"a.b.chc", chc},     {"dir.nef/x", nullptr},
      {".nef", nullptr},    {"dir/.chc", nullptr}, {"a.", nullptr},     {"a", nullptr},
      {"..", nullptr},      {"a.nef/", nullptr},  {"a.nefx", nullptr},  {"a..chc", chc},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatOf(c.Path, nullptr), c.Expected) << c.Path;
  EXPECT_EQ(FormatOf("a.txt", chc), chc);
  std::string problem;
  EXPECT_EQ(FormatFor("a.txt", "a.txt", nullptr, problem), nullptr);
  EXPECT_EQ(problem, "a.txt: cannot tell the format from the file name; use --format nef or --format chc");
}

}  // namespace
