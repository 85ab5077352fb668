#pragma once
// Another DTM's channels as the frame (and a DTM looking at its neighbours) sees them: one wrapper per
// channel object, holding its FDT channel interfaces, and the list of one DTM's channels.
#include <memory>
#include <vector>

#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/FdtChannelProtocols.h"
#include "platform/com/atl.h"

class CContextManager;
class CDtmFunctions;
class CEventManager;
class IControlHost;

// What a channel list hands every wrapper it makes.
struct CChannelContext {
  CContextManager* m_pUserContext = nullptr;
  CEventManager* m_pEventManager = nullptr;
  IControlHost* m_pControlHost = nullptr;
};

class CFdtChannelWrapper {
 public:
  CFdtChannelWrapper();
  virtual ~CFdtChannelWrapper();
  CFdtChannelWrapper(const CFdtChannelWrapper&) = delete;
  CFdtChannelWrapper& operator=(const CFdtChannelWrapper&) = delete;

  // Takes the channel object (a reference is taken) and asks it for its interfaces; true when it offers
  // IFdtCommunication and IFdtChannelSubTopology (the others may be missing).
  bool Attach(IFdtChannel* channel);
  // Becomes a copy of `other`: its interfaces (each with a reference), its context and the bus categories of
  // its protocols document. Nothing for itself.
  void Assign(const CFdtChannelWrapper& other);
  // A new wrapper assigned from this one.
  std::unique_ptr<CFdtChannelWrapper> Clone() const;

  // The channel's communication interface without a reference (for a child DTM's SetCommunication); false
  // for a null out pointer.
  bool GetCommunication(IFdtCommunication** communication) const;
  // IFdtChannelSubTopology2's one method with the caller's values; false without the interface or when the
  // call fails.
  bool CallSubTopology2(BSTR deviceList, BSTR* result);
  // The channel's supported protocols and their channel parameters into `protocols`; false for a null
  // document or as CFdtChannelProtocols::LoadFromChannel.
  bool ReadProtocols(CFdtChannelProtocols* protocols) const;
  // The wrapper's own protocols document: whether a protocol's parameters carry the channel path (without
  // regard to case), and its first protocol (null when it has none).
  bool HasChannelPath(const CStdStr<WCHAR>& path) const;
  CFdtChannelProtocol* GetFirstProtocol() const;
  // The channel's functions are to be read again.
  void ResetFunctions() { m_nChannelFunctions = 0; }
  LONG GetChannelFunctions() const { return m_nChannelFunctions; }

  // The channel's private parameter "Name"; empty when it is no text or cannot be read.
  bool GetName(CStdStr<WCHAR>& name);
  // IPrivateDtmParameter of the channel object, asked for at each call.
  bool GetPrivateParameter(const CStdStr<WCHAR>& name, VARIANT* value);
  bool SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value);
  // IFdtChannelSubTopology: true only for VARIANT_TRUE (validation) or S_OK (notification).
  bool ValidateAddChild(const CStdStr<WCHAR>& systemTag);
  bool ValidateRemoveChild(const CStdStr<WCHAR>& systemTag);
  bool OnAddChild(const CStdStr<WCHAR>& systemTag);
  bool OnRemoveChild(const CStdStr<WCHAR>& systemTag);
  // A scan of all addresses of the protocol (the topology scan request document), answered VARIANT_TRUE;
  // false without the channel's scan interface.
  bool ScanRequest(const CStdStr<WCHAR>& invokeId, const CStdStr<WCHAR>& protocolId);
  // The three questions of the channel's IPrivateFdtChannel, asked through its communication interface:
  // whether an object is attached (any non-zero answer), its flag and whether it is a communication channel
  // (VARIANT_TRUE only). False without the interface or when the call fails.
  bool GetAttachedObject();
  bool QueryChannelFlag();
  bool IsCommunicationChannel();
  // The channel's path (IFdtChannel's first method); false without channel or when the call fails.
  bool GetChannelPath(CStdStr<WCHAR>& path);
  // The channel's functions for the context's operation phase, attached to the channel's function
  // interface and given the context's control host; false when something is missing or fails.
  bool ReadFunctions(CDtmFunctions* functions, void* owner = nullptr);

  void SetContext(const CChannelContext& context) { m_Context = context; }
  const CChannelContext& GetContext() const { return m_Context; }
  IFdtChannel* GetChannel() const { return m_pChannel; }
  IFdtCommunication* GetCommunication() const { return m_pCommunication; }
  IFdtChannelSubTopology* GetSubTopology() const { return m_pSubTopology; }
  IFdtChannelScan* GetScan() const { return m_pScan; }
  IFdtFunctionAccess* GetFunctionAccess() const { return m_pFunctionAccess; }
  CFdtChannelProtocols* GetProtocols() const { return m_pProtocols.get(); }

 private:
  korvel::com::CComPtr<IFdtChannel> m_pChannel;
  korvel::com::CComPtr<IFdtCommunication> m_pCommunication;
  korvel::com::CComPtr<IFdtChannelSubTopology> m_pSubTopology;
  korvel::com::CComPtr<IFdtChannelSubTopology2> m_pSubTopology2;
  korvel::com::CComPtr<IFdtChannelScan> m_pScan;
  korvel::com::CComPtr<IFdtFunctionAccess> m_pFunctionAccess;
  CChannelContext m_Context;
  std::unique_ptr<CFdtChannelProtocols> m_pProtocols;
  LONG m_nChannelFunctions = 0;
};

// The channels of one DTM (owned wrappers, in the order of the DTM's channel collection).
class CDtmChannels {
 public:
  CDtmChannels() = default;
  virtual ~CDtmChannels() = default;
  CDtmChannels(const CDtmChannels&) = delete;
  CDtmChannels& operator=(const CDtmChannels&) = delete;

  // Deletes every entry; true.
  bool DeleteAll();
  // Wraps every channel of the DTM's channel collection (1-based; items that cannot be read are passed
  // over), each wrapper given this list's context. True when the collection and its count could be read.
  bool ReadFromDtm(IUnknown* dtm);

  void SetContext(const CChannelContext& context) { m_Context = context; }
  void SetUserContext(CContextManager* context) { m_Context.m_pUserContext = context; }
  const CChannelContext& GetContext() const { return m_Context; }
  const std::vector<std::unique_ptr<CFdtChannelWrapper>>& GetChannels() const { return m_Channels; }
  // Empties the caller's list and appends the wrappers in order (owned here); false for a null list.
  bool GetChannels(std::vector<CFdtChannelWrapper*>* list) const;
  // The wrapper at a 0-based index; null out of range.
  CFdtChannelWrapper* GetChannel(int index) const;

 private:
  CChannelContext m_Context;
  std::vector<std::unique_ptr<CFdtChannelWrapper>> m_Channels;
};
