#include "contourflip/ProgressLine.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/SlowInput.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

TEST(ProgressLineText, BytesAndPercent) {
  struct TCase {
    std::uint64_t Read;
    std::uint64_t Total;
    const char* Text;
  };
  const TCase cases[] = {
      {0, 0, "contourflip: 0 bytes read"},
      {999, 0, "contourflip: 999 bytes read"},
      {1'250, 0, "contourflip: 1.2 kB read"},
      {999'960, 0, "contourflip: 1.0 MB read"},
      {123'456'789, 0, "contourflip: 123.5 MB read"},
      {125'000'000, 500'000'000, "contourflip: 125.0 MB of 500.0 MB read (25%)"},
      {499'999'999, 500'000'000, "contourflip: 500.0 MB of 500.0 MB read (99%)"},
      {500'000'000, 500'000'000, "contourflip: 500.0 MB of 500.0 MB read (100%)"},
      {7'000, 5'000, "contourflip: 7.0 kB of 5.0 kB read (100%)"},
      {3'000'000'000'000'000'000, 6'000'000'000'000'000'000, "contourflip: 3.0 EB of 6.0 EB read (50%)"},
  };
  for (const TCase& test : cases) EXPECT_EQ(ProgressLine::Text(test.Read, test.Total), test.Text);
}

// What takes a line off: a carriage return, spaces over the line, and a
// carriage return.
std::string Blank(const std::string& line) {
  std::string blank(line.size() + 1, ' ');  // the line begins with its '\r'
  blank.front() = blank.back() = '\r';
  return blank;
}

// A run on a clock of its own, its line written into a string.
class ProgressLineRun : public testing::Test {
protected:
  ProgressLine::Setup Setup(bool shown, std::uint64_t total) {
    return {shown, total, [this](std::string_view text) { Terminal += text; }, [this] { return Now; }};
  }

  ProgressLine::Clock::time_point Now{};
  std::string Terminal;
};

TEST_F(ProgressLineRun, DrawnAfterASecondRewrittenAndClearedAtTheEnd) {
  const std::string first = "\rcontourflip: 4.0 kB of 10.0 kB read (40%)";
  const std::string last = "\rcontourflip: 10.0 kB of 10.0 kB read (99%)";
  {
    ProgressLine line(Setup(true, 10'000));
    auto progress = line.ForInput();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress(2'000, 10'000));
    Now += 999ms;
    EXPECT_TRUE(progress(3'000, 10'000));
    EXPECT_EQ(Terminal, "") << "a short run shows nothing";
    Now += 1ms;
    progress(4'000, 10'000);
    EXPECT_EQ(Terminal, first);
    Now += 50ms;
    progress(5'000, 10'000);
    EXPECT_EQ(Terminal, first) << "not redrawn more often than ten times a second";
    Now += 50ms;
    Terminal.clear();
    progress(9'999, 10'000);
    EXPECT_EQ(Terminal, last);
    Terminal.clear();
  }
  EXPECT_EQ(Terminal, Blank(last)) << "cleared at the end";
}

TEST_F(ProgressLineRun, AShorterTextCoversTheLongerOne) {
  ProgressLine line(Setup(true, 0));
  auto progress = line.ForInput();
  Now += 2s;
  progress(999'900, 0);
  Now += 1s;
  progress(1'000'000, 0);
  EXPECT_EQ(Terminal, "\rcontourflip: 999.9 kB read\rcontourflip: 1.0 MB read  ");
}

// Every input's bytes add up, and a message gets a clear line.
TEST_F(ProgressLineRun, InputsAddUpAndAMessageGetsALineOfItsOwn) {
  const std::string text = "\rcontourflip: 12.3 MB read";
  const std::string blank = Blank(text);
  ProgressLine line(Setup(true, 0));
  auto first = line.ForInput();
  Now += 2s;
  first(12'300'000, 0);
  EXPECT_EQ(Terminal, text);
  line.WriteAbove([] {});
  line.WriteAbove([] {});
  EXPECT_EQ(Terminal, text + blank) << "cleared once";

  Terminal.clear();
  auto second = line.ForInput();
  second(1'000, 0);
  EXPECT_EQ(Terminal, "\rcontourflip: 12.3 MB read") << "drawn again at once";
  Terminal.clear();
  line.WriteAbove([this] { Terminal += "contourflip: a message\n"; });
  EXPECT_EQ(Terminal, blank + "contourflip: a message\n");
  Terminal.clear();
  second(2'000, 0);
  EXPECT_EQ(Terminal, "\rcontourflip: 12.3 MB read") << "and again after a message";
  Terminal.clear();
  Now += 1s;
  second(9'987'700'000, 0);
  Now += 1s;
  first(12'300'000, 0);  // nothing new from the first
  Now += 1s;
  first(12'400'000, 0);
  EXPECT_EQ(Terminal, "\rcontourflip: 10.0 GB read\rcontourflip: 10.0 GB read");
}

TEST_F(ProgressLineRun, NothingWhenNotShown) {
  {
    ProgressLine line(Setup(false, 100));
    EXPECT_FALSE(line.ForInput()) << "no callback, nothing to do per block";
    Now += 10s;
    line.WriteAbove([] {});
  }
  EXPECT_EQ(Terminal, "");
}

// The tool itself, its standard error on a terminal or not, reading an
// input that arrives slowly through a pipe.
struct TRun {
  int Exit = -1;
  std::string Terminal;  // what the terminal got
  std::string Err;       // standard error when it is not the terminal
};

TRun RunTool(const TTempFolder& folder, const std::vector<std::string>& arguments, bool errorOnTerminal) {
  std::vector<char*> argv;
  std::string tool = CONTOURFLIP_PATH;
  argv.push_back(tool.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string errFile = folder / ".stderr";

  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (!errorOnTerminal) dup2(open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  TRun run;
  if (child < 0) return run;
  char buffer[4096];
  for (;;) {
    ssize_t count = read(terminal, buffer, sizeof buffer);
    if (count <= 0) break;  // EIO once nothing has the terminal open
    run.Terminal.append(buffer, static_cast<std::size_t>(count));
  }
  // Closed only once the child has ended: closing it hangs the child up.
  int status = 0;
  waitpid(child, &status, 0);
  close(terminal);
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!errorOnTerminal) run.Err = ReadFile(errFile);
  return run;
}

// What a terminal shows after the text: each line with its end's spaces
// taken off, and no empty lines at the end.
std::vector<std::string> Screen(const std::string& text) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (char c : text) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      std::string& line = lines.back();
      if (column >= line.size()) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

TEST(ProgressLineOfTheTool, OnlyOnATerminalForALongRunAndNotWhenQuiet) {
  struct TCase {
    const char* Title;
    std::vector<std::string> Options;
    bool ErrorOnTerminal;
    int Pieces;  // of 100 ms each
    bool Shown;
  };
  const TCase cases[] = {
      {"a long run on a terminal", {}, true, 15, true},
      {"a long run with --quiet", {"--quiet"}, true, 15, false},
      {"a long run into a file", {}, false, 15, false},
      {"a short run on a terminal", {}, true, 1, false},
  };
  std::string input = "#HARMO 1\n";
  for (int i = 0; i < 300; ++i) input += "leaf" + std::to_string(i) + "\n1 0.5 0 -0.25\n";
  TTempFolder reference;
  WriteFile(reference / "in.nef", input);
  ASSERT_EQ(RunTool(reference, {reference / "in.nef", reference / "out.nef"}, false).Exit, 0);
  const std::string converted = ReadFile(reference / "out.nef");
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    TTempFolder folder;
    TSlowInput slow(folder / "slow.nef", input, test.Pieces, 100ms);
    ASSERT_TRUE(slow.Made);
    std::vector<std::string> arguments = test.Options;
    arguments.push_back(slow.Path());
    arguments.push_back(folder / "out.nef");
    const TRun run = RunTool(folder, arguments, test.ErrorOnTerminal);
    EXPECT_EQ(run.Exit, 0) << run.Terminal << run.Err;
    EXPECT_TRUE(slow.AllWritten());
    EXPECT_EQ(ReadFile(folder / "out.nef"), converted);
    EXPECT_EQ(run.Err, "");
    if (!test.Shown) {
      EXPECT_EQ(run.Terminal, "");
      continue;
    }
    EXPECT_EQ(run.Terminal.rfind("\rcontourflip: ", 0), 0u) << run.Terminal;
    EXPECT_NE(run.Terminal.find(" read"), std::string::npos) << run.Terminal;
    EXPECT_EQ(Screen(run.Terminal), std::vector<std::string>{}) << "cleared at the end: " << run.Terminal;
  }
}

// A message in the middle of a run stands on a line of its own, with
// nothing of the progress line left in it.
TEST(ProgressLineOfTheTool, MessagesStandOnLinesOfTheirOwn) {
  TTempFolder folder;
  std::string input = "#HARMO 1\n";
  for (int i = 0; i < 100; ++i) input += "leaf" + std::to_string(i) + "\n1 0.5 0 -0.25\n";
  TSlowInput slow(folder / "slow.nef", input, 15, 100ms);
  ASSERT_TRUE(slow.Made);
  WriteFile(folder / "cut.nef", "#HARMO 1\nleaf\n1 2");
  std::filesystem::create_directory(folder.Path / "out");
  const TRun run = RunTool(folder, {"--output-dir", folder / "out", slow.Path(), folder / "cut.nef"}, true);
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Terminal.find(" read"), std::string::npos) << "the line was there: " << run.Terminal;
  const std::string failed = "contourflip: " + folder / "cut.nef" +
                             ":3: Cannot find all Fourier coefficients (record leaf): found \"1 2\" where a row of four "
                             "coefficients (harmonic 1 of 1) was expected; the line holds 2 numbers; " +
                             folder / "out/cut.nef" + " left as it was";
  EXPECT_EQ(Screen(run.Terminal), (std::vector<std::string>{failed, "contourflip: 1 of 2 files converted, 1 failed"}))
      << run.Terminal;
}

}  // namespace
