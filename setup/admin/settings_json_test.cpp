/*
 * Feeds JSON texts to ReadJsonSettings and compares what comes back. An accepted text must give
 * its settings as numbered changes with an empty refusal; a rejected one must give the exact
 * reason and no changes. The numbers in the first table are those the names map to: city is 3 and
 * payable_to is 8.
 */
#include "setup/admin/settings_json.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dornake {
namespace {

TEST(SettingsJsonTest, StringsAndTheirEscapesGiveTheirUtf8) {
  const std::pair<std::string, std::vector<std::pair<int, std::string>>> cases[] = {
      {"{}", {}},
      {" \r\n\t{ } \n", {}},
      {R"({"city": "Venice"})", {{3, "Venice"}}},
      {R"({"payable_to":"a\"b\\c\/d","city":""})", {{8, "a\"b\\c/d"}, {3, ""}}},
      {R"({"city": "\b\f\n\r\t"})", {{3, "\b\f\n\r\t"}}},
      {R"({"city": "Caf\u00e9 \u2302 \u001a"})", {{3, "Caf\xc3\xa9 \xe2\x8c\x82 \x1a"}}},
      {R"({"city": "\ud83d\ude00"})", {{3, "\xf0\x9f\x98\x80"}}},
      {R"({"city": "\u00C9\u00e9\u00AF"})", {{3, "\xc3\x89\xc3\xa9\xc2\xaf"}}},
      {"{\"city\": \"Caf\xc3\xa9\"}", {{3, "Caf\xc3\xa9"}}},
  };
  for (const auto& [text, expected] : cases) {
    const JsonSettings read = ReadJsonSettings(text);
    EXPECT_EQ(read.refusal, "") << text;
    // Rebuilt as pairs so that one comparison covers number, value, order and count.
    std::vector<std::pair<int, std::string>> changes;
    for (const SettingChange& change : read.changes) {
      // Values from JSON must be marked as UTF-8, since the reader has already decoded them to it.
      EXPECT_TRUE(change.utf8) << text;
      changes.emplace_back(change.number, change.value);
    }
    EXPECT_EQ(changes, expected) << text;
  }
}

TEST(SettingsJsonTest, AnythingButAnObjectOfStringsIsRefusedWithTheReason) {
  // Names must match exactly, so "City" and "3" are unknown. A repeated name is refused and does
  // not replace the first value. The bad hex digits G, g and : are the characters just after F, f
  // and 9, which catches a range check that is off by one. A text that stops after a backslash
  // counts as ending inside the string, not as an unknown escape. The case with a zero byte passes
  // a length because construction from the bare literal would stop at the zero.
  const std::pair<std::string, std::string> cases[] = {
      {"", "the settings must be a JSON object: {\"city\": \"...\"}"},
      {"\"city\"", "the settings must be a JSON object: {\"city\": \"...\"}"},
      {"{", "a setting's name must be a JSON string"},
      {"{city: \"x\"}", "a setting's name must be a JSON string"},
      {R"({"City": "x"})", "no setting is named 'City'"},
      {R"({"3": "x"})", "no setting is named '3'"},
      {R"({"city" "x"})", "a ':' must follow \"city\""},
      {R"({"city": 3})", "city: the value must be a JSON string, in double quotes, not a number"},
      {R"({"city": -3})", "city: the value must be a JSON string, in double quotes, not a number"},
      {R"({"city": false})",
       "city: the value must be a JSON string, in double quotes, not true or false"},
      {R"({"city": null})", "city: the value must be a JSON string, in double quotes, not null"},
      {R"({"city": ["x"]})",
       "city: the value must be a JSON string, in double quotes, not an object or a list"},
      {R"({"city": "x")", "a ',' or '}' must follow a setting"},
      {R"({"city": "x",})", "a setting's name must be a JSON string"},
      {R"({"city": "x"}})", "nothing may follow the object"},
      {R"({"city": "x"} {})", "nothing may follow the object"},
      {R"({"city": "x", "city": "y"})", "city is given twice"},
      {R"({"city": "x)", "city: the text ends inside a string"},
      {R"({"city": "x\)", "city: the text ends inside a string"},
      {"{\"city\": \"a\nb\"}",
       "city: a control character must be written as an escape (\\n, \\u001a)"},
      {R"({"city": "\x41"})", "city: an unknown escape '\\x'"},
      {R"({"city": "\u12"})", "city: \\u must have four hexadecimal digits"},
      {R"({"city": "\u00G9"})", "city: \\u must have four hexadecimal digits"},
      {R"({"city": "\u00g9"})", "city: \\u must have four hexadecimal digits"},
      {R"({"city": "\u00:9"})", "city: \\u must have four hexadecimal digits"},
      {R"({"city": "\ude00"})", "city: a lone \\uDC00-\\uDFFF surrogate"},
      {R"({"city": "\ud83d"})", "city: a \\uD800-\\uDBFF surrogate must be followed by its pair"},
      {R"({"city": "\ud83dx"})", "city: a \\uD800-\\uDBFF surrogate must be followed by its pair"},
      {std::string("{\"city\": \"a\0b\"}", 14),
       "city: a control character must be written as an escape (\\n, \\u001a)"},
  };
  for (const auto& [text, refusal] : cases) {
    const JsonSettings read = ReadJsonSettings(text);
    EXPECT_EQ(read.refusal, refusal) << text;
    // Refusal is all or nothing: {"city": "x",} has a well-formed setting ahead of the error, and
    // even that one must not be returned.
    EXPECT_TRUE(read.changes.empty()) << text;
  }
}

}  // namespace
}  // namespace dornake
