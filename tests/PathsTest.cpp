#include "files/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "contourflip/Formats.h"

namespace {

namespace fs = std::filesystem;

// A batch splits and joins paths as plain text; the names, folders and
// outputs must still be those std::filesystem makes.
TEST(Paths, SplitAndJoinedAsStdFilesystemDoes) {
  const char* const paths[] = {"",    "/",     "//",   "///",  "a",      "a/",     "a//",   "a/b",
                               "a//b", "/a",   "//a",  "/a/",  "a/b/",   ".",      "..",    "a/.",
                               "a/..", "./b",  "/b//c", "é/ü.nef", "a\\b.nef", ".nef", "x.y/z"};
  for (const std::string path : paths) {
    SCOPED_TRACE("path [" + path + "]");
    const fs::path given = files::PathOf(path);
    EXPECT_EQ(files::LastName(path), files::TextOf(given.filename()));
    EXPECT_EQ(files::FolderOf(path), files::TextOf(given.parent_path()));
    for (const std::string name : {"n.nef", "", "/abs.nef"}) {
      EXPECT_EQ(files::Appended(path, name), files::TextOf(given / files::PathOf(name))) << "name [" << name << "]";
    }
  }
}

TEST(Paths, FormatByTheLastNamesExtensionInAnyCase) {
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
