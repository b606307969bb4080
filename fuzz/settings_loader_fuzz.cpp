// The settings loader on any bytes of DORNAKE.CFG. The first two bytes choose how the
// file is read; the rest is the file:
//
//   byte 0   bits 0-1: reads of the whole file, of 1 byte, of 7 bytes, of 256 bytes
//            bit 2: a read is interrupted (EINTR) now and then, which changes nothing
//            bit 3: read number `byte 1` fails with EIO
//            bit 4: the text storage holds `byte 1` x 256 bytes
//   byte 1   see above
//
// The load gives eight settings or fails with one of the failures a load can meet; it
// takes nothing after the eighth item; how the file comes in reads does not change what
// it gives; the file is closed afterwards; and eight settings it gives are saved so
// that they load back the same.

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "console/model/failure.h"
#include "setup/file/file_system.h"
#include "setup/file/read_item.h"
#include "setup/file/settings.h"
#include "setup/file/settings_file.h"
#include "setup/testing/memory_byte_source.h"

namespace {

using dornake::Failure;
using dornake::Settings;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "settings loader: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

constexpr int kFd = 7;

// DORNAKE.CFG in memory, handed out in reads of a chosen size; every other call fails.
// Every call of the table fails the run, but for those the load makes.
class LoadOnlyCalls : public dornake::FileSystem {
 public:
#define DORNAKE_REFUSED_CALL(type, name, logged, parameters, arguments) \
  type name parameters override {                                      \
    static_cast<void>(std::forward_as_tuple arguments);                \
    Fail("made a call that a load never makes: " logged);              \
  }
  DORNAKE_FILE_CALLS(DORNAKE_REFUSED_CALL)
#undef DORNAKE_REFUSED_CALL
};

class MemoryFileSystem final : public LoadOnlyCalls {
 public:
  MemoryFileSystem(std::string_view file, std::size_t chunk) : file_(file), chunk_(chunk) {}

  void InterruptReads() { interrupt_ = true; }
  void FailRead(std::size_t number) { failing_read_ = number; }

  std::size_t handed_out() const { return position_; }
  bool open() const { return open_; }
  int opens() const { return opens_; }

  int Open(int, const std::string& path, int flags, mode_t) override {
    Check(path == dornake::SettingsFileName, "opened another file");
    Check((flags & O_ACCMODE) == O_RDONLY && (flags & (O_CREAT | O_TRUNC)) == 0,
          "opened the file for more than reading");
    Check(!open_, "opened the file twice");
    open_ = true;
    ++opens_;
    return kFd;
  }
  ssize_t Read(int fd, std::span<std::uint8_t> buffer) override {
    Check(fd == kFd && open_, "read a file that is not open");
    ++reads_;
    if (reads_ == failing_read_) return -EIO;
    if (interrupt_ && reads_ % 3 == 1) return -EINTR;
    const std::size_t count = std::min({buffer.size(), chunk_, file_.size() - position_});
    std::memcpy(buffer.data(), file_.data() + position_, count);
    position_ += count;
    return static_cast<ssize_t>(count);
  }
  int Close(int fd) override {
    Check(fd == kFd && open_, "closed a file that is not open");
    open_ = false;
    return 0;
  }
  // DORNAKE.CFG is a regular file, by its name and once open.
  int PathStatus(int, const std::string&, struct stat& status) override {
    return FileStatus(kFd, status);
  }
  ssize_t Write(int, std::span<const std::uint8_t>) override { Fail("wrote while loading"); }
  int FileStatus(int, struct stat& status) override {
    status = {};
    status.st_mode = S_IFREG | 0644;
    status.st_nlink = 1;
    status.st_size = static_cast<off_t>(file_.size());
    return 0;
  }
  int LinkStatus(int, const std::string&, struct stat&) override { return -ENOSYS; }
  int ReadLink(int, const std::string&, std::string&) override { return -ENOSYS; }
  ssize_t WriteAt(int, std::span<const std::uint8_t>, off_t) override {
    Fail("wrote while loading");
  }
  int SizeLimit(rlim_t&) override { Fail("asked the size limit while loading"); }
  ssize_t ReadAt(int, std::span<std::uint8_t>, off_t) override { Fail("read at an offset"); }
  int Duplicate(int) override { Fail("duplicated a descriptor while loading"); }
  std::int64_t Milliseconds() override { Fail("read the clock while loading"); }
  void Sleep(std::int64_t) override { Fail("slept while loading"); }
  std::uint32_t ProcessId() override { return 1; }
  uid_t EffectiveUser() override { return 0; }

 private:
  std::string_view file_;
  std::size_t chunk_;
  std::size_t position_ = 0;
  bool open_ = false;
  int opens_ = 0;
  bool interrupt_ = false;
  std::size_t reads_ = 0;
  std::size_t failing_read_ = 0;
};

// What a load gave: the settings and the bytes taken, or the failure that ended it.
struct Loaded {
  Settings settings;
  std::size_t consumed = 0;
};
using Outcome = std::variant<Loaded, int>;

bool SameOutcome(const Outcome& a, const Outcome& b) {
  if (a.index() != b.index()) return false;
  if (const int* failure = std::get_if<int>(&a)) return *failure == std::get<int>(b);
  return std::get<Loaded>(a).settings == std::get<Loaded>(b).settings;
}

int FailureOf(const dornake::RunEnd& end) {
  Check(end.kind == dornake::RunEnd::Kind::Failure, "a load ended the run without a failure");
  return end.failure;
}

Outcome ReadFrom(std::string_view file, std::size_t chunk, std::optional<std::size_t> capacity,
                 std::size_t* handed_out = nullptr) {
  dornake::MemoryByteSource source(file, chunk);
  Loaded loaded;
  try {
    loaded.consumed =
        capacity ? dornake::ReadSettings(source, loaded.settings, dornake::StringSpace(*capacity))
                 : dornake::ReadSettings(source, loaded.settings);
  } catch (const dornake::RunEnd& end) {
    return FailureOf(end);
  }
  if (handed_out != nullptr) *handed_out = source.handed_out();
  return loaded;
}

bool OneOf(int failure, std::initializer_list<Failure> failures) {
  return std::any_of(failures.begin(), failures.end(),
                     [failure](Failure f) { return static_cast<int>(f) == failure; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::uint8_t number = data[1];
  const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);
  constexpr std::size_t kChunks[] = {SIZE_MAX, 1, 7, 256};
  const std::size_t chunk = kChunks[flags & 3u];
  const std::optional<std::size_t> capacity =
      (flags & 16u) != 0 ? std::optional<std::size_t>(std::size_t{number} * 256) : std::nullopt;

  // The file as one block: eight settings, or a failure of a load.
  const Outcome whole = ReadFrom(file, SIZE_MAX, capacity);
  if (const int* failure = std::get_if<int>(&whole)) {
    if (capacity) {
      Check(OneOf(*failure, {Failure::InputPastEndOfFile, Failure::IllegalFunctionCall,
                             Failure::OutOfStringSpace}),
            "a failure that a load cannot meet");
    } else {
      Check(OneOf(*failure, {Failure::InputPastEndOfFile, Failure::IllegalFunctionCall}),
            "a failure that a load cannot meet");
    }
  } else {
    const Loaded& loaded = std::get<Loaded>(whole);
    Check(loaded.consumed <= file.size(), "took more bytes than the file has");
    for (const std::string& value : loaded.settings.values) {
      Check(value.size() <= dornake::kLongestItem, "a setting longer than an item can be");
      Check(value.find('\0') == std::string::npos, "a byte 0 in a setting");
      Check(value.find('\x1a') == std::string::npos, "a byte 26 in a setting");
    }
    // Nothing after the eighth item: the bytes taken alone give the same.
    const Outcome prefix = ReadFrom(file.substr(0, loaded.consumed), SIZE_MAX, capacity);
    Check(SameOutcome(prefix, whole), "the bytes after the eighth item changed the settings");
    Check(std::get<Loaded>(prefix).consumed == loaded.consumed,
          "the bytes after the eighth item changed how much was taken");
    // Read a byte at a time, at most the one byte after the eighth item is looked at.
    std::size_t handed_out = 0;
    const Outcome bytewise = ReadFrom(file, 1, capacity, &handed_out);
    Check(SameOutcome(bytewise, whole), "reads of one byte gave other settings");
    Check(handed_out <= loaded.consumed + 1, "read on past the eighth item");

    // Saved, the settings load back the same, unless one holds a double quote.
    const bool quoted = std::any_of(loaded.settings.values.begin(), loaded.settings.values.end(),
                                    [](const std::string& v) { return v.find('"') != v.npos; });
    if (!quoted) {
      const std::string saved = dornake::SavedBytes(loaded.settings);
      const Outcome again = ReadFrom(saved, SIZE_MAX, std::nullopt);
      Check(SameOutcome(again, whole), "saved settings load back otherwise");
      Check(std::get<Loaded>(again).consumed == saved.size(), "a saved file is not read whole");
    }
  }
  if (chunk != SIZE_MAX) {
    Check(SameOutcome(ReadFrom(file, chunk, capacity), whole),
          "the size of reads changed the load");
  }

  // Through the file system: the same, with the file closed at the end whatever happened.
  MemoryFileSystem files(file, chunk);
  if ((flags & 4u) != 0) files.InterruptReads();
  const bool read_fails = (flags & 8u) != 0 && number != 0;
  if (read_fails) files.FailRead(number);
  Outcome through;
  try {
    Loaded loaded;
    dornake::LoadSettings(loaded.settings, files);
    through = loaded;
  } catch (const dornake::RunEnd& end) {
    through = FailureOf(end);
  }
  Check(files.opens() == 1 && !files.open(), "the file was not opened once and closed");
  if (read_fails && std::holds_alternative<int>(through) &&
      std::get<int>(through) == static_cast<int>(Failure::DeviceIoError)) {
    return 0;  // the failing read came before the eighth item was read
  }
  const Outcome unlimited = capacity ? ReadFrom(file, SIZE_MAX, std::nullopt) : whole;
  Check(SameOutcome(through, unlimited), "the load through the file system gave another outcome");
  if (const Loaded* loaded = std::get_if<Loaded>(&unlimited); loaded != nullptr && chunk == 1) {
    Check(files.handed_out() <= loaded->consumed + 1, "the file was read past the eighth item");
  }
  return 0;
}
