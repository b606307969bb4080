/*
 * Carries out COPY to the printer by checking the operands, finding the file and passing it to
 * PrintFile. The operand count and the device are checked before the disk is touched, so a wrong
 * device is reported even when the file is missing too. FindSource tries the exact name before it
 * lists the folder, and its result decides between printing and one of three messages.
 */
#include "command/copy_command.h"

#include "command/print_spooler.h"

namespace dornake::command {

namespace {

Source Found(const std::string& path, CommandSystem& system) {
  switch (system.KindOf(path)) {
    case PathKind::File:
      return {SourceLookup::Found, path};
    case PathKind::Missing:
      return {SourceLookup::Missing, path};
    case PathKind::Directory:
    case PathKind::Other:
      return {SourceLookup::NotAFile, path};
  }
  return {SourceLookup::Missing, path};
}

}  // namespace

bool IsFirstPrinter(std::string_view name) {
  // One colon at most is dropped, so "LPT1:" matches while "LPT1::" becomes "LPT1:" and does not.
  if (name.ends_with(':')) name.remove_suffix(1);
  return SameIgnoringCase(name, "LPT1") || SameIgnoringCase(name, "PRN");
}

Source FindSource(const std::string& name, CommandSystem& system) {
  Source as_written = Found(name, system);
  // A folder or device with this exact name also ends the search; other spellings are tried only
  // when nothing has the name.
  if (as_written.lookup != SourceLookup::Missing) return as_written;

  const std::size_t slash = name.rfind('/');
  // The folder keeps its slash so that it can be joined to an entry again: "docs/MANUAL.DOC"
  // splits into "docs/" and "MANUAL.DOC".
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  // An empty name, or one that ends in a slash, leaves nothing to compare with the entries.
  if (last.empty()) return as_written;
  const std::optional<std::vector<std::string>> entries =
      system.ListDirectory(folder.empty() ? "." : folder);
  if (!entries) return as_written;

  std::string match;
  int matches = 0;
  for (const std::string& entry : *entries) {
    if (!SameIgnoringCase(entry, last)) continue;
    match = entry;
    ++matches;
  }
  if (matches == 0) return as_written;
  // With several candidates none is picked, and the name is given back as it was typed.
  if (matches > 1) return {SourceLookup::Ambiguous, name};
  // The kind is looked up again because the matching entry may be a folder.
  return Found(folder + match, system);
}

int CopyCommand(const std::vector<std::string>& operands, const CommandContext& context) {
  if (operands.size() != 2) {
    context.err << kMessagePrefix << "COPY takes a file and a printer: COPY <file> LPT1:\n";
    return kCommandNotUnderstood;
  }
  const std::string& name = operands[0];
  const std::string& device = operands[1];
  if (!IsFirstPrinter(device)) {
    context.err << kMessagePrefix << device
                << ": COPY here copies only to the printer (LPT1: or PRN)\n";
    return kCommandNotUnderstood;
  }

  const Source source = FindSource(name, context.system);
  switch (source.lookup) {
    case SourceLookup::Found:
      break;
    case SourceLookup::Missing:
      context.err << kMessagePrefix << name << ": no such file, nothing printed\n";
      return kCommandFailed;
    case SourceLookup::NotAFile:
      context.err << kMessagePrefix << name << ": not a file, nothing printed\n";
      return kCommandFailed;
    case SourceLookup::Ambiguous:
      context.err << kMessagePrefix << name
                  << ": more than one file has this name in other cases, nothing printed\n";
      return kCommandFailed;
  }
  // The spooler needs the spelling on disk, while messages use the name the user typed.
  return PrintFile(source.path, name, context);
}

}  // namespace dornake::command
