/*
 * Drives the console model through its public calls with a ScriptedHost in place of a terminal,
 * then checks cells, colours, cursor and pending wrap, or the events and keys the host holds.
 * Tests on the fixture each start with a new host and console. The two table tests outside it
 * build their own for each case, so no screen, key or event carries over from one case to the
 * next.
 */
#include "console/model/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/testing/scripted_host.h"

namespace dornake {
namespace {

using testing::RowText;
using testing::ScriptedHost;
using testing::TextAt;

class ConsoleTest : public ::testing::Test {
 protected:
  ScriptedHost host_;
  // Declared after host_, because members are built in order and the console keeps a reference to
  // the host.
  Console console_{host_};

  Position Cursor() const { return {console_.Row(), console_.Column()}; }
};

// Gives the failure number carried by the RunEnd that the action throws, or 0 when it returns
// normally. An exception of another type passes through and fails the test.
int FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.kind, RunEnd::Kind::Failure);
    return end.failure;
  }
  return 0;
}

TEST_F(ConsoleTest, FittingRuleMovesTextThatDoesNotFitToTheNextRow) {
  struct Case {
    int column;
    int length;
    Position expected_start;
  };
  // From column 43 to column 80 there are 38 cells, so 38 characters stay on row 3 and 39 begin on
  // row 4. At column 80 one character still fits and two do not. Empty text moves nothing.
  const Case cases[] = {
      {43, 38, {3, 43}},  // exactly fills the row
      {43, 39, {4, 1}},   // one too many: starts on the next row
      {1, 81, {3, 1}},    // column 1 never moves down first
      {80, 1, {3, 80}},  {80, 2, {4, 1}}, {43, 0, {3, 43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "column " << c.column << ", length " << c.length);
    // Blanks the rows, so that an x left by the case before cannot satisfy the check.
    console_.Clear();
    console_.Locate(3, c.column);
    console_.Write(std::string(static_cast<std::size_t>(c.length), 'x'));
    if (c.length > 0) {
      EXPECT_EQ(console_.screen().At(c.expected_start.row, c.expected_start.column).character, 'x');
      if (c.expected_start.row == 4) {
        // Row 3 must be wholly blank: the text moves down as one piece, and no part of it stays in
        // the free columns.
        EXPECT_EQ(RowText(console_.screen(), 3), std::string(80, ' '));
      }
    } else {
      EXPECT_EQ(Cursor(), c.expected_start);
    }
  }
}

TEST_F(ConsoleTest, WrapWaitsBeyondColumn80UntilTheNextCharacter) {
  console_.Clear();
  console_.Locate(3, 79);
  console_.Write("ab");
  // The b went into column 80 and the cursor stays on it; only Waiting() tells this from a cursor
  // merely placed there.
  EXPECT_EQ(Cursor(), (Position{3, 80}));
  EXPECT_TRUE(console_.Waiting());
  console_.Write("c");  // fits nowhere on row 3: fitting rule makes the line end, once
  EXPECT_EQ(console_.screen().At(4, 1).character, 'c');
  EXPECT_EQ(Cursor(), (Position{4, 2}));

  console_.Locate(6, 80);
  console_.PutCharacter('z');
  console_.LineEnd();  // a line end while waiting moves one row only
  EXPECT_EQ(Cursor(), (Position{7, 1}));
  console_.Locate(6, 80);
  console_.PutCharacter('z');
  // PutCharacter has no fitting rule, so here the pending wrap alone takes the y to row 7.
  console_.PutCharacter('y');
  EXPECT_EQ(console_.screen().At(7, 1).character, 'y');
}

TEST_F(ConsoleTest, LineEndOnTheBottomRowsScrollsRows1To24Only) {
  console_.SetColour(1, 3);
  console_.Clear();
  console_.Locate(1, 1);
  console_.Write("first");
  console_.Locate(2, 1);
  console_.Write("second");
  console_.Locate(25, 1);
  console_.Write("bottom");
  // The rows were cleared in pair 1, 3. Scrolling in another pair lets the colours below tell the
  // rows filled in by a scroll from those that were moved up.
  console_.SetColour(7, 0);
  // Each turn scrolls once, from row 25 as well as from row 24, and both end on row 24. After the
  // two scrolls rows 23 and 24 are new, and row 22 is the row that began as 24.
  for (int row : {24, 25}) {
    SCOPED_TRACE(row);
    console_.Locate(row, 5);
    console_.LineEnd();
    EXPECT_EQ(Cursor(), (Position{24, 1}));
  }
  EXPECT_EQ(TextAt(console_.screen(), 25, 1, 6), "bottom");
  EXPECT_EQ(TextAt(console_.screen(), 1, 1, 6), std::string(6, ' '));  // "first", "second" gone
  EXPECT_EQ(RowText(console_.screen(), 24), std::string(80, ' '));
  EXPECT_EQ(console_.screen().At(24, 1).colours, (ColourPair{7, 0}));  // cleared in current pair
  EXPECT_EQ(console_.screen().At(23, 1).colours, (ColourPair{7, 0}));  // row 24 of the first scroll
  EXPECT_EQ(console_.screen().At(22, 1).colours, (ColourPair{1, 3}));

  console_.Locate(25, 80);
  console_.PutCharacter('x');
  console_.PutCharacter('y');  // wraps off row 25: the region scrolls, row 25 keeps its text
  EXPECT_EQ(console_.screen().At(25, 80).character, 'x');
  EXPECT_EQ(console_.screen().At(24, 1).character, 'y');
  EXPECT_EQ(TextAt(console_.screen(), 25, 1, 6), "bottom");
}

// A run of characters leaves the screen, the cursor and its wait as PutCharacter leaves
// them one at a time, across column 80 and the scrolling rows, and counts the line ends
// that scrolled.
TEST(ConsolePutCharactersTest, AsPutCharacterOneAtATime) {
  struct Case {
    std::string name;
    int row;
    int column;
    // Set apart from the position, because Locate always clears the wait and only a character put
    // in column 80 brings it about.
    bool waiting;  // a character put in column 80 first
    int length;
    int scrolls;
  };
  // The scroll counts follow from the lengths. From row 25, column 70, 200 characters fill 11
  // cells, then 80, 80 and 29, with three line ends between them, each of which scrolls. From row
  // 2, column 41, they fill 40, 80 and 80 and end in a wait on row 4, with no scroll.
  const std::vector<Case> cases = {
      {"within a row", 5, 10, false, 20, 0},
      {"to column 80", 5, 61, false, 20, 0},
      {"past column 80", 5, 70, false, 30, 0},
      {"from a wait beyond column 80", 7, 80, true, 5, 0},
      {"over three rows", 2, 41, false, 200, 0},
      {"past row 24", 24, 50, false, 100, 1},
      {"from a wait on row 24", 24, 80, true, 3, 1},
      {"from row 25", 25, 70, false, 200, 3},
      {"a character alone", 12, 33, false, 1, 0},
  };
  for (const Case& test : cases) {
    ScriptedHost one_host;
    Console one(one_host);
    ScriptedHost run_host;
    Console run(run_host);
    std::string text;
    // Changing letters, so that a character lost, doubled or out of place shows in the comparison.
    for (int i = 0; i < test.length; ++i) text += static_cast<char>('A' + i % 26);
    // Both consoles get the same start. The mark on row 1 and the second colour pair make a scroll
    // visible in text and in colours.
    for (Console* console : {&one, &run}) {
      console->SetColour(1, 3);
      console->Clear();
      console->Write("row 1");
      console->SetColour(14, 1);
      console->Locate(test.row, test.column);
      if (test.waiting) console->PutCharacter('w');
    }
    int scrolls = 0;
    for (const char c : text) {
      // Looked at before the put, which carries out the pending line end and clears the wait.
      scrolls += one.Waiting() && one.Row() >= kScrollRegionBottom;
      one.PutCharacter(static_cast<std::uint8_t>(c));
    }
    EXPECT_EQ(run.PutCharacters(text), scrolls) << test.name;
    // The table's count is checked as well, so the two ways of writing cannot agree on a wrong
    // number.
    EXPECT_EQ(scrolls, test.scrolls) << test.name;
    EXPECT_TRUE(run.screen() == one.screen()) << test.name;
    // Compared on its own, since the wait belongs to the console and not to its screen.
    EXPECT_EQ(run.Waiting(), one.Waiting()) << test.name;
  }
}

TEST_F(ConsoleTest, WriteSpacesTakesTheCountModulo80) {
  struct Case {
    int count;
    int written;
  };
  for (const Case& c :
       {Case{48, 48}, Case{80, 0}, Case{81, 1}, Case{0, 0}, Case{-3, 0}, Case{30, 30}}) {
    SCOPED_TRACE(c.count);
    console_.SetColour(0, 3);
    console_.Clear();
    console_.SetColour(1, 3);
    console_.Locate(5, 10);
    console_.WriteSpaces(c.count);
    EXPECT_EQ(Cursor(), (Position{5, 10 + c.written}));
    if (c.written > 0) {
      // The last space written must have the pair set after Clear, which tells it from a blank
      // that was there already.
      EXPECT_EQ(console_.screen().At(5, 10 + c.written - 1).colours, (ColourPair{1, 3}));
    }
  }
  console_.Locate(5, 70);
  // Columns 70 to 80 take 11 spaces and row 6 the other 9, leaving the cursor in column 10. Had
  // the fitting rule applied, all 20 would be on row 6 and the cell at column 70 would keep its
  // old pair.
  console_.WriteSpaces(20);  // wraps, no fitting rule
  EXPECT_EQ(Cursor(), (Position{6, 10}));
  EXPECT_EQ(console_.screen().At(5, 70).colours, (ColourPair{1, 3}));
}

TEST_F(ConsoleTest, BadValuesFailWithIllegalFunctionCall) {
  // Mostly values one step outside a limit, at both ends of the row, the column and the
  // foreground.
  const std::function<void()> actions[] = {
      [&] { console_.Locate(0, 1); },     [&] { console_.Locate(26, 1); },
      [&] { console_.Locate(1, 81); },    [&] { console_.Locate(1, 0); },
      [&] { console_.SetColour(32, 0); }, [&] { console_.SetColour(0, 16); },
      [&] { console_.SetColour(-1, 0); }, [&] { console_.SetWidth(40); },
  };
  for (const auto& action : actions) EXPECT_EQ(FailureOf(action), 5);
  EXPECT_EQ(FailureOf([&] { console_.SetColour(31, 15); }), 0);  // blinking white on white
  // SetWidth fails for a width other than 80 and also when the host refuses; this covers the
  // second way.
  host_.width_available = false;
  EXPECT_EQ(FailureOf([&] { console_.SetWidth(80); }), 5);
}

TEST_F(ConsoleTest, ClearFillsInTheCurrentPairAndShowsTheFunctionKeyLine) {
  console_.SetColour(1, 3);
  console_.Locate(7, 7);
  console_.SetFunctionKeyLine(true);
  // Drawing the line writes cells directly, so the cursor must not have moved.
  EXPECT_EQ(Cursor(), (Position{7, 7}));
  console_.SetColour(7, 0);
  console_.Clear();
  EXPECT_EQ(Cursor(), (Position{1, 1}));
  std::string keys(80, ' ');
  for (int k = 1; k <= 9; ++k)
    keys[static_cast<std::size_t>((k - 1) * 8)] = static_cast<char>('0' + k);
  // The string counts from 0, so index 72 is column 73, where the two digits of key 10 begin.
  keys.replace(72, 2, "10");
  EXPECT_EQ(RowText(console_.screen(), 25), keys);
  // The line was first drawn in pair 1, 3; the new pair shows that Clear drew it afresh.
  EXPECT_EQ(console_.screen().At(25, 1).colours, (ColourPair{7, 0}));
  EXPECT_EQ(RowText(console_.screen(), 24), std::string(80, ' '));
  // Taken away, the line leaves blanks in the pair current then, to the last column.
  console_.SetColour(1, 3);
  console_.SetFunctionKeyLine(false);
  EXPECT_EQ(RowText(console_.screen(), 25), std::string(80, ' '));
  for (int column = 1; column <= kScreenColumns; ++column) {
    EXPECT_EQ(console_.screen().At(25, column).colours, (ColourPair{1, 3})) << column;
  }
}

TEST_F(ConsoleTest, BeepShowsTheScreenAsWrittenBeforeIt) {
  console_.Clear();
  console_.Write("before");
  console_.Beep();
  console_.Write(" after");
  ASSERT_EQ(host_.Bells(), 1);
  // Twelve columns take in the place where " after" goes, so the event must hold the screen as it
  // was at the bell.
  EXPECT_EQ(TextAt(host_.events.back().screen, 1, 1, 12), "before      ");
}

// A look at the keyboard during a wait: the screen shown, a break found among the keys
// typed, every other key left for the next reads in its order, keys from a file untouched.
TEST(ConsoleBreakTest, BreakTypedMeanwhileShowsTheScreenAndFindsCtrlCOrCtrlBreak) {
  struct Case {
    const char* name;
    std::vector<Key> typed;
    bool input_is_console;
    bool broke;
    std::size_t keys_left;  // of the host's, when not broken
  };
  const Key a = Key::Char('a');
  const Key b = Key::Char('b');
  // The last case holds a Ctrl-C too, but with redirected input it must neither count as a break
  // nor be taken from the host.
  const Case cases[] = {
      {"nothing typed", {}, true, false, 0},
      {"other keys", {a, Key::Named(KeyName::Up), b}, true, false, 0},
      {"Ctrl-C among them", {a, Key::Char(3), b}, true, true, 0},
      {"Ctrl-Break", {Key::Named(KeyName::CtrlBreak)}, true, true, 0},
      {"keys from a file", {a, Key::Char(3)}, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    host.input_is_console = c.input_is_console;
    Console console(host);
    for (const Key& key : c.typed) host.Press(key);
    console.Write("SAVING");
    EXPECT_EQ(console.BreakTypedMeanwhile(), c.broke);
    EXPECT_GT(host.EventCount(ScriptedHost::EventKind::Present), 0) << "the screen shown";
    // The first event must already hold the text, so the screen is shown before any key is looked
    // for.
    EXPECT_EQ(TextAt(host.events.front().screen, 1, 1, 6), "SAVING");
    if (!c.input_is_console) {
      EXPECT_EQ(host.KeysLeft(), c.keys_left);
      continue;
    }
    // After a break the keys read before it are gone, so the order check below does not apply.
    if (c.broke) continue;
    // This key waits in the host while the earlier ones wait in the console, so the reads must
    // empty the console's queue first.
    host.Press(Key::Char('z'));
    std::vector<Key> read;
    while (console.KeyWaiting()) read.push_back(*console.ReadKey());
    std::vector<Key> expected = c.typed;
    expected.push_back(Key::Char('z'));
    EXPECT_EQ(read, expected) << "the keys typed, in order, before those typed after";
  }
}

}  // namespace
}  // namespace dornake
