// GUID generation and text forms.
#include <sys/random.h>

#include <cerrno>

#include "platform/com/guid.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads `digits` hexadecimal digits at `text`; false on any other character.
bool ReadHex(const WCHAR* text, int digits, std::uint64_t& value) {
  // On failure value keeps the digits read so far, so callers use it only after true. The first
  // bad character, a terminating zero included, ends the reading.
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const int v = HexValue(text[i]);
    if (v < 0) return false;
    // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 0x1F.
    value = (value << 4) | static_cast<unsigned>(v);
  }
  return true;
}

// The 36 characters "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
bool ParseBare(const WCHAR* t, GUID& guid) {
  // Reads fixed positions without checking the length; KorvelParseGuid makes sure that 36
  // characters are there.
  if (t[8] != u'-' || t[13] != u'-' || t[18] != u'-' || t[23] != u'-') return false;
  std::uint64_t v = 0;
  // Parsing fills a local, so the caller's GUID is unchanged when a later group is bad.
  GUID g{};
  if (!ReadHex(t, 8, v)) return false;
  g.Data1 = static_cast<DWORD>(v);
  if (!ReadHex(t + 9, 4, v)) return false;
  g.Data2 = static_cast<WORD>(v);
  if (!ReadHex(t + 14, 4, v)) return false;
  g.Data3 = static_cast<WORD>(v);
  // The jump from 21 to 24 steps over the dash at 23.
  const int offsets[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(t + offsets[i], 2, v)) return false;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  guid = g;
  return true;
}

}  // namespace

KORVEL_COM_API HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  BYTE bytes[16];
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on until all 16 are filled.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return E_FAIL;
    }
    got += static_cast<std::size_t>(n);
  }
  // Keeps the low four random bits: 0x9C becomes 0x4C. This byte is the top of Data3, so the third
  // text group starts with 4.
  bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // Shifts put the first byte highest whatever the machine's byte order, so the text form shows
  // the bytes in sequence.
  guid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
  guid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  guid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid->Data4, bytes + 8, 8);
  return S_OK;
}

KORVEL_COM_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax) {
  // 38 characters and the terminator; a smaller buffer is left untouched.
  if (!buffer || cchMax < 39) return 0;
  WCHAR* p = buffer;
  auto put = [&p](std::uint64_t value, int digits) {
    // Goes from the highest digit down and keeps leading zeros: 0x1F in 4 digits gives "001F".
    for (int i = digits - 1; i >= 0; --i) *p++ = static_cast<WCHAR>(kHex[(value >> (i * 4)) & 0xF]);
  };
  *p++ = u'{';
  put(guid.Data1, 8);
  *p++ = u'-';
  put(guid.Data2, 4);
  *p++ = u'-';
  put(guid.Data3, 4);
  *p++ = u'-';
  put(guid.Data4[0], 2);
  put(guid.Data4[1], 2);
  *p++ = u'-';
  for (int i = 2; i < 8; ++i) put(guid.Data4[i], 2);
  *p++ = u'}';
  *p++ = 0;
  return 39;
}

KORVEL_COM_API BOOL KorvelParseGuid(const WCHAR* text, SIZE_T length, BOOL allowBare, GUID* guid) {
  if (!text || !guid) return FALSE;
  if (length == 38 && text[0] == u'{' && text[37] == u'}') return ParseBare(text + 1, *guid) ? TRUE : FALSE;
  if (allowBare && length == 36) return ParseBare(text, *guid) ? TRUE : FALSE;
  return FALSE;
}

KORVEL_COM_API HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  if (!iid) return E_INVALIDARG;
  if (!text) {  // no text names no class, as on Windows
    *iid = GUID_NULL;
    return S_OK;
  }
  // Counting may reach 39, one more than a valid text, so a longer text is refused instead of
  // being cut to a valid 38.
  std::size_t length = 0;
  while (text[length] && length < 39) ++length;
  return KorvelParseGuid(text, length, FALSE, iid) ? S_OK : CO_E_CLASSSTRING;
}
