#include "setup/admin/command_line.h"

#include <optional>

#include "setup/admin/setting_names.h"
#include "setup/file/file_lock.h"

namespace dornake {

namespace {

using Action = CommandLine::Action;

struct LongOption {
  std::string_view name;
  bool takes_value;
};
constexpr LongOption kLongOptions[] = {
    {"help", false}, {"version", false}, {"directory", true}, {"show", false}, {"check", false},
    {"set", true},   {"json", false},    {"dry-run", false},  {"wait", true},
};

class Parser {
 public:
  explicit Parser(std::span<const std::string> arguments) : arguments_(arguments) {}

  CommandLine Parse() {
    bool options_end = false;
    for (next_ = 0; next_ < arguments_.size() && !done();) {
      const std::string& argument = arguments_[next_++];
      if (options_end || argument.size() < 2 || argument[0] != '-') {
        Fail("unexpected argument '" + argument + "'");
      } else if (argument == "--") {
        options_end = true;
      } else if (argument.starts_with("--")) {
        Long(std::string_view(argument).substr(2));
      } else {
        Short(std::string_view(argument).substr(1));
      }
    }
    if (!done()) CheckCombination();
    return std::move(line_);
  }

 private:
  bool done() const {
    return line_.action == Action::Help || line_.action == Action::Version || failed();
  }
  bool failed() const { return line_.action == Action::UsageError; }

  void Fail(std::string error) {
    line_.action = Action::UsageError;
    line_.error = std::move(error);
  }

  void Long(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const LongOption* option = nullptr;
    for (const LongOption& known : kLongOptions) {
      if (known.name == name) option = &known;
    }
    if (option == nullptr) return Fail("unrecognized option '--" + std::string(text) + "'");
    std::optional<std::string> value;
    if (equals != std::string_view::npos) {
      if (!option->takes_value)
        return Fail("option '--" + std::string(name) + "' doesn't allow an argument");
      value = std::string(text.substr(equals + 1));
    } else if (option->takes_value) {
      if (next_ == arguments_.size())
        return Fail("option '--" + std::string(name) + "' requires an argument");
      value = arguments_[next_++];
    }
    Apply(name, value ? *value : std::string());
  }

  // Clustered short options: "-h", "-C DIR", "-CDIR".
  void Short(std::string_view text) {
    for (std::size_t i = 0; i < text.size() && !done(); ++i) {
      if (text[i] == 'h') {
        Apply("help", {});
      } else if (text[i] == 'C') {
        std::string directory(text.substr(i + 1));
        if (directory.empty()) {
          if (next_ == arguments_.size()) return Fail("option requires an argument -- 'C'");
          directory = arguments_[next_++];
        }
        return Apply("directory", directory);
      } else {
        return Fail("invalid option -- '" + std::string(1, text[i]) + "'");
      }
    }
  }

  void Apply(std::string_view name, const std::string& value) {
    if (name == "help") {
      line_.action = Action::Help;
    } else if (name == "version") {
      line_.action = Action::Version;
    } else if (name == "directory") {
      if (value.empty()) return Fail("option '--directory' needs a folder name");
      line_.directories.push_back(value);
    } else if (name == "show") {
      Choose(Action::Show, "--show");
    } else if (name == "check") {
      Choose(Action::Check, "--check");
    } else if (name == "set") {
      Choose(Action::Set, "--set");
      AddChange(value);
    } else if (name == "json") {
      line_.json = true;
    } else if (name == "dry-run") {
      line_.dry_run = true;
    } else if (name == "wait") {
      SetWait(value);
    }
  }

  void SetWait(const std::string& value) {
    int seconds = 0;
    bool digits = !value.empty() && value.size() <= 6;
    for (char c : value) {
      digits = digits && c >= '0' && c <= '9';
      if (digits) seconds = seconds * 10 + (c - '0');
    }
    if (!digits || seconds > kLongestWaitSeconds) {
      return Fail("option '--wait' needs a number of seconds from 0 to " +
                  std::to_string(kLongestWaitSeconds) + ", not '" + value + "'");
    }
    line_.wait_seconds = seconds;
  }

  void Choose(Action action, std::string_view option) {
    if (failed()) return;
    if (line_.action != Action::Interactive && line_.action != action) {
      return Fail(std::string(chosen_) + " and " + std::string(option) + " cannot be combined");
    }
    line_.action = action;
    chosen_ = option;
  }

  void AddChange(const std::string& assignment) {
    if (failed()) return;
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
      return Fail("option '--set' needs NAME=VALUE, not '" + assignment + "'");
    }
    const std::string name = assignment.substr(0, equals);
    const std::optional<int> number = SettingByName(name);
    if (!number) return Fail("--set: no setting is named '" + name + "'");
    for (const SettingChange& change : line_.changes) {
      if (change.number == *number) {
        return Fail("--set: " + std::string(SettingKey(*number)) + " is given twice");
      }
    }
    line_.changes.push_back({*number, assignment.substr(equals + 1)});
  }

  void CheckCombination() {
    if (line_.json && line_.action != Action::Show && line_.action != Action::Set) {
      Fail("option '--json' goes with --show or --set");
    } else if (line_.dry_run && line_.action != Action::Set) {
      Fail("option '--dry-run' goes with --set");
    } else if (line_.wait_seconds && line_.action != Action::Set &&
               line_.action != Action::Interactive) {
      Fail("option '--wait' goes with --set or the form");
    }
  }

  std::span<const std::string> arguments_;
  std::size_t next_ = 0;
  CommandLine line_;
  std::string_view chosen_;
};

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
  return Parser(arguments).Parse();
}

std::string HelpText() {
  std::string text =
      "Usage: dornake-setup [-C DIR] [--wait=SECONDS]\n"
      "  or:  dornake-setup [-C DIR] --show [--json]\n"
      "  or:  dornake-setup [-C DIR] --check\n"
      "  or:  dornake-setup [-C DIR] --set NAME=VALUE... [--dry-run] [--json]\n"
      "                     [--wait=SECONDS]\n"
      "Maintain DORNAKE.CFG, the configuration file of the Dornake invoicing application.\n"
      "Without --show, --check or --set, edit the settings on the full-screen form.\n"
      "\n"
      "  -C, --directory=DIR   use DIR/DORNAKE.CFG (and DIR/DORNAKE2.DOC) instead of\n"
      "                        the current folder's\n"
      "      --show            print the eight settings, one a line\n"
      "      --check           tell whether DORNAKE.CFG loads and every setting would\n"
      "                        survive a save unchanged\n"
      "      --set NAME=VALUE  change a setting and save; may be given for several\n"
      "                        settings, which are saved together\n"
      "      --dry-run         with --set: tell what would change, write nothing\n"
      "      --json            with --show or --set: answer in JSON\n"
      "      --wait=SECONDS    with --set or the form: wait so long for DORNAKE.CFG\n"
      "                        while another program locks it (0: not at all;\n"
      "                        " +
      std::to_string(kDefaultLockWaitMilliseconds / 1000) +
      " by default), then fail with \"Permission denied\"\n"
      "  -h, --help            print this help and exit\n"
      "      --version         print the version and exit\n"
      "\n"
      "NAME is a setting's number or its name ('-' may stand for '_'):\n";
  for (int n = 1; n <= kSettingCount; ++n) {
    std::string line = "  " + std::to_string(n) + "  " + std::string(SettingKey(n));
    line.resize(28, ' ');
    text += line + LabelName(n) + "\n";
  }
  text +=
      "VALUE is UTF-8 on a UTF-8 locale and is stored in code page 437.\n"
      "\n"
      "Exit status: 0 done (also when nothing needed changing), 1 DORNAKE.CFG failed to\n"
      "load or save, or its output could not be written (\"saved, but\" says the file\n"
      "was saved), 2 a usage error or a value that cannot be stored.\n"
      "See dornake-setup(1) for more.\n";
  return text;
}

std::string VersionText() {
  return std::string(ProgramName) + " " DORNAKE_VERSION "\n";
}

}  // namespace dornake
