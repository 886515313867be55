// The icons the install gives the desktop: each program's in every size of
// the hicolor theme that desktops look in, and as a drawing for any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

namespace {

// A PNG's width and height, from its header.
std::pair<unsigned, unsigned> PngSize(const std::string& data) {
  if (data.size() < 24 || data.compare(1, 3, "PNG") != 0) return {0, 0};
  auto number = [&](std::size_t at) {
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(data[at + i]);
    return value;
  };
  return {number(16), number(20)};
}

TEST(IconInstall, EverySizeAndADrawing) {
  TTempFolder folder;
  const std::string prefix = folder / "prefix";
  const TCommandResult install =
      RunCommand(folder, Quoted(CMAKE_COMMAND) + " --install " + Quoted(BUILD_DIR) + " --prefix " + Quoted(prefix));
  ASSERT_EQ(install.Exit, 0) << install.Out << install.Err;
  for (const std::string program : {"efdflip", "stepflip"}) {
    for (unsigned size : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
      const std::string side = std::to_string(size);
      const std::string png = ReadFile(prefix + "/share/icons/hicolor/" + side + "x" + side + "/apps/" + program + ".png");
      EXPECT_EQ(PngSize(png), std::make_pair(size, size)) << program << " " << side;
    }
    const std::string svg = ReadFile(prefix + "/share/icons/hicolor/scalable/apps/" + program + ".svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos) << program;
  }
}

}  // namespace
