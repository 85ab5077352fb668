#pragma once
// The channels of a DTM, owned in list order, and what the device type and the DTM core do with all of them
// at once. A channel counts as visible while its visible flag is set; the COM collection (IFdtChannelCollection)
// lists the visible ones, 1-based. "AND" walks answer true only when every channel did (true for no
// channel), "ANY" walks when one did (false for no channel).
#include <memory>
#include <vector>

#include "dtm/core/FdtChannelImpl.h"

class CDtmDeviceTypeImpl;
class CFdtContainerWrapper;
struct IFdtChannelCollection;

class CDtmChannelsImpl {
 public:
  CDtmChannelsImpl() = default;
  virtual ~CDtmChannelsImpl() = default;
  CDtmChannelsImpl(const CDtmChannelsImpl&) = delete;
  CDtmChannelsImpl& operator=(const CDtmChannelsImpl&) = delete;

  // The DTM's COM collection object; none here (a final class makes one).
  virtual bool GetChannelCollection(IFdtChannelCollection** /*collection*/) { return false; }

  // Keeps a device type that is not null; every channel gets AttachDeviceType with the argument.
  void SetDeviceType(CDtmDeviceTypeImpl* deviceType);
  void SetEnvironment(const CStdStr<WCHAR>& systemTag, CFdtContainerWrapper* container);
  // Takes over the channel; false for null.
  bool AddChannel(CFdtChannelImpl* channel);
  void DeleteAll() { m_Channels.clear(); }

  LONG GetVisibleCount() const;
  // The `index`-th (0-based) visible channel's COM interfaces; false past the end.
  bool GetVisibleChannelInterface(LONG index, IFdtChannel** channel) const;
  bool GetVisibleChannelDispatch(LONG index, IDispatch** dispatch) const;
  bool GetVisibleChannels(std::vector<CFdtChannelImpl*>& channels) const;
  // An IEnumVARIANT over the visible channels' IDispatch (VT_DISPATCH), empty when none is visible. False
  // when a channel gives no IDispatch or the enumerator cannot be made (*out is then not set).
  bool CreateEnumerator(IUnknown** enumerator) const;

  bool CreateCommunication();                            // AND
  bool ReleaseCommunication();                           // AND
  bool SetParentCommunication(IUnknown* communication);  // AND of Connect
  bool CloseCommunication();                             // AND of Disconnect over the connected channels
  bool IsCommunicationOpen();                            // ANY IsConnected
  // Starts every channel until one fails; then stops all and answers false.
  bool StartRefresh();
  bool StopRefresh();               // AND
  bool SetStopping(bool stopping);  // AND
  bool SetRefreshRate(ULONG rate);  // AND
  bool IsStoppedRefresh();          // stops at the first false
  // The first channel's; false without channels.
  bool ShowCommunicationProperties(const CStdStr<WCHAR>& text);
  bool SavePrivateParameters(CXmlReader* writer);  // AND
  bool OnPrivateParametersLoaded();                // ANY OnParametersLoaded
  // The "Channel" elements at the reader's position: with more elements than channels the channels are
  // made anew by the device type (CreateChannel) and loaded by index, until it makes none or one fails to
  // load (true); else every channel loads by its index (false when one fails).
  bool LoadChannels(CXmlReader* reader);
  // "fdt:ChannelReferences" below the cursor with every channel's reference; false for a null document or
  // a failing reference (the cursor then stays inside).
  bool WriteChannelReferences(XML_PARSER* document) const;

  CDtmDeviceTypeImpl* GetDeviceType() const { return m_pDeviceType; }
  const korvel::fdt::OwnedList<CFdtChannelImpl>& GetChannels() const { return m_Channels; }

 private:
  CFdtChannelImpl* VisibleChannel(LONG index) const;

  CDtmDeviceTypeImpl* m_pDeviceType = nullptr;
  korvel::fdt::OwnedList<CFdtChannelImpl> m_Channels;
};

// The channels of a communication DTM.
class CDtmCommChannelsImpl : public CDtmChannelsImpl {};
