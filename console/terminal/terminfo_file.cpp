#include "console/terminal/terminfo_file.h"

#include <array>
#include <string>
#include <string_view>

namespace dornake {

namespace {

using Bytes = std::span<const std::uint8_t>;

// A standard capability and its place in the entry's array of its kind. The places are
// fixed by ncurses' list of capabilities; these are the system's <term.h> ones
// ("#define back_color_erase CUR Booleans[28]" and so on).
struct Standard {
  const char* name;
  std::size_t index;
};

constexpr std::array kStandardFlags{
    Standard{"am", 1},    // auto_right_margin
    Standard{"xenl", 4},  // eat_newline_glitch
    Standard{"gn", 6},    // generic_type
    Standard{"hc", 7},    // hard_copy
    Standard{"bce", 28},  // back_color_erase
};
constexpr std::array kStandardNumbers{
    Standard{"colors", 13},  // max_colors
};
constexpr std::array kStandardStrings{
    Standard{"clear", 5},   // clear_screen
    Standard{"el", 6},      // clr_eol
    Standard{"ed", 7},      // clr_eos
    Standard{"cup", 10},    // cursor_address
    Standard{"civis", 13},  // cursor_invisible
    Standard{"cnorm", 16},  // cursor_normal
    Standard{"cvvis", 20},  // cursor_visible
    Standard{"ech", 37},    // erase_chars
    Standard{"dch", 105},   // parm_dch
    Standard{"ich", 108},   // parm_ich
};
// ncurses' extended capabilities, found by name in the extended section.
constexpr std::array kExtendedFlags{"RGB", "Tc"};
constexpr std::array kExtendedStrings{"Ss"};

constexpr int kLegacyMagic = 0432;  // numbers of 16 bits
constexpr int kWideMagic = 01036;   // numbers of 32 bits
constexpr int kAbsent = -1;         // a number or string offset the entry lacks
constexpr int kCancelled = -2;      // one cancelled in its source ("cup@")
constexpr std::size_t kHeaderShorts = 6;
constexpr std::size_t kExtendedHeaderShorts = 5;

// Little-endian signed integers of 16 and 32 bits.
int Short(Bytes bytes, std::size_t index) {
  return static_cast<std::int16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

int Long(Bytes bytes, std::size_t index) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | bytes[4 * index + i];
  return static_cast<std::int32_t>(value);
}

// The entry's bytes taken section by section, never past their end.
class Sections {
 public:
  explicit Sections(Bytes bytes) : bytes_(bytes) {}

  bool Take(std::size_t size, Bytes& section) {
    if (size > bytes_.size() - offset_) return false;
    section = bytes_.subspan(offset_, size);
    offset_ += size;
    return true;
  }
  // The byte that brings the next section to an even offset, after `size` odd bytes.
  bool Pad(std::size_t size) {
    Bytes pad;
    return size % 2 == 0 || Take(1, pad);
  }
  bool AtEnd() const { return offset_ == bytes_.size(); }

 private:
  Bytes bytes_;
  std::size_t offset_ = 0;
};

// A header's counts, none of them negative.
template <std::size_t N>
bool ReadCounts(Sections& sections, std::array<std::size_t, N>& counts) {
  Bytes header;
  if (!sections.Take(2 * N, header)) return false;
  for (std::size_t i = 0; i < N; ++i) {
    const int count = Short(header, i);
    if (count < 0) return false;
    counts[i] = static_cast<std::size_t>(count);
  }
  return true;
}

// The numbers of a section, `width` bytes each.
struct Numbers {
  Bytes bytes;
  std::size_t width;

  std::size_t size() const { return bytes.size() / width; }
  int operator[](std::size_t i) const { return width == 2 ? Short(bytes, i) : Long(bytes, i); }
};

// A string table and the offsets into it: a string is valid when it starts inside the
// table and a NUL ends it there, which holds exactly when it starts at or before the
// table's last NUL. So every offset is checked at once and only the strings wanted are
// taken out.
class StringTable {
 public:
  StringTable(Bytes offsets, Bytes table)
      : offsets_(offsets),
        text_(reinterpret_cast<const char*>(table.data()), table.size()),
        last_nul_(text_.rfind('\0')) {}

  // False for an offset outside the table or a string without its NUL.
  bool Valid(std::size_t first, std::size_t count) const {
    for (std::size_t i = first; i < first + count; ++i) {
      const int offset = Short(offsets_, i);
      if (offset == kAbsent || offset == kCancelled) continue;
      if (offset < 0 || last_nul_ == std::string_view::npos ||
          static_cast<std::size_t>(offset) > last_nul_) {
        return false;
      }
    }
    return true;
  }
  // String i, once Valid: no value when it is absent or cancelled.
  std::optional<std::string_view> At(std::size_t i) const {
    const int offset = Short(offsets_, i);
    if (offset < 0) return std::nullopt;
    const auto start = static_cast<std::size_t>(offset);
    return text_.substr(start, text_.find('\0', start) - start);
  }

 private:
  Bytes offsets_;
  std::string_view text_;
  std::size_t last_nul_;
};

bool IsSet(std::uint8_t flag) {
  return static_cast<std::int8_t>(flag) > 0;
}

// ncurses' extended section: the names and values of capabilities it knows by name only.
// Its header counts booleans, numbers and strings, then the strings of its table (values
// and names) and the table's size; the names come after the values in the table.
bool ReadExtended(Sections& sections, std::size_t width, TerminfoEntry& entry) {
  std::array<std::size_t, kExtendedHeaderShorts> counts{};
  if (!ReadCounts(sections, counts)) return false;
  const auto [flag_count, number_count, string_count, items, table_size] = counts;
  (void)items;  // the table is found through its offsets
  const std::size_t name_count = flag_count + number_count + string_count;
  Bytes flags, numbers, offsets, table;
  if (!sections.Take(flag_count, flags) || !sections.Pad(flag_count) ||
      !sections.Take(number_count * width, numbers) ||
      !sections.Take(2 * (string_count + name_count), offsets) ||
      !sections.Take(table_size, table)) {
    return false;
  }
  const StringTable values(offsets, table);
  if (!values.Valid(0, string_count)) return false;
  std::size_t names_start = 0;
  for (std::size_t i = 0; i < string_count; ++i) {
    if (const std::optional<std::string_view> value = values.At(i)) {
      names_start += value->size() + 1;
    }
  }
  if (names_start > table.size()) return false;
  const StringTable names(offsets, table.subspan(names_start));
  if (!names.Valid(string_count, name_count)) return false;
  for (std::size_t i = string_count; i < string_count + name_count; ++i) {
    if (!names.At(i)) return false;
  }
  // ncurses gives the first capability of a name, as does this. (The names' offsets come
  // after the values'.)
  const std::size_t names_offset = string_count;
  const auto first = [&](std::size_t from, std::size_t count,
                         std::string_view wanted) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < count; ++i) {
      if (*names.At(names_offset + from + i) == wanted) return i;
    }
    return std::nullopt;
  };
  for (const char* wanted : kExtendedFlags) {
    const std::optional<std::size_t> i = first(0, flag_count, wanted);
    if (i && IsSet(flags[*i])) entry.flags.emplace(wanted);
  }
  for (const char* wanted : kExtendedStrings) {
    const std::optional<std::size_t> i = first(flag_count + number_count, string_count, wanted);
    if (!i) continue;
    if (const std::optional<std::string_view> value = values.At(*i)) {
      entry.strings.emplace(wanted, std::string(*value));
    }
  }
  return true;
}

}  // namespace

std::optional<TerminfoEntry> ParseTerminfo(Bytes bytes) {
  if (bytes.size() > kTerminfoFileLimit) return std::nullopt;
  Sections sections(bytes);
  std::array<std::size_t, kHeaderShorts> header{};
  if (!ReadCounts(sections, header)) return std::nullopt;
  const auto [magic, name_size, flag_count, number_count, string_count, table_size] = header;
  std::size_t width = 0;
  if (magic == kLegacyMagic) width = 2;
  if (magic == kWideMagic) width = 4;
  if (width == 0) return std::nullopt;

  Bytes names, flags, numbers, offsets, table;
  if (!sections.Take(name_size, names) || !sections.Take(flag_count, flags) ||
      !sections.Pad(name_size + flag_count) || !sections.Take(number_count * width, numbers) ||
      !sections.Take(2 * string_count, offsets) || !sections.Take(table_size, table)) {
    return std::nullopt;
  }
  const StringTable strings(offsets, table);
  if (!strings.Valid(0, string_count)) return std::nullopt;

  TerminfoEntry entry;
  for (const Standard& flag : kStandardFlags) {
    if (flag.index < flags.size() && IsSet(flags[flag.index])) entry.flags.emplace(flag.name);
  }
  const Numbers values{numbers, width};
  for (const Standard& number : kStandardNumbers) {
    if (number.index < values.size() && values[number.index] >= 0) {
      entry.numbers.emplace(number.name, values[number.index]);
    }
  }
  for (const Standard& string : kStandardStrings) {
    if (string.index >= string_count) continue;
    if (const std::optional<std::string_view> value = strings.At(string.index)) {
      entry.strings.emplace(string.name, std::string(*value));
    }
  }

  // An entry without extended capabilities ends with its string table.
  if (!sections.Pad(table_size) || sections.AtEnd()) return entry;
  if (!ReadExtended(sections, width, entry)) return std::nullopt;
  return entry;
}

}  // namespace dornake
