#pragma once
// Base64 text of RFC 4648 (standard alphabet, "=" padding, no line breaks).
#include <cstdint>

// Writes the text of `length` bytes, NUL-terminated, into `text`, which holds 4 * ceil(length / 3) + 1
// characters. Always true.
bool Base64Encode(const std::uint8_t* data, unsigned length, char* text);
// Decodes `text` into at most `capacity` bytes and returns how many were written; -1 when the data do not
// fit (nothing is written past `capacity`). Characters outside the alphabet are skipped, missing padding
// is supplied, and decoding ends after the first group that yields fewer than three bytes.
int Base64Decode(const char* text, std::uint8_t* data, unsigned capacity);
