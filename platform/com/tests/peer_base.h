/*
 * Implements the ITestPeer calls on top of a stored name, and leaves reference counting and
 * QueryInterface to the class that derives from PeerBase. Introduce creates a second peer and
 * calls its Greet, which calls GetName back on the first, so one call goes out to the other module
 * and back. SetValue and GetValue share the value and text under m_lock.
 */
#pragma once
// What both test servers' objects share: the ITestPeer methods that differ only by the name.
#include <mutex>
#include <string>

#include "platform/com/atl.h"
#include "test_counter.h"
#include "test_interfaces.h"

namespace comtest {

inline BSTR NewBstr(std::u16string_view text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

class PeerBase : public ITestPeer {
 public:
  explicit PeerBase(std::u16string name) : m_name(std::move(name)) {}

  STDMETHOD(GetName)(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = NewBstr(m_name);
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHOD(Greet)(ITestPeer* caller, BSTR* greeting) override {
    if (!caller || !greeting) return E_POINTER;
    BSTR callerName = nullptr;
    const HRESULT hr = caller->GetName(&callerName);
    if (FAILED(hr)) return hr;
    *greeting = NewBstr(m_name + u" greets " + std::u16string(callerName, SysStringLen(callerName)));
    SysFreeString(callerName);
    return S_OK;
  }
  STDMETHOD(Introduce)(REFCLSID peer, BSTR* greeting) override {
    if (!greeting) return E_POINTER;
    korvel::com::CComPtr<ITestPeer> other;
    const HRESULT hr = other.CoCreateInstance(peer, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) return hr;
    // `other` drops its reference to the new peer on return; the greeting BSTR then belongs to the
    // caller.
    return other->Greet(this, greeting);
  }
  STDMETHOD(NextCount)(LONG* value) override {
    if (!value) return E_POINTER;
    *value = static_cast<LONG>(comtest::NextCount());
    return S_OK;
  }
  STDMETHOD(SetValue)(LONG value, BSTR text) override {
    std::lock_guard guard(m_lock);
    m_value = value;
    // A null BSTR counts as empty text: SysStringLen gives 0 for it, so nothing is copied.
    m_text.assign(text ? text : u"", SysStringLen(text));
    m_dirty = true;
    return S_OK;
  }
  STDMETHOD(GetValue)(LONG* value, BSTR* text) override {
    if (!value || !text) return E_POINTER;
    std::lock_guard guard(m_lock);
    *value = m_value;
    *text = NewBstr(m_text);
    return S_OK;
  }

 protected:
  std::mutex m_lock;
  std::u16string m_name;
  LONG m_value = 0;
  std::u16string m_text;
  bool m_dirty = false;
};

}  // namespace comtest
