/*
 * Measures the terminal's window, asks for a larger one and later asks for the old size back. Fits
 * and Refusal judge the window last read, so Read comes before them. SizeBack has something to
 * undo only after Request.
 */
#include "console/terminal/size_negotiation.h"

#include <algorithm>

#include "console/model/screen.h"
#include "console/model/terminal_sequences.h"

namespace dornake {

namespace {

std::string SizeRequest(Window size) {
  return sequences::WindowSize(size.rows, size.columns);
}

}  // namespace

Window SizeNegotiation::Read() {
  winsize size{};
  // Set first, so a failed call or a zero in either dimension leaves the whole default in place.
  window_ = Window{kScreenRows, kScreenColumns};
  if (tty_.WindowSize(fd_, size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    window_ = Window{size.ws_row, size.ws_col};
  }
  return window_;
}

bool SizeNegotiation::Fits() const {
  return window_.rows >= kMinimumRows && window_.columns >= kScreenColumns;
}

Window SizeNegotiation::Needed() const {
  // Starts from the size before the request, so later reads don't change the answer: 20 rows by
  // 100 columns gives 25 by 100, while 24 rows stay 24.
  const Window from = found_.value_or(window_);
  return Window{from.rows >= kMinimumRows ? from.rows : kScreenRows,
                std::max(from.columns, kScreenColumns)};
}

std::string SizeNegotiation::Request() {
  found_ = window_;
  return SizeRequest(Needed());
}

std::string SizeNegotiation::Refusal() const {
  return "dornake-setup: the window is " + std::to_string(window_.columns) + " columns by " +
         std::to_string(window_.rows) + " rows and did not grow when asked; the form needs " +
         std::to_string(kScreenColumns) + " by " + std::to_string(kMinimumRows) +
         ": make the window larger\n";
}

std::string SizeNegotiation::SizeBack() {
  if (!found_) return {};
  if (Read() == *found_) return {};
  return SizeRequest(*found_);
}

}  // namespace dornake
