/*
 * Checks which values survive a save and the next load, and what is said of those that do not. The
 * first three tests put a single value through WhyNotStorable; the last gives
 * SettingsChangedBySave full sets, where one bad value can damage its neighbours.
 */
#include "setup/admin/storable_value.h"

#include <gtest/gtest.h>

#include <string>

#include "setup/testing/shown_bytes.h"

namespace dornake {
namespace {

using testing::Shown;

TEST(StorableValueTest, AValueThatASaveAndTheNextLoadGiveBackIsStorable) {
  // The last two values are exactly 255 characters long, the most allowed. The one ending in a
  // comma shows that quotes added by the save do not count towards that limit.
  const std::string values[] = {
      "",
      "Acme Tools",
      "Smith, Jones & Co",  // saved in double quotes
      "  padded  ",
      "\tTabbed",
      "trailing tab\t",
      "two\r\nlines",
      "line feed\n",
      "He said \"hi\"",
      "a \"quoted\" word",
      "ends with a quote\"",
      "\x1b[31m\x01\x7f\xff",
      std::string(255, 'x'),
      std::string(254, ' ') + ",",
  };
  // The first, a middle and the last setting are tried, since what follows a value in the file can
  // decide how it loads.
  for (int n : {1, 4, 8}) {
    for (const std::string& value : values) {
      EXPECT_EQ(WhyNotStorable(n, value, true), std::nullopt) << n << ": " << Shown(value);
    }
  }
}

TEST(StorableValueTest, AValueThatWouldNotComeBackIsRefusedWithTheReason) {
  // Only the start of the explanation, which is why the comparison below looks at no more than the
  // expected length.
  const std::string hint = ": a value with a double quote is saved without quotes";
  // The literal with \x1a is split because a following b would be read as another hexadecimal
  // digit.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(256, 'x'), "the value is 256 characters long; a setting holds at most 255"},
      {"a\x1a"
       "b",
       "the value holds Ctrl-Z (byte 26), which would end the file's data"},
      {"\x1a", "the value holds Ctrl-Z (byte 26), which would end the file's data"},
      {"Smith \"Jr\", Jones", "the value would load back as \"Smith \"Jr\"\"" + hint},
      {" \"Jr\"", "the value would load back as \"Jr\"" + hint},
      {"\"Jr\" ", "the value would load back as \"Jr\"" + hint},
      {"\t\"Jr\"", "the value would load back as \"Jr\"" + hint},
      {"a \"b\" ", "the value would load back as \"a \"b\"\"" + hint},
      {"say \"hi\r\n", "the value would load back as \"say \"hi\"" + hint},
  };
  for (const auto& [value, reason] : cases) {
    const std::optional<std::string> why = WhyNotStorable(3, value, true);
    ASSERT_TRUE(why.has_value()) << Shown(value);
    EXPECT_EQ(why->substr(0, reason.size()), reason) << Shown(value);
  }
}

TEST(StorableValueTest, AnUnclosedQuoteBeforeTheLastSettingWouldMakeTheNextLoadFail) {
  // With no closing quote the value takes in everything after it, so nothing is left for settings
  // 3 to 8.
  const std::optional<std::string> early = WhyNotStorable(2, "\"unclosed", false);
  ASSERT_TRUE(early.has_value());
  EXPECT_TRUE(early->starts_with("the value would make the next load fail")) << *early;
  // As the last setting it runs to the end of the data, line end included.
  const std::optional<std::string> last = WhyNotStorable(8, "\"unclosed", false);
  ASSERT_TRUE(last.has_value());
  // The two '?' are the line end's bytes, shown this way because utf8 is false.
  EXPECT_TRUE(last->starts_with("the value would load back as \"unclosed??\"")) << *last;
}

TEST(StorableValueTest, TheSettingsASaveWouldChangeAreNamed) {
  const Settings kept{{"Smith, Jones", " a", "b ", "c\r\nd", "e\"f", "", "\t", "h"}};
  EXPECT_EQ(SettingsChangedBySave(kept), std::vector<int>{});
  // A comma in a value with a double quote splits it: every later setting moves down.
  Settings shifted = kept;
  // Setting 6 comes back as x" and setting 7 as y, so 7 and 8 no longer hold their own values.
  shifted[6] = "x\", y";
  EXPECT_EQ(SettingsChangedBySave(shifted), (std::vector<int>{6, 7, 8}));
  Settings cut = kept;
  // Ctrl-Z in the last setting cuts only that one short.
  cut[8] =
      "end\x1a"
      "ed";
  EXPECT_EQ(SettingsChangedBySave(cut), std::vector<int>{8});
  Settings unloadable = kept;
  // In the first setting it ends the data before the others, the load fails and all eight are
  // listed.
  unloadable[1] = "\x1a";
  EXPECT_EQ(SettingsChangedBySave(unloadable), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace dornake
