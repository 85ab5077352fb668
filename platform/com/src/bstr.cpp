// BSTR and task memory. A BSTR block is [4-byte byte length][bytes][two zero bytes]; the handed-out
// pointer addresses the bytes.
#include <cstdlib>
#include <cstring>

#include "platform/com/oleauto.h"
#include "platform/text/codec.h"

namespace {

constexpr std::size_t kPrefix = sizeof(DWORD);
// The byte length must fit the prefix and the block must be allocatable with the terminator.
constexpr std::size_t kMaxBytes = 0xFFFFFFFFu - kPrefix - sizeof(WCHAR);

DWORD* PrefixOf(BSTR text) { return reinterpret_cast<DWORD*>(reinterpret_cast<char*>(text) - kPrefix); }

BSTR AllocBytes(const void* bytes, std::size_t byteLength) {
  if (byteLength > kMaxBytes) return nullptr;
  auto* block = static_cast<char*>(std::malloc(kPrefix + byteLength + sizeof(WCHAR)));
  if (!block) return nullptr;
  const DWORD length = static_cast<DWORD>(byteLength);
  std::memcpy(block, &length, kPrefix);
  if (bytes) {
    std::memcpy(block + kPrefix, bytes, byteLength);
  } else {
    std::memset(block + kPrefix, 0, byteLength);
  }
  // Two zero bytes after the content, also for odd byte counts (the wide terminator then straddles).
  block[kPrefix + byteLength] = 0;
  block[kPrefix + byteLength + 1] = 0;
  return reinterpret_cast<BSTR>(block + kPrefix);
}

}  // namespace

KORVEL_COM_API BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return AllocBytes(text, korvel::text::WideLength(text) * sizeof(WCHAR));
}

KORVEL_COM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  return AllocBytes(text, static_cast<std::size_t>(length) * sizeof(WCHAR));
}

KORVEL_COM_API BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) { return AllocBytes(bytes, length); }

KORVEL_COM_API INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
  if (!target) return FALSE;
  // The new text may be part of the old one: copy first, free after.
  BSTR copy = SysAllocStringLen(text, length);
  if (!copy) return FALSE;
  SysFreeString(*target);
  *target = copy;
  return TRUE;
}

KORVEL_COM_API INT SysReAllocString(BSTR* target, const OLECHAR* text) {
  return SysReAllocStringLen(target, text, static_cast<UINT>(text ? korvel::text::WideLength(text) : 0));
}

KORVEL_COM_API void SysFreeString(BSTR text) {
  if (text) std::free(PrefixOf(text));
}

KORVEL_COM_API UINT SysStringByteLen(BSTR text) { return text ? *PrefixOf(text) : 0; }

KORVEL_COM_API UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(WCHAR); }

KORVEL_COM_API void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }

KORVEL_COM_API void* CoTaskMemRealloc(void* block, SIZE_T size) { return std::realloc(block, size ? size : 1); }

KORVEL_COM_API void CoTaskMemFree(void* block) { std::free(block); }
