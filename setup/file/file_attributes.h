#pragma once

#include "setup/file/file_system.h"

namespace dornake {

// Gives the file open at `to` exactly the extended attributes of the one open at `from`:
// the POSIX ACL (system.posix_acl_access), the security label (security.selinux) and the
// user's own attributes among them. Attributes `to` has and `from` lacks (an ACL taken
// from the folder's default ACL, say) are removed. False when any of them cannot be set
// or removed, or `from`'s cannot be read: then `to` is not a faithful copy.
bool CarryAttributes(FileSystem& files, int from, int to);

// Gives the file open at `to` the attributes chattr(1) sets on the one open at `from` that
// a copy may take: no dump (d), no atime (A), synchronous (S), secure deletion (s),
// undeletable (u), compressed (c), no compression (m), no copy on write (C). Append-only
// and immutable are not among them: a file that has either is not replaced at all. False
// when `from` has any that `to` could not be given.
bool CarryFlags(FileSystem& files, int from, int to);

}  // namespace dornake
