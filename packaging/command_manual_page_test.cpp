// The manual page of dornake-command against the program: every message it can write,
// its prompt at the terminal, its version line and its exit statuses are in the page.
// Each message is made by the interpreter itself, with the names it quotes standing
// for the page's placeholders (a file named "file", a command named "command" ...).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "command/interpreter.h"
#include "command/testing/fake_command_system.h"
#include "packaging/rendered_page.h"

namespace dornake {
namespace {

using command::ProgramEnd;
using command::testing::FakeCommandSystem;

// The static local renders the page once, on the first call; later tests in the process share the
// same lines.
const std::vector<std::string>& Page() {
  static const std::vector<std::string> lines = RenderedPage(DORNAKE_COMMAND_MANUAL_PAGE);
  return lines;
}

// One run of the interpreter and the DIAGNOSTICS item it has to match. `prepare` sets up a fresh
// fake system before the run; `in_page` is the message once its prefix is cut and the placeholders
// are put in.
struct Message {
  std::vector<std::string> words;
  std::function<void(FakeCommandSystem&)> prepare;
  // What the page writes in place of the parts that differ from run to run.
  std::vector<std::pair<std::string, std::string>> placeholders;
  std::string in_page;
};

// The spooler sits in a folder of the PATH that the test passes, so the run gets as far as the
// spooler's end.
void FileAndSpooler(FakeCommandSystem& system) {
  system.AddFile("file");
  system.AddFile("/usr/bin/lp", true);
}

// Captures `end` by value, since the returned function runs after this call's parameter is gone.
// The rows using it cover a start that fails with error 13, an exit with status 1, a stop by
// signal 15, and an end with none of these.
std::function<void(FakeCommandSystem&)> SpoolerEnds(ProgramEnd end) {
  return [end](FakeCommandSystem& system) {
    FileAndSpooler(system);
    system.next_end = end;
  };
}

TEST(CommandManualPageTest, ListsEveryMessageOfTheInterpreter) {
  const std::vector<std::string> print = {"/C", "COPY", "file", "LPT1:"};
  const auto nothing = [](FakeCommandSystem&) {};
  const std::vector<Message> messages = {
      {print, FileAndSpooler, {}, "file sent to the printer"},
      {print, nothing, {}, "file: no such file, nothing printed"},
      {print,
       [](FakeCommandSystem& s) { s.AddFolder("file"); },
       {},
       "file: not a file, nothing printed"},
      {print,
       [](FakeCommandSystem& s) {
         // Neither name is exactly "file" and both equal it once case is ignored, so no single
         // file can be chosen.
         s.AddFile("FILE");
         s.AddFile("File");
       },
       {},
       "file: more than one file has this name in other cases, nothing printed"},
      {print,
       [](FakeCommandSystem& s) { s.AddFile("file"); },
       {},
       "no print spooler (lp or lpr) on PATH, file not printed"},
      {print,
       SpoolerEnds({13, false, 0, 0}),
       {{"/usr/bin/lp", "program"}, {"Permission denied", "reason"}},
       "cannot start program: reason, file not printed"},
      {print,
       SpoolerEnds({0, true, 1, 0}),
       {{"(lp ", "(spooler "}, {"status 1", "status n"}},
       "the printer did not take file (spooler ended with status n; is a printer set up?)"},
      {print,
       SpoolerEnds({0, false, 0, 15}),
       {{"(lp ", "(spooler "}, {"signal 15", "signal n"}},
       "the printer did not take file (spooler was stopped by signal n; is a printer set up?)"},
      {print,
       SpoolerEnds({0, false, 0, 0}),
       {{"end of lp ", "end of spooler "}},
       "the printer did not take file (the end of spooler is not known; is a printer set up?)"},
      {{"COPY"}, nothing, {}, "usage: dornake-command /C COPY <file> LPT1:"},
      {{"/C"}, nothing, {}, "/C needs a command to carry out"},
      {{"/C", "command"},
       nothing,
       {},
       "command: not a command of this interpreter (it knows COPY)"},
      {{"/C", "COPY", "file"}, nothing, {}, "COPY takes a file and a printer: COPY <file> LPT1:"},
      {{"/C", "COPY", "file", "device"},
       nothing,
       {},
       "device: COPY here copies only to the printer (LPT1: or PRN)"},
  };
  const std::vector<std::string> diagnostics = SectionOf(Page(), "DIAGNOSTICS");
  for (const Message& m : messages) {
    FakeCommandSystem system;
    m.prepare(system);
    std::ostringstream out;
    std::ostringstream err;
    command::RunCommandLine(m.words, {{"PATH=/usr/bin:/bin"}, system, out, err});
    // The streams are joined because a row does not say which one its message goes to; an extra
    // line in either fails the comparison below.
    std::string message = out.str() + err.str();
    SCOPED_TRACE(message);
    ASSERT_TRUE(message.ends_with('\n'));
    message.pop_back();
    // The items of the page leave out the prefix, so it is cut where present; the page's own
    // mention of it is checked after the loop.
    if (message.starts_with(command::kMessagePrefix)) {
      message.erase(0, command::kMessagePrefix.size());
    }
    // Only the first occurrence is replaced, so a varying text carries enough context to hit the
    // right place: "(lp " rather than "lp". "cannot start /usr/bin/lp: Permission denied, file not
    // printed" becomes "cannot start program: reason, file not printed". A varying text that is
    // not found ends the whole test.
    for (const auto& [varying, placeholder] : m.placeholders) {
      const std::size_t at = message.find(varying);
      ASSERT_NE(at, std::string::npos) << "no \"" << varying << "\"";
      message.replace(at, varying.size(), placeholder);
    }
    EXPECT_EQ(message, m.in_page);
    EXPECT_TRUE(HasTag(diagnostics, message))
        << "\"" << message << "\" is not an item of DIAGNOSTICS";
  }
  // The page has to render curly quotes; straight ones do not match.
  EXPECT_TRUE(Holds(diagnostics, "\u201c" + std::string(command::kMessagePrefix) + "\u201d"));
}

TEST(CommandManualPageTest, QuotesThePromptAndTheVersionLine) {
  FakeCommandSystem system;
  system.at_terminal = true;
  std::ostringstream out;
  command::RunCommandLine({"/C", "COPY", "file", "LPT1:"}, {{}, system, out, out});
  // Asserted before the indexing below, which is undefined on an empty vector.
  ASSERT_EQ(system.key_prompts.size(), 1u);
  const std::string prompt = system.key_prompts[0];
  EXPECT_TRUE(Holds(SectionOf(Page(), "AT THE TERMINAL"), "\u201c" + prompt + "\u201d"));
  EXPECT_TRUE(HasTag(SectionOf(Page(), "DIAGNOSTICS"), prompt));
  EXPECT_TRUE(Holds(SectionOf(Page(), "OPTIONS"), "\u201c" + command::VersionLine() + "\u201d"));
}

TEST(CommandManualPageTest, GivesEveryExitStatus) {
  const std::vector<std::string> statuses = SectionOf(Page(), "EXIT STATUS");
  // Listed by hand, so a new exit status is checked only once it is added here.
  for (int status :
       {command::kCommandDone, command::kCommandFailed, command::kCommandNotUnderstood}) {
    EXPECT_TRUE(HasTag(statuses, std::to_string(status)))
        << "exit status " << status << " is not an item of EXIT STATUS";
  }
}

}  // namespace
}  // namespace dornake
