/*
 * Checks how a spooler is searched for and which arguments it is run with, without running real
 * programs. Where programs matter, a case fills a FakeCommandSystem with paths, calls the function
 * and compares what it returns or what the fake recorded. No case depends on another, as each such
 * case gets a new fake.
 */
#include "command/print_spooler.h"

#include <gtest/gtest.h>

#include <sstream>

#include "command/testing/fake_command_system.h"

namespace dornake::command {
namespace {

using testing::FakeCommandSystem;

TEST(SearchPath, IsThePathOfTheEnvironmentOrTheDefault) {
  EXPECT_EQ(SearchPath({"HOME=/root", "PATH=/a:/b", "PATH=/c"}), "/a:/b");
  // The name must match from the start of the entry, so XPATH is passed over; a PATH that is set
  // but empty stays empty.
  EXPECT_EQ(SearchPath({"XPATH=/x", "PATH="}), "");
  EXPECT_EQ(SearchPath({"path=/x"}), kDefaultSearchPath);
  EXPECT_EQ(SearchPath({}), kDefaultSearchPath);
}

// With /first/lpr and /second/lp on "/first:/second", the search asks for /first/lp, then
// /second/lp, and stops before any lpr.
TEST(FindSpooler, TakesLpBeforeLprAndOnlyFromAbsoluteFolders) {
  const struct {
    std::vector<std::string> programs;  // runnable files
    std::string search_path;
    std::optional<std::string> found;
  } cases[] = {
      {{"/usr/bin/lp", "/usr/bin/lpr"}, "/usr/bin", "/usr/bin/lp"},
      {{"/usr/bin/lpr"}, "/usr/bin", "/usr/bin/lpr"},
      // lp anywhere on the path comes before lpr in an earlier folder
      {{"/first/lpr", "/second/lp"}, "/first:/second", "/second/lp"},
      {{"/first/lp", "/second/lp"}, "/first:/second", "/first/lp"},
      {{"/first/lp"}, "/first/", "/first/lp"},
      {{"/usr/bin/lp"}, "/bin:/usr/bin", "/usr/bin/lp"},
      {{"/usr/bin/lp"}, "/bin", std::nullopt},
      {{"/usr/bin/lp"}, "", std::nullopt},
      // the working folder never supplies the spooler
      {{"lp", "bin/lp"}, ":.:bin", std::nullopt},
      {{"lp", "/usr/bin/lp"}, ".:/usr/bin", "/usr/bin/lp"},
  };
  for (const auto& c : cases) {
    FakeCommandSystem system;
    for (const std::string& program : c.programs) system.AddFile(program, true);
    system.AddFile("/usr/lib/lp");  // not runnable
    const std::optional<Spooler> spooler = FindSpooler(c.search_path, system);
    SCOPED_TRACE("PATH=" + c.search_path);
    // Ends the test on a mismatch, so that c.found holds a value when it is read below.
    ASSERT_EQ(spooler.has_value(), c.found.has_value());
    if (spooler) {
      EXPECT_EQ(spooler->path, *c.found);
    }
  }
}

// An lp that cannot be run does not end the search: both folders are tried for lp, then both again
// for lpr.
TEST(FindSpooler, PassesOverFilesThatAreNoPrograms) {
  FakeCommandSystem system;
  system.AddFile("/usr/local/bin/lp", false);
  system.AddFile("/usr/bin/lpr", true);
  const std::optional<Spooler> spooler = FindSpooler("/usr/local/bin:/usr/bin", system);
  ASSERT_TRUE(spooler);
  EXPECT_EQ(spooler->name, "lpr");
  EXPECT_EQ(spooler->path, "/usr/bin/lpr");
}

TEST(PrintFile, KeepsAFileNameFromLookingLikeAnOption) {
  const struct {
    std::string path;
    std::string operand;
  } cases[] = {
      {"-d", "./-d"},
      {"--help.doc", "./--help.doc"},
      {"a-b", "a-b"},
      {"/tmp/-x", "/tmp/-x"},
  };
  for (const auto& c : cases) {
    FakeCommandSystem system;
    system.AddFile("/usr/bin/lp", true);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(PrintFile(c.path, c.path, {{"PATH=/usr/bin"}, system, out, err}), kCommandDone);
    // Stops before runs[0] is read if nothing was run.
    ASSERT_EQ(system.runs.size(), 1u) << c.path;
    EXPECT_EQ(system.runs[0].arguments, (std::vector<std::string>{"lp", c.operand})) << c.path;
  }
}

}  // namespace
}  // namespace dornake::command
