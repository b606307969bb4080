/*
 * Answers the interpreter's system calls from a map of paths, and records programs and prompts
 * instead of acting on them. A test adds its files and folders first; KindOf, ListDirectory and
 * IsProgram then read that same map, while RunProgram does not consult it. Folders are compared in
 * one form: with a closing slash, or empty for the working folder.
 */
#include "command/testing/fake_command_system.h"

namespace dornake::command::testing {

namespace {

// "docs/a" lies in "docs/", "a" in "" (the working folder).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string AsFolder(std::string directory) {
  if (directory == ".") return "";
  if (!directory.empty() && !directory.ends_with('/')) directory += '/';
  return directory;
}

}  // namespace

void FakeCommandSystem::AddFile(const std::string& path, bool runnable) {
  entries_[path] = {PathKind::File, runnable};
}

void FakeCommandSystem::AddFolder(const std::string& path) {
  entries_[path] = {PathKind::Directory, false};
}

PathKind FakeCommandSystem::KindOf(const std::string& path) {
  const auto found = entries_.find(path);
  if (found != entries_.end()) return found->second.kind;
  // A folder that holds entries exists even when it was not added itself.
  const std::string folder = AsFolder(path);
  for (const auto& [name, entry] : entries_) {
    // The closing slash keeps "docs2/a" from making "docs" a folder; the empty name is left out
    // because every path starts with it.
    if (!folder.empty() && name.starts_with(folder)) return PathKind::Directory;
  }
  return PathKind::Missing;
}

std::optional<std::vector<std::string>> FakeCommandSystem::ListDirectory(
    const std::string& directory) {
  const std::string folder = AsFolder(directory);
  if (!folder.empty() && KindOf(folder.substr(0, folder.size() - 1)) != PathKind::Directory) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) {
    // Only direct entries match: "docs/sub/a" lies in "docs/sub/", so listing "docs" shows "sub"
    // only if it was added itself.
    if (FolderOf(name) == folder) names.push_back(name.substr(folder.size()));
  }
  return names;
}

bool FakeCommandSystem::IsProgram(const std::string& path) {
  const auto found = entries_.find(path);
  return found != entries_.end() && found->second.kind == PathKind::File && found->second.runnable;
}

ProgramEnd FakeCommandSystem::RunProgram(const std::string& program,
                                         const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& environment) {
  runs.push_back({program, arguments, environment});
  return next_end;
}

void FakeCommandSystem::WaitForKey(std::string_view prompt) {
  // Recorded before the callback runs, which can thus already see the prompt.
  key_prompts.emplace_back(prompt);
  if (on_key_wait) on_key_wait();
}

}  // namespace dornake::command::testing
