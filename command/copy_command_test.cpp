/*
 * Checks the device names and the file search of COPY with tables of cases. The search runs
 * against a fake file system, so files that differ only in case can exist together whatever disk
 * the tests run on.
 */
#include "command/copy_command.h"

#include <gtest/gtest.h>

#include "command/testing/fake_command_system.h"

namespace dornake::command {
namespace {

using testing::FakeCommandSystem;

// The cases that fail matter as much: a second colon, a longer name such as "PRN.TXT" and a bare
// ":" must not pass for the printer.
TEST(IsFirstPrinter, KnowsLpt1AndPrnInAnyCaseWithOrWithoutColon) {
  const struct {
    std::string_view name;
    bool printer;
  } cases[] = {
      {"LPT1:", true},    {"LPT1", true},   {"lpt1:", true},   {"Prn", true},
      {"PRN:", true},     {"LPT2:", false}, {"LPT1::", false}, {"LPT", false},
      {"PRN.TXT", false}, {":", false},     {"", false},       {"CON", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFirstPrinter(c.name), c.printer) << c.name;
}

TEST(FindSource, MatchesTheLastPartOfTheNameWithoutRegardToCase) {
  FakeCommandSystem system;
  system.AddFile("DORNAKE2.DOC");
  system.AddFile("readme.txt");
  // These two differ only in case. "TWO.DOC" finds its exact match, while "two.doc" is neither of
  // them and is ambiguous.
  system.AddFile("Two.doc");
  system.AddFile("TWO.DOC");
  // The case "docs/" below expects a folder here, so the fake has to know the folder of a file it
  // was given.
  system.AddFile("docs/Manual.Doc");
  system.AddFolder("Folder");
  system.AddFolder("sub");
  system.AddFolder("sub/Inner");
  const struct {
    std::string name;
    SourceLookup lookup;
    std::string path;
  } cases[] = {
      {"DORNAKE2.DOC", SourceLookup::Found, "DORNAKE2.DOC"},
      {"dornake2.doc", SourceLookup::Found, "DORNAKE2.DOC"},
      {"README.TXT", SourceLookup::Found, "readme.txt"},
      {"docs/MANUAL.DOC", SourceLookup::Found, "docs/Manual.Doc"},
      // only the last part is matched without case
      {"DOCS/Manual.Doc", SourceLookup::Missing, "DOCS/Manual.Doc"},
      // the name as written wins over its other spellings
      {"TWO.DOC", SourceLookup::Found, "TWO.DOC"},
      {"two.doc", SourceLookup::Ambiguous, "two.doc"},
      {"folder", SourceLookup::NotAFile, "Folder"},
      {"sub/inner", SourceLookup::NotAFile, "sub/Inner"},
      {"MISSING.DOC", SourceLookup::Missing, "MISSING.DOC"},
      {"docs/", SourceLookup::NotAFile, "docs/"},
      {"", SourceLookup::Missing, ""},
  };
  for (const auto& c : cases) {
    const Source source = FindSource(c.name, system);
    EXPECT_EQ(source.lookup, c.lookup) << c.name;
    // The path is checked for failures too: Missing and Ambiguous give back the name as asked,
    // while a folder comes back in its own spelling.
    EXPECT_EQ(source.path, c.path) << c.name;
  }
}

}  // namespace
}  // namespace dornake::command
