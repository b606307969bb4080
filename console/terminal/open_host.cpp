/*
 * Picks the console a run gets. The environment and the terminfo entry for TERM are turned into
 * terminal traits; with these a terminal host is started on /dev/tty. If the terminal can't be
 * opened or the host doesn't start, the run goes on off screen; if the traits can't be had, the
 * off-screen host refuses the width and carries the reason.
 */
#include "console/terminal/open_host.h"

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

#include "console/keys/key_sequences.h"
#include "console/terminal/offscreen_host.h"
#include "console/terminal/terminal_host.h"
#include "console/terminal/terminfo_entry.h"
#include "console/terminal/tty.h"

namespace dornake {

namespace {

// Unset and empty variables both come back as an empty view. The view points into the environment,
// so it holds only while the variable is unchanged.
std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// Case and hyphens don't count: "en_US.UTF-8" becomes "en_us.utf8" and matches.
bool NamesUtf8(std::string_view name) {
  std::string lowered;
  for (char c : name) {
    if (c != '-') lowered.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  return lowered.find("utf8") != std::string::npos;
}

bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = current == nullptr ? "C" : current;
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = NamesUtf8(nl_langinfo(CODESET));
    // The environment's locale is set only for the query; putting the old one back leaves the
    // process as it was. When the call above fails, nothing has changed and nothing needs
    // restoring.
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
  }
  // A locale that is named but not installed (common in containers) still says what
  // character set the terminal was set up for.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::string_view value = Variable(name);
    // The first variable that is not empty decides, in the order the C library uses: LC_ALL=C
    // gives false even with LANG=en_US.UTF-8.
    if (!value.empty()) return NamesUtf8(value);
  }
  return false;
}

// GNU screen erases in the default colours unless its "bce" setting is on, which its TERM
// then names; tmux always erases in the background colour, whatever runs around it.
bool ErasesInBackground(std::string_view term) {
  // Must come first: with TMUX set, TERM=screen-256color gives true, while the tests below would
  // give false.
  if (!Variable("TMUX").empty()) return true;
  if (Variable("STY").empty() && !term.starts_with("screen")) return true;
  return term.find("-bce") != std::string_view::npos;
}

std::optional<TerminalTraits> TraitsOf(const TerminalEnvironment& environment,
                                       const std::optional<TerminfoEntry>& entry) {
  const TerminalSurroundings surroundings{environment.tmux, environment.truecolor,
                                          environment.background_erase};
  std::optional<TerminalTraits> traits = TraitsFromTerminfo(entry, environment.term, surroundings);
  // The character set comes from the locale, not from terminfo, so it is filled in here.
  if (traits) traits->utf8 = environment.utf8;
  return traits;
}

}  // namespace

TerminalEnvironment ReadTerminalEnvironment() {
  const std::string_view colorterm = Variable("COLORTERM");
  const std::string_view term = Variable("TERM");
  return TerminalEnvironment{
      colorterm == "truecolor" || colorterm == "24bit",
      LocaleIsUtf8(),
      std::string(term),
      ErasesInBackground(term),
      !Variable("TMUX").empty(),
      InsideMultiplexer(term, !Variable("TMUX").empty(), !Variable("STY").empty())};
}

std::optional<TerminalTraits> TraitsOfTerminal(const TerminalEnvironment& environment) {
  return TraitsOf(environment, LoadTerminfo(environment.term));
}

// `addressed` means that the entry has a cursor-move string but not one that can be used here.
std::string TermRefusal(std::string_view term, bool addressed) {
  std::string line = "dornake-setup: TERM=";
  line += term;
  line += addressed ? " places the cursor in a way other than ANSI terminals do (ESC [ row ; "
                      "column H)"
                    : " can't place the cursor anywhere on the screen";
  line += ", and the form needs that: set TERM to the name of your terminal\n";
  return line;
}

std::unique_ptr<ConsoleHost> OpenConsoleHost() {
  Tty& tty = SystemTty();
  const int fd = tty.Open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    const TerminalEnvironment environment = ReadTerminalEnvironment();
    const std::optional<TerminfoEntry> entry = LoadTerminfo(environment.term);
    // Calls TraitsOf directly because the entry is needed again to word a refusal.
    const std::optional<TerminalTraits> traits = TraitsOf(environment, entry);
    if (!traits) {
      // A terminal that can't show the screen is left untouched; the run can't begin.
      tty.Close(fd);
      return std::make_unique<OffscreenHost>(
          tty, STDIN_FILENO, STDOUT_FILENO, OffscreenHost::Width::Refused,
          TermRefusal(environment.term, entry && entry->strings.contains("cup")));
    }
    TerminalOptions options;
    options.tty_fd = fd;
    options.input_fd = STDIN_FILENO;
    options.output_fd = STDOUT_FILENO;
    options.traits = *traits;
    options.term = environment.term;
    options.multiplexer = environment.multiplexer;
    // On success the host keeps the descriptor; on a null result it is still ours and is closed
    // below.
    if (std::unique_ptr<TerminalHost> host = TerminalHost::Start(tty, options)) return host;
    tty.Close(fd);
  }
  // No refusal is given here, so SetWidth succeeds and the run goes ahead without a screen.
  return std::make_unique<OffscreenHost>(tty, STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace dornake
