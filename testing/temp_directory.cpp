/*
 * Makes a uniquely named folder, writes and reads files under it, and deletes the whole tree when
 * the object goes. The constructor sets path_ once, and the file methods join their names to it. A
 * failed write throws, while a failed open for reading comes back as the value kUnreadable.
 */
#include "testing/temp_directory.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace dornake::testing {

TempDirectory::TempDirectory() {
  // mkdtemp overwrites the six X's in place, so it needs a writable string, and path_ is taken
  // only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "dornake-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  // A destructor must not throw, so a failed removal lands in this code and is dropped.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDirectory::Write(std::string_view name, std::string_view bytes) const {
  const std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing sends buffered bytes out now, so a full disk shows here; a failed open does too,
  // since the stream stays in its failed state.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::filesystem::path TempDirectory::Write(std::string_view name, std::string_view bytes,
                                           std::filesystem::perms permissions) const {
  const std::filesystem::path file = Write(name, bytes);
  // Set after the bytes are written, so even a mode without write permission can be given; the
  // umask does not apply here.
  std::filesystem::permissions(file, permissions);
  return file;
}

std::string TempDirectory::Read(std::string_view name) const {
  return ReadFileBytes(path_ / name);
}

bool TempDirectory::Exists(std::string_view name) const {
  return std::filesystem::exists(path_ / name);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string(kUnreadable);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> EntryNames(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no promised order, so sorting makes the result comparable with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dornake::testing
