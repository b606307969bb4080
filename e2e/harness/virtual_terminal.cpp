/*
 * Runs a libvterm terminal in memory and copies its state into ScreenSnapshots. Bytes enter
 * through Feed; while libvterm parses them it calls back into VirtualTerminalCallbacks, which
 * stores replies, bells, cursor properties, the title and resize requests in the VirtualTerminal.
 * Snapshot then joins those stored values with the cells, cursor position and pen colours it asks
 * libvterm for. libvterm counts rows and columns from 0 and snapshots from 1, and the shift
 * happens in Snapshot.
 */
#include "e2e/harness/virtual_terminal.h"

#include <vterm.h>

#include <stdexcept>

#include "e2e/harness/pc_colour.h"

namespace dornake::e2e {

namespace {

// The default test comes first because libvterm marks a default colour with a flag beside its
// ordinary indexed or RGB type, so the later tests would also accept it. `foreground` says which
// of the two flags to look for.
TerminalColour ColourOf(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return TerminalColour::Default();
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return TerminalColour::Indexed(colour.indexed.idx);
  return TerminalColour::Rgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// A cell may hold a character followed by combining ones, ended by a zero when there is room. An
// empty cell becomes a space, the form ScreenSnapshot uses for a blank.
std::string CellText(const VTermScreenCell& cell) {
  if (cell.chars[0] == 0) return " ";
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    // The character itself sits in the cell to the left, so this half adds nothing to the row's
    // text.
    if (cell.chars[i] == static_cast<std::uint32_t>(-1)) return "";  // right half of a wide one
    text += Utf8(static_cast<char32_t>(cell.chars[i]));
  }
  return text;
}

}  // namespace

// libvterm takes plain function pointers and a `void*`, so these are static and find their object
// through `user`, which the constructor sets to `this`. VirtualTerminal cannot be copied, which
// keeps that pointer valid for its lifetime.
struct VirtualTerminalCallbacks {
  static VirtualTerminal& Of(void* user) { return *static_cast<VirtualTerminal*>(user); }

  static void Output(const char* bytes, std::size_t length, void* user) {
    Of(user).replies_.append(bytes, length);
  }

  static int Bell(void* user) {
    ++Of(user).bells_;
    return 1;
  }

  // Reports each property as accepted, including those it does not store. Shapes other than
  // underline and left bar are taken as a block.
  static int TermProp(VTermProp prop, VTermValue* value, void* user) {
    VirtualTerminal& terminal = Of(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        terminal.cursor_visible_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORBLINK:
        terminal.cursor_blink_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        terminal.cursor_shape_ =
            value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? TerminalCursorShape::Underline
            : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? TerminalCursorShape::Bar
                                                               : TerminalCursorShape::Block;
        break;
      case VTERM_PROP_ALTSCREEN:
        terminal.alternate_screen_ = value->boolean != 0;
        break;
      case VTERM_PROP_TITLE:
        terminal.title_ = value->string != nullptr ? value->string : "";
        break;
      default:
        break;
    }
    return 1;
  }

  // Window operations are not libvterm's; a real terminal may obey "CSI 8 ; r ; c t".
  static int UnrecognisedCsi(const char* leader, const long args[], int count,
                             const char* intermediates, char command, void* user) {
    const bool plain =
        (leader == nullptr || *leader == 0) && (intermediates == nullptr || *intermediates == 0);
    if (command != 't' || !plain || count < 3) return 0;
    if (CSI_ARG(args[0]) != 8) return 0;
    const long rows = CSI_ARG(args[1]);
    const long columns = CSI_ARG(args[2]);
    // A request lacking a size is recognised but not recorded, since libvterm's marker for a
    // missing argument would otherwise pass for a huge number.
    if (CSI_ARG_IS_MISSING(args[1]) || CSI_ARG_IS_MISSING(args[2])) return 1;
    Of(user).resize_requests_.push_back({static_cast<int>(rows), static_cast<int>(columns)});
    return 1;
  }
};

namespace {

// Entries are matched by position, so they must follow the order of libvterm's struct. libvterm
// keeps the pointer instead of copying the table, so the table must outlive every terminal.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                              // damage
    nullptr,                              // moverect
    nullptr,                              // movecursor
    &VirtualTerminalCallbacks::TermProp,  // settermprop
    &VirtualTerminalCallbacks::Bell,      // bell
    nullptr,                              // resize
    nullptr,                              // sb_pushline
    nullptr,                              // sb_popline
};

const VTermParserCallbacks kFallbacks = {
    nullptr,                                     // text
    nullptr,                                     // control
    nullptr,                                     // escape
    &VirtualTerminalCallbacks::UnrecognisedCsi,  // csi
    nullptr,                                     // osc
    nullptr,                                     // dcs
    nullptr,                                     // resize
};

}  // namespace

VirtualTerminal::VirtualTerminal(TerminalSize size) : size_(size) {
  vterm_ = vterm_new(size.rows, size.columns);
  if (vterm_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &VirtualTerminalCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  // Without this libvterm has no second buffer to switch to when a program asks for the alternate
  // screen.
  vterm_screen_enable_altscreen(screen_, 1);
  // Comes last, so that the properties the reset sets already reach TermProp.
  vterm_screen_reset(screen_, 1);
}

// Frees the screen and the state as well; both belong to `vterm_`.
VirtualTerminal::~VirtualTerminal() {
  vterm_free(vterm_);
}

void VirtualTerminal::Feed(std::string_view bytes, std::string& replies) {
  bytes_received_ += bytes.size();
  // Output runs inside this call, so `replies_` is complete when it returns. A sequence or
  // character cut off at the end of `bytes` is carried on by the next call.
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
  replies += replies_;
  // Cleared so that no answer is handed out twice.
  replies_.clear();
}

// `size_` must match libvterm's own size, because Snapshot uses it as the bounds when reading
// cells.
void VirtualTerminal::Resize(TerminalSize size) {
  size_ = size;
  vterm_set_size(vterm_, size.rows, size.columns);
  vterm_screen_flush_damage(screen_);
}

std::vector<TerminalSize> VirtualTerminal::TakeResizeRequests() {
  std::vector<TerminalSize> requests;
  requests.swap(resize_requests_);
  return requests;
}

ScreenSnapshot VirtualTerminal::Snapshot() const {
  ScreenSnapshot snapshot(size_.rows, size_.columns);
  for (int row = 0; row < size_.rows; ++row) {
    for (int column = 0; column < size_.columns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      ScreenCell& out = snapshot.At(row + 1, column + 1);
      out.text = CellText(cell);
      out.foreground = PcColour(ColourOf(cell.fg, true));
      out.background = PcColour(ColourOf(cell.bg, false));
      // The snapshot holds the colours as seen: red on white with reverse set is stored as white
      // on red. The pen colours below are not swapped.
      if (cell.attrs.reverse) std::swap(out.foreground, out.background);
      out.bold = cell.attrs.bold != 0;
      out.blink = cell.attrs.blink != 0;
    }
  }
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
  snapshot.cursor = {cursor.row + 1, cursor.col + 1};
  VTermValue pen{};
  vterm_state_get_penattr(vterm_obtain_state(vterm_), VTERM_ATTR_FOREGROUND, &pen);
  snapshot.pen_foreground = PcColour(ColourOf(pen.color, true));
  vterm_state_get_penattr(vterm_obtain_state(vterm_), VTERM_ATTR_BACKGROUND, &pen);
  snapshot.pen_background = PcColour(ColourOf(pen.color, false));
  snapshot.cursor_visible = cursor_visible_;
  snapshot.cursor_blink = cursor_blink_;
  snapshot.cursor_shape = cursor_shape_;
  snapshot.bells = bells_;
  snapshot.bytes_received = bytes_received_;
  snapshot.title = title_;
  snapshot.alternate_screen = alternate_screen_;
  return snapshot;
}

}  // namespace dornake::e2e
