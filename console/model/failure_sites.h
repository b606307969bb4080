#pragma once

#include <cstddef>

#include "console/model/failure.h"

namespace dornake {

// Every place that raises a failure, one line each: its name and the "SSSS:OOOO" its
// report shows. Two sites never share a pair, or two reports could not be told apart.
#define DORNAKE_FAILURE_SITES(X)            \
  /* The console's arguments. */            \
  X(kBadWidth, 0x0F21, 0x0012)              \
  X(kBadColour, 0x0F21, 0x0046)             \
  X(kBadPosition, 0x0F21, 0x0089)           \
  /* The load of the settings file. */      \
  X(kOpenToRead, 0x1001, 0x0024)            \
  X(kRead, 0x1002, 0x0067)                  \
  X(kPastEnd, 0x1003, 0x0042)               \
  X(kNoStringSpace, 0x1004, 0x0117)         \
  X(kItemTooLong, 0x1005, 0x0131)           \
  X(kNoRoomForValue, 0x1006, 0x0152)        \
  X(kLoadNotAFile, 0x1007, 0x0175)          \
  X(kStatusToRead, 0x1008, 0x0198)          \
  /* The save of the settings file. */      \
  X(kFindFile, 0x1010, 0x0208)              \
  X(kLinkLoop, 0x1011, 0x0226)              \
  X(kOpenOld, 0x1012, 0x0251)               \
  X(kStatusOld, 0x1013, 0x0270)             \
  X(kCreate, 0x1014, 0x0293)                \
  X(kKeepMode, 0x1015, 0x02B6)              \
  X(kWrite, 0x1016, 0x02D4)                 \
  X(kSync, 0x1017, 0x02F1)                  \
  X(kClose, 0x1018, 0x0312)                 \
  X(kRename, 0x1019, 0x0335)                \
  X(kWriteInPlace, 0x101A, 0x0358)          \
  X(kTruncateInPlace, 0x101B, 0x0377)       \
  X(kSyncInPlace, 0x101C, 0x0394)           \
  X(kSaveNotAFile, 0x101E, 0x03D0)          \
  X(kKeptMoving, 0x1020, 0x040B)            \
  X(kReserve, 0x1021, 0x0429)               \
  X(kReadOld, 0x1022, 0x0447)               \
  X(kLockRecord, 0x1023, 0x0462)            \
  X(kLockWhole, 0x1024, 0x0481)             \
  X(kLockWaitOver, 0x1025, 0x049F)          \
  X(kNoWriteBit, 0x1026, 0x04BD)            \
  X(kLinkRefused, 0x1027, 0x04DA)           \
  X(kCreateThroughLink, 0x1028, 0x04F8)     \
  /* The entry line and the single key. */  \
  X(kEntryInputEnded, 0x1107, 0x0214)       \
  X(kEntryInputFailed, 0x1108, 0x0236)      \
  X(kKeyInputFailed, 0x1109, 0x0259)        \
  /* The print of the manual. */            \
  X(kInterpreterNotStarted, 0x1205, 0x0031) \
  X(kInterpreterNoMemory, 0x1205, 0x0047)

namespace failure_site {
#define DORNAKE_FAILURE_SITE_CONSTANT(name, segment, offset) \
  inline constexpr FailureSite name{segment, offset};
DORNAKE_FAILURE_SITES(DORNAKE_FAILURE_SITE_CONSTANT)
#undef DORNAKE_FAILURE_SITE_CONSTANT
}  // namespace failure_site

// Every site, in the order of the table.
inline constexpr FailureSite kFailureSites[] = {
#define DORNAKE_FAILURE_SITE_ENTRY(name, segment, offset) failure_site::name,
    DORNAKE_FAILURE_SITES(DORNAKE_FAILURE_SITE_ENTRY)
#undef DORNAKE_FAILURE_SITE_ENTRY
};

constexpr bool FailureSitesAreDistinct() {
  constexpr std::size_t count = sizeof(kFailureSites) / sizeof(kFailureSites[0]);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) {
      if (kFailureSites[i] == kFailureSites[j]) return false;
    }
  }
  return true;
}
static_assert(FailureSitesAreDistinct(), "two failure sites share a segment and offset");

}  // namespace dornake
