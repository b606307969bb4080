// Runs of the program that save the same DORNAKE.CFG at the same moment, with readers
// reading it all the while: every round ends with the file whole, holding the settings
// of one of the runs. Saved by rename a reader never sees anything else; saved in place
// (the file has a second name) the runs take turns under their lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/testing/failure_words.h"
#include "e2e/testing/setup_run.h"
#include "testing/temp_directory.h"

namespace dornake::e2e {
namespace {

using testing::WordsOf;

constexpr int kRunTimeoutMs = 30000;
constexpr int kReaders = 2;

// What saver `i` saves: setting 1 names it, setting 2 has a length of its own, so that
// files of different runs differ in length too.
SettingTexts SettingsOf(int saver) {
  SettingTexts settings = kFixtureSettings;
  settings[0] = "Saver " + std::to_string(saver);
  settings[1] = std::string(static_cast<std::size_t>(5 + (saver * 37) % 200),
                            static_cast<char>('a' + saver % 26));
  return settings;
}

// The keys that type both settings over the old ones, keep the rest, save, and decline
// the manual.
std::string KeysOf(int saver) {
  const SettingTexts settings = SettingsOf(saver);
  return settings[0] + "\r" + settings[1] + "\r" + std::string(6, '\r') + "YN";
}

// Savers started together: each waits, already forked, until the gate opens.
class Savers {
 public:
  Savers(const testing::TempDirectory& folder, int count) {
    int gate[2];
    if (::pipe2(gate, O_CLOEXEC) != 0) return;
    const std::string program = SetupProgram();
    for (int i = 0; i < count; ++i) {
      folder.Write("keys" + std::to_string(i), KeysOf(i));
      const std::string keys = folder.File("keys" + std::to_string(i));
      const std::string output = folder.File("output" + std::to_string(i));
      const std::string directory = folder.path().string();
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(gate[1]);
        char byte;
        while (::read(gate[0], &byte, 1) < 0) {
        }
        // A session of its own: no terminal, the keys from the file.
        ::setsid();
        const int in = ::open(keys.c_str(), O_RDONLY);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (in < 0 || out < 0 || ::chdir(directory.c_str()) != 0) ::_exit(120);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execl(program.c_str(), "dornake-setup", static_cast<char*>(nullptr));
        ::_exit(121);
      }
      if (child > 0) children_.push_back(child);
    }
    ::close(gate[0]);
    gate_ = gate[1];
  }
  ~Savers() {
    Open();
    for (const pid_t child : children_) ::kill(child, SIGKILL);
    for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
  }

  void Open() {
    if (gate_ >= 0) ::close(gate_);
    gate_ = -1;
  }

  // The exit statuses, in the order started; -1 for a run that did not exit by itself.
  std::vector<int> Wait() {
    std::vector<int> statuses;
    for (const pid_t child : children_) {
      const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
      if (pidfd >= 0) {
        pollfd exited{pidfd, POLLIN, 0};
        if (::poll(&exited, 1, kRunTimeoutMs) != 1) ::kill(child, SIGKILL);
        ::close(pidfd);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    children_.clear();
    return statuses;
  }

 private:
  std::vector<pid_t> children_;
  int gate_ = -1;
};

// Reads the file over and over on threads of its own until stopped; keeps every read
// that was not one of `allowed`.
class Readers {
 public:
  Readers(const std::string& path, const std::set<std::string>& allowed) {
    for (int i = 0; i < kReaders; ++i) {
      threads_.emplace_back([this, path, &allowed] {
        while (!stop_) {
          const std::string content = testing::ReadFileBytes(path);
          ++reads_;
          if (allowed.count(content) == 0) ++torn_;
        }
      });
    }
  }
  ~Readers() { Stop(); }

  void Stop() {
    stop_ = true;
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }
  int torn() const { return torn_; }
  int reads() const { return reads_; }

 private:
  std::vector<std::thread> threads_;
  std::atomic<bool> stop_{false};
  std::atomic<int> torn_{0};
  std::atomic<int> reads_{0};
};

TEST(ConcurrentSavesTest, TheFileEndsWholeWithTheSettingsOfOneRunEveryRound) {
  struct Case {
    const char* name;
    bool in_place;
    int savers;
    int rounds;
  };
  const Case cases[] = {
      {"two by rename", false, 2, 25},
      {"ten by rename", false, 10, 8},
      {"two in place", true, 2, 25},
      {"ten in place", true, 10, 8},
  };
  for (const Case& c : cases) {
    std::set<std::string> whole{ConfigBytes(kFixtureSettings)};
    for (int i = 0; i < c.savers; ++i) whole.insert(ConfigBytes(SettingsOf(i)));
    int reads = 0;
    for (int round = 1; round <= c.rounds; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      testing::TempDirectory folder;
      folder.Write("DORNAKE.CFG", ConfigBytes(kFixtureSettings));
      if (c.in_place) {
        ASSERT_EQ(::link(folder.File("DORNAKE.CFG").c_str(), folder.File("SECOND.CFG").c_str()), 0);
      }
      Savers savers(folder, c.savers);
      Readers readers(folder.File("DORNAKE.CFG"), whole);
      savers.Open();
      const std::vector<int> statuses = savers.Wait();
      readers.Stop();
      reads += readers.reads();

      for (std::size_t i = 0; i < statuses.size(); ++i) {
        const std::string output = folder.Read("output" + std::to_string(i));
        // The load takes no lock, as the invoicing application takes none: in place, it
        // may meet another run's write half done.
        const bool load_met_a_write =
            c.in_place && statuses[i] == 1 &&
            output.rfind("\r\n" + WordsOf(Failure::InputPastEndOfFile), 0) == 0;
        EXPECT_TRUE(statuses[i] == 0 || load_met_a_write)
            << "saver " << i << ": status " << statuses[i] << ", " << output;
      }
      const std::string content = folder.Read("DORNAKE.CFG");
      EXPECT_TRUE(content != ConfigBytes(kFixtureSettings) && whole.count(content) == 1)
          << ::testing::PrintToString(content);
      if (c.in_place) {
        EXPECT_EQ(folder.Read("SECOND.CFG"), content) << "the names parted";
      } else {
        // Read while the runs saved, the file was always one whole version or another.
        EXPECT_EQ(readers.torn(), 0) << "of " << readers.reads() << " reads";
      }
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("keys", 0) != 0 && name.rfind("output", 0) != 0) names.push_back(name);
      }
      std::sort(names.begin(), names.end());
      std::vector<std::string> expected{"DORNAKE.CFG"};
      if (c.in_place) expected.push_back("SECOND.CFG");
      EXPECT_EQ(names, expected) << "a temporary file was left behind";
    }
    RecordProperty(std::string(c.name) + " reads", reads);
  }
}

}  // namespace
}  // namespace dornake::e2e
