// TEMPORARY until the reply scanner lands.
#include "console/key_decoder.h"
namespace dornake {
void KeyDecoder::ExpectReplies(bool) {}
std::vector<TerminalReply> KeyDecoder::TakeReplies() {
  return {};
}
bool KeyDecoder::PendingReply() const {
  return false;
}
}  // namespace dornake
