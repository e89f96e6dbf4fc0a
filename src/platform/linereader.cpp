/*
 * Cuts a chunked byte stream into lines: next serves what the buffer already holds and calls read
 * only when no line feed is left in it.
 */
#include "platform/linereader.h"

namespace platform {

namespace {

std::string withoutCarriageReturn(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::optional<std::string> LineReader::next(const ReadChunk& read) {
  for (;;) {
    size_t nl = buffer_.find('\n', scanned_);
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      scanned_ = 0;
      return withoutCarriageReturn(std::move(line));
    }
    // Nothing before this point holds a line feed, so after the next chunk the search starts there
    // instead of rescanning a long line.
    scanned_ = buffer_.size();
    if (ended_) {
      if (buffer_.empty()) return std::nullopt;
      std::string rest = std::move(buffer_);
      buffer_.clear();
      scanned_ = 0;
      return withoutCarriageReturn(std::move(rest));
    }
    char chunk[4096];
    size_t n = read(chunk, sizeof chunk);
    if (n == 0)
      ended_ = true;
    else
      buffer_.append(chunk, n);
  }
}

}  // namespace platform
