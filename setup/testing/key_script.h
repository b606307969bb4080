#pragma once

#include <string_view>
#include <vector>

#include "console/model/key.h"

namespace dornake::testing {

// Keys written as text for tables of cases: every byte is the key of that code, and a
// name in braces is a named key: {Left} {CtrlLeft} {Del} {F1} {ShiftF1} {CtrlF5}
// {AltF12} {AltA} {Alt-} {CtrlBreak} {Other} ... (the names of KeyName). "{{" is "{".
std::vector<Key> KeyScript(std::string_view script);

}  // namespace dornake::testing
