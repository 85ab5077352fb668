#pragma once
// The COM faces of a DTM's channels: the "FdtChannel" object of one channel implementation and the
// "FdtChannelCollection" object of the DTM's channel collection. Each holds a plain pointer to its
// implementation, which makes it, holds one reference to it and detaches it before letting it go; a caller
// that keeps the object longer than the implementation gets E_FAIL (or the method's fixed answer), never a
// freed object.
//
// A communication channel's object also answers IPrivateCommunication: each method calls one operation of
// the channel (E_FAIL when the channel is no communication channel or the object is detached). The five
// selection methods hand out a list one element per call; each keeps one list and one position for the
// whole module, shared by every channel object and caller, and guarded by a lock of its own.
//
// One body serves every DTM; each instantiates it with its traits, which also give the channel object's
// interface map (the order QueryInterface compares in; IUnknown answers the first entry):
//   struct ChannelTraits {
//     static constexpr const CLSID* kClsid = &CLSID_...;
//     static const korvel::com::ClassRegistration& Registration();
//     template <class T> static const korvel::com::InterfaceMapEntry* Entries();  // COM_INTERFACE_ENTRY...
//   };
#include <cstddef>
#include <mutex>
#include <vector>

#include "comm/framework/core/CommandBstr.h"
#include "comm/framework/core/JournalInterfaces.h"
#include "dtm/core/ChannelsImpl.h"
#include "dtm/core/com/ComEntry.h"
#include "dtm/core/communication/CommChannel.h"
#include "dtm/core/communication/CommCommunicationModel.h"
#include "dtm/core/scanning/NetworkScanningManager.h"
#include "dtm/core/scanning/ScanningFdtAdapters.h"
#include "fdt/documents/ScanIdentification.h"
#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/bstr.h"

namespace korvel::dtm {

// "Bad Parameter": the end of a selection.
inline constexpr ULONG kSelectionEnd = 0x1000000C;

// One selection of IPrivateCommunication: its list and position, for the whole module.
template <class List>
struct Selection {
  std::mutex lock;
  List list;
  std::size_t position = 0;
};
// The five selections; a static library keeps no process-wide state, so each module that instantiates the
// channel object has its own (as each of the suite's DTM modules keeps its own).
inline Selection<CNameList>& StackNameSelection() {
  static Selection<CNameList> selection;
  return selection;
}
inline Selection<CNameList>& InterfaceNameSelection() {
  static Selection<CNameList> selection;
  return selection;
}
inline Selection<CNameList>& PortNameSelection() {
  static Selection<CNameList> selection;
  return selection;
}
inline Selection<CBaudrateList>& BaudrateSelection() {
  static Selection<CBaudrateList> selection;
  return selection;
}
inline Selection<CNameList>& ModeSelection() {
  static Selection<CNameList> selection;
  return selection;
}

}  // namespace korvel::dtm

template <class Traits>
class CFdtChannelT : public korvel::com::CComObjectRootEx<korvel::com::CComSingleThreadModel>,
                     public korvel::com::CComCoClass<CFdtChannelT<Traits>, Traits::kClsid>,
                     public korvel::com::IDispatchImpl<IFdtChannel>,
                     public korvel::com::IDispatchImpl<IFdtCommunication>,
                     public korvel::com::IDispatchImpl<IFdtChannelSubTopology>,
                     public korvel::com::IDispatchImpl<IFdtChannelScan>,
                     public korvel::com::IDispatchImpl<IFdtChannelSubTopology2>,
                     public IPrivateFdtChannel,
                     public IPrivateDtmParameter,
                     public IPrivateCommunication,
                     public korvel::com::IDispatchImpl<IJournal>,
                     public korvel::com::IDispatchImpl<IJournalTransaction>,
                     public INetworkScanning2,
                     public INetworkScanning3 {
 public:
  static const korvel::com::ClassRegistration& GetRegistration() { return Traits::Registration(); }
  static const korvel::com::InterfaceMapEntry* _GetEntries() { return Traits::template Entries<CFdtChannelT>(); }
  IUnknown* GetUnknown() { return static_cast<IUnknown*>(_GetEntries()[0].cast(this)); }
  HRESULT _InternalQueryInterface(REFIID iid, void** object) {
    return this->InternalQueryInterface(this, _GetEntries(), iid, object);
  }

  // The implementation (null: detached). Set only by the channel implementation that owns the object.
  void Attach(CFdtChannelImpl* channel) {
    m_pChannel = channel;
    m_pCommChannel = channel != nullptr ? channel->AsCommunicationChannel() : nullptr;
  }
  CFdtChannelImpl* GetChannel() const { return m_pChannel; }

  // --- IFdtChannel ------------------------------------------------------------------------------------------
  STDMETHOD(GetChannelPath)(BSTR* path) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      CStdStr<WCHAR> text;
      if (path == nullptr || !m_pChannel || !m_pChannel->GetChannelPath(text)) return E_FAIL;
      *path = korvel::com::NewBstr(text);
      return S_OK;
    });
  }
  STDMETHOD(GetChannelParameters)(BSTR parameterPath, BSTR protocolId, BSTR* parameters) override {
    return korvel::dtm::ComEntry([&] {
      return korvel::dtm::ToResult(
          parameters != nullptr && m_pChannel &&
          m_pChannel->GetChannelParameters(CStdStr<WCHAR>(parameterPath), CStdStr<WCHAR>(protocolId), parameters));
    });
  }
  // S_OK whenever attached and given a result; the documents refuse every change (VARIANT_FALSE).
  STDMETHOD(SetChannelParameters)(BSTR parameterPath, BSTR protocolId, BSTR parameters, VARIANT_BOOL* result) override {
    return Ask(result, [&] {
      return m_pChannel->SetChannelParameters(CStdStr<WCHAR>(parameterPath), CStdStr<WCHAR>(protocolId),
                                              CStdStr<WCHAR>(parameters));
    });
  }

  // --- IFdtCommunication: only the supported protocols ------------------------------------------------------
  STDMETHOD(UnusedCommunication1)(BSTR) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication2)(BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication3)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication4)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(GetSupportedProtocols)(BSTR* protocols) override {
    return korvel::dtm::ComEntry([&] {
      return korvel::dtm::ToResult(protocols != nullptr && m_pChannel && m_pChannel->GetSupportedProtocols(protocols));
    });
  }
  STDMETHOD(UnusedCommunication6)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication7)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication8)(BSTR, BSTR*) override { return E_NOTIMPL; }

  // --- IFdtChannelSubTopology ---------------------------------------------------------------------------------
  STDMETHOD(UnusedSubTopology1)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(ValidateAddChild)(BSTR childSystemTag, VARIANT_BOOL* result) override {
    return Ask(result, [&] { return m_pChannel->ValidateAddChild(CStdStr<WCHAR>(childSystemTag)); });
  }
  STDMETHOD(ValidateRemoveChild)(BSTR childSystemTag, VARIANT_BOOL* result) override {
    return Ask(result, [&] { return m_pChannel->ValidateRemoveChild(CStdStr<WCHAR>(childSystemTag)); });
  }
  STDMETHOD(OnAddChild)(BSTR childSystemTag) override {
    return korvel::dtm::ComEntry(
        [&] { return korvel::dtm::ToResult(m_pChannel && m_pChannel->OnAddChild(CStdStr<WCHAR>(childSystemTag))); });
  }
  STDMETHOD(OnRemoveChild)(BSTR childSystemTag) override {
    return korvel::dtm::ComEntry(
        [&] { return korvel::dtm::ToResult(m_pChannel && m_pChannel->OnRemoveChild(CStdStr<WCHAR>(childSystemTag))); });
  }

  // --- IFdtChannelScan, IFdtChannelSubTopology2 ---------------------------------------------------------------
  STDMETHOD(ScanRequest)(BSTR protocolStack, BSTR text, VARIANT_BOOL* result) override {
    return Ask(result, [&] { return m_pChannel->Scan(CStdStr<WCHAR>(protocolStack), CStdStr<WCHAR>(text)); });
  }
  STDMETHOD(UnusedScan2)(BSTR, BSTR* second) override { return second == nullptr ? E_POINTER : E_NOTIMPL; }
  STDMETHOD(SetChildrenAddresses)(BSTR deviceList, BSTR* result) override {
    return korvel::dtm::ComEntry(
        [&] { return korvel::dtm::ToResult(m_pChannel && m_pChannel->SetChildrenAddresses(deviceList, result)); });
  }

  // --- IPrivateFdtChannel ----------------------------------------------------------------------------------
  STDMETHOD(IsAttached)(VARIANT_BOOL* attached) override {
    return Ask(attached, [&] { return m_pChannel->GetAttachedObject() != nullptr; });
  }
  STDMETHOD(QueryChannelFlag)(VARIANT_BOOL* flag) override {
    return Ask(flag, [&] { return m_pChannel->QueryChannelFlag(); });
  }
  STDMETHOD(IsCommunicationChannel)(VARIANT_BOOL* communication) override {
    return Ask(communication, [&] { return m_pChannel->IsCommunicationChannel(); });
  }

  // --- IPrivateDtmParameter: the channel's private parameters ------------------------------------------------
  STDMETHOD(SetPrivateParameter)(BSTR name, VARIANT value) override {
    return korvel::dtm::ComEntry(
        [&] { return korvel::dtm::ToResult(m_pChannel && m_pChannel->SetParameter(CStdStr<WCHAR>(name), value)); });
  }
  STDMETHOD(GetPrivateParameter)(BSTR name, VARIANT* value) override {
    return korvel::dtm::ComEntry(
        [&] { return korvel::dtm::ToResult(m_pChannel && m_pChannel->GetParameter(CStdStr<WCHAR>(name), value)); });
  }

  // --- IPrivateCommunication ----------------------------------------------------------------------------
  STDMETHOD(PS_GetProtocolStack)(BSTR stack, ULONG* errorCode, LONG* handle) override {
    return Communicate(errorCode, [&](CErrorInfo* error) {
      const std::uint32_t opened = m_pCommChannel->GetProtocolStack(Text(stack), error);
      if (handle != nullptr) *handle = static_cast<LONG>(opened);
      return opened != 0;
    });
  }
  STDMETHOD(PS_OpenProtocolStack)(BSTR stack, BSTR interfaceName, BSTR port, ULONG* errorCode, LONG* handle) override {
    return Communicate(errorCode, [&](CErrorInfo* error) {
      const std::uint32_t opened =
          m_pCommChannel->OpenProtocolStack(Text(stack), Text(interfaceName), Text(port), error);
      if (handle != nullptr) *handle = static_cast<LONG>(opened);
      return opened != 0;
    });
  }
  STDMETHOD(PS_CloseProtocolStack)(LONG handle, ULONG* errorCode) override {
    return Communicate(errorCode, [&](CErrorInfo* error) {
      return m_pCommChannel->CloseProtocolStack(static_cast<std::uint32_t>(handle), error);
    });
  }
  STDMETHOD(PS_CloseAllProtocolStacks)(ULONG* errorCode) override {
    return Communicate(errorCode, [&](CErrorInfo* error) { return m_pCommChannel->CloseAllProtocolStacks(error); });
  }
  STDMETHOD(PS_GetKeyHandle)(BSTR stack, BSTR interfaceName, BSTR port, ULONG* errorCode, LONG* handle) override {
    return Communicate(errorCode, [&](CErrorInfo* error) {
      std::uint32_t found = 0;
      const bool result = m_pCommChannel->GetKeyHandle(Text(stack), Text(interfaceName), Text(port), &found, error);
      if (handle != nullptr) *handle = static_cast<LONG>(found);
      return result;
    });
  }
  STDMETHOD(PS_GetDefaultProtocolStackSettings)
  (BSTR stack, BSTR interfaceName, BSTR port, ULONG* baudrate, ULONG* timeout, ULONG* errorCode) override {
    return Communicate(errorCode, [&](CErrorInfo* error) {
      return m_pCommChannel->GetDefaultProtocolStackSettings(Text(stack), Text(interfaceName), Text(port), baudrate,
                                                             timeout, error);
    });
  }
  STDMETHOD(PS_IsProtocolStackNameSupported)(BSTR stack, ULONG* errorCode) override {
    return Communicate(
        errorCode, [&](CErrorInfo* error) { return m_pCommChannel->IsProtocolStackNameSupported(Text(stack), error); });
  }
  STDMETHOD(PS_GetErrorInfo)(ULONG code, BSTR* text) override {
    return Communicate(nullptr, [&](CErrorInfo*) {
      CStdStr<WCHAR> info;
      const bool result = m_pCommChannel->GetErrorInfo(code, &info);
      if (text != nullptr) *text = korvel::com::NewBstr(info);
      return result;
    });
  }
  STDMETHOD(PS_GetDriverInfo)(BSTR* name, BSTR* version) override {
    return Communicate(nullptr, [&](CErrorInfo*) {
      CStdStr<WCHAR> driverName;
      CStdStr<WCHAR> driverVersion;
      const bool result = m_pCommChannel->GetDriverInfo(&driverName, &driverVersion);
      if (name != nullptr) *name = korvel::com::NewBstr(driverName);
      if (version != nullptr) *version = korvel::com::NewBstr(driverVersion);
      return result;
    });
  }
  STDMETHOD(PS_GetProtocolStackNameSelection)(LONG start, BSTR* name, LONG* end, ULONG* errorCode) override {
    return Select(
        korvel::dtm::StackNameSelection(), start, name, end, errorCode,
        [&](CNameList* list, CErrorInfo* error) { return m_pCommChannel->GetProtocolStackNames(list, error); });
  }
  STDMETHOD(PS_GetInterfaceNameSelection)
  (BSTR stack, LONG start, BSTR* name, LONG* end, ULONG* errorCode) override {
    return Select(korvel::dtm::InterfaceNameSelection(), start, name, end, errorCode,
                  [&](CNameList* list, CErrorInfo* error) {
                    return m_pCommChannel->GetInterfaceNames(Text(stack), list, error);
                  });
  }
  STDMETHOD(PS_GetPortNameSelection)
  (BSTR stack, BSTR interfaceName, LONG start, BSTR* name, LONG* end, ULONG* errorCode) override {
    return Select(korvel::dtm::PortNameSelection(), start, name, end, errorCode,
                  [&](CNameList* list, CErrorInfo* error) {
                    return m_pCommChannel->GetPortNames(Text(stack), Text(interfaceName), list, error);
                  });
  }
  STDMETHOD(PS_GetBaudrateSelection)
  (BSTR stack, BSTR interfaceName, BSTR port, LONG start, ULONG* baudrate, LONG* end, ULONG* errorCode) override {
    return Select(korvel::dtm::BaudrateSelection(), start, baudrate, end, errorCode,
                  [&](CBaudrateList* list, CErrorInfo* error) {
                    return m_pCommChannel->GetBaudrates(Text(stack), Text(interfaceName), Text(port), list, error);
                  });
  }
  STDMETHOD(PS_GetProtocolStackModeSelection)
  (BSTR stack, LONG start, BSTR* mode, LONG* end, ULONG* errorCode) override {
    return Select(korvel::dtm::ModeSelection(), start, mode, end, errorCode, [&](CNameList* list, CErrorInfo* error) {
      return m_pCommChannel->GetProtocolStackModes(Text(stack), list, error);
    });
  }
  STDMETHOD(PS_GetProtocolStackSettings)(LONG handle, ULONG* baudrate, ULONG* timeout, ULONG* errorCode) override {
    return Communicate(errorCode, [&](CErrorInfo* error) {
      return m_pCommChannel->GetProtocolStackSettings(static_cast<std::uint32_t>(handle), baudrate, timeout, error);
    });
  }
  STDMETHOD(PS_SetProtocolStackSettings)
  (LONG handle, ULONG baudrate, ULONG timeout, LONG changeOnly, ULONG* errorCode) override {
    return Communicate(errorCode, [&](CErrorInfo* error) {
      return m_pCommChannel->SetProtocolStackSettings(static_cast<std::uint32_t>(handle), baudrate, timeout,
                                                      changeOnly != 0, error);
    });
  }
  STDMETHOD(PS_GetProtocolStackMode)(LONG handle, USHORT* mode, ULONG* errorCode) override {
    return Communicate(errorCode, [&](CErrorInfo* error) {
      return m_pCommChannel->GetProtocolStackMode(static_cast<std::uint32_t>(handle), mode, error);
    });
  }
  STDMETHOD(PS_SetProtocolStackMode)(LONG handle, USHORT mode, ULONG* errorCode) override {
    return Communicate(errorCode, [&](CErrorInfo* error) {
      return m_pCommChannel->SetProtocolStackMode(static_cast<std::uint32_t>(handle), mode, error);
    });
  }
  STDMETHOD(PS_GetProtocolStackName)(LONG handle, BSTR* name, ULONG* errorCode) override {
    return HandleText(handle, name, errorCode, &CDtmCommChannel::GetProtocolStackName);
  }
  STDMETHOD(PS_GetInterfaceName)(LONG handle, BSTR* name, ULONG* errorCode) override {
    return HandleText(handle, name, errorCode, &CDtmCommChannel::GetInterfaceName);
  }
  STDMETHOD(PS_GetPortName)(LONG handle, BSTR* name, ULONG* errorCode) override {
    return HandleText(handle, name, errorCode, &CDtmCommChannel::GetPortName);
  }
  // The command image is loaded, run and stored into a new BSTR that replaces the caller's. An image that
  // does not load (empty, cut short, damaged) gives E_FAIL and leaves the caller's BSTR as it was; the
  // command's own failure travels inside the image (S_OK).
  STDMETHOD(PS_ExecuteCommand)(BSTR* commandData, LONG handle, LONG transaction) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (m_pCommChannel == nullptr || commandData == nullptr) return E_FAIL;
      CCommandRoot command;
      if (*commandData == nullptr || !korvel::comm::LoadCommandFromBstr(*commandData, command)) return E_FAIL;
      m_pCommChannel->ExecuteCommand(&command, static_cast<std::uint32_t>(handle), transaction);
      BSTR result = korvel::comm::StoreCommandToBstr(command);
      if (result == nullptr) return E_FAIL;
      korvel::com::ReplaceBstr(*commandData, result);
      return S_OK;
    });
  }
  STDMETHOD(PS_GetCommands)(LONG handle, LONG layer, BSTR* info) override {
    return Communicate(nullptr, [&](CErrorInfo*) {
      CStdStr<WCHAR> text;
      const bool result = m_pCommChannel->GetCommands(static_cast<std::uint32_t>(handle), layer, &text);
      if (info != nullptr) *info = korvel::com::NewBstr(text);
      return result;
    });
  }
  STDMETHOD(PS_AbortCommands)(LONG handle, VARIANT_BOOL active) override {
    return Communicate(nullptr, [&](CErrorInfo*) {
      return m_pCommChannel->AbortCommands(static_cast<std::uint32_t>(handle), active == VARIANT_TRUE);
    });
  }

  // --- IJournal, IJournalTransaction (a communication channel's journal) -----------------------------------
  // The transaction interface's slots in order: StartTransaction, StopTransaction, GetJournalTime (the
  // channel's StartJournalTime), GetCommandDuration (StopJournalTime), CommandDone_VCS, _DCS,
  // _ProtocolStack and _Interface (the record operations of the virtual device, device, protocol stack
  // and interface layers).
  STDMETHOD(StartJournal)(IJournalEvents* sink, LONG* journal) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (m_pCommChannel == nullptr || journal == nullptr) return E_FAIL;
      *journal = m_pCommChannel->StartJournal(sink);
      return korvel::dtm::ToResult(*journal != 0);
    });
  }
  STDMETHOD(StopJournal)(LONG journal) override {
    return Communicate(nullptr, [&](CErrorInfo*) { return m_pCommChannel->StopJournal(journal); });
  }
  STDMETHOD(StartTransaction)(LONG journal, LONG* transaction) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (m_pCommChannel == nullptr || transaction == nullptr) return E_FAIL;
      *transaction = m_pCommChannel->StartTransaction(journal);
      return korvel::dtm::ToResult(*transaction != 0);
    });
  }
  STDMETHOD(StopTransaction)(LONG transaction) override {
    return Communicate(nullptr, [&](CErrorInfo*) { return m_pCommChannel->StopTransaction(transaction); });
  }
  STDMETHOD(GetJournalTime)(ULONG* startStamp, ULONG* runTime) override {
    return Communicate(nullptr, [&](CErrorInfo*) {
      CJournalTime time;
      if (!m_pCommChannel->StartJournalTime(&time) || startStamp == nullptr || runTime == nullptr) return false;
      *startStamp = time.m_dStartStamp;
      *runTime = time.m_dRunTime;
      return true;
    });
  }
  STDMETHOD(GetCommandDuration)(ULONG startStamp, ULONG runTime, ULONG* duration) override {
    return Communicate(nullptr, [&](CErrorInfo*) {
      CJournalTime time;
      time.m_dStartStamp = startStamp;
      time.m_dRunTime = runTime;
      if (!m_pCommChannel->StopJournalTime(&time) || duration == nullptr) return false;
      *duration = time.m_dDuration;
      return true;
    });
  }
  STDMETHOD(CommandDone_VCS)(LONG transaction, BSTR command) override {
    return Record(transaction, command, &CDtmCommChannel::RecordVirtualDeviceCommand);
  }
  STDMETHOD(CommandDone_DCS)(LONG transaction, BSTR command) override {
    return Record(transaction, command, &CDtmCommChannel::RecordDeviceCommand);
  }
  STDMETHOD(CommandDone_ProtocolStack)(LONG transaction, BSTR command) override {
    return Record(transaction, command, &CDtmCommChannel::RecordProtocolStackCommand);
  }
  STDMETHOD(CommandDone_Interface)(LONG transaction, BSTR command) override {
    return Record(transaction, command, &CDtmCommChannel::RecordInterfaceCommand);
  }

 private:
  // A command image that does not load is refused (E_FAIL) before the channel is called.
  HRESULT Record(LONG transaction, BSTR image, bool (CDtmCommChannel::*record)(std::int32_t, CCommandRoot*)) {
    return Communicate(nullptr, [&](CErrorInfo*) {
      CCommandRoot command;
      return image != nullptr && korvel::comm::LoadCommandFromBstr(image, command) &&
             (m_pCommChannel->*record)(transaction, &command);
    });
  }

 public:
 private:
  static CStdStr<WCHAR> Text(BSTR text) { return text == nullptr ? CStdStr<WCHAR>() : CStdStr<WCHAR>(text); }

  // The common frame of the communication methods: E_FAIL at once without a communication channel; the
  // error code starts at 0 and is written when given; the channel's answer decides S_OK or E_FAIL.
  template <class Call>
  HRESULT Communicate(ULONG* errorCode, Call call) {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (m_pCommChannel == nullptr) return E_FAIL;
      CErrorInfo error;
      const bool result = call(&error);
      if (errorCode != nullptr) *errorCode = error.GetErrorCode();
      return korvel::dtm::ToResult(result);
    });
  }
  HRESULT HandleText(LONG handle, BSTR* text, ULONG* errorCode,
                     bool (CDtmCommChannel::*read)(std::uint32_t, CStdStr<WCHAR>*, CErrorInfo*)) {
    return Communicate(errorCode, [&](CErrorInfo* error) {
      CStdStr<WCHAR> value;
      const bool result = (m_pCommChannel->*read)(static_cast<std::uint32_t>(handle), &value, error);
      if (text != nullptr) *text = korvel::com::NewBstr(value);
      return result;
    });
  }
  static void Put(BSTR* out, const CStdStr<WCHAR>& value) { *out = korvel::com::NewBstr(value); }
  static void Put(ULONG* out, std::uint32_t value) { *out = value; }
  // One element of a selection per call (see the class comment); 0x1000000C at the end of the list or
  // for an element asked for without an out pointer.
  template <class List, class Out, class Read>
  HRESULT Select(korvel::dtm::Selection<List>& selection, LONG start, Out* out, LONG* end, ULONG* errorCode,
                 Read read) {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (m_pCommChannel == nullptr) return E_FAIL;
      if (errorCode != nullptr) *errorCode = 0;
      std::lock_guard<std::mutex> lock(selection.lock);
      if (start != 0) {
        CErrorInfo error;
        List list;
        if (!read(&list, &error)) {
          if (errorCode != nullptr) *errorCode = error.GetErrorCode();
          return E_FAIL;
        }
        selection.list = std::move(list);
        selection.position = 0;
      }
      if (selection.position >= selection.list.size()) {
        if (errorCode != nullptr) *errorCode = korvel::dtm::kSelectionEnd;
        return E_FAIL;
      }
      const auto element = selection.list[selection.position++];
      if (out == nullptr) {
        if (errorCode != nullptr) *errorCode = korvel::dtm::kSelectionEnd;
        return E_FAIL;
      }
      Put(out, element);
      if (end != nullptr) *end = selection.position == selection.list.size() ? 1 : 0;
      return S_OK;
    });
  }

 public:
  // --- INetworkScanning2 and INetworkScanning3 (the methods both have are one implementation) -----------
  STDMETHOD(StartScanning)(BSTR scanName, INetworkScanningCallback* callback, VARIANT_BOOL flag) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (m_pCommChannel == nullptr) return E_FAIL;
      CNetworkScanningManagerBase* manager = m_pCommChannel->GetNetworkScanningManager();
      CScanningFdtCallback* events = m_pCommChannel->GetScanningFdtCallback();
      if (manager == nullptr || events == nullptr) return E_FAIL;
      events->SetCallback(callback);
      return korvel::dtm::ToResult(manager->StartScanning(Text(scanName), events, flag == VARIANT_TRUE));
    });
  }
  STDMETHOD(StopScanning)() override {
    return Scanning([](CNetworkScanningManagerBase& m) { return m.StopScanning(); });
  }
  STDMETHOD(GetScannerValue)(LONG* state) override {
    return Scanning([&](CNetworkScanningManagerBase& m) {
      std::int32_t value = 0;
      if (state == nullptr || !m.GetScannerValue(&value)) return false;
      *state = value;
      return true;
    });
  }
  STDMETHOD(GetProgress)(LONG* permille) override {
    return Scanning([&](CNetworkScanningManagerBase& m) {
      std::int32_t value = 0;
      if (permille == nullptr || !m.GetProgress(&value)) return false;
      *permille = value;
      return true;
    });
  }
  STDMETHOD(GetStatusText)(LONG key, BSTR* text) override {
    return Scanning([&](CNetworkScanningManagerBase& m) {
      CStdStr<WCHAR> value;
      if (key < 0 || !m.GetStatusText(static_cast<std::uint32_t>(key), &value)) return false;
      if (text != nullptr) *text = korvel::com::NewBstr(value);
      return true;
    });
  }
  STDMETHOD(GetScanningText)(BSTR* title, BSTR* detail) override {
    return Scanning([&](CNetworkScanningManagerBase& m) {
      CStdStr<WCHAR> first, second;
      if (!m.GetScanningText(&first, &second)) return false;
      if (title != nullptr) *title = korvel::com::NewBstr(first);
      if (detail != nullptr) *detail = korvel::com::NewBstr(second);
      return true;
    });
  }
  STDMETHOD(GetDeviceNumbers)(VARIANT* numbers) override {
    return Scanning([&](CNetworkScanningManagerBase& m) {
      std::vector<std::uint32_t> list;
      return m.GetDeviceNumbers(&list) && PutNumbers(numbers, list);
    });
  }
  STDMETHOD(GetDevice)
  (LONG number, BSTR* protocolStack, BSTR* address, LONG* vendorId, LONG* deviceType, BSTR* deviceName,
   LONG* productCode, LONG* revisionNumber, LONG* serialNumber) override {
    return GetDevice(number, protocolStack, address, vendorId, deviceType, deviceName, nullptr, productCode,
                     revisionNumber, serialNumber);
  }
  STDMETHOD(GetDevice)
  (LONG number, BSTR* protocolStack, BSTR* address, LONG* vendorId, LONG* deviceType, BSTR* deviceName, BSTR* sixthText,
   LONG* productCode, LONG* revisionNumber, LONG* serialNumber) override {
    return Scanning([&](CNetworkScanningManagerBase& m) {
      CScannedDeviceIdentification values;
      if (address == nullptr || vendorId == nullptr || deviceType == nullptr || productCode == nullptr ||
          revisionNumber == nullptr || serialNumber == nullptr || !Identify(m, number, values)) {
        return false;
      }
      if (protocolStack != nullptr) *protocolStack = korvel::com::NewBstr(values.m_sProtocolStackName);
      *address = korvel::com::NewBstr(values.m_sAddress);
      *vendorId = static_cast<LONG>(values.m_ulVendorId);
      *deviceType = static_cast<LONG>(values.m_ulDeviceType);
      if (deviceName != nullptr) *deviceName = korvel::com::NewBstr(values.m_sDeviceName);
      if (sixthText != nullptr) *sixthText = korvel::com::NewBstr(values.m_sSixthText);
      *productCode = static_cast<LONG>(values.m_ulProductCode);
      *revisionNumber = static_cast<LONG>(values.m_ulRevisionNumber);
      *serialNumber = static_cast<LONG>(values.m_ulSerialNumber);
      return true;
    });
  }
  STDMETHOD(SendScanResult)() override {
    return Scanning([](CNetworkScanningManagerBase& m) { return m.SendScanResult(); });
  }
  STDMETHOD(GetInterfaceNames)(VARIANT* names) override {
    return Scanning([&](CNetworkScanningManagerBase& m) {
      std::vector<CStdStr<WCHAR>> list;
      return m.GetInterfaceNames(&list) && PutTexts(names, list);
    });
  }
  STDMETHOD(GetPortNames)(VARIANT* names) override {
    return Scanning([&](CNetworkScanningManagerBase& m) {
      std::vector<CStdStr<WCHAR>> list;
      return m.GetPortNames(&list) && PutTexts(names, list);
    });
  }
  STDMETHOD(SelectInterface)(BSTR name) override {
    return Scanning([&](CNetworkScanningManagerBase& m) { return m.SelectInterface(Text(name)); });
  }
  STDMETHOD(SelectPort)(BSTR name) override {
    return Scanning([&](CNetworkScanningManagerBase& m) { return m.SelectPort(Text(name)); });
  }
  STDMETHOD(SelectAllInterfaces)() override {
    return Scanning([](CNetworkScanningManagerBase& m) { return m.SelectAllInterfaces(); });
  }
  STDMETHOD(SelectAllPorts)() override {
    return Scanning([](CNetworkScanningManagerBase& m) { return m.SelectAllPorts(); });
  }
  STDMETHOD(GetTransferRates)(VARIANT* rates) override {
    return Scanning([&](CNetworkScanningManagerBase& m) {
      std::vector<std::int32_t> list;
      if (!m.GetTransferRates(&list)) return false;
      return PutNumbers(rates, std::vector<std::uint32_t>(list.begin(), list.end()));
    });
  }
  STDMETHOD(SetAutoTransferRate)(ULONG rate) override {
    return Scanning(
        [&](CNetworkScanningManagerBase& m) { return m.SetAutoTransferRate(static_cast<std::int32_t>(rate)); });
  }
  STDMETHOD(ClearAutoTransferRate)() override {
    return Scanning([](CNetworkScanningManagerBase& m) { return m.ClearAutoTransferRate(); });
  }
  STDMETHOD(SelectTransferRate)(ULONG rate) override {
    return Scanning(
        [&](CNetworkScanningManagerBase& m) { return m.SelectTransferRate(static_cast<std::int32_t>(rate)); });
  }
  STDMETHOD(DeselectTransferRate)(ULONG rate) override {
    return Scanning(
        [&](CNetworkScanningManagerBase& m) { return m.DeselectTransferRate(static_cast<std::int32_t>(rate)); });
  }
  STDMETHOD(SetNumberOfDevices)(LONG number) override {
    return Scanning(
        [&](CNetworkScanningManagerBase& m) { return m.SetNumberOfDevices(static_cast<std::uint32_t>(number)); });
  }
  STDMETHOD(RefreshDevicesAndSetting)() override {
    return Scanning([&](CNetworkScanningManagerBase& m) {
      if (CDtmCommCommunicationModel* model = m_pCommChannel->GetModel()) model->RegisterDevices();
      return m.RefreshCurrentSetting();
    });
  }
  STDMETHOD(IsScanningAvailable)() override {
    return korvel::dtm::ComEntry([&] { return korvel::dtm::ToResult(m_pChannel != nullptr); });
  }
  STDMETHOD(GetDeviceIdentification)(LONG number, BSTR* document) override {
    return Scanning([&](CNetworkScanningManagerBase& m) {
      CScannedDeviceIdentification values;
      if (document == nullptr || !Identify(m, number, values)) return false;
      CScanIdentification identification;
      if (!identification.SetScannedDevice(values.m_sProtocolStackName, values.m_sAddress, values.m_ulVendorId,
                                           values.m_ulDeviceType, values.m_sDeviceName, values.m_sSixthText,
                                           values.m_ulProductCode, values.m_ulRevisionNumber,
                                           values.m_ulSerialNumber)) {
        return false;
      }
      return identification.GetXml(document);
    });
  }

 private:
  // E_FAIL when detached or without a scanning manager; else the operation's answer.
  template <class Call>
  HRESULT Scanning(Call call) {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (m_pCommChannel == nullptr) return E_FAIL;
      CNetworkScanningManagerBase* manager = m_pCommChannel->GetNetworkScanningManager();
      return korvel::dtm::ToResult(manager != nullptr && call(*manager));
    });
  }
  static bool Identify(CNetworkScanningManagerBase& manager, LONG number, CScannedDeviceIdentification& values) {
    CNetworkScanningDevice* device = nullptr;
    return number > 0 && manager.GetDevice(static_cast<std::uint32_t>(number), &device) && device != nullptr &&
           device->GetIdentification(values);
  }
  // A null VARIANT pointer takes nothing and is no failure.
  static bool PutNumbers(VARIANT* out, const std::vector<std::uint32_t>& values) {
    if (out == nullptr) return true;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(values.size()));
    if (array == nullptr) return false;
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
      std::uint32_t value = values[static_cast<std::size_t>(i)];
      SafeArrayPutElement(array, &i, &value);
    }
    VariantInit(out);
    out->vt = VT_ARRAY | VT_UI4;
    out->parray = array;
    return true;
  }
  static bool PutTexts(VARIANT* out, const std::vector<CStdStr<WCHAR>>& values) {
    if (out == nullptr) return true;
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(values.size()));
    if (array == nullptr) return false;
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
      const korvel::com::CComBSTR text(values[static_cast<std::size_t>(i)]);
      SafeArrayPutElement(array, &i, static_cast<BSTR>(text));
    }
    VariantInit(out);
    out->vt = VT_ARRAY | VT_BSTR;
    out->parray = array;
    return true;
  }

 public:
 private:
  // E_FAIL for a null result or a detached object; else S_OK with the channel's answer.
  template <class Question>
  HRESULT Ask(VARIANT_BOOL* result, Question question) {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (result == nullptr || !m_pChannel) return E_FAIL;
      *result = korvel::dtm::ToVariantBool(question());
      return S_OK;
    });
  }

  CFdtChannelImpl* m_pChannel = nullptr;
  // The same channel when it is a communication channel; else null.
  CDtmCommChannel* m_pCommChannel = nullptr;
};

// IFdtChannelCollection over a channel collection: the visible channels, counted from 1.
template <class Traits>
class CFdtChannelCollectionT : public korvel::com::CComObjectRootEx<korvel::com::CComSingleThreadModel>,
                               public korvel::com::CComCoClass<CFdtChannelCollectionT<Traits>, Traits::kClsid>,
                               public korvel::com::IDispatchImpl<IFdtChannelCollection> {
 public:
  static const korvel::com::ClassRegistration& GetRegistration() { return Traits::Registration(); }

  BEGIN_COM_MAP(CFdtChannelCollectionT)
  COM_INTERFACE_ENTRY(IFdtChannelCollection)
  COM_INTERFACE_ENTRY2(IDispatch, IFdtChannelCollection)
  END_COM_MAP()

  // The collection implementation (null: detached). Set only by the collection that owns the object.
  void Attach(const CDtmChannelsImpl* channels) { m_pChannels = channels; }

  // Only a VT_I4 index: n > 0 names the n-th visible channel, 0 the first.
  STDMETHOD(Item)(VARIANT* index, IFdtChannel** channel) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (channel == nullptr) return E_POINTER;
      if (!m_pChannels || index == nullptr || index->vt != VT_I4) return E_FAIL;
      const LONG position = index->lVal > 0 ? index->lVal - 1 : index->lVal;
      return korvel::dtm::ToResult(m_pChannels->GetVisibleChannelInterface(position, channel));
    });
  }
  STDMETHOD(Count)(LONG* count) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (count == nullptr) return E_POINTER;
      if (!m_pChannels) return E_FAIL;
      *count = m_pChannels->GetVisibleCount();
      return S_OK;
    });
  }
  // An enumerator over the visible channels; an empty one when none is visible.
  STDMETHOD(_NewEnum)(IUnknown** enumerator) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (enumerator == nullptr) return E_POINTER;
      *enumerator = nullptr;
      return korvel::dtm::ToResult(m_pChannels && m_pChannels->CreateEnumerator(enumerator));
    });
  }

 private:
  const CDtmChannelsImpl* m_pChannels = nullptr;
};

namespace korvel::dtm {

// The interface map of a communication channel's object in its order (IUnknown and IDispatch are its
// IFdtChannel); the traits of a DTM whose channel answers these return it from their Entries().
template <class T>
const korvel::com::InterfaceMapEntry* CommunicationChannelEntries() {
  using _ComMapClass = T;
  static const korvel::com::InterfaceMapEntry entries[] = {COM_INTERFACE_ENTRY(IFdtChannel)              //
                                                           COM_INTERFACE_ENTRY2(IDispatch, IFdtChannel)  //
                                                           COM_INTERFACE_ENTRY(IFdtCommunication)        //
                                                           COM_INTERFACE_ENTRY(IFdtChannelSubTopology)   //
                                                           COM_INTERFACE_ENTRY(IFdtChannelScan)          //
                                                           COM_INTERFACE_ENTRY(IFdtChannelSubTopology2)  //
                                                           COM_INTERFACE_ENTRY(IPrivateFdtChannel)       //
                                                           COM_INTERFACE_ENTRY(IPrivateDtmParameter){nullptr, nullptr}};
  return entries;
}

// The map of a channel that carries protocol stacks for the DTMs below it (a CDtmCommChannel): the
// journal interfaces after the FDT ones, IPrivateCommunication last.
template <class T>
const korvel::com::InterfaceMapEntry* PrivateCommunicationChannelEntries() {
  using _ComMapClass = T;
  static const korvel::com::InterfaceMapEntry entries[] = {
      COM_INTERFACE_ENTRY(IFdtChannel)              //
      COM_INTERFACE_ENTRY2(IDispatch, IFdtChannel)  //
      COM_INTERFACE_ENTRY(IFdtCommunication)        //
      COM_INTERFACE_ENTRY(IFdtChannelSubTopology)   //
      COM_INTERFACE_ENTRY(IFdtChannelScan)          //
      COM_INTERFACE_ENTRY(IFdtChannelSubTopology2)  //
      COM_INTERFACE_ENTRY(IJournal)                 //
      COM_INTERFACE_ENTRY(IJournalTransaction)      //
      COM_INTERFACE_ENTRY(IPrivateFdtChannel)       //
      COM_INTERFACE_ENTRY(IPrivateDtmParameter)     //
      COM_INTERFACE_ENTRY(IPrivateCommunication){nullptr, nullptr}};
  return entries;
}

// The map of a communication channel that also scans its bus: the private communication map, then the two
// scanning interfaces.
template <class T>
const korvel::com::InterfaceMapEntry* ScanningCommunicationChannelEntries() {
  using _ComMapClass = T;
  static const korvel::com::InterfaceMapEntry entries[] = {COM_INTERFACE_ENTRY(IFdtChannel)              //
                                                           COM_INTERFACE_ENTRY2(IDispatch, IFdtChannel)  //
                                                           COM_INTERFACE_ENTRY(IFdtCommunication)        //
                                                           COM_INTERFACE_ENTRY(IFdtChannelSubTopology)   //
                                                           COM_INTERFACE_ENTRY(IFdtChannelScan)          //
                                                           COM_INTERFACE_ENTRY(IFdtChannelSubTopology2)  //
                                                           COM_INTERFACE_ENTRY(IJournal)                 //
                                                           COM_INTERFACE_ENTRY(IJournalTransaction)      //
                                                           COM_INTERFACE_ENTRY(IPrivateFdtChannel)       //
                                                           COM_INTERFACE_ENTRY(IPrivateDtmParameter)     //
                                                           COM_INTERFACE_ENTRY(IPrivateCommunication)    //
                                                           COM_INTERFACE_ENTRY(INetworkScanning2)        //
                                                           COM_INTERFACE_ENTRY(INetworkScanning3){nullptr, nullptr}};
  return entries;
}

// The COM object of one implementation (a channel or a collection): made with it and holding one
// reference, detached and released when the implementation goes.
template <class Object, class Implementation>
class CComFace {
 public:
  explicit CComFace(Implementation* implementation) {
    korvel::com::CComObject<Object>* object = nullptr;
    if (FAILED(korvel::com::CComObject<Object>::CreateInstance(&object))) return;
    object->AddRef();
    object->Attach(implementation);
    m_pObject = object;
  }
  ~CComFace() {
    if (m_pObject == nullptr) return;
    m_pObject->Attach(nullptr);
    m_pObject->GetUnknown()->Release();
  }
  CComFace(const CComFace&) = delete;
  CComFace& operator=(const CComFace&) = delete;

  Object* Get() const { return m_pObject; }
  // The object's interface with a reference for the caller; false without object or interface.
  template <class I>
  bool Query(I** out) const {
    if (out == nullptr || m_pObject == nullptr) return false;
    *out = nullptr;
    return SUCCEEDED(m_pObject->GetUnknown()->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(out)));
  }

 private:
  Object* m_pObject = nullptr;
};

}  // namespace korvel::dtm
