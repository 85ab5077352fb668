#pragma once
// The COM "Dtm" object of a DTM: the FDT DTM interfaces, the persistence interfaces and the private
// interfaces of the suite's DTMs, each method forwarding to the embedded DTM manager. One body serves every
// DTM; each instantiates it with its traits:
//   struct Traits {
//     static constexpr const CLSID* kClsid = &CLSID_...;
//     static const korvel::com::ClassRegistration& Registration();
//     static CDtmImpl* CreateImpl();   // the DTM implementation (null: a DTM without implementation)
//   };
// QueryInterface follows the map's order: IUnknown answers the IDtm pointer, IPersist the
// IPersistStreamInit pointer. A VARIANT_BOOL result carries the outcome of a call that itself succeeded.
#include <sstream>

#include "dtm/core/DtmManager.h"
#include "dtm/core/com/ComEntry.h"
#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/bstr.h"

namespace korvel::dtm {
// Copies a stream from its start into a text stream, 100 bytes at a time until a read fails or gives fewer
// (a failing first read leaves it empty); false for a null stream.
bool CopyStreamToText(IStream* source, std::stringstream& target);
// Replaces the stream's content by the text stream's; false when the full length is not written.
bool CopyTextToStream(std::stringstream& source, IStream* target);
}  // namespace korvel::dtm

template <class Traits>
class CDtmT : public korvel::com::CComObjectRootEx<korvel::com::CComSingleThreadModel>,
              public korvel::com::CComCoClass<CDtmT<Traits>, Traits::kClsid>,
              public IPersistStreamInit,
              public IPersistStorage,
              public korvel::com::IDispatchImpl<IDtm>,
              public korvel::com::IDispatchImpl<IDtmInformation>,
              public korvel::com::IDispatchImpl<IDtmChannel>,
              public korvel::com::IDispatchImpl<IFdtEvents>,
              public korvel::com::IDispatchImpl<IDtmParameter>,
              public korvel::com::IDispatchImpl<IDtmActiveXInformation>,
              public korvel::com::IDispatchImpl<IDtmApplication>,
              public IPrivateDtm,
              public IPrivateDtmRefreshParameter,
              public IPrivateDtmParameter,
              public IDeviceParameter,
              public ISafetyControl {
 public:
  CDtmT() { m_Manager.SetImpl(Traits::CreateImpl()); }

  static const korvel::com::ClassRegistration& GetRegistration() { return Traits::Registration(); }

  BEGIN_COM_MAP(CDtmT)
  COM_INTERFACE_ENTRY(IDtm)
  COM_INTERFACE_ENTRY2(IPersist, IPersistStreamInit)
  COM_INTERFACE_ENTRY(IPersistStreamInit)
  COM_INTERFACE_ENTRY(IPersistStorage)
  COM_INTERFACE_ENTRY2(IDispatch, IDtm)
  COM_INTERFACE_ENTRY(IDtmInformation)
  COM_INTERFACE_ENTRY(IDtmChannel)
  COM_INTERFACE_ENTRY(IFdtEvents)
  COM_INTERFACE_ENTRY(IDtmParameter)
  COM_INTERFACE_ENTRY(IDtmActiveXInformation)
  COM_INTERFACE_ENTRY(IDtmApplication)
  COM_INTERFACE_ENTRY(IPrivateDtm)
  COM_INTERFACE_ENTRY(IPrivateDtmRefreshParameter)
  COM_INTERFACE_ENTRY(IPrivateDtmParameter)
  COM_INTERFACE_ENTRY(IDeviceParameter)
  COM_INTERFACE_ENTRY(ISafetyControl)
  END_COM_MAP()

  CDtmManager& GetManager() { return m_Manager; }

  // --- IPersistStreamInit and IPersistStorage ----------------------------------------------------------------
  STDMETHOD(GetClassID)(CLSID* clsid) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (clsid == nullptr) return E_POINTER;
      *clsid = *Traits::kClsid;
      return S_OK;
    });
  }
  // Nothing ever marks the DTM as changed.
  STDMETHOD(IsDirty)() override {
    return korvel::dtm::ComEntry([] { return S_FALSE; });
  }
  STDMETHOD(Load)(IStream* stream) override {
    return korvel::dtm::ComEntry([&] {
      std::stringstream text;
      return korvel::dtm::ToResult(korvel::dtm::CopyStreamToText(stream, text) && m_Manager.LoadFromStream(text));
    });
  }
  STDMETHOD(Save)(IStream* stream, BOOL /*clearDirty*/) override {
    return korvel::dtm::ComEntry([&] {
      std::stringstream text;
      return korvel::dtm::ToResult(m_Manager.SaveToStream(text) && korvel::dtm::CopyTextToStream(text, stream));
    });
  }
  // A fixed 4, not the size of the data.
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (size == nullptr) return E_POINTER;
      size->QuadPart = 4;
      return S_OK;
    });
  }
  STDMETHOD(InitNew)() override {
    return korvel::dtm::ComEntry([&] { return korvel::dtm::ToResult(m_Manager.InitNewDataSet()); });
  }
  STDMETHOD(InitNew)(IStorage* /*storage*/) override { return InitNew(); }
  STDMETHOD(Load)(IStorage* storage) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (storage == nullptr) return E_INVALIDARG;
      korvel::com::CComPtr<IStream> stream;
      const HRESULT hr =
          storage->OpenStream(u"Contents", nullptr, STGM_DIRECT | STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &stream);
      if (FAILED(hr)) return hr;
      return Load(stream);
    });
  }
  STDMETHOD(Save)(IStorage* storage, BOOL /*sameAsLoad*/) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (storage == nullptr) return E_INVALIDARG;
      korvel::com::CComPtr<IStream> stream;
      const HRESULT hr =
          storage->CreateStream(u"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
      if (FAILED(hr)) return hr;
      return Save(stream, TRUE);
    });
  }
  STDMETHOD(SaveCompleted)(IStorage* /*storage*/) override { return S_OK; }
  STDMETHOD(HandsOffStorage)() override { return S_OK; }

  // --- IDtm ------------------------------------------------------------------------------------------------
  STDMETHOD(Environment)(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) override {
    return korvel::dtm::ComEntry([&] {
      const bool done = m_Manager.Environment(CStdStr<WCHAR>(systemTag), container);
      if (result) *result = korvel::dtm::ToVariantBool(done);
      return S_OK;
    });
  }
  STDMETHOD(InitNew)(BSTR deviceType, VARIANT_BOOL* result) override {
    return Answer(result, [&] { return m_Manager.InitNew(deviceType); });
  }
  STDMETHOD(Config)(BSTR userInformation, VARIANT_BOOL* result) override {
    return Answer(result, [&] { return m_Manager.Config(userInformation); });
  }
  STDMETHOD(SetCommunication)(IFdtCommunication* communication, VARIANT_BOOL* result) override {
    return Answer(result, [&] { return m_Manager.SetCommunication(communication); });
  }
  STDMETHOD(PrepareToRelease)(VARIANT_BOOL* result) override {
    return AnswerIfGiven(result, [&] { return m_Manager.PrepareToRelease(); });
  }
  STDMETHOD(PrepareToReleaseCommunication)(BSTR /*communication*/, VARIANT_BOOL* result) override {
    return Answer(result, [&] { return m_Manager.PrepareToReleaseCommunication(); });
  }
  STDMETHOD(ReleaseCommunication)(VARIANT_BOOL* result) override {
    return Answer(result, [&] { return m_Manager.ReleaseCommunication(); });
  }
  STDMETHOD(PrepareToDelete)(VARIANT_BOOL* result) override {
    return AnswerIfGiven(result, [&] { return m_Manager.PrepareToDelete(); });
  }
  STDMETHOD(SetLanguage)(LONG languageId, VARIANT_BOOL* result) override {
    return AnswerIfGiven(result, [&] { return m_Manager.SetLanguage(languageId); });
  }
  // The operation state is not read: every call gives the same document.
  STDMETHOD(GetFunctions)(BSTR /*operationPhase*/, BSTR* functions) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (functions == nullptr) return E_POINTER;
      return korvel::dtm::ToResult(m_Manager.GetFunctions(CStdStr<WCHAR>(), functions));
    });
  }
  STDMETHOD(InvokeFunctionRequest)(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result) override {
    return Answer(result, [&] { return m_Manager.InvokeFunctionRequest(CStdStr<WCHAR>(invokeId), functionCall); });
  }
  STDMETHOD(PrivateDialogEnabled)(VARIANT_BOOL enabled, VARIANT_BOOL* result) override {
    return AnswerIfGiven(result, [&] { return m_Manager.PrivateDialogEnabled(enabled); });
  }

  // --- IDtmInformation, IDtmChannel, IFdtEvents --------------------------------------------------------------
  STDMETHOD(GetInformation)(BSTR* information) override {
    return korvel::dtm::ComEntry(
        [&] { return korvel::dtm::ToResult(information != nullptr && m_Manager.GetInformation(information)); });
  }
  STDMETHOD(GetChannels)(IFdtChannelCollection** channels) override {
    return korvel::dtm::ComEntry(
        [&] { return korvel::dtm::ToResult(channels != nullptr && m_Manager.GetChannels(channels)); });
  }
  STDMETHOD(UnusedEvent1)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent2)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent3)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent4)(BSTR, BSTR) override { return S_OK; }

  // --- IDtmParameter, IDtmActiveXInformation, IDtmApplication -----------------------------------------------
  STDMETHOD(GetParameters)(BSTR parameterPath, BSTR* parameters) override {
    return korvel::dtm::ComEntry([&] {
      return korvel::dtm::ToResult(parameters != nullptr &&
                                   m_Manager.GetParameters(CStdStr<WCHAR>(parameterPath), parameters));
    });
  }
  STDMETHOD(SetParameters)(BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result) override {
    return AnswerOrFail(result, [&] { return m_Manager.SetParameters(CStdStr<WCHAR>(parameterPath), parameters); });
  }
  // The text is handed out also when the operation fails (then empty).
  STDMETHOD(GetActiveXGuid)(BSTR functionCall, BSTR* classId) override {
    return ControlText(classId, [&](CStdStr<WCHAR>& text) { return m_Manager.GetActiveXGuid(functionCall, text); });
  }
  STDMETHOD(GetActiveXProgId)(BSTR functionCall, BSTR* progId) override {
    return ControlText(progId, [&](CStdStr<WCHAR>& text) { return m_Manager.GetActiveXProgId(functionCall, text); });
  }
  STDMETHOD(StartApplication)(BSTR invokeId, BSTR functionCall, BSTR windowTitle, VARIANT_BOOL* result) override {
    return AnswerOrFail(result, [&] {
      return m_Manager.StartApplication(CStdStr<WCHAR>(invokeId), functionCall, CStdStr<WCHAR>(windowTitle));
    });
  }
  STDMETHOD(ExitApplication)(BSTR invokeId, VARIANT_BOOL* result) override {
    return AnswerOrFail(result, [&] { return m_Manager.ExitApplication(CStdStr<WCHAR>(invokeId)); });
  }

  // --- IPrivateDtm ------------------------------------------------------------------------------------------
  STDMETHOD(RegisterActiveXControl)(IPrivateDtmActiveXControl* control) override {
    return korvel::dtm::ComEntry([&] { return korvel::dtm::ToResult(m_Manager.RegisterActiveXControl(control)); });
  }
  STDMETHOD(UnregisterActiveXControl)
  (IPrivateDtmActiveXControl* control, BSTR invokeId, VARIANT_BOOL* result) override {
    return AnswerOrFail(result, [&] { return m_Manager.UnregisterActiveXControl(control, CStdStr<WCHAR>(invokeId)); });
  }
  STDMETHOD(IsOnline)(VARIANT_BOOL* online) override {
    return AnswerOrFail(online, [&] { return m_Manager.IsOnline(); });
  }
  STDMETHOD(IsConnected)(VARIANT_BOOL* connected) override {
    return AnswerOrFail(connected, [&] { return m_Manager.IsConnected(); });
  }

  // --- IPrivateDtmRefreshParameter ----------------------------------------------------------------------------
  STDMETHOD(SetRefreshRate)(ULONG rate) override {
    return korvel::dtm::ComEntry([&] { return korvel::dtm::ToResult(m_Manager.SetRefreshRate(rate)); });
  }
  STDMETHOD(GetRefreshRate)(ULONG* rate) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (rate == nullptr) return E_FAIL;
      *rate = m_Manager.GetRefreshRate();
      return S_OK;
    });
  }
  STDMETHOD(StartRefresh)() override {
    return korvel::dtm::ComEntry([&] { return korvel::dtm::ToResult(m_Manager.StartRefresh()); });
  }
  STDMETHOD(StopRefresh)() override {
    return korvel::dtm::ComEntry([&] { return korvel::dtm::ToResult(m_Manager.StopRefresh()); });
  }
  STDMETHOD(IsStoppedRefresh)(VARIANT_BOOL* stopped) override {
    return AnswerOrFail(stopped, [&] { return m_Manager.IsStoppedRefresh(); });
  }
  STDMETHOD(SuspendRefresh)(VARIANT_BOOL children) override {
    return korvel::dtm::ComEntry([&] { return korvel::dtm::ToResult(m_Manager.SuspendRefresh(children != 0)); });
  }
  STDMETHOD(ResumeRefresh)(VARIANT_BOOL children) override {
    return korvel::dtm::ComEntry([&] { return korvel::dtm::ToResult(m_Manager.ResumeRefresh(children != 0)); });
  }
  STDMETHOD(IsSuspendedRefresh)(VARIANT_BOOL* suspended) override {
    return AnswerOrFail(suspended, [&] { return m_Manager.IsSuspendedRefresh(); });
  }

  // --- IPrivateDtmParameter -----------------------------------------------------------------------------------
  STDMETHOD(SetPrivateParameter)(BSTR name, VARIANT value) override {
    return korvel::dtm::ComEntry(
        [&] { return korvel::dtm::ToResult(m_Manager.SetPrivateParameter(CStdStr<WCHAR>(name), value)); });
  }
  STDMETHOD(GetPrivateParameter)(BSTR name, VARIANT* value) override {
    return korvel::dtm::ComEntry(
        [&] { return korvel::dtm::ToResult(m_Manager.GetPrivateParameter(CStdStr<WCHAR>(name), value)); });
  }

  // --- IDeviceParameter and ISafetyControl ---------------------------------------------------------------------
  STDMETHOD(SetDeviceParameter)(BSTR name, VARIANT value, VARIANT_BOOL backup, VARIANT_BOOL passOn) override {
    return korvel::dtm::ComEntry([&] {
      return korvel::dtm::ToResult(
          m_Manager.SetDeviceParameter(CStdStr<WCHAR>(name), value, backup == VARIANT_TRUE, passOn == VARIANT_TRUE));
    });
  }
  STDMETHOD(RestoreDeviceParameter)(BSTR name, VARIANT_BOOL passOn) override {
    return korvel::dtm::ComEntry([&] {
      return korvel::dtm::ToResult(m_Manager.RestoreDeviceParameter(CStdStr<WCHAR>(name), passOn == VARIANT_TRUE));
    });
  }
  STDMETHOD(GetDeviceParameter)(BSTR name, VARIANT* value) override {
    return korvel::dtm::ComEntry(
        [&] { return korvel::dtm::ToResult(m_Manager.GetDeviceParameter(CStdStr<WCHAR>(name), value)); });
  }
  STDMETHOD(SaveDeviceParameters)() override {
    return korvel::dtm::ComEntry([&] { return korvel::dtm::ToResult(m_Manager.SaveDeviceParameters()); });
  }
  STDMETHOD(ActivateDeviceParameters)() override {
    return korvel::dtm::ComEntry([&] { return korvel::dtm::ToResult(m_Manager.ActivateDeviceParameters()); });
  }
  STDMETHOD(GotoSaveState)(VARIANT_BOOL backup, VARIANT_BOOL forward) override {
    return korvel::dtm::ComEntry(
        [&] { return korvel::dtm::ToResult(m_Manager.GotoSafeState(backup != 0, forward != 0)); });
  }
  STDMETHOD(RestoreState)(VARIANT_BOOL forward) override {
    return korvel::dtm::ComEntry([&] { return korvel::dtm::ToResult(m_Manager.RestoreState(forward != 0)); });
  }

 private:
  // E_POINTER for a null result; else S_OK with the outcome.
  template <class Operation>
  HRESULT Answer(VARIANT_BOOL* result, Operation operation) {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (result == nullptr) return E_POINTER;
      *result = korvel::dtm::ToVariantBool(operation());
      return S_OK;
    });
  }
  // E_FAIL for a null result; else S_OK with the outcome.
  template <class Operation>
  HRESULT AnswerOrFail(VARIANT_BOOL* result, Operation operation) {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (result == nullptr) return E_FAIL;
      *result = korvel::dtm::ToVariantBool(operation());
      return S_OK;
    });
  }
  // Always S_OK; the outcome written when asked for.
  template <class Operation>
  HRESULT AnswerIfGiven(VARIANT_BOOL* result, Operation operation) {
    return korvel::dtm::ComEntry([&] {
      const bool done = operation();
      if (result) *result = korvel::dtm::ToVariantBool(done);
      return S_OK;
    });
  }
  template <class Operation>
  HRESULT ControlText(BSTR* out, Operation operation) {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      if (out == nullptr) return E_FAIL;
      CStdStr<WCHAR> text;
      if (!operation(text)) text.clear();
      *out = korvel::com::NewBstr(text);
      return S_OK;
    });
  }

  CDtmManager m_Manager;
};
