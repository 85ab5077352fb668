#pragma once
// What the FDT container asks of the frame objects that come later (the network topology and the network
// scanning manager). Those classes implement these interfaces; the container links none of them. The
// topology's notifications never run frame code inside the DTM's call: they post to the main window (the
// identification is sent and waited for). Every operation answers true on success.
#include <cstdint>
#include <string>

#include "platform/com/oleauto.h"

// The topology's messages to the main window (WPARAM: the DTM item; LPARAM: the parameter change's key for
// 54, else 0).
inline constexpr unsigned kMessageItemIdentified = 1074;  // WM_USER + 50, sent
inline constexpr unsigned kMessageRecreateItem = 1075;    // WM_USER + 51
inline constexpr unsigned kMessageStopRefresh = 1076;     // WM_USER + 52
inline constexpr unsigned kMessageStartRefresh = 1079;    // WM_USER + 55
inline constexpr unsigned kMessageCloseNonValidControls = 53;
inline constexpr unsigned kMessageParameterChanged = 54;

class CDtmDeviceType;
class CScanIdentification;
class INetworkDtmItem;

// The network of one container manager.
class INetworkTopology {
 public:
  // The DTM item of the system tag as the options see it; null when no DTM item has the tag.
  virtual INetworkDtmItem* FindNetworkDtmItem(const std::u16string& systemTag) = 0;
  // The cached functions of the DTM item, or of its FDT channel item with the channel identifier, are read
  // again from the DTM next time.
  virtual bool MarkFunctionsChanged(const std::u16string& systemTag) = 0;
  virtual bool MarkChannelFunctionsChanged(const std::u16string& systemTag, const std::u16string& channelId) = 0;
  // The DTM item recomputes its displayed state (after its DTM reported a new online state).
  virtual bool UpdateItemState(const std::u16string& systemTag) = 0;
  // The DTM item opens the user interface the function call document describes.
  virtual bool OpenUserInterface(const std::u16string& systemTag, const std::u16string& functionCall) = 0;
  // The parent list document of a DTM item; the child list of its FDT channel item with the channel path
  // (an empty system tag: the top-level items).
  virtual bool GetParentListXml(const std::u16string& systemTag, std::u16string& text) = 0;
  virtual bool GetChildListXml(const std::u16string& systemTag, const std::u16string& channelPath,
                               std::u16string& text) = 0;
  // A new DTM item of the catalog device type under the FDT channel item with the channel path; its system
  // tag.
  virtual bool AddDtmItem(const CDtmDeviceType& deviceType, const std::u16string& channelPath,
                          std::u16string& systemTag) = 0;
  // Removes the DTM item of the system tag when it agrees (and its channel does).
  virtual bool RemoveItem(const std::u16string& systemTag) = 0;
  // Moves the DTM item under the FDT channel item with the channel path (back where it was on failure).
  virtual bool MoveItem(const std::u16string& systemTag, const std::u16string& channelPath) = 0;

  // The DTMs' notifications about their items. The parameter change is queued on the item and posted
  // (message 54 with its key), the identification sent (WM_USER+50) after the item stored the words and the
  // adjustment flag, the catalog device type kept by the item and its re-creation posted (WM_USER+51), the
  // refresh start and stop and the closing of controls no longer valid posted (WM_USER+55, WM_USER+52, 53).
  virtual bool PostParameterChange(const std::u16string& systemTag, const std::u16string& name,
                                   const VARIANT& value) = 0;
  virtual bool SendItemIdentification(const std::u16string& systemTag, std::uint16_t softwareVersion,
                                      std::uint16_t hardwareVersion, std::uint16_t applicationNumber,
                                      std::uint16_t applicationVersion, int adjust) = 0;
  virtual bool PostItemCatalogDtm(const std::u16string& systemTag, const CDtmDeviceType& deviceType) = 0;
  virtual bool PostStartRefresh(const std::u16string& systemTag) = 0;
  virtual bool PostStopRefresh(const std::u16string& systemTag) = 0;
  virtual bool PostCloseNonValidControls(const std::u16string& systemTag) = 0;

 protected:
  ~INetworkTopology() = default;
};

// The scan of a channel: what a communication DTM reports, and the catalog's choice of a DTM for a device.
class INetworkScanningManager {
 public:
  // The scan identifications a communication DTM reports for the scan of that invoke id; false when the
  // manager rejects them.
  virtual bool OnScanResponse(const std::u16string& invokeId, const std::u16string& response) = 0;
  // The catalog device type that best supports the scanned device, copied into `found`; true when that one
  // equals `deviceType`. False without any.
  virtual bool FindDeviceType(const CDtmDeviceType& deviceType, const CScanIdentification& scan, CDtmDeviceType& found,
                              bool& foundAny) = 0;

 protected:
  ~INetworkScanningManager() = default;
};
