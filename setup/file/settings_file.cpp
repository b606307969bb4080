#include "setup/file/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "console/model/failure_sites.h"
#include "setup/file/file_failure.h"
#include "setup/file/file_io.h"
#include "setup/file/file_replace.h"

namespace dornake {

namespace {

using namespace failure_site;

// The open file, read in blocks.
class FileByteSource final : public ByteSource {
 public:
  FileByteSource(FileSystem& files, int fd) : files_(files), fd_(fd) {}

  std::size_t ReadSome(std::span<std::uint8_t> buffer) override {
    for (;;) {
      const ssize_t count = files_.Read(fd_, buffer);
      if (count == -EINTR) continue;
      if (count < 0) ReportFileFailure(files_, FileStep::Read, static_cast<int>(-count), kRead);
      return static_cast<std::size_t>(count);
    }
  }

 private:
  FileSystem& files_;
  int fd_;
};

// The file open at `fd`, read from its start whatever its offset.
class LockedFileSource final : public ByteSource {
 public:
  LockedFileSource(FileSystem& files, int fd) : files_(files), fd_(fd) {}

  std::size_t ReadSome(std::span<std::uint8_t> buffer) override {
    const ssize_t count = Retried([&] { return files_.ReadAt(fd_, buffer, offset_); });
    if (count < 0) ReportFileFailure(files_, FileStep::Read, static_cast<int>(-count), kRead);
    offset_ += count;
    return static_cast<std::size_t>(count);
  }

 private:
  FileSystem& files_;
  int fd_;
  off_t offset_ = 0;
};

// The settings of the file open at `fd`; a missing file (-1) is the load's missing file.
Settings LoadLocked(FileSystem& files, int fd) {
  if (fd < 0) ReportFileFailure(files, FileStep::OpenToRead, ENOENT, kOpenToRead);
  LockedFileSource source(files, fd);
  Settings settings;
  ReadSettings(source, settings);
  return settings;
}

// Bytes in memory as a stream.
class BufferByteSource final : public ByteSource {
 public:
  explicit BufferByteSource(std::string_view bytes) : bytes_(bytes) {}

  std::size_t ReadSome(std::span<std::uint8_t> buffer) override {
    const std::size_t count = std::min(buffer.size(), bytes_.size());
    std::memcpy(buffer.data(), bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
};

// A setting that the next load would split, cut short or trim. Between double quotes it
// comes back exactly, unless it holds a double quote itself.
bool NeedsQuotes(std::string_view value) {
  if (value.empty() || value.find('"') != std::string_view::npos) return false;
  return value.find_first_of(",\r\n") != std::string_view::npos || value.front() == ' ' ||
         value.front() == '\t' || value.back() == ' ';
}

}  // namespace

void LoadSettings(Settings& settings, FileSystem& files, const std::string& name) {
  // A FIFO would wait for a writer in open and a device (/dev/zero) give bytes for ever;
  // neither is opened: opening a device runs its driver (a tape rewinds, a watchdog
  // starts), and root loads names that others may point anywhere. Where the name can't be
  // looked at, the open says why.
  struct stat status {};
  if (files.PathStatus(name, status) == 0 && !S_ISREG(status.st_mode)) {
    ReportFailure(Failure::PathFileAccessError, kLoadNotAFile);
  }
  // Without waiting, should it have been swapped for a FIFO meanwhile.
  const int fd = OpenFile(files, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) ReportFileFailure(files, FileStep::OpenToRead, -fd, kOpenToRead);
  Descriptor file(files, fd);
  const int looked = Retried([&] { return files.FileStatus(fd, status); });
  if (looked < 0) ReportFileFailure(files, FileStep::Read, -looked, kStatusToRead);
  if (!S_ISREG(status.st_mode)) ReportFailure(Failure::PathFileAccessError, kLoadNotAFile);
  FileByteSource source(files, fd);
  ReadSettings(source, settings);
}

void ReadSettings(std::string_view bytes, Settings& settings) {
  BufferByteSource source(bytes);
  ReadSettings(source, settings);
}

std::size_t ReadSettings(ByteSource& source, Settings& settings, StringSpace space) {
  ItemReader reader(source, space);
  Settings read;
  try {
    for (int n = 1; n <= kSettingCount; ++n) read[n] = ExtractValue(reader.ReadItem());
  } catch (const std::bad_alloc&) {
    ReportFailure(Failure::OutOfStringSpace, kNoRoomForValue);
  }
  settings = std::move(read);
  return reader.consumed();
}

std::string SavedBytes(const Settings& settings) {
  std::string bytes;
  for (const std::string& value : settings.values) {
    if (NeedsQuotes(value)) {
      bytes += '"';
      bytes += value;
      bytes += '"';
    } else {
      bytes += value;
    }
    bytes += "\r\n";
  }
  return bytes;
}

void SaveSettings(const Settings& settings, FileSystem& files, const LockWait& wait) {
  ReplaceFile(files, std::string(SettingsFileName), std::string_view(SavedBytes(settings)), wait);
}

void UpdateSettings(FileSystem& files, const LockWait& wait, const SettingsChange& change,
                    bool write, bool create, const KeepOld& keep_old, const std::string& name) {
  if (!write) {
    ReadLocked(
        files, name, [&](int fd) { (void)change(LoadLocked(files, fd), false); }, wait);
    return;
  }
  ReplaceFile(
      files, name,
      [&](int fd) -> std::optional<std::string> {
        const bool making = fd < 0 && create;
        const std::optional<Settings> changed =
            change(making ? Settings() : LoadLocked(files, fd), making);
        if (!changed) return std::nullopt;
        return SavedBytes(*changed);
      },
      wait, SaveRules{keep_old, !create});
}

}  // namespace dornake
