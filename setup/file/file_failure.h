#pragma once

#include "console/model/failure.h"
#include "setup/file/file_system.h"

namespace dornake {

// What the program was doing with the file when a call failed; the same errno can mean
// different failures in different steps.
enum class FileStep {
  OpenToRead,    // opening DORNAKE.CFG for the load
  Read,          // reading it
  OpenToWrite,   // opening an existing file for the save
  Create,        // creating DORNAKE.CFG where there was none
  CreateBeside,  // creating the new content's file beside the old one
  Write,         // writing, truncating, flushing to disk, closing after writing
  Replace,       // renaming the new file over the old one
  Inspect,       // finding the file and its permissions
};

// The failure that errno `error` stands for in `step`: the one mapping of the system's
// errors onto the program's failures.
Failure FileFailure(FileStep step, int error);

// Ends the run with the failure of `error` in `step`. A file that is missing because
// the working directory itself has gone is reported as "Path not found".
[[noreturn]] void ReportFileFailure(FileSystem& files, FileStep step, int error, FailureSite site);

// The working directory has been removed since the program started.
bool WorkingDirectoryGone(FileSystem& files);

}  // namespace dornake
