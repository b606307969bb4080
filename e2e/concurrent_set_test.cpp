// Runs of --set (and a form) that save one DORNAKE.CFG at the same moment: each loads the
// file again once it holds the lock and changes only its own settings, so every change
// reported saved is there at the end, and a reader meanwhile reads the old file or a
// new one, whole. The runs are held at a lock until all of them wait for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/lock_holder.h"
#include "e2e/testing/setup_run.h"
#include "setup/file/settings_file.h"

namespace dornake::e2e {
namespace {

constexpr int kRounds = 8;
constexpr std::chrono::milliseconds kRunTimeout{30000};

struct Saver {
  int setting = 0;    // 1 to 8; 0 for the form, which sets setting 1 to "Form"
  std::string value;  // for --set
};

// Whether `bytes` is a whole file of eight lines, each the old value or one of the values
// that some run gives that setting.
bool Whole(const std::string& bytes, const std::vector<std::set<std::string>>& allowed) {
  std::size_t start = 0;
  for (const std::set<std::string>& values : allowed) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos || values.count(bytes.substr(start, end - start)) == 0) {
      return false;
    }
    start = end + 2;
  }
  return start == bytes.size();
}

// Reads the file over and over until stopped, counting the reads that were not whole.
class Reader {
 public:
  Reader(std::string path, const std::vector<std::set<std::string>>& allowed)
      : thread_([this, path = std::move(path), &allowed] {
          while (!stop_) {
            ++reads_;
            if (!Whole(testing::ReadFileBytes(path), allowed)) ++torn_;
          }
        }) {}
  ~Reader() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int torn() const { return torn_; }
  int reads() const { return reads_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> torn_{0};
  std::atomic<int> reads_{0};
  std::thread thread_;
};

TEST(ConcurrentSetTest, EveryChangeReportedSavedIsThereAndEveryReadIsWhole) {
  struct Case {
    const char* name;
    std::vector<Saver> runs;
  };
  std::vector<Saver> different;
  std::vector<Saver> same;
  std::vector<Saver> with_form{{0, ""}};
  for (int n = 1; n <= 8; ++n) {
    different.push_back({n, "Changed " + std::to_string(n)});
    same.push_back({1, "Company " + std::to_string(n)});
    if (n > 1) with_form.push_back({n, "Changed " + std::to_string(n)});
  }
  const Case cases[] = {
      {"--set of eight different settings", different},
      {"--set of one setting eight times", same},
      {"--set of seven settings and the form", with_form},
  };
  for (const Case& c : cases) {
    std::vector<std::set<std::string>> allowed;
    for (const std::string& old : kFixtureSettings) allowed.push_back({old});
    for (const Saver& run : c.runs) {
      allowed[static_cast<std::size_t>(std::max(run.setting, 1) - 1)].insert(
          run.setting == 0 ? "Form" : run.value);
    }
    for (int round = 1; round <= kRounds; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      testing::TempDirectory folder;
      folder.Write("DORNAKE.CFG", ConfigBytes(kFixtureSettings));
      folder.Write("keys", "Form\r" + std::string(7, '\r') + "YN");
      LockHolder gate(folder.File("DORNAKE.CFG"), LockKind::Flock);
      ASSERT_TRUE(gate.holding());
      std::vector<std::unique_ptr<PtySession>> sessions;
      for (const Saver& run : c.runs) {
        SessionOptions options = SetupSession(folder);
        if (run.setting == 0) {
          options.arguments = {"--wait=60"};
          options.standard_input_file = folder.File("keys");
        } else {
          options.arguments = {"--set", std::to_string(run.setting) + "=" + run.value, "--wait=60"};
        }
        sessions.push_back(std::make_unique<PtySession>(options));
      }
      for (const auto& session : sessions) {
        ASSERT_TRUE(Sleeping(session->pid(), kWaitTimeout)) << "a run does not wait at the lock";
      }
      Reader reader(folder.File("DORNAKE.CFG"), allowed);
      gate.Release();
      for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (c.runs[i].setting != 0) {
          EXPECT_TRUE(
              ScreenReaches(*sessions[i], ScreenContains("DORNAKE.CFG saved"), kRunTimeout));
        }
        EXPECT_EQ(sessions[i]->WaitExit(kRunTimeout), ExitStatus::Exited(0)) << "run " << i;
      }
      reader.Stop();
      EXPECT_EQ(reader.torn(), 0) << "of " << reader.reads() << " reads";

      const std::string content = folder.Read("DORNAKE.CFG");
      ASSERT_TRUE(Whole(content, allowed)) << ::testing::PrintToString(content);
      Settings saved;
      ReadSettings(content, saved);
      if (c.runs.front().setting == 0) {
        EXPECT_EQ(saved[1], "Form");
      } else if (c.runs.front().setting == c.runs.back().setting) {
        EXPECT_NE(saved[1], kFixtureSettings[0]) << "one of the values is there";
      } else {
        for (const Saver& run : c.runs) EXPECT_EQ(saved[run.setting], run.value);
      }
    }
  }
}

}  // namespace
}  // namespace dornake::e2e
