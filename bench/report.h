#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dornake::bench {

// One measured figure: a row of the table and an entry of the JSON file.
struct Figure {
  std::string section;  // the JSON object it goes in: "form", "keys", "run", "work", "startup"
  std::string key;      // its name there
  std::string label;    // its row in the table
  double value = 0;
  std::string unit;
  std::string beside;  // what it is measured against, as text
  std::string target;  // empty: the figure has no target
  std::optional<bool> met;
  // Further numbers for the JSON entry (lower bound, ratio, samples, ...).
  std::vector<std::pair<std::string, double>> data;
};

class Report {
 public:
  void Add(Figure figure) { figures_.push_back(std::move(figure)); }
  // A figure that could not be measured, and why.
  void Unavailable(std::string section, std::string key, std::string label, std::string reason);

  // The table: figure, value, beside, target, met.
  std::string Table() const;
  // {"section": {"key": {"label", "value", "unit", "beside", "target", "met", data...}}},
  // grouped by section: enough to make the table again (scripts/bench_readme.py).
  std::string Json() const;
  bool AllTargetsMet() const;
  // How many figures could not be measured.
  int Unmeasured() const;

 private:
  std::vector<Figure> figures_;
};

// "1234", "1.234": integers without decimals.
std::string Number(double value);

// The bytes of one update beside its lower bound, met when at most `most` times the bound.
Figure BytesAgainstBound(std::string section, std::string key, std::string label,
                         std::uint64_t bytes, std::size_t bound, double most);

}  // namespace dornake::bench
