#include "console/model/program_end.h"

#include <gtest/gtest.h>

#include "console/testing/scripted_host.h"

namespace dornake {
namespace {

using testing::RowText;
using testing::ScriptedHost;
using testing::TextAt;

constexpr FailureSite kSite{0x1A2B, 0x00C4};

RunEnd Failed(int number) {
  return RunEnd{RunEnd::Kind::Failure, number, kSite};
}

TEST(ReportLineTest, NamesTheWordsTheModuleAndTheAddress) {
  EXPECT_EQ(ReportLine(53, kSite), "File not found in module DRN3SET  at address 1A2B:00C4");
  EXPECT_EQ(ReportLine(62, {0, 0xFFFF}),
            "Input past end of file in module DRN3SET  at address 0000:FFFF");
  EXPECT_EQ(ReportLine(99, kSite), "Unprintable error in module DRN3SET  at address 1A2B:00C4");
}

TEST(FailureWordsTest, EveryFailureOfTheTableHasItsWords) {
  const std::pair<Failure, std::string_view> table[] = {
      {Failure::IllegalFunctionCall, "Illegal function call"},
      {Failure::OutOfMemory, "Out of memory"},
      {Failure::OutOfStringSpace, "Out of string space"},
      {Failure::DeviceFault, "Device fault"},
      {Failure::FileNotFound, "File not found"},
      {Failure::DeviceIoError, "Device I/O error"},
      {Failure::DiskFull, "Disk full"},
      {Failure::InputPastEndOfFile, "Input past end of file"},
      {Failure::TooManyFiles, "Too many files"},
      {Failure::PermissionDenied, "Permission denied"},
      {Failure::DiskNotReady, "Disk not ready"},
      {Failure::DiskMediaError, "Disk-media error"},
      {Failure::PathFileAccessError, "Path/File access error"},
      {Failure::PathNotFound, "Path not found"},
  };
  for (const auto& [failure, words] : table) {
    EXPECT_EQ(FailureWords(static_cast<int>(failure)), words);
  }
  for (int number : {0, 1, 6, 52, 63, 100}) EXPECT_EQ(FailureWords(number), "Unprintable error");
}

class ProgramEndTest : public ::testing::Test {
 protected:
  ProgramEndTest() {
    console_.SetColour(0, 3);
    console_.Clear();
    console_.SetColour(1, 3);
  }

  ScriptedHost host_;
  Console console_{host_};
};

TEST_F(ProgramEndTest, FailureOnTheConsoleReportsBelowTheCursorAndWaitsForAKey) {
  host_.Type("qx");  // typed ahead: discarded
  host_.TypeWhenWaited("k");
  // The screen has a white-on-black cell where the report lands: it keeps its colours.
  console_.SetColour(7, 0);
  console_.Locate(2, 3);
  console_.Write("W");
  console_.SetColour(1, 3);
  console_.Locate(1, 1);

  EXPECT_EQ(FinishRun(console_, Failed(53)), kExitFailure);
  const Screen& screen = console_.screen();
  EXPECT_EQ(RowText(screen, 1), std::string(80, ' '));
  const std::string line = "File not found in module DRN3SET  at address 1A2B:00C4";
  EXPECT_EQ(TextAt(screen, 2, 1, static_cast<int>(line.size())), line);
  EXPECT_EQ(screen.At(2, 3).colours, (ColourPair{7, 0}));
  EXPECT_EQ(screen.At(2, 4).colours, (ColourPair{0, 3}));  // the cleared screen's pair, kept
  EXPECT_EQ(RowText(screen, 3), std::string(80, ' '));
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
  for (const Case& c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.input_is_console << c.output_is_console);
    ScriptedHost host;
    host.input_is_console = c.input_is_console;
    host.output_is_console = c.output_is_console;
    Console console(host);
    console.Clear();
    EXPECT_EQ(FinishRun(console, Failed(75)), kExitFailure);
    EXPECT_EQ(host.EventCount(ScriptedHost::EventKind::KeyRead), 0);
    const std::string line = "Path/File access error in module DRN3SET  at address 1A2B:00C4";
    if (c.output_is_console) {
      EXPECT_EQ(TextAt(console.screen(), 2, 1, static_cast<int>(line.size())), line);
      EXPECT_TRUE(host.standard_output.empty());
    } else {
      EXPECT_EQ(host.standard_output, "\r\n" + line + "\r\n");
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
  EXPECT_EQ(TextAt(console_.screen(), 11, 43, 10), "abc*Break*");
  EXPECT_EQ(TextAt(console_.screen(), 12, 1, 31), "Hit any key to return to system");
  EXPECT_EQ(host_.keys_discarded, 2);
}

TEST_F(ProgramEndTest, NormalEndWritesNothing) {
  const Screen before = console_.screen();
  EXPECT_EQ(FinishRun(console_, RunEnd{}), kExitNormal);
  EXPECT_EQ(console_.screen(), before);
  EXPECT_EQ(host_.EventCount(ScriptedHost::EventKind::KeyRead), 0);
  EXPECT_TRUE(host_.standard_output.empty());
  EXPECT_TRUE(host_.restored);
}

TEST(ThrowingEndsTest, NoneOfTheEndsReturns) {
  EXPECT_THROW(EndRun(), RunEnd);
  EXPECT_THROW(BreakRun(), RunEnd);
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
