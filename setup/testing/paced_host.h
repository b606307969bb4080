#pragma once

#include <cstddef>
#include <set>

#include "console/testing/scripted_host.h"

namespace dornake::testing {

// A scripted keyboard whose keys are typed one at a time: none is waiting while the
// program acts on the one before, unless the script says the keys were typed ahead.
class PacedHost : public ScriptedHost {
 public:
  // From here on, the scripted keys are typed ahead (all waiting), or one at a time.
  void TypeAhead(bool ahead) { ahead_ = ahead; }
  // The keys scripted after this call arrive only once the program waits again.
  void Gap() { gaps_.insert(taken_ + KeysLeft()); }

  bool KeyWaiting() override;
  std::optional<Key> WaitKey(const Screen& screen) override;

 private:
  bool ahead_ = false;
  std::size_t taken_ = 0;
  std::set<std::size_t> gaps_;
};

}  // namespace dornake::testing
