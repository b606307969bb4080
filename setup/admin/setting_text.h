#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dornake {

// Settings are code page 437 bytes. These turn them into what a terminal, a JSON reader
// or a message may be given, and a value from the command line into such bytes.

// A setting as printed for a person: on a UTF-8 locale every byte as its PC glyph (so a
// control byte shows as its glyph and never acts on the terminal); otherwise the
// characters 32 to 126 as they are and every other byte as '?', as on the form.
std::string ShownSetting(std::string_view cp437, bool utf8);

// A setting as a JSON string, quotes included: UTF-8, with control bytes as escapes of
// the same code, so that every byte comes back as it was.
std::string JsonText(std::string_view cp437);

// A setting as a word of the shell's language, for NAME='VALUE' lines that sh's eval gives
// back byte for byte as --set takes them: on a UTF-8 locale each byte from 128 as its glyph
// in UTF-8, otherwise the byte itself. Between single quotes; a quote, and a control byte
// (never raw on a terminal), are written outside them, the control byte as printf's octal
// escape. A line feed stays between the quotes, as a command's output would lose it.
std::string ShellText(std::string_view cp437, bool utf8);

// Bytes that are meant as UTF-8 (a path) as a JSON string, quotes included, whatever
// they hold: each byte that is not UTF-8 as the lone surrogate U+DC80 to U+DCFF that
// Python's "surrogateescape" gives it, so that os.fsencode() gives the bytes back.
std::string JsonBytes(std::string_view bytes);

// A JSON object as the program writes one: each member on a line of its own, indented
// two spaces more than the object, whose closing brace stands at `indent`. A member's
// value is JSON already (JsonText, JsonBytes, JsonTruth, JsonList, another object).
class JsonObject {
 public:
  explicit JsonObject(std::string indent = "") : indent_(std::move(indent)) {}
  JsonObject& Add(std::string_view name, std::string_view value);
  std::string Text() const { return "{\n" + members_ + "\n" + indent_ + "}"; }

 private:
  std::string indent_;
  std::string members_;
};

std::string JsonTruth(bool value);
// JSON values as an array on one line: ["a", "b"].
std::string JsonList(const std::vector<std::string>& values);

// Text from the command line, echoed in a message: control characters, and bytes that
// are no character of the locale, as '?'.
std::string ShownArgument(std::string_view text, bool utf8);

// A value from the command line as code page 437 bytes, or why it has none. On a UTF-8
// locale the value is UTF-8: each character becomes the byte that shows it on the PC,
// and control characters their own code; otherwise each byte stands for itself.
struct Cp437Value {
  std::optional<std::string> bytes;
  std::string refusal;  // when there are no bytes
};
Cp437Value Cp437FromArgument(std::string_view text, bool utf8);

}  // namespace dornake
