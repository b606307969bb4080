/*
 * Counts the keys taken, and reports none waiting unless typed ahead and not at a gap.
 */
#include "setup/testing/paced_host.h"

namespace dornake::testing {

bool PacedHost::KeyWaiting() {
  return ahead_ && ScriptedHost::KeyWaiting() && gaps_.count(taken_) == 0;
}

std::optional<Key> PacedHost::WaitKey(const Screen& screen) {
  std::optional<Key> key = ScriptedHost::WaitKey(screen);
  if (key) ++taken_;
  return key;
}

}  // namespace dornake::testing
