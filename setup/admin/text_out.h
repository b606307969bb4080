#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace dornake {

// Where the command line writes: any stream with write, flush and a state, as std::ostream
// has them. The program itself passes none of the standard streams, so that their locale
// machinery, relocated on every start, is not linked into it.
class TextOut {
 public:
  template <typename Stream>
    requires(!std::is_same_v<Stream, TextOut>)
  TextOut(Stream& stream)  // NOLINT(google-explicit-constructor): a stream stands for it
      : stream_(&stream),
        write_([](void* to, std::string_view text) {
          static_cast<Stream*>(to)->write(text.data(), static_cast<std::ptrdiff_t>(text.size()));
        }),
        flush_([](void* to) { static_cast<Stream*>(to)->flush(); }),
        good_([](const void* to) { return static_cast<bool>(*static_cast<const Stream*>(to)); }) {}

  TextOut& operator<<(std::string_view text) {
    write_(stream_, text);
    return *this;
  }
  void flush() { flush_(stream_); }
  explicit operator bool() const { return good_(stream_); }

 private:
  void* stream_;
  void (*write_)(void*, std::string_view);
  void (*flush_)(void*);
  bool (*good_)(const void*);
};

}  // namespace dornake
