/*
 * Converts setting values between code page 437 bytes and the forms a terminal, JSON, a shell or a
 * message can take. Output functions walk their input and append to a fresh string, going byte by
 * byte for settings and by code point for UTF-8 text. NextCodePoint is the shared UTF-8 decoder:
 * callers keep the start offset, so they can copy or escape exactly what it passed. Nothing is
 * kept between calls except the members a JsonObject gathers until Text closes it.
 */
#include "setup/admin/setting_text.h"

#include <cstdint>
#include <cstdio>

#include "console/model/cp437.h"

namespace dornake {

namespace {

// The code point that begins at `at`, which moves past it; nothing for bytes that are
// not UTF-8 (an overlong form, a surrogate, a cut sequence), of which one is passed.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
  // Plain char may be signed, so bytes from 0x80 must be made unsigned before the range tests.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::size_t start = at;
  const std::uint8_t lead = byte(at++);
  if (lead < 0x80) return lead;
  // The sequence's length after the lead byte, the lead's bits, the least code of that length.
  std::size_t length = 3;
  // These defaults suit a four-byte sequence; the last branch below rejects leads outside F0 to
  // F4.
  char32_t code = lead & 0x07u;
  char32_t least = 0x10000;
  // C0 and C1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 1;
    code = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 2;
    code = lead & 0x0Fu;
    least = 0x800;
  } else if (lead < 0xF0 || lead > 0xF4) {
    return std::nullopt;
  }
  // Lies above 0x10FFFF, so the range test after the loop also catches a broken sequence.
  constexpr char32_t kNone = 0x7FFFFFFF;
  for (std::size_t i = 0; i < length && code != kNone; ++i) {
    if (at < text.size() && (byte(at) & 0xC0u) == 0x80) {
      // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      code = code << 6 | (byte(at++) & 0x3Fu);
    } else {
      code = kNone;
    }
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    // Steps back so the bytes after the lead are tried again: E2 82 41 yields two failures, then
    // 'A'.
    at = start + 1;
    return std::nullopt;
  }
  return code;
}

bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

std::string CodePointName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

// An ASCII character as it stands in a JSON string.
void AppendJsonAscii(std::string& json, char c) {
  switch (c) {
    case '"':
      json += "\\\"";
      return;
    case '\\':
      json += "\\\\";
      return;
    case '\b':
      json += "\\b";
      return;
    case '\f':
      json += "\\f";
      return;
    case '\n':
      json += "\\n";
      return;
    case '\r':
      json += "\\r";
      return;
    case '\t':
      json += "\\t";
      return;
    default:
      break;
  }
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte < 0x20 || byte == 0x7F) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", byte);
    json += escape;
  } else {
    json += c;
  }
}

}  // namespace

std::string ShownSetting(std::string_view cp437, bool utf8) {
  std::string shown;
  for (char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (utf8) {
      shown += Cp437Glyph(byte);
    } else {
      shown += byte >= 0x20 && byte <= 0x7E ? c : '?';
    }
  }
  return shown;
}

std::string JsonText(std::string_view cp437) {
  std::string json = "\"";
  for (char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Control bytes must not reach Cp437Glyph, whose picture for them would not read back as the
    // same code.
    if (byte < 0x80) {
      AppendJsonAscii(json, c);
    } else {
      json += Cp437Glyph(byte);
    }
  }
  return json + "\"";
}

std::string ShellText(std::string_view cp437, bool utf8) {
  std::string word = "'";
  for (char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      word += "'\\''";
    } else if ((byte >= 0x20 && byte <= 0x7E) || c == '\n') {
      word += c;
    } else if (utf8 && byte >= 0x80) {
      word += Cp437Glyph(byte);
    } else {
      char escape[32];
      // The double quotes keep the shell from splitting the result at a tab. Without UTF-8, bytes
      // from 128 come here too: 0x81 is written as \201.
      std::snprintf(escape, sizeof escape, "'\"$(printf '\\%03o')\"'", byte);
      word += escape;
    }
  }
  return word + "'";
}

std::string JsonBytes(std::string_view bytes) {
  std::string json = "\"";
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> code = NextCodePoint(bytes, at);
    if (code && *code < 0x80) {
      AppendJsonAscii(json, static_cast<char>(*code));
    } else if (code) {
      json += bytes.substr(start, at - start);
    } else {
      // As Python's surrogateescape decodes it: U+DC80 to U+DCFF for the bytes 0x80 to 0xFF.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<std::uint8_t>(bytes[start]));
      json += escape;
    }
  }
  return json + "\"";
}

JsonObject& JsonObject::Add(std::string_view name, std::string_view value) {
  if (!members_.empty()) members_ += ",\n";
  // The name is escaped here but the value is appended as it stands, so plain text must go through
  // JsonText first.
  members_ += indent_ + "  " + JsonText(name) + ": ";
  members_ += value;
  return *this;
}

std::string JsonTruth(bool value) {
  return value ? "true" : "false";
}

std::string JsonList(const std::vector<std::string>& values) {
  std::string list = "[";
  // A size above 1 means a value already follows the bracket; this relies on no value being an
  // empty string.
  for (const std::string& value : values) list += (list.size() > 1 ? ", " : "") + value;
  return list + "]";
}

std::string ShownArgument(std::string_view text, bool utf8) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (!utf8) {
      const auto byte = static_cast<std::uint8_t>(text[at++]);
      shown += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '?';
      continue;
    }
    const std::optional<char32_t> code = NextCodePoint(text, at);
    if (code && !IsControl(*code)) {
      shown += text.substr(start, at - start);
    } else {
      // One '?' stands for a whole control character, but for just one byte of a broken sequence.
      shown += '?';
    }
  }
  return shown;
}

Cp437Value Cp437FromArgument(std::string_view text, bool utf8) {
  if (!utf8) return {std::string(text), {}};
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> code = NextCodePoint(text, at);
    if (!code) return {std::nullopt, "the value is not valid UTF-8"};
    // Control characters keep their code: that is what they are in the file.
    if (*code < 0x80) {
      bytes += static_cast<char>(*code);
      continue;
    }
    const std::optional<std::uint8_t> byte = Cp437FromUnicode(*code);
    if (!byte) {
      std::string character = CodePointName(*code);
      // A control character is named by its code alone, so it never reaches the terminal raw;
      // U+20AC is shown with its character and code.
      if (!IsControl(*code))
        character = "'" + std::string(text.substr(start, at - start)) + "' (" + character + ")";
      return {std::nullopt, "code page 437 has no " + character};
    }
    bytes += static_cast<char>(*byte);
  }
  // Empty text gives an empty string, which is distinct from having no bytes.
  return {std::move(bytes), {}};
}

}  // namespace dornake
