/*
 * Parses one JSON object of strings into numbered changes, in the order of the text, or into a
 * reason for refusing it. A Reader makes a single pass, its methods sharing the index at_. String,
 * Escape and Hex report failure by returning false; the first two can leave the reason in error_,
 * and Read puts the setting's name before it when a value is at fault. The first failure ends the
 * pass, and a refusal carries no changes.
 */
#include "setup/admin/settings_json.h"

#include <cstdint>

#include "setup/admin/setting_names.h"

namespace dornake {

namespace {

// A reader of the one JSON shape taken: an object of strings.
class Reader {
 public:
  // Only a view is kept, so the text must outlive the Reader.
  explicit Reader(std::string_view text) : text_(text) {}

  // Call it once per Reader, because at_ is not set back to the start.
  JsonSettings Read() {
    JsonSettings result;
    Blanks();
    if (!Take('{')) return Refused("the settings must be a JSON object: {\"city\": \"...\"}");
    Blanks();
    if (!Take('}')) {
      do {
        Blanks();
        std::string name;
        // An empty error_ means String found no opening quote and gave no reason, so one is
        // supplied here. A comma before the closing brace ends up here as well.
        if (!String(name))
          return Refused(error_.empty() ? "a setting's name must be a JSON string" : error_);
        const std::optional<int> number = Key(name);
        if (!number) return Refused("no setting is named '" + name + "'");
        // Checked before the value is read, so a repeated name is reported even if its second
        // value is malformed. The list stays at eight entries or fewer, as each number gets in
        // once.
        for (const SettingChange& change : result.changes) {
          if (change.number == *number) return Refused(name + " is given twice");
        }
        Blanks();
        if (!Take(':')) return Refused("a ':' must follow \"" + name + "\"");
        Blanks();
        std::string value;
        // Looking ahead lets Kind describe what stands there; String would fail on it without a
        // reason.
        if (Peek() != '"') {
          return Refused(name + ": the value must be a JSON string, in double quotes, not " +
                         Kind());
        }
        if (!String(value)) return Refused(name + ": " + error_);
        // The last field marks the value as UTF-8, whatever the locale is.
        result.changes.push_back({*number, value, true});
        Blanks();
      } while (Take(','));
      if (!Take('}')) return Refused("a ',' or '}' must follow a setting");
    }
    Blanks();
    if (at_ != text_.size()) return Refused("nothing may follow the object");
    return result;
  }

 private:
  // The match is exact: "City" and "3" are not names here.
  static std::optional<int> Key(std::string_view name) {
    for (int n = 1; n <= kSettingCount; ++n) {
      if (SettingKey(n) == name) return n;
    }
    return std::nullopt;
  }

  JsonSettings Refused(std::string why) { return {{}, std::move(why)}; }

  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool Take(char c) {
    // Peek gives a zero byte at the end of the text, so the position is tested too, or Take('\0')
    // would step past the end.
    if (Peek() != c || at_ == text_.size()) return false;
    ++at_;
    return true;
  }
  void Blanks() {
    while (at_ < text_.size() &&
           (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
      ++at_;
  }

  // Judges by the first character alone, which is enough for a message; the value itself is not
  // parsed.
  std::string Kind() const {
    const char c = Peek();
    if (c == '-' || (c >= '0' && c <= '9')) return "a number";
    if (c == 't' || c == 'f') return "true or false";
    if (c == 'n') return "null";
    if (c == '{' || c == '[') return "an object or a list";
    return "this";
  }

  bool Hex(std::uint32_t& code) {
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0 || at_ == text_.size()) return false;
      // For 00e9 the code goes 0, 0, 14, 233.
      code = code * 16 + static_cast<std::uint32_t>(digit);
      ++at_;
    }
    return true;
  }

  // Expects a code that is no surrogate half; Escape has joined or refused those. U+00E9 becomes
  // C3 A9: 0xC0 | 3, then 0x80 | 0x29.
  static void Utf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // The caller must make sure a character is left after the backslash, since the index moves on
  // without a check.
  bool Escape(std::string& out) {
    const char c = Peek();
    ++at_;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return Wrong("an unknown escape '\\" + std::string(1, c) + "'");
    }
    std::uint32_t code = 0;
    if (!Hex(code)) return Wrong("\\u must have four hexadecimal digits");
    if (code >= 0xDC00 && code < 0xE000)
      return Wrong(
          "a lone \\u"
          "DC00-\\uDFFF surrogate");
    if (code >= 0xD800 && code < 0xDC00) {
      std::uint32_t low = 0;
      if (!Take('\\') || !Take('u') || !Hex(low) || low < 0xDC00 || low >= 0xE000)
        return Wrong("a \\uD800-\\uDBFF surrogate must be followed by its pair");
      // Each half carries ten bits: for D83D and DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    Utf8(code, out);
    return true;
  }

  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      // Without the cast, UTF-8 bytes from 0x80 up could be negative and be refused as control
      // characters.
      if (static_cast<unsigned char>(c) < 0x20) {
        return Wrong("a control character must be written as an escape (\\n, \\u001a)");
      }
      ++at_;
      if (c != '\\') {
        out += c;
      } else if (at_ == text_.size() || !Escape(out)) {
        // Escape sets a reason whenever it fails, so an empty error_ means the text ended right
        // after the backslash.
        return error_.empty() ? Wrong("the text ends inside a string") : false;
      }
    }
    return Wrong("the text ends inside a string");
  }

  bool Wrong(std::string why) {
    error_ = std::move(why);
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

JsonSettings ReadJsonSettings(std::string_view text) {
  return Reader(text).Read();
}

}  // namespace dornake
