#pragma once
// A BSTR a test owns: made from a text, or filled as an out argument, and freed with its holder.
#include <string>

#include "platform/com/oleauto.h"

namespace core_test {

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::u16string& text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return text_; }
  BSTR* operator&() { return &text_; }
  std::u16string Text() const { return text_ ? std::u16string(text_, SysStringLen(text_)) : std::u16string(); }

 private:
  BSTR text_ = nullptr;
};

}  // namespace core_test
