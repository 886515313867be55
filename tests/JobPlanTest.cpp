/*
 * Exercises batch::CheckJobs, which looks at a list of conversions before they run and tells, for
 * each, whether its output would collide with an input or with another output. Each test lays out
 * a temporary folder, describes jobs by their input and output places, and compares the kind of
 * conflict found and the number of the job it is with. Jobs arrive either as a whole vector or
 * through a callback asked by number, and the callback may answer that a number has no job. No
 * conversion is run: paths alone decide the results.
 */
#include "contourflip/JobPlan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Portability.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using batch::Conflict;
using conversion::Job;
using conversion::Place;

namespace {

const std::string NefInput = "#HARMO 1\r\nleaf\r\n1 0.5 0 -0.25\r\n";

TEST(CheckJobs, EveryOutputAgainstEveryInputAndTheOtherOutputs) {
  TTempFolder folder;
  WriteFile(folder / "a.nef", NefInput);
  WriteFile(folder / "b.nef", NefInput);
  fs::create_directories(folder.Path / "out");
  // Two links lead to places already reachable by a plain path: the folder alias to out, and a
  // file inside out to a.nef. Cases that rely on them set Links and are passed over where links
  // can't be made.
  if (SymbolicLinks) {
    fs::create_directory_symlink(folder.Path / "out", folder.Path / "alias");
    fs::create_symlink(folder.Path / "a.nef", folder.Path / "out/dangling-no-more.nef");
  }
  struct TCase {
    const char* Name;
    std::vector<Job> Jobs;
    std::vector<Conflict> Expected;
    // The number of the job conflicted with, read only where Expected is not None; elsewhere the 0
    // is a filler. For SameFile it is the job's own number.
    std::vector<std::size_t> Others;
    bool Links = false;
  };
  auto file = [&](const char* name) { return Place::File(folder / name); };
  // The job whose output is in the way carries the conflict, not the one it disturbs. In the
  // second case job 0 writes a.nef, which job 1 reads, so job 0 gets AnotherInput with Other 1 and
  // job 1 gets None. Of two equal outputs the later job is marked and Other names the earlier.
  const TCase cases[] = {
      {"independent", {{file("a.nef"), file("out/a.nef")}, {file("b.nef"), file("out/b.nef")}},
       {Conflict::None, Conflict::None}, {0, 0}},
      {"output is a later input", {{file("b.nef"), file("a.nef")}, {file("a.nef"), file("out/a.nef")}},
       {Conflict::AnotherInput, Conflict::None}, {1, 0}},
      {"output is an input not there yet",
       {{file("a.nef"), file("out/new.nef")}, {file("out/new.nef"), file("out/b.nef")}},
       {Conflict::AnotherInput, Conflict::None}, {1, 0}},
      {"output is its own input through a link",
       {{file("a.nef"), file("out/dangling-no-more.nef")}}, {Conflict::SameFile}, {0}, true},
      {"two outputs, one spelt through a folder link",
       {{file("a.nef"), file("out/x.nef")}, {file("b.nef"), file("alias/x.nef")}},
       {Conflict::None, Conflict::SecondOutput}, {0, 0}, true},
      {"two outputs, one spelt with ..",
       {{file("a.nef"), file("out/x.nef")}, {file("b.nef"), file("out/../out/x.nef")}},
       {Conflict::None, Conflict::SecondOutput}, {0, 0}},
      // Windows' file names ignore case; other systems' do not.
      {"two new outputs whose names differ in case",
       {{file("a.nef"), file("out/new.nef")}, {file("b.nef"), file("out/NEW.nef")}},
       {Conflict::None, OnWindows ? Conflict::SecondOutput : Conflict::None}, {0, 0}},
      {"a device may be both ends", {{Place::File(NullDevice), Place::File(NullDevice)}}, {Conflict::None}, {0}},
      {"standard output takes every job's output",
       {{file("a.nef"), Place::StandardStream()}, {file("b.nef"), Place::StandardStream()}},
       {Conflict::None, Conflict::None}, {0, 0}},
  };
  for (const TCase& c : cases) {
    if (c.Links && !SymbolicLinks) continue;
    std::vector<batch::JobCheck> checks = batch::CheckJobs(c.Jobs);
    // A fatal check, because the loop below indexes Expected and Others by the position in checks.
    ASSERT_EQ(checks.size(), c.Expected.size()) << c.Name;
    for (std::size_t i = 0; i < checks.size(); ++i) {
      EXPECT_EQ(checks[i].Found, c.Expected[i]) << c.Name << ", job " << i;
      if (c.Expected[i] != Conflict::None) {
        EXPECT_EQ(checks[i].Other, c.Others[i]) << c.Name << ", job " << i;
      }
    }
  }
}

// Hundreds of jobs are looked at on several threads, each with paths of its
// own, and compared as one list, inputs and outputs alike from either
// thread's stretch; a number with no job is in no one's way.
TEST(CheckJobs, ManyJobsOnSeveralThreadsAreComparedAsOneList) {
  TTempFolder folder;
  WriteFile(folder / "a.nef", NefInput);
  fs::create_directories(folder.Path / "out");
  constexpr std::size_t Count = 300;
  // Every number gets an output of its own by default, so the only collisions are those set up by
  // the named cases.
  auto output = [&](std::size_t i) {
    switch (i) {
    case 30: return folder / "out/later.nef";      // job 200's input, not there
    case 250: return folder / "out/n20.nef";       // job 20's output
    case 260: return folder / "out/missing.nef";   // job 5's input, not there
    case 271: return folder / "out/skipped.nef";   // what job 270 would write
    default: return folder / ("out/n" + std::to_string(i) + ".nef");
    }
  };
  // The answer depends on i alone and the callback changes nothing, so it doesn't matter in which
  // order or from which thread it is asked.
  batch::JobAt jobAt = [&](std::size_t i) -> std::optional<Job> {
    // A number without a job still takes up an entry in the result, and that entry is expected to
    // be None.
    if (i == 270) return std::nullopt;
    // Nearly all jobs read the same a.nef: sharing an input is no conflict.
    const std::string input = i == 5     ? folder / "out/missing.nef"
                              : i == 200 ? folder / "out/later.nef"
                                         : folder / "a.nef";
    return Job{Place::File(input), Place::File(output(i))};
  };
  const std::vector<batch::JobCheck> checks = batch::CheckJobs(Count, jobAt, 2);
  ASSERT_EQ(checks.size(), Count);
  for (std::size_t i = 0; i < Count; ++i) {
    // The pairs lie far apart and point both ways: job 30 writes what the later job 200 reads, job
    // 260 what the earlier job 5 reads. The jobs at the other end, 5, 20 and 200, stay None.
    const Conflict expected = i == 250             ? Conflict::SecondOutput
                              : i == 260 || i == 30 ? Conflict::AnotherInput
                                                    : Conflict::None;
    EXPECT_EQ(checks[i].Found, expected) << "job " << i;
  }
  EXPECT_EQ(checks[250].Other, 20u);
  EXPECT_EQ(checks[260].Other, 5u);
  EXPECT_EQ(checks[30].Other, 200u);
}

// Outputs not there yet are compared by folder and name: one name in two
// folders is two files, whichever folder came just before.
TEST(CheckJobs, NotYetThereOneNameInTwoFoldersIsTwoFiles) {
  TTempFolder folder;
  WriteFile(folder / "a.nef", NefInput);
  // The folders p, q and pq are never created, so only the spelling of the paths can tell these
  // outputs apart. Both pq/n.nef and p/q/n.nef are there because they would look alike if folder
  // parts were joined without their separator.
  const std::string outputs[] = {"p/n.nef", "q/n.nef", "p/n.nef", "q/m.nef", "pq/n.nef", "p/q/n.nef", "q/n.nef"};
  const Conflict expected[] = {Conflict::None, Conflict::None, Conflict::SecondOutput, Conflict::None,
                               Conflict::None, Conflict::None, Conflict::SecondOutput};
  // Only entries 2 and 6 count: the second p/n.nef meets output 0, the second q/n.nef output 1.
  const std::size_t others[] = {0, 0, 0, 0, 0, 0, 1};
  batch::JobAt jobAt = [&](std::size_t i) -> std::optional<Job> {
    return Job{Place::File(folder / "a.nef"), Place::File(folder / outputs[i])};
  };
  const std::vector<batch::JobCheck> checks = batch::CheckJobs(std::size(outputs), jobAt);
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    EXPECT_EQ(checks[i].Found, expected[i]) << outputs[i];
    if (expected[i] != Conflict::None) {
      EXPECT_EQ(checks[i].Other, others[i]) << outputs[i];
    }
  }
}

}  // namespace
