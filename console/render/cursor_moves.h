#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

namespace dornake {

// Where the terminal's cursor is, as far as the renderer knows.
struct TerminalCursor {
  bool known = false;
  int row = 1;  // counted from 1
  int column = 1;
  // A character went into the last column: terminals differ on whether the cursor is
  // on it or beyond it, so only CR and an absolute position are safe from here.
  bool pending_wrap = false;
  bool operator==(const TerminalCursor&) const = default;
};

// Appends the bytes that write cells [from, to) of `row` again as the terminal already
// shows them, in the colours currently set; false, with nothing appended, where those
// cells are not known to be right or are in other colours. It refers to a callable
// `bool(int row, int from, int to, std::string& out)` that outlives it, and is called
// directly: a move is weighed for every cell drawn.
class CellRewrite {
 public:
  CellRewrite() = default;
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, CellRewrite> &&
           std::is_invocable_r_v<bool, const F&, int, int, int, std::string&>)
      CellRewrite(const F& rewrite)  // NOLINT(google-explicit-constructor): passed as a callable
      : object_(&rewrite), call_(&Call<F>) {}

  explicit operator bool() const { return call_ != nullptr; }
  bool operator()(int row, int from, int to, std::string& out) const {
    return call_(object_, row, from, to, out);
  }

 private:
  template <typename F>
  static bool Call(const void* object, int row, int from, int to, std::string& out) {
    return (*static_cast<const F*>(object))(row, from, to, out);
  }

  const void* object_ = nullptr;
  bool (*call_)(const void*, int, int, int, std::string&) = nullptr;
};

// Appends the shortest bytes that take the cursor to (row, column) and records it
// there. The target must be a row the terminal has: a move down by LF never starts on
// the terminal's last row then, so it never scrolls.
void AppendCursorMove(TerminalCursor& cursor, int row, int column, const CellRewrite& rewrite,
                      std::string& out);
// The length of what AppendCursorMove would append.
std::size_t CursorMoveLength(const TerminalCursor& cursor, int row, int column,
                             const CellRewrite& rewrite);
// CUP in its shortest form: ESC [ H, ESC [ r H, ESC [ ; c H or ESC [ r ; c H.
void AppendCursorPosition(int row, int column, std::string& out);

}  // namespace dornake
