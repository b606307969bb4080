/*
 * Collects figures in the order they are added and turns them into a table or JSON text. A value
 * of NaN marks a figure that was not measured: Unavailable sets it and puts the reason in
 * `beside`, and the table, the JSON and the count of unmeasured figures all test for it. An unset
 * `met` leaves its cell empty and does not count as a missed target.
 */
#include "bench/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace dornake::bench {

namespace {

// Bytes from 32 up pass through unchanged, apart from the quote and the backslash, so UTF-8 text
// stays as it is. The cast to unsigned matters where char is signed: the bytes of "é" would be
// negative there and be escaped as control characters.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 32) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string MetText(const std::optional<bool>& met) {
  if (!met) return "";
  return *met ? "yes" : "NO";
}

// Display width of UTF-8 text: one column per character.
std::size_t Width(const std::string& text) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes of "é" count
  // as one column.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Padded(const std::string& text, std::size_t width) {
  // The comparison comes before the subtraction because the sizes are unsigned: a text wider than
  // the column would wrap to a huge padding.
  return text + std::string(width > Width(text) ? width - Width(text) : 0, ' ');
}

}  // namespace

std::string Number(double value) {
  // Below 1e15 a whole double is exact and fits a long long, so 1234.0 gives "1234".
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  // Zeros are cut from the end, so 1.250 becomes "1.25". For a finite value the decimal point
  // stops the loop before it reaches the digits of the integer part.
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();  // 1.0004 shows as "1"
  return shown;
}

void Report::Unavailable(std::string section, std::string key, std::string label,
                         std::string reason) {
  Figure figure;
  figure.section = std::move(section);
  figure.key = std::move(key);
  figure.label = std::move(label);
  figure.value = std::nan("");
  figure.beside = "not measured: " + reason;
  figures_.push_back(std::move(figure));
}

std::string Report::Table() const {
  const std::vector<std::string> heads = {"Figure", "Value", "Measured against", "Target", "Met"};
  std::vector<std::vector<std::string>> rows;
  for (const Figure& figure : figures_) {
    const std::string value =
        std::isnan(figure.value) ? "-" : Number(figure.value) + " " + figure.unit;
    rows.push_back({figure.label, value, figure.beside, figure.target, MetText(figure.met)});
  }
  std::vector<std::size_t> widths;
  for (const std::string& head : heads) widths.push_back(Width(head));
  for (const auto& row : rows) {
    // Each row is built with one cell per heading, so i stays within widths.
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  }
  const auto line = [&widths](const std::vector<std::string>& cells) {
    std::string out = "|";
    for (std::size_t i = 0; i < cells.size(); ++i) out += " " + Padded(cells[i], widths[i]) + " |";
    return out + "\n";
  };
  std::string out = line(heads);
  std::vector<std::string> rule;
  // Dashes as wide as the column go through the same `line`, which makes the Markdown rule under
  // the headings.
  for (std::size_t width : widths) rule.push_back(std::string(width, '-'));
  out += line(rule);
  for (const auto& row : rows) out += line(row);
  return out;
}

std::string Report::Json() const {
  std::vector<std::string> sections;
  std::map<std::string, std::vector<const Figure*>> by_section;
  for (const Figure& figure : figures_) {
    // The map sorts by name, so `sections` keeps the order of first appearance. Looking a section
    // up creates its empty list, and that emptiness shows it is new; the test must therefore come
    // before the push.
    if (by_section[figure.section].empty()) sections.push_back(figure.section);
    by_section[figure.section].push_back(&figure);
  }
  std::ostringstream out;
  out << "{\n";
  for (std::size_t s = 0; s < sections.size(); ++s) {
    out << "  " << Quoted(sections[s]) << ": {\n";
    const auto& figures = by_section[sections[s]];
    for (std::size_t f = 0; f < figures.size(); ++f) {
      const Figure& figure = *figures[f];
      out << "    " << Quoted(figure.key) << ": {\"label\": " << Quoted(figure.label);
      // JSON has no NaN, so an unmeasured figure is written as null and its `beside` text becomes
      // the reason.
      if (std::isnan(figure.value)) {
        out << ", \"value\": null, \"reason\": " << Quoted(figure.beside);
      } else {
        out << ", \"value\": " << Number(figure.value) << ", \"unit\": " << Quoted(figure.unit);
        if (!figure.beside.empty()) out << ", \"beside\": " << Quoted(figure.beside);
      }
      for (const auto& [name, value] : figure.data)
        out << ", " << Quoted(name) << ": " << Number(value);
      if (!figure.target.empty()) out << ", \"target\": " << Quoted(figure.target);
      if (figure.met) out << ", \"met\": " << (*figure.met ? "true" : "false");
      out << "}" << (f + 1 < figures.size() ? "," : "") << "\n";
    }
    out << "  }" << (s + 1 < sections.size() ? "," : "") << "\n";
  }
  out << "}\n";
  return out.str();
}

bool Report::AllTargetsMet() const {
  // A figure without a verdict passes, so one that could not be measured does not fail the report;
  // Unmeasured tells of those.
  return std::all_of(figures_.begin(), figures_.end(),
                     [](const Figure& figure) { return figure.met.value_or(true); });
}

int Report::Unmeasured() const {
  return static_cast<int>(std::count_if(figures_.begin(), figures_.end(), [](const Figure& figure) {
    return std::isnan(figure.value);
  }));
}

Figure BytesAgainstBound(std::string section, std::string key, std::string label,
                         std::uint64_t bytes, std::size_t bound, double most) {
  // With 150 bytes, a bound of 100 and `most` 2, the ratio is 1.5: the text reads "lower bound 100
  // (x1.5)" and the target is met.
  const double ratio = static_cast<double>(bytes) / static_cast<double>(bound);
  Figure figure;
  figure.section = std::move(section);
  figure.key = std::move(key);
  figure.label = std::move(label);
  figure.value = static_cast<double>(bytes);
  figure.unit = "bytes";
  figure.beside = "lower bound " + std::to_string(bound) + " (x" + Number(ratio) + ")";
  figure.target = "<= " + Number(most) + " x lower bound";
  figure.met = ratio <= most;
  figure.data = {{"lower_bound", static_cast<double>(bound)}, {"ratio", ratio}};
  return figure;
}

}  // namespace dornake::bench
