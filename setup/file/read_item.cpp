#include "setup/file/read_item.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/model/failure_sites.h"

namespace dornake {

namespace {

using namespace failure_site;

constexpr int kCtrlZ = 26;
constexpr std::size_t kPieceLength = 255;

}  // namespace

void StringSpace::Take(std::size_t count) {
  if (count > capacity_ - used_) ReportFailure(Failure::OutOfStringSpace, kNoStringSpace);
  used_ += count;
}

// The raw text of one item, gathered in pieces of at most 255 bytes that are joined to
// the text as they fill.
class ItemReader::Item {
 public:
  explicit Item(StringSpace& space) : space_(space) {}

  void Add(int byte) {
    if (text_.size() + piece_length_ == kLongestItem) {
      Join();  // storage that runs out first is what the user is told about
      ReportFailure(Failure::IllegalFunctionCall, kItemTooLong);
    }
    piece_[piece_length_++] = static_cast<char>(byte);
    if (piece_length_ == kPieceLength) Join();
  }

  std::string Finish() {
    Join();
    return std::move(text_);
  }

 private:
  void Join() {
    if (piece_length_ == 0) return;
    space_.Take(piece_length_);
    try {
      text_.append(piece_.data(), piece_length_);
    } catch (const std::bad_alloc&) {
      ReportFailure(Failure::OutOfStringSpace, kNoStringSpace);
    }
    piece_length_ = 0;
  }

  StringSpace& space_;
  std::string text_;
  std::array<char, kPieceLength> piece_{};
  std::size_t piece_length_ = 0;
};

int ItemReader::Peek() {
  if (ended_) return kEnd;
  if (start_ == end_) {
    start_ = 0;
    end_ = source_.ReadSome(buffer_);
    if (end_ == 0) {
      ended_ = true;
      return kEnd;
    }
  }
  if (buffer_[start_] == kCtrlZ) {
    ended_ = true;
    ++consumed_;
    return kEnd;
  }
  return buffer_[start_];
}

void ItemReader::Take() {
  ++start_;
  ++consumed_;
}

int ItemReader::PeekVisible() {
  int byte = Peek();
  while (byte == 0) {
    Take();
    byte = Peek();
  }
  return byte;
}

int ItemReader::NextVisible() {
  const int byte = PeekVisible();
  if (byte != kEnd) Take();
  return byte;
}

std::string ItemReader::ReadItem() {
  int first = Peek();
  while (first == ' ') {
    Take();
    first = Peek();
  }
  if (first == kEnd) ReportFailure(Failure::InputPastEndOfFile, kPastEnd);

  Item item(space_);
  if (first == '"') {
    Take();
    item.Add('"');
    ReadQuoted(item);
    EndQuoted();
  } else {
    // A byte 0 here is dropped like any other, and leaves the item plain.
    ReadPlain(item);
  }
  return item.Finish();
}

void ItemReader::ReadPlain(Item& item) {
  for (;;) {
    const int byte = NextVisible();
    if (byte == kEnd || byte == ',') return;
    if (byte == '\r') {
      if (PeekVisible() == '\n') Take();
      return;
    }
    if (byte == '\n') {
      // A line that ends in a line feed alone runs on into the next one.
      while (PeekVisible() == '\n') Take();
      if (PeekVisible() == '\r') Take();
      continue;
    }
    item.Add(byte);
  }
}

void ItemReader::ReadQuoted(Item& item) {
  for (;;) {
    const int byte = NextVisible();
    if (byte == kEnd || byte == '"') return;
    item.Add(byte);
  }
}

void ItemReader::EndQuoted() {
  while (PeekVisible() == ' ') Take();
  const int byte = PeekVisible();
  if (byte == ',') {
    Take();
  } else if (byte == '\r') {
    Take();
    if (PeekVisible() == '\n') Take();
  }
}

}  // namespace dornake
