#pragma once
// The owner of one BSTR, and the BSTR text conversions every module uses instead of its own.
//
// Who frees a BSTR follows the call: an [in] BSTR stays the caller's (pass the owner, it converts to
// BSTR), an [out] BSTR the callee allocates becomes the caller's (pass `&owner`, which empties the owner
// first so nothing is lost when it is reused), an [in, out] BSTR is the caller's before and after the call
// (pass `owner.InOut()`: the callee may free and replace it). A BSTR handed on to someone who frees it
// leaves the owner through Detach; one received to be freed here comes in through Attach.
//
// A null BSTR is the empty text: Length() 0, Text() empty, equal to an empty BSTR.
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/hresult.h"
#include "platform/com/oleauto.h"
#include "platform/text/codec.h"

namespace korvel::com {

// The text of a BSTR, its whole length (zero characters inside included); empty for null.
inline std::u16string_view BstrView(BSTR text) noexcept {
  return text != nullptr ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}
inline std::u16string BstrText(BSTR text) { return std::u16string(BstrView(text)); }
// The bytes of a BSTR as stored (a byte BSTR's image, odd counts included); empty for null.
inline std::span<const BYTE> BstrBytes(BSTR text) noexcept {
  return {reinterpret_cast<const BYTE*>(text), static_cast<std::size_t>(SysStringByteLen(text))};
}

// A new BSTR holding `text` whole, for an [out] parameter or a VARIANT the receiver frees; null only
// when there is no memory for it.
inline BSTR NewBstr(std::u16string_view text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// Puts `text` into `slot` (an [in, out] BSTR, or a VARIANT's) and frees the BSTR the slot held.
inline void ReplaceBstr(BSTR& slot, BSTR text) noexcept {
  if (text == slot) return;
  SysFreeString(std::exchange(slot, text));
}

class CComBSTR {
 public:
  CComBSTR() noexcept = default;
  // A copy of `text` up to its first zero character; null stays null.
  explicit CComBSTR(const OLECHAR* text) : m_str(SysAllocString(text)) {}
  // A copy of `text` whole.
  explicit CComBSTR(std::u16string_view text) : m_str(NewBstr(text)) {}
  // The owner of `text`, a BSTR made for the caller: freed by the owner from now on.
  static CComBSTR Adopt(BSTR text) noexcept {
    CComBSTR owner;
    owner.m_str = text;
    return owner;
  }
  // A byte BSTR holding `bytes` as they are (an archive image; odd counts kept).
  static CComBSTR FromBytes(std::span<const BYTE> bytes) {
    CComBSTR made;
    made.m_str = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(bytes.data()), static_cast<UINT>(bytes.size()));
    return made;
  }
  // The UTF-16 form of a UTF-8 text.
  static CComBSTR FromUtf8(std::string_view utf8) { return CComBSTR(std::u16string_view(text::Utf8ToUtf16(utf8))); }

  // Copies are deep and keep every byte (a byte BSTR stays one).
  CComBSTR(const CComBSTR& other) : m_str(CopyOf(other.m_str)) {}
  CComBSTR(CComBSTR&& other) noexcept : m_str(other.Detach()) {}
  CComBSTR& operator=(const CComBSTR& other) {
    if (this != std::addressof(other)) Attach(CopyOf(other.m_str));
    return *this;
  }
  CComBSTR& operator=(CComBSTR&& other) noexcept {
    if (this != std::addressof(other)) Attach(other.Detach());
    return *this;
  }
  ~CComBSTR() { SysFreeString(m_str); }

  // For an [in] argument: the BSTR stays the owner's.
  operator BSTR() const noexcept { return m_str; }  // NOLINT: passed where a BSTR is taken, as BSTRs are
  // For an [out] argument: the owner is emptied first, then takes what the callee puts there.
  BSTR* operator&() noexcept {
    Empty();
    return &m_str;
  }
  // For an [in, out] argument: the text goes in, and whatever the callee leaves there is the owner's.
  BSTR* InOut() noexcept { return &m_str; }

  // Takes `text` (the owner frees it from now on), freeing what it held.
  void Attach(BSTR text) noexcept { ReplaceBstr(m_str, text); }
  // Hands the BSTR over; the owner is null afterwards.
  [[nodiscard]] BSTR Detach() noexcept { return std::exchange(m_str, nullptr); }
  // Frees the BSTR; the owner is null afterwards.
  void Empty() noexcept { SysFreeString(std::exchange(m_str, nullptr)); }
  // A new copy into an [out] parameter: S_OK (a null copy for a null owner), E_POINTER for a null `out`,
  // E_OUTOFMEMORY (`*out` null) when the copy cannot be made.
  HRESULT CopyTo(BSTR* out) const {
    if (out == nullptr) return E_POINTER;
    *out = CopyOf(m_str);
    return m_str != nullptr && *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }

  bool operator!() const noexcept { return m_str == nullptr; }
  UINT Length() const noexcept { return SysStringLen(m_str); }
  UINT ByteLength() const noexcept { return SysStringByteLen(m_str); }
  std::u16string_view View() const noexcept { return BstrView(m_str); }
  std::u16string Text() const { return BstrText(m_str); }
  // The bytes as stored (a byte BSTR's image); empty for null.
  std::span<const BYTE> Bytes() const noexcept { return BstrBytes(m_str); }

  // Equal bytes (null equals empty).
  friend bool operator==(const CComBSTR& a, const CComBSTR& b) noexcept {
    const auto x = a.Bytes();
    const auto y = b.Bytes();
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size()) == 0);
  }

 private:
  static BSTR CopyOf(BSTR text) {
    return text != nullptr ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text)) : nullptr;
  }

  BSTR m_str = nullptr;
};

}  // namespace korvel::com
