/*
 * Runs ExtractValue over a table of raw items and expected values, covering trimming, commas,
 * quotes, line breaks and an embedded NUL.
 */
#include "setup/file/extract_value.h"

#include <gtest/gtest.h>

#include <string>

#include "setup/testing/shown_bytes.h"

namespace dornake {
namespace {

using testing::Shown;

TEST(ExtractValueTest, TurnsRawItemsIntoValues) {
  struct Case {
    std::string_view raw;
    std::string_view value;
  };
  using namespace std::string_view_literals;
  // The NUL row needs its sv suffix: a view made from a plain literal stops at the first NUL, so
  // both sides would shrink to "a" and still match.
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"Acme Tools", "Acme Tools"},
      {"  Acme  ", "Acme"},
      {"\t \tAcme", "Acme"},
      {"\n\nAcme", "Acme"},
      {"Acme\t", "Acme\t"},     // trailing tabs stay
      {"Acme \t ", "Acme \t"},  // only trailing spaces go
      {"a,b", "a"},
      {"a  ,b", "a"},
      {",b", ""},
      {"\"Smith, Jones & Co\"", "Smith, Jones & Co"},
      {"\"  padded  \"", "  padded  "},  // nothing inside quotes is trimmed
      {"\"unclosed, to the end ", "unclosed, to the end "},
      {"\"closed\" and the rest, dropped", "closed"},
      {"  \"after spaces\"", "after spaces"},
      {"\t\"after a tab\"x", "after a tab"},
      {"\"\"", ""},
      {"\"", ""},
      {"5\" floppy", "5\" floppy"},  // a quote further in is an ordinary character
      {"\"a\r\nb\"", "a\r\nb"},
      {"x\ry", "x\ry"},
      {"a\0b"sv, "a\0b"sv},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the later rows run after a mismatch, and the message tells which raw item
    // failed.
    EXPECT_EQ(ExtractValue(c.raw), c.value) << "raw " << Shown(c.raw);
  }
}

}  // namespace
}  // namespace dornake
