#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/keys/key_decoder.h"
#include "console/model/key.h"

namespace dornake {

// A key as a short readable name ("Up", "F3+Ctrl", "Char(27)"), for comparing keys in
// test failures.
std::string DescribeKey(const Key& key);
std::string DescribeKeys(const std::vector<Key>& keys);

// Replies as short readable texts ("Mode(12,2)", "Status(1$r2 q)", "Attributes(?64;1)").
std::string DescribeReplies(const std::vector<TerminalReply>& replies);

// Bytes with the control bytes written out ("\x1b[A" as "ESC [ A"), for test failures.
std::string ShowBytes(std::string_view bytes);

// The keys `bytes` make once the short wait after them has passed.
std::vector<Key> DecodeAll(std::string_view bytes, const KeyDecoder::Options& options = {});
// The same, the bytes fed one at a time.
std::vector<Key> DecodeByteByByte(std::string_view bytes, const KeyDecoder::Options& options = {});

}  // namespace dornake
