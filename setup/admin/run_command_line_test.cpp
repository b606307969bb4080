/*
 * Runs RunCommandLine in-process against real files in a scratch folder and compares exit status,
 * output, messages and the bytes left on disk. The fixture's Run records into one shared call log,
 * while SystemOver wraps a file system local to the test, so a fault or an outside change can be
 * planted at a chosen call. Many tests are tables of cases that put the folder back to a known
 * state before each run. Folder changes are real ones of the whole process, so a test that uses -C
 * goes back to its scratch folder before it names files relatively again.
 */
#include "setup/admin/run_command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/testing/failure_words.h"
#include "setup/admin/backup_file.h"
#include "setup/admin/command_line.h"
#include "setup/admin/input_file.h"
#include "setup/file/file_lock.h"
#include "setup/testing/faulty_file_system.h"
#include "setup/testing/scratch_directory.h"
#include "setup/testing/shown_bytes.h"

namespace dornake {
namespace {

using testing::ReadFileBytes;
using testing::Shown;
using testing::WordsOf;
using testing::WriteBytes;

// Eight settings, one to a CRLF-ended line, in the order of their numbers 1 to 8. No value here
// holds a comma, a quote or an outer space, so all are stored without quotes, and a test that
// swaps one value for another plain one can predict the whole file.
const std::string kAcme =
    "Acme Tools\r\n12 Main St\r\nSarasota\r\nFL 34236\r\n555-0100\r\n1001\r\n.07\r\nAcme\r\n";
// What --show prints for kAcme. The bracketed "(FL 34208)" and "(.07)" belong to the labels of
// settings 4 and 7 and stay the same whatever the values are; the value is what follows the colon.
const std::string kAcmeShown =
    "1 Company Name: Acme Tools\n"
    "2 Street Address: 12 Main St\n"
    "3 City: Sarasota\n"
    "4 State Zip (FL 34208): FL 34236\n"
    "5 Company Phone Number: 555-0100\n"
    "6 First Invoice Number: 1001\n"
    "7 Tax Percent (.07): .07\n"
    "8 Checks payable to who: Acme\n";

// The object --show --json prints, or with an indent the same object nested in the report of --set
// --json. The opening brace gets no indent because it follows its key on the same line: with two
// spaces the members stand at four and the closing brace at two.
std::string AcmeJson(const std::string& indent, const std::string& tax = ".07") {
  return "{\n" + indent + "  \"company_name\": \"Acme Tools\",\n" + indent +
         "  \"street_address\": \"12 Main St\",\n" + indent + "  \"city\": \"Sarasota\",\n" +
         indent + "  \"state_zip\": \"FL 34236\",\n" + indent +
         "  \"company_phone\": \"555-0100\",\n" + indent +
         "  \"first_invoice_number\": \"1001\",\n" + indent + "  \"tax_percent\": \"" + tax +
         "\",\n" + indent + "  \"payable_to\": \"Acme\"\n" + indent + "}";
}

// The settings of a file that did not exist, as "before" shows them when --create is given. The
// indentation is fixed for that nested place, members at four spaces and the closing brace at two,
// so it matches AcmeJson("  ") and not AcmeJson("").
std::string JsonOfEmpty() {
  std::string json = "{\n";
  for (const char* key : {"company_name", "street_address", "city", "state_zip", "company_phone",
                          "first_invoice_number", "tax_percent", "payable_to"}) {
    // The last key takes no comma, as JSON allows none there. The comparison goes through
    // string_view because == on two const char pointers would compare addresses, not letters.
    json += "    \"" + std::string(key) + "\": \"\"" +
            (std::string_view(key) == "payable_to" ? "\n" : ",\n");
  }
  return json + "  }";
}

// The file kAcme becomes once only setting 7 is changed. ".07" occurs once in kAcme, so the first
// match is the tax line; the three bytes found are replaced by a text of any length, as in "Acme
// Tools ... .06 Acme".
std::string AcmeWithTax(const std::string& tax) {
  std::string bytes = kAcme;
  bytes.replace(bytes.find(".07"), 3, tax);
  return bytes;
}

// The --check report for a file whose eight values would all come back unchanged from a save. It
// begins with the file's name, which the --file test cuts off to put another name in its place.
const std::string kCheckAllKept =
    "DORNAKE.CFG: loads\n"
    "1 Company Name: survives a save\n"
    "2 Street Address: survives a save\n"
    "3 City: survives a save\n"
    "4 State Zip (FL 34208): survives a save\n"
    "5 Company Phone Number: survives a save\n"
    "6 First Invoice Number: survives a save\n"
    "7 Tax Percent (.07): survives a save\n"
    "8 Checks payable to who: survives a save\n";

// The second line of a usage error, written only when parsing the arguments fails. A value that is
// refused and a --set-from file that is refused also give status 2 but come without this line, so
// the expected messages tell the two kinds apart.
const std::string kTry = "Try 'dornake-setup --help'\n";

// The program run in-process in a scratch folder: its output, messages and status, and
// every file call it made.
class RunCommandLineTest : public ::testing::Test {
 protected:
  struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
  };

  // Each call gets fresh streams, so an Outcome holds the text of one run only. The call log of
  // files_, the clock and the process's working folder carry over from one Run to the next in the
  // same test.
  Outcome Run(const std::vector<std::string>& arguments, bool utf8 = true) {
    std::ostringstream out;
    std::ostringstream err;
    // The values follow the order of CommandLineSystem's fields; a field added or moved there has
    // to be matched here and in SystemOver.
    CommandLineSystem system{files_,
                             change_directory_,
                             [this](std::int64_t wait) { return RunInteractive(wait); },
                             utf8,
                             out,
                             err,
                             ReadInput,
                             [this] { return now_; }};
    const int status = RunCommandLine(arguments, system);
    return {status, out.str(), err.str()};
  }

  // The system of a run that needs no form and no clock.
  CommandLineSystem SystemOver(FileSystem& files, std::ostream& out, std::ostream& err) {
    // Holds `files` by reference, so the file system has to outlive the system made here. The
    // clock stands at 0, which is why tests that go through SystemOver look for backups under
    // BackupName(..., 0, 0) and not under kBackup. The locale counts as UTF-8.
    return {files, change_directory_, [](std::int64_t) { return 0; }, true, out,
            err,   ReadInput,         [] { return std::time_t(0); }};
  }

  // Stands in for the full-screen form and notes the wait and the folder it was started with. The
  // 42 differs from the 0, 1 and 2 the commands give here, so seeing it shows that the form ran
  // and that its status was passed on unchanged.
  int RunInteractive(std::int64_t wait) {
    interactive_wait_ = wait;
    char here[4096];
    interactive_in_ = ::getcwd(here, sizeof here) != nullptr ? here : "?";
    return 42;
  }

  // The calls of one name from the log of the whole test so far, not just of the last run; an
  // empty result means that no run has made such a call yet.
  std::vector<std::string> Calls(std::string_view name) const {
    std::vector<std::string> found;
    std::copy_if(files_.calls().begin(), files_.calls().end(), std::back_inserter(found),
                 [name](const std::string& call) { return call == name; });
    return found;
  }

  // Declared first, so it is made before the other members and destroyed after them. The tests
  // name their files relatively and count on this folder being the working folder when they begin.
  testing::ScratchDirectory folder_;
  testing::FaultyFileSystem files_{RealFileSystem()};
  // A real chdir of the process, so relative names in the test itself also lead elsewhere after a
  // run with -C. errno is handed back negated, as GoToFolders expects, and turned into words
  // there.
  std::function<int(const std::string&)> change_directory_ = [](const std::string& path) {
    return ::chdir(path.c_str()) == 0 ? 0 : -errno;
  };
  // Empty until the form is started, so a test can tell "not started" from "started in some
  // folder".
  std::optional<std::string> interactive_in_;
  // A fixed time makes the names of backups predictable. Tests that spell such a name out set TZ
  // to UTC first, so that the hour in it does not depend on the zone of the machine.
  std::time_t now_ = 1798226400;  // 2026-12-25 19:20:00 UTC
  // -1 is no wait a test expects, so a form that was not started cannot pass for one given a wait
  // of 0.
  std::int64_t interactive_wait_ = -1;
};

// One run with what it starts from and what it has to leave. An absent `file_after` means
// unchanged, which is not the same as an empty string, that is a file of no bytes.
struct Case {
  std::vector<std::string> arguments;
  std::optional<std::string> file;  // DORNAKE.CFG before; none: no file
  int status;
  std::string out;
  std::string err;
  std::optional<std::string> file_after;  // none: as it was
};

TEST_F(RunCommandLineTest, CommandLinesGiveTheirOutputStatusAndFile) {
  // Some rows turn on how values are stored. "Smith, Jones & Co" is written in quotes for its
  // comma and " Smith " for its outer spaces, while an empty value is just an empty line. "é"
  // becomes the single byte 0x82 of code page 437, and an escape byte is kept in the file but
  // shown as "←". The euro sign has no byte there and is refused. In the row with two refused
  // values both are reported, and the good 7=.06 beside them is not saved either.
  const Case cases[] = {
      {{"--show"}, kAcme, 0, kAcmeShown, "", {}},
      {{"--show", "--json"}, kAcme, 0, AcmeJson("") + "\n", "", {}},
      {{"--show"},
       {},
       1,
       "",
       "dornake-setup: DORNAKE.CFG: " + WordsOf(Failure::FileNotFound) +
           " (No such file or directory)\n",
       {}},
      {{"--show", "--json"},
       "a\r\nb\r\nc\r\n",
       1,
       "",
       "dornake-setup: DORNAKE.CFG: " + WordsOf(Failure::InputPastEndOfFile) + "\n",
       {}},
      {{"--check"}, kAcme, 0, kCheckAllKept, "", {}},
      {{"--check"},
       {},
       1,
       "DORNAKE.CFG: does not load: " + WordsOf(Failure::FileNotFound) +
           " (No such file or directory)\n",
       "",
       {}},
      {{"--check"},
       "a,b,c,d,e,f,g",
       1,
       "DORNAKE.CFG: does not load: " + WordsOf(Failure::InputPastEndOfFile) + "\n",
       "",
       {}},
      {{"--set", "7=.06"},
       kAcme,
       0,
       "7 Tax Percent (.07): \".07\" -> \".06\"\nDORNAKE.CFG saved\n",
       "",
       AcmeWithTax(".06")},
      {{"--set", "tax-percent=.07", "--set", "city=Sarasota"},
       kAcme,
       0,
       "DORNAKE.CFG already holds these settings: nothing written\n",
       "",
       {}},
      {{"--set", "7=.06", "--dry-run"},
       kAcme,
       0,
       "7 Tax Percent (.07): \".07\" -> \".06\"\ndry run: DORNAKE.CFG not written\n",
       "",
       {}},
      {{"--set", "7=.06", "--json"},
       kAcme,
       0,
       "{\n  \"changed\": true,\n  \"dry_run\": false,\n  \"created\": false,\n"
       "  \"backup_file\": null,\n  \"changed_settings\": [\"tax_percent\"],\n"
       "  \"before\": " +
           AcmeJson("  ") + ",\n  \"after\": " + AcmeJson("  ", ".06") + "\n}\n",
       "",
       AcmeWithTax(".06")},
      {{"--set", "7=.07", "--json", "--dry-run"},
       kAcme,
       0,
       "{\n  \"changed\": false,\n  \"dry_run\": true,\n  \"created\": false,\n"
       "  \"backup_file\": null,\n  \"changed_settings\": [],\n"
       "  \"before\": " +
           AcmeJson("  ") + ",\n  \"after\": " + AcmeJson("  ") + "\n}\n",
       "",
       {}},
      {{"--set", "7=.06"},
       {},
       1,
       "",
       "dornake-setup: DORNAKE.CFG: " + WordsOf(Failure::FileNotFound) +
           " (No such file or directory)\n",
       {}},
      {{"--set", "1=Smith, Jones & Co", "--set", "8= Smith ", "--set", "6="},
       kAcme,
       0,
       "1 Company Name: \"Acme Tools\" -> \"Smith, Jones & Co\"\n"
       "6 First Invoice Number: \"1001\" -> \"\"\n"
       "8 Checks payable to who: \"Acme\" -> \" Smith \"\n"
       "DORNAKE.CFG saved\n",
       "",
       "\"Smith, Jones & Co\"\r\n12 Main St\r\nSarasota\r\nFL 34236\r\n555-0100\r\n\r\n.07\r\n"
       "\" Smith \"\r\n"},
      {{"--set", "3=Café", "--set", "5=\x1b[2J"},
       kAcme,
       0,
       "3 City: \"Sarasota\" -> \"Café\"\n5 Company Phone Number: \"555-0100\" -> \"←[2J\"\n"
       "DORNAKE.CFG saved\n",
       "",
       "Acme Tools\r\n12 Main St\r\nCaf\x82\r\nFL 34236\r\n\x1b[2J\r\n1001\r\n.07\r\nAcme\r\n"},
      {{"--set", "1=a \"b\", c", "--set", "2=€", "--set", "7=.06"},
       kAcme,
       2,
       "",
       "dornake-setup: company_name: refused: the value would load back as \"a \"b\"\": a value "
       "with a double quote is saved without quotes, so it may not begin with a double quote, a "
       "space or a tab, end with a space, or hold a comma or a line break\n"
       "dornake-setup: street_address: refused: code page 437 has no '€' (U+20AC)\n",
       {}},
      {{"--set", "payable_to=\x1a"},
       kAcme,
       2,
       "",
       "dornake-setup: payable_to: refused: the value holds Ctrl-Z (byte 26), which would end the "
       "file's data\n",
       {}},
      {{"--bogus", "--show"},
       kAcme,
       2,
       "",
       "dornake-setup: unrecognized option '--bogus'\n" + kTry,
       {}},
      {{"--set", "\x1b[2J=x"},
       kAcme,
       2,
       "",
       "dornake-setup: --set: no setting is named '?[2J'\n" + kTry,
       {}},
      {{"--help", "--set", "7=.06"}, kAcme, 0, HelpText(), "", {}},
      {{"--version"}, {}, 0, VersionText(), "", {}},
      {{"-C", "missing", "--show"},
       kAcme,
       1,
       "",
       "dornake-setup: cannot go to folder 'missing': No such file or directory\n",
       {}},
  };
  // The file of the last case is removed first, so a case without a file starts without one. No
  // chdir back is needed: the one row with -C names a folder that does not exist, and the process
  // stays where it was.
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& argument : c.arguments) trace += " " + Shown(argument);
    SCOPED_TRACE(trace);
    ::unlink("DORNAKE.CFG");
    if (c.file) WriteBytes("DORNAKE.CFG", *c.file);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    // "<no file>" takes the place of the bytes when the case began without a file. It is not read
    // from the disk, so that nothing was created is shown by the list of names below, which also
    // catches a temporary left behind by a save.
    const std::string after = c.file ? ReadFileBytes("DORNAKE.CFG") : "<no file>";
    EXPECT_EQ(Shown(after), Shown(c.file_after ? *c.file_after : c.file ? *c.file : "<no file>"));
    EXPECT_EQ(testing::EntryNames("."),
              c.file ? std::vector<std::string>{"DORNAKE.CFG"} : std::vector<std::string>{});
  }
}

// Arguments are parsed and values judged before the settings file is looked at, so a mistake in
// them costs no file access at all. The rows end in status 2, or 0 for --help; status 1 would mean
// the run had gone on to an action or a folder and failed there.
TEST_F(RunCommandLineTest, AUsageErrorOrARefusedValueReadsNothing) {
  WriteBytes("DORNAKE.CFG", kAcme);
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--show", "--bogus"},
                                                    {"--set", "7=€"},
                                                    {"--set", "1=\"x"},
                                                    {"-C", ".", "--set", "9=x"},
                                                    {"--help"}}) {
    const Outcome outcome = Run(arguments);
    EXPECT_NE(outcome.status, 1) << arguments.back();
  }
  // The whole log can be compared with an empty one because files_ is new for each test and
  // WriteBytes does not go through it.
  EXPECT_EQ(files_.calls(), std::vector<std::string>{});
}

// Setting what is already set must be a true no-op, so that a tool may repeat the command without
// touching the file's time or bytes.
TEST_F(RunCommandLineTest, TheSameSetAgainWritesNothingAndLeavesTheFileAlone) {
  WriteBytes("DORNAKE.CFG", kAcme);
  // The first value is stored in quotes for its comma. The second run therefore has to compare the
  // value as it loads, not the raw line, to find that nothing changes.
  const std::vector<std::string> set = {"--set", "1=Smith, Jones & Co", "--set", "7=.06"};
  ASSERT_EQ(Run(set).status, 0);
  const std::string saved = ReadFileBytes("DORNAKE.CFG");
  ASSERT_FALSE(Calls("rename").empty()) << "the first --set saves";

  // Access and modification time are both put far in the past. A rewrite with identical bytes
  // would leave the contents equal and still be caught, because it would move the modification
  // time to now.
  const struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "DORNAKE.CFG", long_ago, 0), 0);
  // Marks where the second run begins in the shared log; without it the write and rename of the
  // first run would be judged too.
  const std::size_t before = files_.calls().size();
  const Outcome again = Run(set);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "DORNAKE.CFG already holds these settings: nothing written\n");
  const std::vector<std::string> calls(files_.calls().begin() + static_cast<long>(before),
                                       files_.calls().end());
  // The file is opened for writing and locked, but never written.
  const std::set<std::string> only_looking = {"lstat", "open-write", "fcntl", "flock",
                                              "fstat", "stat",       "pread", "close"};
  // The list names what is allowed, not what is forbidden, so a new kind of call that changes
  // something fails here without anyone having to think of it first.
  for (const std::string& call : calls) EXPECT_TRUE(only_looking.contains(call)) << call;
  struct stat status {};
  ASSERT_EQ(::stat("DORNAKE.CFG", &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(ReadFileBytes("DORNAKE.CFG"), saved);
}

// A save can fail at different stages, and at each the old file must survive whole, no temporary
// may stay and no descriptor may be left open. The output stays empty too: the list of changes is
// not printed for a save that did not happen.
TEST_F(RunCommandLineTest, AFailingSaveGivesTheInteractiveRunsWordsAndKeepsTheFile) {
  struct Fault {
    std::string call;
    int error;
    std::string words;
  };
  // The reason comes in two parts: the program's own words for the failure and, in brackets, the
  // system's text for the errno. One of the program's failures can cover several errnos: EFBIG on
  // a write is told as a full disk, though the bracket says the file is too large.
  const Fault faults[] = {
      {"write", EFBIG, WordsOf(Failure::DiskFull) + " (File too large)"},
      {"fsync", EIO, WordsOf(Failure::DeviceIoError) + " (Input/output error)"},
      {"rename", EROFS, WordsOf(Failure::PermissionDenied) + " (Read-only file system)"},
      {"open-write", EACCES, WordsOf(Failure::PathFileAccessError) + " (Permission denied)"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.call);
    WriteBytes("DORNAKE.CFG", kAcme);
    // Find the call's place in a run that succeeds, then fail it there.
    testing::FaultyFileSystem counting(RealFileSystem());
    std::ostringstream out, err;
    CommandLineSystem system = SystemOver(counting, out, err);
    const std::vector<std::string> set = {"--set", "7=.06"};
    ASSERT_EQ(RunCommandLine(set, system), 0);
    // The first call of that name in a run that went well. Looking the place up keeps the test
    // working when calls are added to or taken from the save before it.
    const auto at = std::find(counting.calls().begin(), counting.calls().end(), fault.call);
    ASSERT_NE(at, counting.calls().end());
    // The counting run has saved .06. Without the old bytes back in place the next run would find
    // nothing to change and would not reach the call that is to fail.
    WriteBytes("DORNAKE.CFG", kAcme);

    testing::FaultyFileSystem faulty(RealFileSystem());
    // FailCall counts from 1 while the index counts from 0, hence the + 1: a call found at index 4
    // is the fifth. The new file system starts its own count, so the place found in the other log
    // holds here.
    faulty.FailCall(static_cast<std::size_t>(at - counting.calls().begin()) + 1, fault.error);
    std::ostringstream faulty_out, faulty_err;
    CommandLineSystem faulty_system = SystemOver(faulty, faulty_out, faulty_err);
    EXPECT_EQ(RunCommandLine(set, faulty_system), 1);
    EXPECT_EQ(faulty_out.str(), "");
    EXPECT_EQ(faulty_err.str(), "dornake-setup: DORNAKE.CFG: " + fault.words + "\n");
    EXPECT_EQ(ReadFileBytes("DORNAKE.CFG"), kAcme);
    EXPECT_EQ(testing::EntryNames("."), std::vector<std::string>{"DORNAKE.CFG"});
    EXPECT_TRUE(faulty.open_descriptors().empty());
  }
}

// Each -C is taken from where the one before it led. Messages name the file as seen from where the
// program started, because GoToFolders builds `folder` up alongside the real changes of folder.
TEST_F(RunCommandLineTest, EachDirectoryIsEnteredInTurnForTheCommandsAndTheInteractiveRun) {
  ASSERT_EQ(::mkdir("shops", 0755), 0);
  ASSERT_EQ(::mkdir("shops/north", 0755), 0);
  WriteBytes("shops/north/DORNAKE.CFG", kAcme);

  const Outcome shown = Run({"-C", "shops", "--directory=north", "--show", "--json"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, AcmeJson("") + "\n");

  // The run before left the process in shops/north, where "shops/north" could not be found. The
  // same step is repeated before each of the runs below.
  ASSERT_EQ(::chdir(folder_.path().c_str()), 0);
  const Outcome set = Run({"-C", "shops/north", "--set", "7=.06"});
  EXPECT_EQ(set.out, "7 Tax Percent (.07): \".07\" -> \".06\"\nshops/north/DORNAKE.CFG saved\n");
  EXPECT_EQ(ReadFileBytes(folder_.path() + "/shops/north/DORNAKE.CFG"), AcmeWithTax(".06"));

  ASSERT_EQ(::chdir(folder_.path().c_str()), 0);
  // An absolute folder replaces what was gathered so far instead of being joined to it, so the
  // message gives the full path.
  const Outcome missing = Run({"-C", folder_.path() + "/shops", "--check"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, folder_.path() + "/shops/DORNAKE.CFG: does not load: " +
                             WordsOf(Failure::FileNotFound) +
                             " (No such "
                             "file or directory)\n");

  ASSERT_EQ(::chdir(folder_.path().c_str()), 0);
  // With no action among the arguments the form is started, after both folders have been entered.
  // "-Cnorth" is the short option with its argument attached.
  const Outcome interactive = Run({"-C", "shops", "-Cnorth"});
  EXPECT_EQ(interactive.status, 42);
  EXPECT_EQ(interactive_in_, folder_.path() + "/shops/north");
  EXPECT_EQ(interactive.out + interactive.err, "");

  ASSERT_EQ(::chdir(folder_.path().c_str()), 0);
  // Forgets the form of the run before; otherwise its folder would still be here and the last
  // check could not tell whether the form was started again.
  interactive_in_.reset();
  const Outcome failed = Run({"-C", "shops/south"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err,
            "dornake-setup: cannot go to folder 'shops/south': No such file or directory\n");
  EXPECT_FALSE(interactive_in_.has_value()) << "the form is not started in another folder";
}

TEST_F(RunCommandLineTest, WithoutAUtf8LocaleSettingsShowAsPlainAsciiAndValuesAreBytes) {
  WriteBytes("DORNAKE.CFG", kAcme);
  // Outside a UTF-8 locale an argument is taken as the file's own bytes, so 0x82 goes in as it
  // came and is not read as broken UTF-8. The file ends up with the same bytes that "Café" gives
  // in a UTF-8 locale.
  ASSERT_EQ(Run({"--set", "3=Caf\x82", "--set", "5=\x1b[2J"}, false).status, 0);
  EXPECT_EQ(
      ReadFileBytes("DORNAKE.CFG"),
      "Acme Tools\r\n12 Main St\r\nCaf\x82\r\nFL 34236\r\n\x1b[2J\r\n1001\r\n.07\r\nAcme\r\n");
  // Bytes that are not plain ASCII and control bytes each show as one "?". This loses something on
  // the screen only; the file keeps 0x82 and the escape byte, as the JSON below shows.
  const Outcome shown = Run({"--show"}, false);
  EXPECT_NE(shown.out.find("\n3 City: Caf?\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\n5 Company Phone Number: ?[2J\n"), std::string::npos) << shown.out;
  // JSON is UTF-8 whatever the locale.
  const Outcome json = Run({"--show", "--json"}, false);
  EXPECT_NE(json.out.find("\"city\": \"Café\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"company_phone\": \"\\u001b[2J\""), std::string::npos) << json.out;
}

// Whoever reads the status must learn whether the file was saved all the same.
TEST_F(RunCommandLineTest, OutputThatCannotBeWrittenIsAFailureThatSaysWhetherTheFileWasSaved) {
  struct Unwritten {
    std::vector<std::string> arguments;
    std::string message;
    bool saved;
  };
  // Only the first --set really replaces the file, so only its message says "saved". Setting .07
  // again and the dry run leave the file as it was, and claiming a save there would mislead
  // whoever reads the message.
  const Unwritten cases[] = {
      {{"--show"}, "dornake-setup: cannot write the output\n", false},
      {{"--set", "7=.06"}, "dornake-setup: DORNAKE.CFG saved, but cannot write the output\n", true},
      {{"--set", "7=.07"}, "dornake-setup: cannot write the output\n", false},
      {{"--set", "7=.06", "--dry-run"}, "dornake-setup: cannot write the output\n", false},
  };
  for (const Unwritten& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    WriteBytes("DORNAKE.CFG", kAcme);
    std::ostringstream out, err;
    // The stream is bad before the run begins, so Flushed finds it failed before its own flush and
    // gives no system reason after the message. An errno read at that point could belong to
    // something else.
    out.setstate(std::ios::badbit);
    CommandLineSystem system = SystemOver(files_, out, err);
    EXPECT_EQ(RunCommandLine(c.arguments, system), 1);
    EXPECT_EQ(err.str(), c.message);
    // Checked on the file itself, so the words of the message are held against what really
    // happened to the bytes.
    EXPECT_EQ(ReadFileBytes("DORNAKE.CFG") != kAcme, c.saved);
  }
}

TEST_F(RunCommandLineTest, WaitGoesToTheSaveOfTheFormAndOfSet) {
  WriteBytes("DORNAKE.CFG", kAcme);
  EXPECT_EQ(Run({}).status, 42);
  EXPECT_EQ(interactive_wait_, kDefaultLockWaitMilliseconds);
  EXPECT_EQ(Run({"--wait=12"}).status, 42);
  // --wait is given in seconds and handed on in milliseconds: 12 * 1000 = 12000. The form gets the
  // same number a --set would use for its lock.
  EXPECT_EQ(interactive_wait_, 12000);
  // --set with no wait sleeps not at all when it finds the file locked by another.
  const int other = ::open("DORNAKE.CFG", O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // An flock belongs to the open file, not to the process, so this separate open makes the test
  // itself count as another program. The lock is held until `other` is closed, through both runs
  // below.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const Outcome refused = Run({"--set", "7=.06", "--wait=0"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "dornake-setup: DORNAKE.CFG: " + WordsOf(Failure::PermissionDenied) +
                             " (another program holds a lock on it)\n");
  EXPECT_EQ(files_.slept(), 0);
  const Outcome waited = Run({"--set", "7=.06", "--wait=3"});
  EXPECT_EQ(waited.status, 1);
  // slept() adds up over the test. The run with --wait=0 added nothing, so the 3000 all comes from
  // this one, which used up its three seconds before it gave up.
  EXPECT_EQ(files_.slept(), 3000);
  ::close(other);
  EXPECT_EQ(ReadFileBytes("DORNAKE.CFG"), kAcme);
}

// The options that read one value, load settings from JSON, make a missing file and keep
// a backup: status, output, the file's bytes, and the files beside it.
struct NewCase {
  std::vector<std::string> arguments;
  std::optional<std::string> file;  // DORNAKE.CFG before; none: no file
  // Left empty, no shop.json is written at all, so an empty text here does not test an empty JSON
  // file.
  std::string json;                 // the file shop.json given to --set-from
  int status;
  std::string out;
  std::string err;
  std::optional<std::string> file_after;  // none: as it was
  std::vector<std::string> entries;       // the folder's files after, shop.json left out
};

// The settings file's name, a dot, the time of now_ and a "~". Later backups of the same second
// get a number before the "~", as in "19:20:00.1~".
const std::string kBackup = "DORNAKE.CFG.2026-12-25@19:20:00~";

TEST_F(RunCommandLineTest, NewOptionsGiveTheirOutputStatusFileAndBackup) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // Eight empty settings are eight bare line ends, not an empty file: a file with fewer values
  // than eight does not load.
  const std::string empty_eight = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  const std::vector<std::string> cfg = {"DORNAKE.CFG"};
  // A few rows need a second look. In the Café row the value is: Café, "Bar". It holds double
  // quotes, so it would be saved without quotes around it, and its comma would then end it at
  // "Café" on the next load; the city given with --set is not saved either. Creating a file with
  // an empty city counts as changed although no setting differs. --backup keeps nothing when
  // nothing is written or when there was no file before.
  const NewCase cases[] = {
      {{"--get", "tax-percent"}, kAcme, "", 0, ".07\n", "", {}, cfg},
      {{"--get", "1", "--json"}, kAcme, "", 0, "\"Acme Tools\"\n", "", {}, cfg},
      {{"--get", "city"},
       {},
       "",
       1,
       "",
       "dornake-setup: DORNAKE.CFG: " + WordsOf(Failure::FileNotFound) +
           " (No such file or directory)\n",
       {},
       {}},
      {{"--get", "town"},
       kAcme,
       "",
       2,
       "",
       "dornake-setup: --get: no setting is named 'town'\n" + kTry,
       {},
       cfg},
      {{"--check", "--json"},
       kAcme,
       "",
       0,
       "{\n  \"loads\": true,\n  \"failure\": null,\n  \"survives_save\": true,\n"
       "  \"changed_by_save\": []\n}\n",
       "",
       {},
       cfg},
      {{"--check", "--json"},
       "a\r\nb\r\n",
       "",
       1,
       "{\n  \"loads\": false,\n  \"failure\": \"" + WordsOf(Failure::InputPastEndOfFile) +
           "\",\n"
           "  \"survives_save\": false,\n  \"changed_by_save\": []\n}\n",
       "",
       {},
       cfg},
      {{"--set-from", "shop.json"},
       kAcme,
       R"({"tax_percent": ".06"})",
       0,
       "7 Tax Percent (.07): \".07\" -> \".06\"\nDORNAKE.CFG saved\n",
       "",
       AcmeWithTax(".06"),
       cfg},
      {{"--set-from", "shop.json", "--set", "city=Venice"},
       kAcme,
       "{\n \"company_name\": \"Caf\\u00e9, \\\"Bar\\\"\"\n}",
       2,
       "",
       "dornake-setup: company_name: refused: the value would load back as \"Café\": a value "
       "with a double quote is saved without quotes, so it may not begin with a double quote, a "
       "space or a tab, end with a space, or hold a comma or a line break\n",
       {},
       cfg},
      {{"--set-from", "shop.json"},
       kAcme,
       R"({"tax_percent": 0.06})",
       2,
       "",
       "dornake-setup: --set-from 'shop.json': tax_percent: the value must be a JSON string, in "
       "double quotes, not a number\n",
       {},
       cfg},
      {{"--set-from", "shop.json"},
       kAcme,
       R"({"payable_to": true})",
       2,
       "",
       "dornake-setup: --set-from 'shop.json': payable_to: the value must be a JSON string, in "
       "double quotes, not true or false\n",
       {},
       cfg},
      {{"--set-from", "shop.json"},
       kAcme,
       R"({"town": "x"})",
       2,
       "",
       "dornake-setup: --set-from 'shop.json': no setting is named 'town'\n",
       {},
       cfg},
      {{"--set-from", "shop.json"},
       kAcme,
       R"({"city": "a", "city": "b"})",
       2,
       "",
       "dornake-setup: --set-from 'shop.json': city is given twice\n",
       {},
       cfg},
      {{"--set-from", "shop.json", "--set", "3=x"},
       kAcme,
       R"({"city": "a"})",
       2,
       "",
       "dornake-setup: --set-from 'shop.json': city is given by --set too\n",
       {},
       cfg},
      {{"--set-from", "shop.json"},
       kAcme,
       R"(["city"])",
       2,
       "",
       "dornake-setup: --set-from 'shop.json': the settings must be a JSON object: {\"city\": "
       "\"...\"}\n",
       {},
       cfg},
      {{"--set-from", "shop.json"},
       kAcme,
       R"({"city": "a"} x)",
       2,
       "",
       "dornake-setup: --set-from 'shop.json': nothing may follow the object\n",
       {},
       cfg},
      {{"--set-from", "missing.json"},
       kAcme,
       "",
       2,
       "",
       "dornake-setup: --set-from: cannot read 'missing.json': No such file or directory\n",
       {},
       cfg},
      {{"--set", "city=Venice", "--create"},
       {},
       "",
       0,
       "3 City: \"\" -> \"Venice\"\nDORNAKE.CFG created\n",
       "",
       "\r\n\r\nVenice\r\n\r\n\r\n\r\n\r\n\r\n",
       cfg},
      {{"--set", "city=", "--create", "--json"},
       {},
       "",
       0,
       "{\n  \"changed\": true,\n  \"dry_run\": false,\n  \"created\": true,\n"
       "  \"backup_file\": null,\n  \"changed_settings\": [],\n  \"before\": " +
           JsonOfEmpty() + ",\n  \"after\": " + JsonOfEmpty() + "\n}\n",
       "",
       empty_eight,
       cfg},
      {{"--set", "city=Venice", "--create", "--dry-run"},
       {},
       "",
       0,
       "3 City: \"\" -> \"Venice\"\ndry run: DORNAKE.CFG not created\n",
       "",
       {},
       {}},
      {{"--set", "city=Venice", "--create"},
       kAcme,
       "",
       0,
       "3 City: \"Sarasota\" -> \"Venice\"\nDORNAKE.CFG saved\n",
       "",
       "Acme Tools\r\n12 Main St\r\nVenice\r\nFL 34236\r\n555-0100\r\n1001\r\n.07\r\nAcme\r\n",
       cfg},
      {{"--set", "7=.06", "--backup"},
       kAcme,
       "",
       0,
       "7 Tax Percent (.07): \".07\" -> \".06\"\nDORNAKE.CFG saved\nthe old one kept as " +
           kBackup + "\n",
       "",
       AcmeWithTax(".06"),
       {"DORNAKE.CFG", kBackup}},
      {{"--set", "7=.07", "--backup"},
       kAcme,
       "",
       0,
       "DORNAKE.CFG already holds these settings: nothing written\n",
       "",
       {},
       cfg},
      {{"--set", "7=.06", "--backup", "--dry-run"},
       kAcme,
       "",
       0,
       "7 Tax Percent (.07): \".07\" -> \".06\"\ndry run: DORNAKE.CFG not written\n",
       "",
       {},
       cfg},
      {{"--set", "7=.06", "--backup", "--create"},
       {},
       "",
       0,
       "7 Tax Percent (.07): \"\" -> \".06\"\nDORNAKE.CFG created\n",
       "",
       "\r\n\r\n\r\n\r\n\r\n\r\n.06\r\n\r\n",
       cfg},
  };
  for (const NewCase& c : cases) {
    std::string trace;
    for (const std::string& argument : c.arguments) trace += " " + Shown(argument);
    SCOPED_TRACE(trace);
    // Everything goes, not just DORNAKE.CFG, because a case with --backup leaves a second file
    // that would upset the next case's list of names.
    for (const std::string& name : testing::EntryNames(".")) ::unlink(name.c_str());
    if (c.file) WriteBytes("DORNAKE.CFG", *c.file);
    if (!c.json.empty()) WriteBytes("shop.json", c.json);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    ::unlink("shop.json");
    // Stays empty when there was no file and none should appear; the bytes are then not looked at,
    // and the list of names alone shows that nothing was made.
    const std::optional<std::string> expected = c.file_after ? c.file_after : c.file;
    EXPECT_EQ(testing::EntryNames("."), c.entries);
    if (expected) {
      EXPECT_EQ(Shown(ReadFileBytes("DORNAKE.CFG")), Shown(*expected));
    }
    // The backup is compared with the bytes from before the run, since by now DORNAKE.CFG holds
    // the new ones. A backup can only be expected in a case that began with a file, so c.file is
    // set here.
    if (std::find(c.entries.begin(), c.entries.end(), kBackup) != c.entries.end()) {
      EXPECT_EQ(Shown(ReadFileBytes(kBackup)), Shown(*c.file)) << "the backup holds the old bytes";
    }
  }
}

// The clock does not move between the runs, so all the backups want the same name. Each must take
// the next free one and leave the earlier ones alone, or the oldest settings would be lost.
TEST_F(RunCommandLineTest, ABackupKeepsTheModeAndEveryBackupOfTheSameSecond) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  WriteBytes("DORNAKE.CFG", kAcme);
  ASSERT_EQ(::chmod("DORNAKE.CFG", 0640), 0);
  // Each run keeps what the one before it saved. Starting from .07, the first backup holds .07,
  // the second .06 and the third .05, while .04 stays in the file itself.
  for (const char* tax : {".06", ".05", ".04"}) {
    const Outcome outcome = Run({"--set", std::string("7=") + tax, "--backup", "--json"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
  }
  const std::string second = "DORNAKE.CFG.2026-12-25@19:20:00.1~";
  const std::string third = "DORNAKE.CFG.2026-12-25@19:20:00.2~";
  // The list is in byte order, so the plain name comes last: "." sorts before "~", which puts
  // "00.1~" and "00.2~" ahead of "00~".
  EXPECT_EQ(testing::EntryNames("."),
            (std::vector<std::string>{"DORNAKE.CFG", second, third, kBackup}));
  EXPECT_EQ(ReadFileBytes(kBackup), kAcme);
  EXPECT_EQ(ReadFileBytes(second), AcmeWithTax(".06"));
  EXPECT_EQ(ReadFileBytes(third), AcmeWithTax(".05"));
  struct stat status {};
  ASSERT_EQ(::stat(third.c_str(), &status), 0);
  // The mask drops the file type from st_mode and leaves the permission bits. 0640 is what the
  // settings file was given above, so this third backup shows that the mode lasts through repeated
  // saves as well.
  EXPECT_EQ(status.st_mode & 07777, 0640u);

  // The fourth backup of that second, hence ".3". With -C its name is given with the folder in
  // front, "./", so that whoever reads the JSON can find it from where the program was started.
  const Outcome json = Run({"-C", ".", "--set", "7=.03", "--backup", "--json"});
  EXPECT_NE(json.out.find("\"backup_file\": \"./DORNAKE.CFG.2026-12-25@19:20:00.3~\""),
            std::string::npos)
      << json.out;
}

TEST_F(RunCommandLineTest, ACreatedFileTakesItsModeFromTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
    ::unlink("DORNAKE.CFG");
    const testing::ScopedUmask umask(mask);
    ASSERT_EQ(Run({"--create", "--set", "city=Venice"}).status, 0);
    struct stat status {};
    ASSERT_EQ(::stat("DORNAKE.CFG", &status), 0);
    // The file starts from 0666 and the umask takes bits away: 022 gives 0644, 027 gives 0640 and
    // 077 gives 0600.
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << std::oct << mask;
  }
}

// Another program makes the file between the look for it and the new file's rename: the
// run then changes that file's settings instead of replacing them with empty ones.
TEST_F(RunCommandLineTest, AFileMadeMeanwhileIsChangedByCreateNotReplaced) {
  ::unlink("DORNAKE.CFG");
  testing::FaultyFileSystem faulty(RealFileSystem());
  // The hook acts after the run has found no file but before its own is put in place under the
  // name. An ordinary rename would replace the file that has just appeared.
  faulty.BeforeFirst("renameat2", [] { WriteBytes("DORNAKE.CFG", kAcme); });
  std::ostringstream out, err;
  CommandLineSystem system = SystemOver(faulty, out, err);
  const std::vector<std::string> create = {"--create", "--set", "city=Venice", "--json"};
  EXPECT_EQ(RunCommandLine(create, system), 0) << err.str();
  EXPECT_EQ(
      ReadFileBytes("DORNAKE.CFG"),
      "Acme Tools\r\n12 Main St\r\nVenice\r\nFL 34236\r\n555-0100\r\n1001\r\n.07\r\nAcme\r\n");
  // The report has to say what really happened: the file was another program's, and this run only
  // changed its city. The bytes above show that the other seven settings were kept.
  EXPECT_NE(out.str().find("\"created\": false"), std::string::npos) << out.str();
  EXPECT_EQ(testing::EntryNames("."), std::vector<std::string>{"DORNAKE.CFG"});
}

// A user who asks for a backup relies on it, so the save must not go ahead without one.
TEST_F(RunCommandLineTest, ABackupThatFailsWritesNothing) {
  WriteBytes("DORNAKE.CFG", kAcme);
  const std::vector<std::string> set = {"--set", "7=.06", "--backup"};
  // The backup is the first file the run creates.
  const std::size_t before = files_.calls().size();
  ASSERT_EQ(Run(set).status, 0);
  // The search begins where this run's calls begin, not at the start of the log.
  const auto at =
      std::find(files_.calls().begin() + static_cast<long>(before), files_.calls().end(), "create");
  ASSERT_NE(at, files_.calls().end());
  for (const std::string& name : testing::EntryNames(".")) ::unlink(name.c_str());
  WriteBytes("DORNAKE.CFG", kAcme);

  testing::FaultyFileSystem faulty(RealFileSystem());
  // Turns a place in the shared log into a place within the one run, counted from 1: a call at
  // index 7 of a run that began at index 5 is that run's third, 7 - 5 + 1.
  faulty.FailCall(static_cast<std::size_t>(at - files_.calls().begin()) - before + 1, ENOSPC);
  std::ostringstream out, err;
  CommandLineSystem system = SystemOver(faulty, out, err);
  EXPECT_EQ(RunCommandLine(set, system), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(ReadFileBytes("DORNAKE.CFG"), kAcme);
  EXPECT_EQ(testing::EntryNames("."), std::vector<std::string>{"DORNAKE.CFG"});
  // Only the beginning is compared, so the wording of the reason in the brackets is left open.
  EXPECT_TRUE(err.str().starts_with("dornake-setup: DORNAKE.CFG: no backup made (")) << err.str();
}

// --file names the settings file itself: what a candidate is checked as before it is put
// in place (Ansible's validate), read, and changed, its temporary and backup beside it.
TEST_F(RunCommandLineTest, FileNamesTheSettingsFileItselfForEveryAction) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  WriteBytes("sub/good", kAcme);
  WriteBytes("sub/short", "a\r\nb\r\n");
  const std::string absolute = folder_.path() + "/sub/good";
  // kCheckAllKept names DORNAKE.CFG first.
  const std::string checked = kCheckAllKept.substr(std::string("DORNAKE.CFG").size());
  // A relative --file is taken from the folder -C leads to and shown with that folder in front:
  // "-C sub" with "short" reads sub/short. An absolute one is used and shown as given, whatever -C
  // says. The last three rows are refused by the parser, so they end in status 2 with the line
  // that points to --help.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--check", "--file", "sub/good"}, 0, "sub/good" + checked, ""},
      {{"--check", "--file=" + absolute}, 0, absolute + checked, ""},
      {{"-C", "sub", "--check", "--file", absolute}, 0, absolute + checked, ""},
      {{"--check", "--file", "sub/short"},
       1,
       "sub/short: does not load: " + WordsOf(Failure::InputPastEndOfFile) + "\n",
       ""},
      {{"-C", "sub", "--check", "--file", "short"},
       1,
       "sub/short: does not load: " + WordsOf(Failure::InputPastEndOfFile) + "\n",
       ""},
      {{"--check", "--file", "sub/none"},
       1,
       "sub/none: does not load: " + WordsOf(Failure::FileNotFound) +
           " (No such file or directory)\n",
       ""},
      {{"--get", "city", "--file", "sub/good"}, 0, "Sarasota\n", ""},
      {{"--show", "--json", "--file", "sub/good"}, 0, AcmeJson("") + "\n", ""},
      {{"--show", "--file", "sub/short"},
       1,
       "",
       "dornake-setup: sub/short: " + WordsOf(Failure::InputPastEndOfFile) + "\n"},
      {{"--file", "sub/good"},
       2,
       "",
       "dornake-setup: option '--file' goes with --show, --get, --check, --set or --set-from\n" +
           kTry},
      {{"--show", "--file="}, 2, "", "dornake-setup: option '--file' needs a file name\n" + kTry},
      {{"--show", "--file=a", "--file=b"}, 2, "", "dornake-setup: --file is given twice\n" + kTry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const Outcome outcome = Run(c.arguments);
    ASSERT_EQ(::chdir(folder_.path().c_str()), 0);  // back from -C
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
  // None of the runs so far was a save, so nothing new may stand beside the folder.
  EXPECT_EQ(testing::EntryNames("."), std::vector<std::string>{"sub"});

  // A save: the new content's file is made beside the file, not in the working folder.
  std::vector<std::string> beside;
  std::vector<std::string> here;
  // Looks at both folders just before the new content is renamed into place, the moment when its
  // temporary must exist. The hook writes to the two lists by reference, and they have to be there
  // until the run below is over.
  files_.BeforeFirst("rename", [&] {
    beside = testing::EntryNames("sub");
    here = testing::EntryNames(".");
  });
  const Outcome set = Run({"--set", "7=.06", "--backup", "--file", "sub/good"});
  EXPECT_EQ(set.status, 0) << set.err;
  const std::string backup = "good.2026-12-25@19:20:00~";
  EXPECT_EQ(set.out,
            "7 Tax Percent (.07): \".07\" -> \".06\"\nsub/good saved\n"
            "the old one kept as sub/" +
                backup + "\n");
  // The four are the file, its backup, "short" and the temporary. The temporary sorts first
  // because its name begins with a dot. Being in the same folder keeps the rename within one file
  // system, where it can replace the file in one step.
  ASSERT_EQ(beside.size(), 4u) << "no temporary beside the file";
  EXPECT_TRUE(beside[0].starts_with(".good.")) << beside[0];
  EXPECT_EQ(here, std::vector<std::string>{"sub"});
  EXPECT_EQ(ReadFileBytes("sub/good"), AcmeWithTax(".06"));
  EXPECT_EQ(ReadFileBytes("sub/" + backup), kAcme);
  EXPECT_EQ(testing::EntryNames("sub"), (std::vector<std::string>{"good", backup, "short"}));

  // --create makes the file of that name, and nothing else.
  const Outcome create = Run({"--create", "--set", "city=Venice", "--file", "sub/new", "--json"});
  EXPECT_EQ(create.status, 0) << create.err;
  EXPECT_NE(create.out.find("\"created\": true"), std::string::npos) << create.out;
  EXPECT_EQ(ReadFileBytes("sub/new"), "\r\n\r\nVenice\r\n\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(testing::EntryNames("."), std::vector<std::string>{"sub"});
}

// --show --format=sh: one NAME='VALUE' line a setting, every byte kept (a shell's eval of
// them is the e2e test's).
TEST_F(RunCommandLineTest, ShowInTheShellsFormatQuotesEveryValue) {
  // The first value holds double quotes and so stands in the file without any around it; the
  // second is quoted for its outer spaces. Together they cover what a shell would act on: a single
  // quote, a dollar sign, a backslash and backquotes.
  WriteBytes("DORNAKE.CFG",
             "It's \"$HOME\"\r\n\" a\\b `x` \"\r\nCaf\x82\r\n\x1b[2J\r\n\r\n1001\r\n.07\r\n'\r\n");
  // Inside single quotes a shell takes everything as it is except the single quote. That one is
  // written by closing the quotes, adding \' and opening them again, which is why It's becomes
  // 'It'\''s.
  const std::string first =
      "company_name='It'\\''s \"$HOME\"'\n"
      "street_address=' a\\b `x` '\n";
  // The escape byte is not written raw but as a printf of its octal number, 033, set between two
  // quoted pieces, so the output is harmless to a terminal. The value before it is empty, which
  // explains the '' in front.
  const std::string last =
      "state_zip=''\"$(printf '\\033')\"'[2J'\n"
      "company_phone=''\n"
      "first_invoice_number='1001'\n"
      "tax_percent='.07'\n"
      "payable_to=''\\'''\n";
  const Outcome utf8 = Run({"--show", "--format=sh"});
  EXPECT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_EQ(utf8.out, first + "city='Café'\n" + last);
  const Outcome bytes = Run({"--show", "--format", "sh"}, false);
  // Without a UTF-8 locale the byte 0x82 cannot be shown as a letter and goes through printf too,
  // as octal 202 (2 * 64 + 2 = 130 = 0x82). Only the city's line depends on the locale, so `first`
  // and `last` serve both runs.
  EXPECT_EQ(bytes.out, first + "city='Caf'\"$(printf '\\202')\"''\n" + last);
  EXPECT_EQ(Run({"--show", "--format=json"}).out, Run({"--show", "--json"}).out);
  EXPECT_EQ(Run({"--show", "--format=text"}).out, Run({"--show"}).out);
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--show", "--format=csv"}, "option '--format' takes text, json or sh, not 'csv'"},
      {{"--show", "--json", "--format=sh"}, "--json and --format=sh cannot be combined"},
      {{"--get", "1", "--format=sh"}, "option '--format' goes with --show"},
  };
  for (const auto& [arguments, message] : refused) {
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments.back();
    EXPECT_EQ(outcome.err, "dornake-setup: " + message + "\n" + kTry);
  }
}

// Names of backups made by someone else in the same second, however many, are passed
// over: none is a reason to refuse the save, and none is touched.
TEST_F(RunCommandLineTest, BackupNamesTakenBySomeoneElseArePassedOver) {
  WriteBytes("DORNAKE.CFG", kAcme);
  std::vector<std::string> entries = {"DORNAKE.CFG"};
  // Takes the numbers 0 to 149, so 150 is the first one free. A search that gave up after a fixed
  // hundred tries would fail here.
  for (int taken = 0; taken < 150; ++taken) {
    const std::string name = BackupName("DORNAKE.CFG", now_, static_cast<std::uint64_t>(taken));
    WriteBytes(name, "someone else's");
    entries.push_back(name);
  }
  const Outcome outcome = Run({"--set", "7=.06", "--backup"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::string made = BackupName("DORNAKE.CFG", now_, 150);
  EXPECT_TRUE(outcome.out.ends_with("the old one kept as " + made + "\n")) << outcome.out;
  EXPECT_EQ(ReadFileBytes(made), kAcme);
  EXPECT_EQ(ReadFileBytes(BackupName("DORNAKE.CFG", now_, 149)), "someone else's");
  entries.push_back(made);
  // The names were added by number, but the folder is listed in byte order, where "00.10~" comes
  // before "00.2~".
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(testing::EntryNames("."), entries);
}

// The backup is the bytes the save read under its lock: a file renamed over the name
// meanwhile (by the folder's owner, say) is not what it copies.
TEST_F(RunCommandLineTest, TheBackupCopiesTheLockedFileNotTheNameOpenedAgain) {
  WriteBytes("DORNAKE.CFG", kAcme);
  WriteBytes("swapped", "someone else's bytes\r\n");
  testing::FaultyFileSystem faulty(RealFileSystem());
  // Swapped once the file is open and locked, before the load reads it.
  faulty.BeforeFirst("pread", [] { ASSERT_EQ(::rename("swapped", "DORNAKE.CFG"), 0); });
  std::ostringstream out, err;
  CommandLineSystem system = SystemOver(faulty, out, err);
  const std::vector<std::string> set = {"--set", "7=.06", "--backup"};
  EXPECT_EQ(RunCommandLine(set, system), 0) << err.str();
  // A backup made by opening the name again would hold "someone else's bytes", the file that had
  // the name by then.
  EXPECT_EQ(ReadFileBytes(BackupName("DORNAKE.CFG", 0, 0)), kAcme);
}

// A save that fails once its backup is made says so, and names the backup it left.
TEST_F(RunCommandLineTest, ASaveThatFailsAfterItsBackupNamesTheBackup) {
  WriteBytes("DORNAKE.CFG", kAcme);
  testing::FaultyFileSystem faulty(RealFileSystem());
  // By the time the new content is renamed into place the backup is already complete, so this
  // leaves a backup beside an unchanged file.
  faulty.FailEvery("rename", EIO);
  std::ostringstream out, err;
  CommandLineSystem system = SystemOver(faulty, out, err);
  const std::vector<std::string> set = {"--set", "7=.06", "--backup"};
  const std::string backup = BackupName("DORNAKE.CFG", 0, 0);  // the time SystemOver gives
  EXPECT_EQ(RunCommandLine(set, system), 1);
  EXPECT_EQ(out.str(), "");
  // Two messages: why the save failed, then where the copy is. Without the second a user would not
  // know that an extra file was left in the folder.
  EXPECT_EQ(err.str(), "dornake-setup: DORNAKE.CFG: " + WordsOf(Failure::DeviceIoError) +
                           " (Input/output error)\ndornake-setup: the old one kept as " + backup +
                           "\n");
  EXPECT_EQ(ReadFileBytes(backup), kAcme);
  EXPECT_EQ(ReadFileBytes("DORNAKE.CFG"), kAcme);
  EXPECT_EQ(testing::EntryNames("."), (std::vector<std::string>{"DORNAKE.CFG", backup}));
}

// A folder on the way to the file (one its owner may rename) swapped for a link to
// another folder once the save has looked, before it makes its files or renames: every
// later call names the file within the folder opened at the start, so nothing lands in
// the other folder and the message still names the file as it was given.
TEST_F(RunCommandLineTest, AFolderSwappedForALinkMidSaveLeadsNowhereElse) {
  struct SwapCase {
    std::vector<std::string> arguments;
    const char* moment;             // the call the swap comes just before
    const char* link;               // DORNAKE.CFG made a link to this, or nothing
    std::string out_end;            // how the output ends
    std::vector<std::string> held;  // the folder's names afterwards, as it was opened
    std::string file;               // the file's name there
  };
  const std::string backup = BackupName("DORNAKE.CFG", 0, 0);  // the time SystemOver gives
  // The swap comes at different moments: before the first file is made, before the rename, before
  // the backup, and while a new file is created. The row with a link gives no --file and reaches
  // the file through DORNAKE.CFG in the working folder. Its expected output starts with a line
  // end, so it shows that the message says "DORNAKE.CFG saved" and not the path the link leads to.
  const SwapCase cases[] = {
      {{"--set", "7=.06", "--file", "shop/sub/DORNAKE.CFG"},
       "create",
       nullptr,
       "shop/sub/DORNAKE.CFG saved\n",
       {"DORNAKE.CFG"},
       "DORNAKE.CFG"},
      {{"--set", "7=.06", "--file", "shop/sub/DORNAKE.CFG"},
       "rename",
       nullptr,
       "shop/sub/DORNAKE.CFG saved\n",
       {"DORNAKE.CFG"},
       "DORNAKE.CFG"},
      {{"--set", "7=.06", "--backup", "--file", "shop/sub/DORNAKE.CFG"},
       "create",
       nullptr,
       "shop/sub/DORNAKE.CFG saved\nthe old one kept as shop/sub/" + backup + "\n",
       {"DORNAKE.CFG", backup},
       "DORNAKE.CFG"},
      {{"--set", "7=.06"},
       "readdir",
       "shop/sub/DORNAKE.CFG",
       "\nDORNAKE.CFG saved\n",
       {"DORNAKE.CFG"},
       "DORNAKE.CFG"},
      {{"--create", "--set", "7=.06", "--file", "shop/sub/NEW.CFG"},
       "create",
       nullptr,
       "shop/sub/NEW.CFG created\n",
       {"DORNAKE.CFG", "NEW.CFG"},
       "NEW.CFG"},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(std::string(c.moment) + " " + c.arguments.back());
    // A folder of its own for each case, since a swap leaves the tree renamed and linked and the
    // next case needs it whole.
    testing::ScratchDirectory scratch;
    ASSERT_EQ(::mkdir("shop", 0755), 0);
    ASSERT_EQ(::mkdir("shop/sub", 0755), 0);
    ASSERT_EQ(::mkdir("other", 0755), 0);
    WriteBytes("shop/sub/DORNAKE.CFG", kAcme);
    WriteBytes("other/DORNAKE.CFG", kAcme);
    if (c.link != nullptr) {
      ASSERT_EQ(::symlink(c.link, "DORNAKE.CFG"), 0);
    }
    // Absolute, because a relative target of a link is looked up from the folder that holds the
    // link, here shop, and not from the working folder.
    const std::string other = scratch.path() + "/other";
    testing::FaultyFileSystem faulty(RealFileSystem());
    // Moves the real folder aside and puts a link to `other` under its old name. A later call that
    // went through the path again would land in `other`; one made within the folder already open
    // still reaches what is now shop/held.
    faulty.BeforeFirst(c.moment, [&] {
      ASSERT_EQ(::rename("shop/sub", "shop/held"), 0);
      ASSERT_EQ(::symlink(other.c_str(), "shop/sub"), 0);
    });
    std::ostringstream out, err;
    CommandLineSystem system = SystemOver(faulty, out, err);
    EXPECT_EQ(RunCommandLine(c.arguments, system), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(out.str().ends_with(c.out_end)) << out.str();
    EXPECT_TRUE(faulty.open_descriptors().empty()) << "a file was left open";
    EXPECT_EQ(testing::EntryNames("other"), std::vector<std::string>{"DORNAKE.CFG"});
    EXPECT_EQ(ReadFileBytes("other/DORNAKE.CFG"), kAcme);
    EXPECT_EQ(testing::EntryNames("shop/held"), c.held);
    const std::string saved = ReadFileBytes("shop/held/" + c.file);
    // Looks for .06 as a whole line and not for the whole file, because the created NEW.CFG has
    // the other seven settings empty while the changed files keep those of kAcme.
    EXPECT_NE(saved.find("\r\n.06\r\n"), std::string::npos) << Shown(saved);
    // The backup sorts right after DORNAKE.CFG, so it would be the second name. In the --create
    // row the second name is NEW.CFG, and there is no backup to compare.
    if (c.held.size() > 1 && c.held[1] == backup) {
      EXPECT_EQ(ReadFileBytes("shop/held/" + backup), kAcme);
    }
  }
}

}  // namespace
}  // namespace dornake
