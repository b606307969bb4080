#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace dornake {

// The bytes of an open file, as a stream.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to buffer.size() bytes, at least one; 0 only at the physical end. A read that
  // fails ends the run itself.
  virtual std::size_t ReadSome(std::span<std::uint8_t> buffer) = 0;
};

// The program's text storage: how many bytes the texts taken from the file may hold in
// all. Without a capacity it ends only where memory does.
class StringSpace {
 public:
  explicit StringSpace(std::size_t capacity = std::numeric_limits<std::size_t>::max())
      : capacity_(capacity) {}
  // Room for `count` more bytes, or the run ends with "Out of string space".
  void Take(std::size_t count);

 private:
  std::size_t capacity_;
  std::size_t used_ = 0;
};

// The longest item that is read whole.
inline constexpr std::size_t kLongestItem = 32767;

// Cuts the stream into items. End of data is the physical end or the first byte 26;
// once met, every later read meets it again.
class ItemReader {
 public:
  ItemReader(ByteSource& source, StringSpace& space) : source_(source), space_(space) {}

  // The raw text of the next item; a quoted item keeps its opening double quote. Fails
  // with "Input past end of file" when no item begins before the end of data.
  std::string ReadItem();

  // Bytes of the stream taken so far (skipped and dropped bytes, and a byte 26 that
  // ended the data, included); a byte only looked at is not counted.
  std::size_t consumed() const { return consumed_; }

 private:
  static constexpr int kEnd = -1;

  class Item;

  int Peek();
  void Take();
  // Like Peek and Take, but passing over bytes 0, which never reach an item.
  int PeekVisible();
  int NextVisible();

  void ReadPlain(Item& item);
  void ReadQuoted(Item& item);
  void EndQuoted();

  ByteSource& source_;
  StringSpace& space_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  std::size_t consumed_ = 0;
};

}  // namespace dornake
