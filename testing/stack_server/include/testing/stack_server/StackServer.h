#pragma once
// An out-of-process protocol stack server for the tests of a communication DTM's proxy choice. Its class is
// registered in the test's process as a local server (as the proxy wrapper creates its server) under a ProgID
// of the test's own registry. It serves what a channel asks of its protocol stack (opening and closing, the
// settings, the names of a handle, commands and their abort) on a protocol stack manager of its own, which
// declares the given USB devices on "KORVEL SERIAL V2"; every other request is not implemented. Each call
// it takes is recorded by name, from whichever thread it comes.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "fdt/typelib/PrivateInterfaces.h"

namespace korvel::testing {

class StackServer final : public IProtocolStackProxyServer, public IClassFactory {
 public:
  // Registers the class and its ProgID; `Registered` tells whether both took.
  StackServer(const CLSID& clsid, const std::u16string& progId, const std::vector<CStdStr<WCHAR>>& usbDeviceFilters);
  // Revokes the class object; the ProgID stays in the test's registry.
  ~StackServer();
  StackServer(const StackServer&) = delete;
  StackServer& operator=(const StackServer&) = delete;

  bool Registered() const { return m_nCookie != 0; }
  // The calls taken so far: "Open <stack>/<interface>/<port>", "Close", "CloseAll", "SetSettings <rate>
  // <time-out>", "Execute", "Abort", and the plain names of the reading calls.
  std::vector<std::u16string> Calls() const;
  void ClearCalls();
  // The references the server's clients hold.
  ULONG References() const { return m_nReferences.load(); }

  // --- IUnknown, IDispatch (no type information, no calls by name)
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_nReferences; }
  STDMETHODIMP_(ULONG) Release() override { return --m_nReferences; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // --- IClassFactory: every instance is this one server
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

  // --- the server
  STDMETHODIMP PS_GetProtocolStack(BSTR, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_OpenProtocolStack(BSTR stack, BSTR interfaceName, BSTR port, LONG* error, LONG* handle) override;
  STDMETHODIMP PS_CloseProtocolStack(LONG handle, LONG* error) override;
  STDMETHODIMP PS_CloseAllProtocolStacks(LONG* error) override;
  STDMETHODIMP PS_GetKeyHandle(BSTR, BSTR, BSTR, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetDefaultProtocolStackSettings(BSTR, BSTR, BSTR, LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPortSettingsVariant(BSTR, BSTR, BSTR, LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_IsProtocolStackNameSupported(BSTR, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Unused1() override { return E_NOTIMPL; }
  STDMETHODIMP Unused2() override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetProtocolStackNameSelection(LONG, BSTR*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetInterfaceNameSelection(BSTR, LONG, BSTR*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetPortNameSelection(BSTR, BSTR, LONG, BSTR*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetBaudrateSelection(BSTR, BSTR, BSTR, LONG, LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetProtocolStackModeSelection(BSTR, LONG, BSTR*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetProtocolStackSettings(LONG handle, LONG* baudrate, LONG* timeout, LONG* error) override;
  STDMETHODIMP PS_SetProtocolStackSettings(LONG handle, LONG baudrate, LONG timeout, LONG changeOnly,
                                           LONG* error) override;
  STDMETHODIMP PS_GetProtocolStackMode(LONG, USHORT*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_SetProtocolStackMode(LONG, USHORT, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetProtocolStackName(LONG handle, BSTR* name, LONG* error) override;
  STDMETHODIMP PS_GetInterfaceName(LONG handle, BSTR* name, LONG* error) override;
  STDMETHODIMP PS_GetPortName(LONG handle, BSTR* name, LONG* error) override;
  STDMETHODIMP PS_ExecuteCommand(BSTR* image, LONG handle, LONG transaction) override;
  STDMETHODIMP PS_GetCommands(LONG, LONG, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_AbortCommands(LONG handle, VARIANT_BOOL active) override;
  STDMETHODIMP StartJournal(LONG, IUnknown*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP StopJournal(LONG, LONG) override { return E_NOTIMPL; }
  STDMETHODIMP StartTransaction(LONG, LONG, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP StopTransaction(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP StartJournalTime(LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP StopJournalTime(LONG, LONG, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP RecordCommand_VCS(LONG, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RecordCommand_DCS(LONG, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RecordCommand_ProtocolStack(LONG, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RecordCommand_Interface(LONG, BSTR) override { return E_NOTIMPL; }

 private:
  void Record(const std::u16string& call);
  // One of the three names of a handle.
  HRESULT Name(LONG handle, BSTR* name, LONG* error,
               int (CProtocolStackManager::*read)(std::uint32_t, CStdStr<WCHAR>*, CErrorInfo*));

  std::unique_ptr<CProtocolStackManager> m_pManager;
  std::atomic<ULONG> m_nReferences{0};
  DWORD m_nCookie = 0;
  mutable std::mutex m_Lock;
  std::vector<std::u16string> m_Calls;
};

}  // namespace korvel::testing
