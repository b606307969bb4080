/*
 * Builds compiled terminfo entries in memory, so that a reader can be tested on exact and on
 * deliberately altered bytes. SampleTerminfo fills in a description, Bytes turns it into the
 * binary form and reports where the sections begin, and PutShort overwrites a field at such a
 * place. Bytes does not check the description, so sizes and values go in as given.
 */
#include "console/testing/terminfo_bytes.h"

namespace dornake::testing {

namespace {

// Low byte first, whatever the machine's own order: 0432 (0x011a) is written as 1a 01, and -1 as
// ff ff.
void AddShort(std::vector<std::uint8_t>& bytes, int value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
  bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

void AddNumber(std::vector<std::uint8_t>& bytes, int value, bool wide) {
  AddShort(bytes, value);
  // The upper half follows the lower one. The shift keeps the sign, so -1 becomes four ff bytes
  // and still reads as absent.
  if (wide) AddShort(bytes, value >> 16);
}

void Pad(std::vector<std::uint8_t>& bytes) {
  // Evenness is counted from the start of the vector, so this is right only while the entry begins
  // at its first byte.
  if (bytes.size() % 2 != 0) bytes.push_back(0);
}

// Adds `text` with its NUL to `table`; gives its offset.
int AddString(std::string& table, const std::string& text) {
  const int offset = static_cast<int>(table.size());
  table += text;
  table.push_back('\0');
  return offset;
}

void Append(std::vector<std::uint8_t>& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

}  // namespace

std::vector<std::uint8_t> TerminfoBytes::Bytes(TerminfoLayout* layout) const {
  TerminfoLayout at;
  std::string table;
  std::vector<int> offsets;
  // The string table comes first because the header states its size. An absent string gets offset
  // -1 and no bytes; an empty one gets a real offset and a lone NUL.
  for (const std::optional<std::string>& string : strings) {
    offsets.push_back(string ? AddString(table, *string) : -1);
  }
  std::vector<std::uint8_t> bytes;
  AddShort(bytes, wide_numbers ? 01036 : 0432);
  // One more than the text, for the NUL that is added after the names.
  AddShort(bytes, static_cast<int>(names.size() + 1));
  AddShort(bytes, static_cast<int>(flags.size()));
  AddShort(bytes, static_cast<int>(numbers.size()));
  AddShort(bytes, static_cast<int>(strings.size()));
  AddShort(bytes, static_cast<int>(table.size()));
  Append(bytes, names);
  bytes.push_back(0);
  at.flags = bytes.size();
  bytes.insert(bytes.end(), flags.begin(), flags.end());
  // Numbers start at an even offset. In the sample entry the header takes 12 bytes and the names
  // 28 and a NUL, so 29 flags run from 41 up to 70 and no padding is added.
  Pad(bytes);
  at.numbers = bytes.size();
  for (int number : numbers) AddNumber(bytes, number, wide_numbers);
  at.offsets = bytes.size();
  // Offsets stay 16 bits wide even when the numbers have 32.
  for (int offset : offsets) AddShort(bytes, offset);
  at.table = bytes.size();
  Append(bytes, table);
  Pad(bytes);
  at.standard_end = bytes.size();

  if (extended) {
    std::string values;
    std::vector<int> value_offsets;
    // Values and names are collected in separate tables, so the name offsets count from the start
    // of the names and not from that of the values.
    for (const auto& [name, value] : extended_strings) {
      value_offsets.push_back(value ? AddString(values, *value) : -1);
    }
    std::string names_table;
    std::vector<int> name_offsets;
    // The names must go in as flags, numbers, strings, the order in which the values are written
    // below; a name is matched to its value by position alone.
    for (const auto& flag : extended_flags)
      name_offsets.push_back(AddString(names_table, flag.first));
    for (const auto& number : extended_numbers) {
      name_offsets.push_back(AddString(names_table, number.first));
    }
    for (const auto& string : extended_strings) {
      name_offsets.push_back(AddString(names_table, string.first));
    }
    AddShort(bytes, static_cast<int>(extended_flags.size()));
    AddShort(bytes, static_cast<int>(extended_numbers.size()));
    AddShort(bytes, static_cast<int>(extended_strings.size()));
    // Absent strings are counted too, as they have an offset of -1: the sample has 3 value offsets
    // and 7 names, so 10.
    AddShort(bytes, static_cast<int>(value_offsets.size() + name_offsets.size()));
    AddShort(bytes, static_cast<int>(values.size() + names_table.size()));
    at.extended_flags = bytes.size();
    for (const auto& flag : extended_flags) bytes.push_back(flag.second);
    Pad(bytes);
    for (const auto& number : extended_numbers) AddNumber(bytes, number.second, wide_numbers);
    at.extended_offsets = bytes.size();
    for (int offset : value_offsets) AddShort(bytes, offset);
    for (int offset : name_offsets) AddShort(bytes, offset);
    at.extended_table = bytes.size();
    Append(bytes, values);
    at.extended_names = bytes.size();
    Append(bytes, names_table);
  }
  // Without an extended section the extended places in the layout remain 0.
  if (layout != nullptr) *layout = at;
  return bytes;
}

TerminfoBytes SampleTerminfo(int colors) {
  TerminfoBytes entry;
  entry.flags.assign(29, 0);
  entry.flags[0] = 1;   // bw, which the reader passes over
  entry.flags[28] = 1;  // bce
  // The position is the capability: 80 columns at 0, 24 lines at 2 and the number of colours at
  // 13.
  entry.numbers = {80, -1, 24, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, colors};
  // Just long enough for index 108; places not set below have no value and are written as absent.
  entry.strings.resize(109);
  entry.strings[5] = "\033[H\033[2J";         // clear
  entry.strings[6] = "\033[K";                // el
  entry.strings[7] = "\033[J";                // ed
  entry.strings[10] = "\033[%i%p1%d;%p2%dH";  // cup
  entry.strings[13] = "\033[?25l";            // civis
  entry.strings[37] = "\033[%p1%dX$<5>";      // ech
  entry.strings[105] = "\033[%p1%dP";         // dch
  entry.strings[108] = "\033[%p1%d@";         // ich
  entry.extended = true;
  entry.extended_flags = {{"AX", 1}, {"RGB", 1}, {"Tc", 0}};
  entry.extended_numbers = {{"U8", 1}};
  entry.extended_strings = {
      {"Ms", "\033]52;%p1%s;%p2%s\007"}, {"Se", std::nullopt}, {"Ss", "\033[%p1%d q"}};
  return entry;
}

void PutShort(std::vector<std::uint8_t>& bytes, std::size_t at, int value) {
  // at() throws for a place past the end, so a wrong offset in a test shows up instead of spoiling
  // memory.
  bytes.at(at) = static_cast<std::uint8_t>(value & 0xff);
  bytes.at(at + 1) = static_cast<std::uint8_t>((value >> 8) & 0xff);
}

}  // namespace dornake::testing
