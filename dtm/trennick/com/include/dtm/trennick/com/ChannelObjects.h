#pragma once
// The COM faces of a DTM's channels: the "FdtChannel" object of one channel implementation and the
// "FdtChannelCollection" object of the DTM's channel collection. Each holds a plain pointer to its
// implementation, which makes it, holds one reference to it and detaches it before letting it go; a caller
// that keeps the object longer than the implementation gets E_FAIL (or the method's fixed answer), never a
// freed object.
//
// One body serves every DTM; each instantiates it with its traits, which also give the channel object's
// interface map (the order QueryInterface compares in; IUnknown answers the first entry):
//   struct ChannelTraits {
//     static constexpr const CLSID* kClsid = &CLSID_...;
//     static const korvel::com::ClassRegistration& Registration();
//     template <class T> static const korvel::com::InterfaceMapEntry* Entries();  // COM_INTERFACE_ENTRY...
//   };
#include "dtm/core/ChannelsImpl.h"
#include "dtm/trennick/com/ComEntry.h"
#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"

template <class Traits>
class CFdtChannelT : public korvel::com::CComObjectRootEx<korvel::com::CComSingleThreadModel>,
                     public korvel::com::CComCoClass<CFdtChannelT<Traits>, Traits::kClsid>,
                     public korvel::com::IDispatchImpl<IFdtChannel>,
                     public korvel::com::IDispatchImpl<IFdtCommunication>,
                     public korvel::com::IDispatchImpl<IFdtChannelSubTopology>,
                     public korvel::com::IDispatchImpl<IFdtChannelScan>,
                     public korvel::com::IDispatchImpl<IFdtChannelSubTopology2>,
                     public IPrivateFdtChannel,
                     public IPrivateDtmParameter {
 public:
  static const korvel::com::ClassRegistration& GetRegistration() { return Traits::Registration(); }
  static const korvel::com::InterfaceMapEntry* _GetEntries() { return Traits::template Entries<CFdtChannelT>(); }
  IUnknown* GetUnknown() { return static_cast<IUnknown*>(_GetEntries()[0].cast(this)); }
  HRESULT _InternalQueryInterface(REFIID iid, void** object) {
    return this->InternalQueryInterface(this, _GetEntries(), iid, object);
  }

  // The implementation (null: detached). Set only by the channel implementation that owns the object.
  void Attach(CFdtChannelImpl* channel) { m_pChannel = channel; }
  CFdtChannelImpl* GetChannel() const { return m_pChannel; }

  // --- IFdtChannel ------------------------------------------------------------------------------------------
  STDMETHOD(GetChannelPath)(BSTR* path) override {
    return korvel::dtm::ComEntry([&]() -> HRESULT {
      CStdStr<WCHAR> text;
      if (path == nullptr || !m_pChannel || !m_pChannel->GetChannelPath(text)) return E_FAIL;
      *path = StringToBstr(text);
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
