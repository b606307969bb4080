#pragma once

#include "setup/file/file_system.h"

namespace dornake {

// Gives the file open at `to` exactly the extended attributes of the one open at `from`:
// the POSIX ACL (system.posix_acl_access), the security label (security.selinux) and the
// user's own attributes among them. Attributes `to` has and `from` lacks (an ACL taken
// from the folder's default ACL, say) are removed. False when any of them cannot be set
// or removed, or `from`'s cannot be read: then `to` is not a faithful copy.
bool CarryAttributes(FileSystem& files, int from, int to);

}  // namespace dornake
