// The file types the programs install, read as the desktop reads them: the
// install puts them in a database of their own ahead of the system's, or a
// package puts them in the system's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const char* const SystemPackages = "/usr/share/mime/packages/freedesktop.org.xml";

struct TSample {
  const char* Name;
  std::string Content;
  const char* Type;
};

// Each cell is passed at its full width of 15 characters, padding included, so a row is 60
// characters and a CRLF.
std::string Row(const char* a, const char* b, const char* c, const char* d) {
  return std::string(a) + b + c + d + "\r\n";
}

// Samples below copies this while it is being built. Both are initialized at run time in the order
// they stand, so this one has to stay first.
const std::string FirstRow = Row("  1.0000000e+00", " -0.0000000e+00", "  0.0000000e+00", "  4.2953311e-01");

// The same extension appears with different content, and the same content with and without the
// extension, so both ways of telling a type are tried. The explicit length of 16 keeps the NUL
// bytes of photo.nef; without it the string would end after "MM".
const TSample Samples[] = {
    {"header.nef", "#CONST 512 384 1.0 0.0\r\n#HARMO 1\r\nleaf_A01\r\n" + FirstRow, "text/x-efd-nef"},
    {"harmonics.nef", "#HARMO 1\r\nleaf_A01\r\n" + FirstRow, "text/x-efd-nef"},
    {"rows.nef", "leaf_A01\r\n" + FirstRow + Row(" -4.9377383e-02", "  2.1345358e-02", " -6.0466640e-02", "  5.0744817e-03"),
     "text/x-efd-nef"},
    {"loose.nef", "leaf 1 0.5 0 -0.25\n", "text/x-efd-nef"},
    {"rows without extension", "leaf_A01\r\n" + FirstRow, "text/x-efd-nef"},
    {"header without extension", "#HARMO 2\nleaf", "text/x-efd-nef"},
    {"photo.nef", std::string("MM\0*\0\0\0\x08\0\0\0\0\0\0\0\0", 16), "image/x-nikon-nef"},
    {"notes", "some words\nand more\n", "text/plain"},
    {"cells.chc", "cell_01 64 48 10 12 0 0 6 6 -1\r\n", "text/x-chc"},
    {"CELLS.CHC", "cell_01 64 48 10 12 0 0 6 6 -1\r\n", "text/x-chc"},
};

// A type missing from this map counts as one of the system's in ExpectTypes.
const std::map<std::string, std::string> OurComments = {
    {"text/x-efd-nef", "Normalized elliptic Fourier descriptors"},
    {"text/x-chc", "Chain-code file"},
};

class MimeTypes : public testing::Test {
protected:
  void SetUp() override {
    // A skip here returns before the samples are written, and gtest then leaves out the test body
    // too.
    if (!fs::exists(SystemPackages) || std::system("command -v update-mime-database >/dev/null") != 0)
      GTEST_SKIP() << "the system's MIME database (shared-mime-info) is not installed";
    fs::create_directory(Folder.Path / "samples");
    for (const TSample& sample : Samples) WriteFile((Folder.Path / "samples" / sample.Name).string(), sample.Content);
  }

  // Each sample's type and comment, with the databases of XDG_DATA_DIRS.
  void ExpectTypes(const std::string& dataDirs) {
    // The data home points into the temporary folder, so types registered for the user who runs
    // the test cannot change the result.
    std::string command = "XDG_DATA_HOME=" + Quoted(Folder / "home");
    command.append(" XDG_DATA_DIRS=").append(Quoted(dataDirs)).append(" ").append(Quoted(MIME_PROBE_PATH));
    // The files go to the probe in the order of Samples, and its output is matched to them by
    // position alone.
    for (const TSample& sample : Samples) command.append(" ").append(Quoted((Folder.Path / "samples" / sample.Name).string()));
    const TCommandResult probe = RunCommand(Folder, command);
    ASSERT_EQ(probe.Exit, 0) << probe.Err;
    std::istringstream lines(probe.Out);
    for (const TSample& sample : Samples) {
      SCOPED_TRACE(sample.Name);
      // One line is read per sample, the type up to the tab and the comment after it. Both strings
      // start empty, so output that ends early fails the comparison instead of reusing the
      // previous sample's type.
      std::string type, comment;
      std::getline(lines, type, '\t');
      std::getline(lines, comment);
      EXPECT_EQ(type, sample.Type);
      if (auto ours = OurComments.find(type); ours != OurComments.end()) {
        EXPECT_EQ(comment, ours->second);
      } else {
        EXPECT_NE(comment, type) << "the system's types keep their descriptions";
      }
    }
  }

  TTempFolder Folder;
};

TEST_F(MimeTypes, InstalledBesideTheSystemsDatabase) {
  const std::string prefix = Folder / "prefix";
  const TCommandResult install =
      RunCommand(Folder, Quoted(CMAKE_COMMAND) + " --install " + Quoted(BUILD_DIR) + " --prefix " + Quoted(prefix));
  ASSERT_EQ(install.Exit, 0) << install.Out << install.Err;
  for (const char* package : {"efdflip.xml", "stepflip.xml"})
    ASSERT_TRUE(fs::exists(prefix + "/share/mime/packages/" + package)) << package;
  ASSERT_TRUE(fs::exists(prefix + "/share/mime/mime.cache")) << "the install builds the database";
  // The order matters: the fresh database is searched ahead of the system's.
  ExpectTypes(prefix + "/share:/usr/share");
}

TEST_F(MimeTypes, InOneDatabaseWithTheSystemsTypes) {
  const fs::path packages = Folder.Path / "system/mime/packages";
  fs::create_directories(packages);
  fs::copy_file(SystemPackages, packages / "freedesktop.org.xml");
  fs::copy_file(fs::path(SOURCE_DIR) / "efdflip/efdflip-mime.xml", packages / "efdflip.xml");
  fs::copy_file(fs::path(SOURCE_DIR) / "stepflip/stepflip-mime.xml", packages / "stepflip.xml");
  // The tool takes the folder above packages, while XDG_DATA_DIRS below names the one above mime.
  const TCommandResult update = RunCommand(Folder, "update-mime-database " + Quoted(Folder / "system/mime"));
  ASSERT_EQ(update.Exit, 0) << update.Err;
  ExpectTypes(Folder / "system");
}

}  // namespace
