/*
 * Checks how a run ends: the words and report line of a failure, what FinishRun does for each kind
 * of end, and that the functions that begin an end throw. The fixture joins a ScriptedHost, which
 * supplies keys and records what happened, to the Console under test. Its tests set up cursor,
 * colours and keys, call FinishRun, then read the screen, the host's records and the exit status.
 */
#include "console/model/program_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "console/testing/failure_words.h"
#include "console/testing/scripted_host.h"

namespace dornake {
namespace {

using testing::RowText;
using testing::ScriptedHost;
using testing::TextAt;
using testing::WordsOf;

constexpr FailureSite kSite{0x1A2B, 0x00C4};

RunEnd Failed(int number) {
  return RunEnd{RunEnd::Kind::Failure, number, kSite};
}

TEST(ReportLineTest, NamesTheWordsTheModuleAndTheAddress) {
  // The two spaces before "at" are the one that closes the module name and the one that opens " at
  // address ".
  EXPECT_EQ(ReportLine(53, kSite),
            WordsOf(Failure::FileNotFound) + " in module DRN3SET  at address 1A2B:00C4");
  // Segment 0 shows the padding to four hex digits, FFFF the upper case.
  EXPECT_EQ(ReportLine(62, {0, 0xFFFF}),
            WordsOf(Failure::InputPastEndOfFile) + " in module DRN3SET  at address 0000:FFFF");
  EXPECT_EQ(ReportLine(99, kSite),
            std::string(FailureWords(99)) + " in module DRN3SET  at address 1A2B:00C4");
}

// The numbers and words of the failures this program can meet, as users read them.
TEST(FailureWordsTest, EachNumberHasItsWordsAndNoOtherHasAny) {
  const std::pair<int, std::string_view> words_of[] = {
      {5, "Illegal function call"},
      {7, "Out of memory"},
      {14, "Out of string space"},
      {25, "Device fault"},
      {53, "File not found"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {67, "Too many files"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
  };
  std::vector<int> numbers;
  for (const auto& [number, words] : words_of) {
    EXPECT_EQ(FailureWords(number), words) << number;
    numbers.push_back(number);
  }
  std::vector<int> raised;
  for (Failure failure : kFailures) raised.push_back(static_cast<int>(failure));
  // Comparing whole lists makes a failure added, dropped or moved in the table fail here until
  // words_of agrees.
  EXPECT_EQ(raised, numbers);
  for (int number = -1; number <= 256; ++number) {
    if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) continue;
    EXPECT_EQ(FailureWords(number), "Unprintable error") << number;
  }
}

class ProgramEndTest : public ::testing::Test {
 protected:
  ProgramEndTest() {
    // The screen is cleared in 0 on 3 but the current pair is 1 on 3, so a cell that kept its
    // colours differs from one written in the current pair.
    console_.SetColour(0, 3);
    console_.Clear();
    console_.SetColour(1, 3);
  }

  // Declared before console_, which is built from it: members are initialised in this order.
  ScriptedHost host_;
  Console console_{host_};
};

TEST_F(ProgramEndTest, FailureOnTheConsoleReportsBelowTheCursorAndWaitsForAKey) {
  host_.Type("qx");  // typed ahead: discarded
  // This key has to outlast the discard of the two above, as it answers the prompt.
  host_.TypeWhenWaited("k");
  // The screen has a white-on-black cell where the report lands: it keeps its colours.
  console_.SetColour(7, 0);
  console_.Locate(2, 3);
  console_.Write("W");
  console_.SetColour(1, 3);
  console_.Locate(1, 1);

  EXPECT_EQ(FinishRun(console_, Failed(53)), kExitFailure);
  const Screen& screen = console_.screen();
  // From row 1 a line end leads to row 2 for the report, two more to row 4 for the prompt, and a
  // last one to row 5.
  EXPECT_EQ(RowText(screen, 1), std::string(80, ' '));
  const std::string line =
      WordsOf(Failure::FileNotFound) + " in module DRN3SET  at address 1A2B:00C4";
  EXPECT_EQ(TextAt(screen, 2, 1, static_cast<int>(line.size())), line);
  EXPECT_EQ(screen.At(2, 3).colours, (ColourPair{7, 0}));
  EXPECT_EQ(screen.At(2, 4).colours, (ColourPair{0, 3}));  // the cleared screen's pair, kept
  EXPECT_EQ(RowText(screen, 3), std::string(80, ' '));
  // The prompt has 31 characters; the 32nd column shows that nothing follows it.
  EXPECT_EQ(TextAt(screen, 4, 1, 32), "Hit any key to return to system ");
  EXPECT_EQ(console_.Row(), 5);
  EXPECT_EQ(host_.keys_discarded, 2);
  EXPECT_EQ(host_.EventCount(ScriptedHost::EventKind::KeyRead), 1);
  EXPECT_TRUE(host_.restored);
  EXPECT_TRUE(host_.standard_output.empty());
}

TEST_F(ProgramEndTest, RedirectedInputOrOutputEndsAtOnceWithoutTheKeyPrompt) {
  struct Case {
    bool input_is_console;
    bool output_is_console;
  };
  // The fourth pairing, both on the console, is the one that prompts.
  for (const Case& c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.input_is_console << c.output_is_console);
    ScriptedHost host;
    host.input_is_console = c.input_is_console;
    host.output_is_console = c.output_is_console;
    Console console(host);
    console.Clear();
    EXPECT_EQ(FinishRun(console, Failed(75)), kExitFailure);
    EXPECT_EQ(host.EventCount(ScriptedHost::EventKind::KeyRead), 0);
    const std::string line =
        WordsOf(Failure::PathFileAccessError) + " in module DRN3SET  at address 1A2B:00C4";
    if (c.output_is_console) {
      EXPECT_EQ(TextAt(console.screen(), 2, 1, static_cast<int>(line.size())), line);
      EXPECT_TRUE(host.standard_output.empty());
    } else {
      EXPECT_EQ(host.standard_output, "\r\n" + line + "\r\n");
      // With output redirected, the report must leave the screen alone.
      EXPECT_EQ(RowText(console.screen(), 2), std::string(80, ' '));
    }
    EXPECT_TRUE(host.restored);
  }
}

TEST_F(ProgramEndTest, BreakWritesAtTheCursorAndDiscardsTypedAheadKeys) {
  console_.Locate(11, 43);
  console_.Write("abc");
  host_.Type("zz");  // typed ahead: dropped by the break itself
  host_.TypeWhenWaited("k");
  EXPECT_EQ(FinishRun(console_, RunEnd{RunEnd::Kind::Break, 0, {}}), kExitBreak);
  // "abc" leaves the cursor at column 46, and "*Break*" follows there with no line end before it.
  EXPECT_EQ(TextAt(console_.screen(), 11, 43, 10), "abc*Break*");
  EXPECT_EQ(TextAt(console_.screen(), 12, 1, 31), "Hit any key to return to system");
  // FinishRun discards on a break and the end sequence discards again; the count stays 2 because
  // the second finds nothing.
  EXPECT_EQ(host_.keys_discarded, 2);
}

TEST_F(ProgramEndTest, NormalEndWritesNothing) {
  const Screen before = console_.screen();
  EXPECT_EQ(FinishRun(console_, RunEnd{}), kExitNormal);
  // Row marks always compare equal, so this covers cells, cursor position and cursor shape.
  EXPECT_EQ(console_.screen(), before);
  EXPECT_EQ(host_.EventCount(ScriptedHost::EventKind::KeyRead), 0);
  EXPECT_TRUE(host_.standard_output.empty());
  EXPECT_TRUE(host_.restored);
}

TEST(ThrowingEndsTest, NoneOfTheEndsReturns) {
  EXPECT_THROW(EndRun(), RunEnd);
  EXPECT_THROW(BreakRun(), RunEnd);
  // Caught by hand to look at the fields, since EXPECT_THROW checks only the type.
  try {
    ReportFailure(Failure::DiskFull, kSite);
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.kind, RunEnd::Kind::Failure);
    EXPECT_EQ(end.failure, 61);
    EXPECT_EQ(end.site, kSite);
  }
}

}  // namespace
}  // namespace dornake
