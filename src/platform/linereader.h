#pragma once
// Lines of a byte stream that arrives in chunks, as a child process's output does.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace platform {

class LineReader {
 public:
  // Reads at most `size` bytes into `buffer` and gives their number; 0 at the stream's end.
  using ReadChunk = std::function<std::size_t(char* buffer, std::size_t size)>;

  // The next line without its "\n" or "\r\n" (the last one also without a line end),
  // reading more chunks as needed; nullopt once the stream has ended and every line was
  // given.
  std::optional<std::string> next(const ReadChunk& read);

 private:
  std::string buffer_;
  std::size_t scanned_ = 0;
  bool ended_ = false;
};

}  // namespace platform
