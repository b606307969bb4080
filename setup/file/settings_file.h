#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "setup/file/extract_value.h"
#include "setup/file/file_lock.h"
#include "setup/file/file_replace.h"
#include "setup/file/file_system.h"
#include "setup/file/read_item.h"
#include "setup/file/settings.h"

namespace dornake {

inline constexpr std::string_view SettingsFileName = "DORNAKE.CFG";

// Fills all eight settings from the file `name` (DORNAKE.CFG in the working directory by
// default); a failure ends the run. The file is open only inside the call.
void LoadSettings(Settings& settings, FileSystem& files,
                  const std::string& name = std::string(SettingsFileName));

// The eight settings from the first eight items of `source`, read no further. Gives the
// number of bytes taken from the stream.
std::size_t ReadSettings(ByteSource& source, Settings& settings, StringSpace space = StringSpace());
// The eight settings from a file's bytes held in memory, as a load of that file gives them.
void ReadSettings(std::string_view bytes, Settings& settings);

// Writes the eight settings to DORNAKE.CFG, replacing it whole; a failure ends the run.
// Waits for a lock another program holds as `wait` says.
void SaveSettings(const Settings& settings, FileSystem& files, const LockWait& wait = {});

// What to make of the settings as the file holds them (empty ones, `making` true, where
// the file is to be made): the settings to save, or nothing to save nothing.
using SettingsChange =
    std::function<std::optional<Settings>(const Settings& current, bool making)>;

// Loads DORNAKE.CFG and saves what `change` makes of it, all under the save's locks, so
// that no other save comes between the two. A file that does not load fails as a load
// does. `write` false: the file is read under a shared lock and nothing is saved.
// With `create`, a missing file is made instead, from what `change` makes of empty
// settings; where another program makes the file first, its settings are changed. A
// missing file at the end of a symbolic link is never made. `keep_old`, where given, is
// called as SaveRules says, once the change is known to be saved. `name`: the file,
// DORNAKE.CFG in the working directory by default.
void UpdateSettings(FileSystem& files, const LockWait& wait, const SettingsChange& change,
                    bool write, bool create = false, const KeepOld& keep_old = {},
                    const std::string& name = std::string(SettingsFileName));

// The bytes of the file that SaveSettings writes: each setting followed by CR LF. A
// setting that the next load would otherwise split, cut or trim, and that holds no
// double quote, is written between double quotes, which the load takes off again.
std::string SavedBytes(const Settings& settings);

}  // namespace dornake
