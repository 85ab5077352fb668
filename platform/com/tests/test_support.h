#pragma once
// Owners for the values tests make, so a failing assertion does not leak them.
#include <string>

#include "platform/com/com.h"

namespace comtest {

struct Bstr {
  BSTR p = nullptr;
  Bstr() = default;
  explicit Bstr(const char16_t* text) : p(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(p); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR* operator&() { return &p; }
  std::u16string Text() const { return std::u16string(p ? p : u"", SysStringLen(p)); }
};

struct Variant {
  VARIANT v;
  Variant() { VariantInit(&v); }
  ~Variant() { VariantClear(&v); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* operator&() { return &v; }
};

}  // namespace comtest
