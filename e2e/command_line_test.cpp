// The program started with arguments, as an administrator's script starts it: the
// output, status and file of whole runs, and the form of an interactive run afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/testing/failure_words.h"
#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"
#include "testing/run_program.h"

namespace dornake::e2e {
namespace {

// Looked for at run time: where it is missing, one test leaves out its JSON comparison and another
// is skipped whole.
constexpr const char* kPython = "/usr/bin/python3";

using testing::ProgramRun;
using testing::WordsOf;

ProgramRun RunSetup(const std::vector<std::string>& arguments) {
  return RunWithoutTerminal(SetupProgram(), arguments);
}

std::string Described(const ProgramRun& run) {
  return "status " + std::to_string(run.exit_status) + "\nout:\n" + run.out + "err:\n" + run.err;
}

// Each faulty command line must give status 2, an empty standard output and its message followed
// by the hint. The file is compared once at the end, which covers all the runs, including the one
// that pairs --show with a well-formed --set.
TEST(CommandLineRunTest, HelpVersionAndUsageErrorsTouchNoFile) {
  testing::TempDirectory folder;
  const std::string config = TestData("DORNAKE.CFG");
  folder.Write("DORNAKE.CFG", config);
  const std::string dir = folder.path().string();

  const ProgramRun help = RunSetup({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: dornake-setup [-C DIR] [--wait SECONDS]\n")) << help.out;
  EXPECT_EQ(help.err, "");

  const ProgramRun version = RunSetup({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  // DORNAKE_VERSION is a string literal macro, joined with its neighbours at compile time, so the
  // expected version follows the build.
  EXPECT_TRUE(version.out.starts_with("dornake-setup " DORNAKE_VERSION "\nCopyright (C) "))
      << version.out;

  const std::pair<std::vector<std::string>, std::string> errors[] = {
      {{"-C", dir, "--frobnicate"}, "dornake-setup: unrecognized option '--frobnicate'\n"},
      {{"-C", dir, "-q"}, "dornake-setup: invalid option -- 'q'\n"},
      {{"-C", dir, "--set", "7"}, "dornake-setup: option '--set' needs NAME=VALUE, not '7'\n"},
      {{"-C", dir, "--show", "--set", "7=.06"},
       "dornake-setup: --show and --set cannot be combined\n"},
  };
  for (const auto& [arguments, message] : errors) {
    const ProgramRun run = RunSetup(arguments);
    EXPECT_EQ(run.exit_status, 2) << Described(run);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, message + "Try 'dornake-setup --help'\n");
  }
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), config);
}

// Awkward values as --set takes them (UTF-8), and as the file and the form hold them.
struct Awkward {
  std::string given;
  std::string stored;  // the line of the file
  std::string shown;   // on the form
};
// The rows stand for settings 1 to 8 in order. A comma, or a blank at either end, makes the stored
// line quoted; a value with a double quote inside is stored bare. The stored bytes are code page
// 437: é is 0x82, Ñ 0xa5, ú 0xa3. The 'a' after Ñ is spelt \x61 because a plain 'a' is a hex digit
// and would be taken into the escape before it.
const Awkward kAwkward[8] = {
    {"Smith, Jones & Co", "\"Smith, Jones & Co\"", "Smith, Jones & Co"},
    {"  12 Main St", "\"  12 Main St\"", "  12 Main St"},
    {"Café Ñandú", "Caf\x82 \xa5\x61nd\xa3", "Café Ñandú"},
    {"FL 34208 ", "\"FL 34208 \"", "FL 34208 "},
    {"\x1b[31m\t½", "\x1b[31m\t\xab", "←[31m○½"},
    {"", "", ""},
    {".07 \"net\"", ".07 \"net\"", ".07 \"net\""},
    {"Say \"hi\"", "Say \"hi\"", "Say \"hi\""},
};

// One set of values goes through four stages: saved by --set, read back as JSON, drawn on the
// form, and saved again by the form. The stages build on each other in the same folder, so their
// order matters.
TEST(CommandLineRunTest, AwkwardValuesAreSavedShownAsJsonAndOnTheFormAndKeptByTheForm) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  std::vector<std::string> arguments = {"--directory=" + folder.path().string()};
  for (int n = 1; n <= 8; ++n)
    arguments.push_back("--set=" + std::to_string(n) + "=" + kAwkward[n - 1].given);
  const ProgramRun set = RunSetup(arguments);
  ASSERT_EQ(set.exit_status, 0) << Described(set);
  std::string expected_file;
  for (const Awkward& value : kAwkward) expected_file += value.stored + "\r\n";
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), expected_file);

  // What --show --json gives is what was set, read by a JSON reader of its own.
  const ProgramRun json = RunSetup({"-C", folder.path().string(), "--show", "--json"});
  ASSERT_EQ(json.exit_status, 0) << Described(json);
  // Without Python just this comparison drops out; the form is still checked below.
  if (::access(kPython, X_OK) == 0) {
    folder.Write("shown.json", json.out);
    std::string given;
    // A NUL ends each value because no command-line argument can contain one, whatever else the
    // value holds. The script's [:8] drops the empty piece that split leaves after the last NUL,
    // while the empty sixth value still counts.
    for (const Awkward& value : kAwkward) given += value.given + '\0';
    folder.Write("given", given);
    const std::string script =
        "import json, sys\n"
        "shown = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "given = open(sys.argv[2], 'rb').read().decode('utf-8').split('\\0')[:8]\n"
        "print(list(shown.values()) == given and list(shown)[0] == 'company_name')\n";
    const ProgramRun check = RunWithoutTerminal(
        kPython, {"-c", script, folder.File("shown.json"), folder.File("given")});
    EXPECT_EQ(check.out, "True\n") << check.err << json.out;
  }

  SettingTexts shown;
  for (int n = 0; n < 8; ++n) shown[static_cast<std::size_t>(n)] = kAwkward[n].shown;
  // The form starts on the file that --set has just written, so it has to read the quoted and the
  // bare lines alike.
  PtySession run(SetupSession(folder));
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  EXPECT_EQ(Differences(ExpectedForm(shown), run.Screen()), "") << run.Screen().Dump();
  // Saving without an edit must give the same bytes, or merely opening and saving the form would
  // alter values that --set had stored.
  ASSERT_TRUE(SaveUnchanged(run));
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), expected_file) << "the form's save keeps every value";
}

// The bytes make a full circle: file to JSON, JSON to UTF-8 files written by Python, those files
// to --set, and the new file to JSON again. Equal JSON at both ends shows that nothing was lost on
// the way.
TEST(CommandLineRunTest, EveryByteComesOutAsJsonAndGoesBackThroughSet) {
  if (::access(kPython, X_OK) != 0) GTEST_SKIP() << "needs python3 as a JSON reader";
  testing::TempDirectory folder;
  // Every byte a quoted item can hold: all but 0, 26 and the double quote.
  std::string all;
  // 255 candidates less two leave 253 bytes.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != 26 && byte != '"') all += static_cast<char>(byte);
  }
  SettingTexts settings = kFixtureSettings;
  // The bytes are shared between the first and last settings, 127 and 126 of them. The quotes are
  // part of the stored text: the bytes include commas, CR and LF, which would otherwise end the
  // item.
  settings[0] = "\"" + all.substr(0, 127) + "\"";
  settings[7] = "\"" + all.substr(127) + "\"";
  folder.Write("DORNAKE.CFG", ConfigBytes(settings));
  const ProgramRun json = RunSetup({"-C", folder.path().string(), "--show", "--json"});
  ASSERT_EQ(json.exit_status, 0) << Described(json);
  folder.Write("shown.json", json.out);

  // Python's own code page 437 is the measure; the values come back as UTF-8 arguments.
  const std::string script =
      "import json, sys\n"
      "shown = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "raw = open(sys.argv[2], 'rb').read()\n"
      "ok = shown['company_name'] + shown['payable_to'] == raw.decode('cp437')\n"
      "sys.stdout.buffer.write(b'ok' if ok else b'differs')\n"
      "open(sys.argv[3], 'wb').write(shown['company_name'].encode('utf-8'))\n"
      "open(sys.argv[4], 'wb').write(shown['payable_to'].encode('utf-8'))\n";
  // The unsplit bytes are the reference: the script joins the two JSON values and compares them
  // with these, decoded by Python.
  folder.Write("raw", all);
  const ProgramRun check =
      RunWithoutTerminal(kPython, {"-c", script, folder.File("shown.json"), folder.File("raw"),
                                   folder.File("one"), folder.File("eight")});
  EXPECT_EQ(check.out, "ok") << check.err << json.out;

  // The fixture goes back first, so the first and last values can be right at the end only if
  // --set wrote them.
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  const ProgramRun set = RunSetup({"-C", folder.path().string(), "--set", "1=" + folder.Read("one"),
                                   "--set", "8=" + folder.Read("eight")});
  ASSERT_EQ(set.exit_status, 0) << Described(set);
  // The values just set contain an ESC byte (27), so a report that echoed them raw would fail
  // here.
  EXPECT_EQ(set.out.find('\x1b'), std::string::npos) << "no control byte reaches the terminal";
  const ProgramRun again = RunSetup({"-C", folder.path().string(), "--show", "--json"});
  EXPECT_EQ(again.out, json.out);
}

// Equal bytes alone cannot tell a skipped write from a rewrite of the same content, so the file's
// time is checked as well.
TEST(CommandLineRunTest, ASecondIdenticalSetWritesNothing) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  const std::vector<std::string> set = {"-C",    folder.path().string(), "--set", "tax-percent=.06",
                                        "--set", "1=Smith, Jones & Co",  "--json"};
  const ProgramRun first = RunSetup(set);
  ASSERT_EQ(first.exit_status, 0) << Described(first);
  EXPECT_TRUE(first.out.starts_with("{\n  \"changed\": true,")) << first.out;
  const std::string saved = folder.Read("DORNAKE.CFG");

  // Both times are set far in the past (1000000000 seconds after the epoch), so a rewrite shows
  // even when the two runs fall within the same second.
  const struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.File("DORNAKE.CFG").c_str(), long_ago, 0), 0);
  // The same arguments again, now against a file that already holds these values: success, but
  // "changed" is false.
  const ProgramRun second = RunSetup(set);
  EXPECT_EQ(second.exit_status, 0) << Described(second);
  EXPECT_TRUE(second.out.starts_with("{\n  \"changed\": false,")) << second.out;
  struct stat status {};
  ASSERT_EQ(::stat(folder.File("DORNAKE.CFG").c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1000000000) << "the file was written again";
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), saved);
}

TEST(CommandLineRunTest, TheInteractiveRunWorksOnTheFolderOfDirectory) {
  testing::TempDirectory folder;
  testing::TempDirectory elsewhere;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  // The session is set up on one folder and -C names another. The file must change in the named
  // one, and none may appear in the other.
  SessionOptions options = SetupSession(elsewhere);
  options.arguments = {"-C", folder.path().string()};
  PtySession run(options);
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  EXPECT_EQ(Differences(ExpectedForm(kFixtureSettings), run.Screen()), "") << run.Screen().Dump();
  // Eight returns for eight entries: the first ends "Acme", the other seven pass over entries that
  // must keep their values. The last two letters are typed ahead for what comes after the form.
  run.Type("Acme\r\r\r\r\r\r\r\ryn");
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0)));
  SettingTexts changed = kFixtureSettings;
  changed[0] = "Acme";
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(changed));
  EXPECT_FALSE(elsewhere.Exists("DORNAKE.CFG"));
}

TEST(CommandLineRunTest, AFileThatMayNotBeWrittenFailsTheSetWithTheFormsWords) {
  // Root is needed to switch user, and the switch is needed because file permissions do not hold
  // root back: run as root, the save would succeed.
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run the program as nobody";
  testing::TempDirectory folder;
  const std::string config = TestData("DORNAKE.CFG");
  WriteReadOnlyFixture(folder);
  const std::string dir = folder.path().string();
  // The start of the command line that runs the program as nobody. Each run below copies it and
  // adds its own options, so the two do not mix.
  const std::vector<std::string> as_nobody = AsNobody(SetupProgram());
  std::vector<std::string> set = as_nobody;
  set.insert(set.end(), {"-C", dir, "--set", "7=.06"});
  const ProgramRun failed = RunWithoutTerminal(kDropToNobody, set);
  EXPECT_EQ(failed.exit_status, 1) << Described(failed);
  EXPECT_EQ(failed.err, "dornake-setup: " + dir + "/DORNAKE.CFG: " +
                            WordsOf(Failure::PathFileAccessError) + " (Permission denied)\n");
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), config);

  // The same user and file, but only read: --check succeeds where --set failed, so it does not ask
  // for write permission.
  std::vector<std::string> check = as_nobody;
  check.insert(check.end(), {"-C", dir, "--check"});
  const ProgramRun checked = RunWithoutTerminal(kDropToNobody, check);
  EXPECT_EQ(checked.exit_status, 0) << Described(checked) << "a read-only file loads";
}

// ulimit -f (512 bytes, room for the message but not for the settings): the save meets
// the limit as a full disk and says so; the limit's signal does not kill the run.
TEST(CommandLineRunTest, AFileSizeLimitFailsTheSetAsAFullDisk) {
  testing::TempDirectory folder;
  const std::string config = TestData("DORNAKE.CFG");
  folder.Write("DORNAKE.CFG", config);
  const std::string dir = folder.path().string();
  // Three values of 255 characters make at least 765 bytes, well over the 512 that the limit
  // allows.
  const std::string long_value(255, 'x');
  // With sh -c the first argument after the script becomes $0 and the rest "$@". exec puts the
  // program in the shell's place, so it inherits the limit and its exit status is the one tested.
  const ProgramRun run = RunWithoutTerminal(
      "/bin/sh", {"-c", "ulimit -f 1 && exec \"$0\" \"$@\"", SetupProgram(), "-C", dir, "--set",
                  "1=" + long_value, "--set", "2=" + long_value, "--set", "3=" + long_value});
  EXPECT_EQ(run.exit_status, 1) << Described(run);
  EXPECT_EQ(run.err, "dornake-setup: " + dir + "/DORNAKE.CFG: " + WordsOf(Failure::DiskFull) +
                         " (File too large)\n");
  // The old content must survive whole: a save cut off at the limit may not leave a shortened file
  // behind.
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), config);
}

// A new shop provisioned from JSON on standard input, then changed with a backup; the
// JSON's file named from where the program started, not from -C's folder.
TEST(CommandLineRunTest, ANewShopFromJsonOnStandardInputThenABackup) {
  testing::TempDirectory folder;
  const std::string dir = folder.path().string();
  folder.Write("shop.json", R"({"company_name": "Caf\u00e9 Venezia", "city": "Venice"})");
  // The folder "new" does not exist yet. --create stands for a missing file, not a missing folder,
  // so this run has to fail before mkdir makes the next one possible.
  const ProgramRun created = testing::RunProgram(
      "/bin/sh",
      {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$DIR/shop.json\"", SetupProgram(), "-C",
       dir + "/new", "--set-from", "-", "--create"},
      [&] {
        std::vector<std::string> environment = TerminalEnvironment();
        environment.push_back("DIR=" + dir);
        return environment;
      }(),
      std::filesystem::current_path());
  EXPECT_EQ(created.exit_status, 1) << Described(created) << "-C of a missing folder fails";
  ASSERT_EQ(::mkdir((dir + "/new").c_str(), 0755), 0);
  const ProgramRun made = RunWithoutTerminal(
      "/bin/sh", {"-c", "cd \"$0\" && exec \"$1\" -C new --set-from - --create --json < shop.json",
                  dir, SetupProgram()});
  EXPECT_EQ(made.exit_status, 0) << Described(made);
  EXPECT_NE(made.out.find("\"created\": true"), std::string::npos) << made.out;
  // Settings the JSON does not name become empty lines, so the file still has its eight: the first
  // and third filled, six empty.
  EXPECT_EQ(folder.Read("new/DORNAKE.CFG"),
            "Caf\x82 Venezia\r\n\r\nVenice\r\n\r\n\r\n\r\n\r\n\r\n");

  // The status and message tell two things at once. A complaint about city means shop.json was
  // found and read, though it lies in the starting folder and not in "new"; and a setting given by
  // both sources is refused, not settled by order.
  const ProgramRun changed = RunWithoutTerminal(
      "/bin/sh",
      {"-c", "cd \"$0\" && exec \"$1\" -C new --set-from shop.json --set 3=Bologna --backup", dir,
       SetupProgram()});
  EXPECT_EQ(changed.exit_status, 2) << Described(changed);
  EXPECT_EQ(changed.err, "dornake-setup: --set-from 'shop.json': city is given by --set too\n");

  const ProgramRun backed_up =
      RunSetup({"-C", dir + "/new", "--set", "3=Bologna", "--backup", "--json"});
  EXPECT_EQ(backed_up.exit_status, 0) << Described(backed_up);
  const std::size_t at = backed_up.out.find("\"backup_file\": \"");
  ASSERT_NE(at, std::string::npos) << backed_up.out;
  // The marker "backup_file": " is 16 characters long, so the name starts at at + 16 and runs up
  // to the next quote.
  const std::string name =
      backed_up.out.substr(at + 16, backed_up.out.find('"', at + 16) - at - 16);
  EXPECT_TRUE(name.starts_with(dir + "/new/DORNAKE.CFG.") && name.ends_with("~")) << name;
  // The backup holds the state before this run, with Venice still in it, which also shows that the
  // refused run above wrote nothing. Cutting dir.size() + 1 characters drops the folder and its
  // slash, as Read takes a name within the folder.
  EXPECT_EQ(folder.Read(name.substr(dir.size() + 1)),
            "Caf\x82 Venezia\r\n\r\nVenice\r\n\r\n\r\n\r\n\r\n\r\n");
  const ProgramRun got = RunSetup({"-C", dir + "/new", "--get", "city"});
  EXPECT_EQ(got.out, "Bologna\n") << Described(got);
}

// Output to a full device: the status is 1, and the message says the file was saved and
// why the output was not written.
TEST(CommandLineRunTest, OutputToAFullDeviceAfterTheSaveSaysTheFileWasSaved) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  const std::string dir = folder.path().string();
  // On /dev/full every write fails with "No space left on device". Only standard output is sent
  // there; the message comes through standard error.
  const ProgramRun run = RunWithoutTerminal(
      "/bin/sh",
      {"-c", "exec \"$0\" \"$@\" >/dev/full", SetupProgram(), "-C", dir, "--set", "1=Acme"});
  EXPECT_EQ(run.exit_status, 1) << Described(run);
  EXPECT_EQ(run.err,
            "dornake-setup: " + dir +
                "/DORNAKE.CFG saved, but cannot write the output: No space left on device\n");
  // The save comes before the output, so the new value must be in the file even though the status
  // is 1.
  SettingTexts changed = kFixtureSettings;
  changed[0] = "Acme";
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(changed));
}

// --show --format=sh read back by a real shell's eval, under a UTF-8 locale and under C:
// each value is what --set takes on that locale, so setting them again gives the same file.
TEST(CommandLineRunTest, TheShellFormatComesBackByteForByteThroughEval) {
  testing::TempDirectory folder;
  // These are texts as the file holds them. The second has its enclosing quotes, which the file
  // needs for the outer blanks and which are no part of the value that eval gives.
  SettingTexts settings = kFixtureSettings;
  // Each piece would be expanded or run by the shell if the output left it unquoted, and the
  // apostrophe would end a plain single-quoted string.
  settings[0] = "It's \"$HOME\" & `id` $(id)";
  settings[1] = "\"  back\\slash \\\\ 'x' \"";
  settings[2] = "Caf\x82 \xa5\x61nd\xa3";
  settings[3] = "\x1b[31m\tred";
  settings[5] = "";
  settings[7] = "'";
  const std::string original = ConfigBytes(settings);
  folder.Write("DORNAKE.CFG", original);
  const std::string dir = folder.path().string();
  // The eight values as eval gave them, each ended by a NUL; then the same set again.
  const std::string script =
      "LC_ALL=$1; export LC_ALL\n"
      "eval \"$(\"$0\" --show --format=sh --file \"$2/DORNAKE.CFG\")\" || exit 9\n"
      "printf '%s\\0' \"$company_name\" \"$street_address\" \"$city\" \"$state_zip\" "
      "\"$company_phone\" \"$first_invoice_number\" \"$tax_percent\" \"$payable_to\"\n"
      "printf '\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n' >\"$2/copy\"\n"
      "\"$0\" --file \"$2/copy\" --set 1=\"$company_name\" --set 2=\"$street_address\" "
      "--set 3=\"$city\" --set 4=\"$state_zip\" --set 5=\"$company_phone\" "
      "--set 6=\"$first_invoice_number\" --set 7=\"$tax_percent\" --set 8=\"$payable_to\" "
      ">/dev/null\n";
  // City is the one value that differs by locale: UTF-8 text under C.UTF-8, and under C the very
  // bytes of the file, as in settings[2].
  const std::pair<std::string, std::string> locales[] = {
      {"C.UTF-8", "Caf\u00e9 \u00d1and\u00fa"},
      {"C", settings[2]},
  };
  for (const auto& [locale, city] : locales) {
    SCOPED_TRACE(locale);
    // Inside the script $0 is the program, $1 the locale and $2 the folder. A failing eval ends it
    // with 9, so the status check comes before any comparison.
    const ProgramRun run =
        RunWithoutTerminal("/bin/sh", {"-c", script, SetupProgram(), locale, dir});
    ASSERT_EQ(run.exit_status, 0) << Described(run);
    std::string expected;
    // The second value is written out without its enclosing quotes; the others, city aside, are
    // the same in the shell as in the file.
    for (const std::string& value :
         {std::string(settings[0]), std::string("  back\\slash \\\\ 'x' "), city, settings[3],
          settings[4], settings[5], settings[6], settings[7]}) {
      expected += value + '\0';
    }
    EXPECT_EQ(run.out, expected);
    // The copy began as eight empty lines, so whatever text it holds now came through --set.
    // Equality therefore covers the quoting and the code page on the way back too.
    EXPECT_EQ(folder.Read("copy"), original) << "--set of what eval gave is the file again";
  }
}

// --check --file: a command that takes the candidate's path, for Ansible's validate.
TEST(CommandLineRunTest, CheckOfACandidateFileSaysWhetherItWouldServe) {
  testing::TempDirectory folder;
  folder.Write("good.cfg", TestData("DORNAKE.CFG"));
  // Two lines where eight are needed, so reading runs out of file at the third setting.
  folder.Write("short.cfg", "Acme\r\n12 Main St\r\n");
  const ProgramRun good = RunSetup({"--check", "--file", folder.File("good.cfg")});
  EXPECT_EQ(good.exit_status, 0) << Described(good);
  EXPECT_TRUE(good.out.starts_with(folder.File("good.cfg") + ": loads\n")) << good.out;
  const ProgramRun cut = RunSetup({"--check", "--file", folder.File("short.cfg")});
  EXPECT_EQ(cut.exit_status, 1) << Described(cut);
  EXPECT_EQ(cut.out, folder.File("short.cfg") +
                         ": does not load: " + WordsOf(Failure::InputPastEndOfFile) + "\n");
  // A check may leave nothing beside the candidate: after both runs the folder holds just the two
  // files written above.
  EXPECT_EQ(testing::EntryNames(folder.path()),
            (std::vector<std::string>{"good.cfg", "short.cfg"}));
}

}  // namespace
}  // namespace dornake::e2e
