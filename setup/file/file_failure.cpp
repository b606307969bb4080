#include "setup/file/file_failure.h"

#include <cerrno>

namespace dornake {

namespace {

bool Transferring(FileStep step) {
  return step == FileStep::Read || step == FileStep::Write;
}

// What an error without a meaning of its own gives in each step.
Failure OtherFailure(FileStep step) {
  switch (step) {
    case FileStep::OpenToRead:
      return Failure::FileNotFound;
    case FileStep::OpenToWrite:
    case FileStep::Create:
    case FileStep::CreateBeside:
      return Failure::PathFileAccessError;
    case FileStep::Read:
    case FileStep::Write:
    case FileStep::Replace:
    case FileStep::Inspect:
      break;
  }
  return Failure::DeviceIoError;
}

}  // namespace

Failure FileFailure(FileStep step, int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      // A missing file when loading; a missing folder on the way to the file when saving.
      if (Transferring(step)) return OtherFailure(step);
      return step == FileStep::OpenToRead ? Failure::FileNotFound : Failure::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return Failure::PathFileAccessError;
    case EROFS:
    // Another program holds the file: running it, or a mandatory lock.
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return Failure::PermissionDenied;
    case EMFILE:
    case ENFILE:
    case ENOMEM:
      // No free handle: the load reports any failed open as a missing file.
      if (Transferring(step) || step == FileStep::OpenToRead) return OtherFailure(step);
      return Failure::TooManyFiles;
    case ENOSPC:
    case EDQUOT:
      // No room for the new file's entry in its folder.
      if (step == FileStep::Create) return Failure::TooManyFiles;
      return Failure::DiskFull;
    case EFBIG:
      return Failure::DiskFull;
    case EIO:
      return Failure::DeviceIoError;
    case ENOMEDIUM:
      return Failure::DiskNotReady;
    case EMEDIUMTYPE:
      return Failure::DiskMediaError;
    default:
      return OtherFailure(step);
  }
}

bool WorkingDirectoryGone(FileSystem& files) {
  struct stat status {};
  const int result = files.PathStatus(AT_FDCWD, ".", status);
  // A removed directory that is still the working directory has no links left.
  return result == -ENOENT || (result == 0 && status.st_nlink == 0);
}

void ReportFileFailure(FileSystem& files, FileStep step, int error, FailureSite site) {
  if (error == ENOENT && WorkingDirectoryGone(files)) {
    ReportFailure(Failure::PathNotFound, site, error);
  }
  ReportFailure(FileFailure(step, error), site, error);
}

}  // namespace dornake
