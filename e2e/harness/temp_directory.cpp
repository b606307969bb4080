/*
 * Gives a test its own folder, creating it under a unique name, reading and writing files in it by
 * name, and deleting it with its contents on destruction. Failed creation, writes and reads throw,
 * so a test stops at the cause.
 */
#include "e2e/harness/temp_directory.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace dornake::e2e {

TempDirectory::TempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dornake-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer, and `pattern` then holds the
  // real name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  // With an error code, a failed removal is dropped instead of thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing first brings buffered write errors to light; a failed open or write also leaves the
  // stream failed, so one check covers all three.
  if (!out.flush()) throw std::runtime_error("cannot write " + File(name));
}

std::string TempDirectory::Read(std::string_view name) const {
  return ReadFileBytes(path_ / name);
}

bool TempDirectory::Exists(std::string_view name) const {
  return std::filesystem::exists(path_ / name);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace dornake::e2e
