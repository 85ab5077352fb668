#pragma once
// What a stream holds, as one text.
#include <cstddef>
#include <istream>
#include <string>

namespace korvel::common {

// Everything the stream's buffer still gives, read from the buffer in blocks: like a character iterator
// over the stream (the stream's state flags are left as they are, an error of the buffer ends the text),
// without a call per byte.
inline std::string ReadRemaining(std::istream& stream) {
  std::string text;
  std::streambuf* buffer = stream.rdbuf();
  if (buffer == nullptr) return text;
  constexpr std::size_t kBlock = 64 * 1024;
  for (;;) {
    const std::size_t at = text.size();
    text.resize(at + kBlock);
    const std::streamsize got = buffer->sgetn(text.data() + at, static_cast<std::streamsize>(kBlock));
    text.resize(at + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got <= 0) return text;
  }
}

// The whole content of `stream` from its start; empty for a stream that failed before. The state flags are
// cleared before and after, so the stream can be written or read again.
inline std::string ReadWhole(std::iostream& stream) {
  stream.clear();
  stream.seekg(0);
  if (!stream) return std::string();
  std::string text = ReadRemaining(stream);
  stream.clear();
  return text;
}

}  // namespace korvel::common
