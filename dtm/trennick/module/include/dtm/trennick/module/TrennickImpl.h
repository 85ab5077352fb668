#pragma once
// The USB communication DTM Trennick over the generic communication classes: the DTM implementation with
// its DTM information (one device type "USB" on "KORVEL SERIAL V2" with the three USB physical layers),
// the device type that makes the communication model, the channel collection and the one USB channel, the
// collection with its COM object, and the USB channel with its COM object, its protocol and its
// "Channel" element in the configuration.
#include <memory>

#include "dtm/communication/com/CommDeviceType.h"
#include "dtm/core/DtmImpl.h"
#include "dtm/core/communication/CommChannel.h"
#include "dtm/core/communication/CommDeviceTypeImpl.h"
#include "dtm/core/scanning/ScanningFdtAdapters.h"
#include "dtm/trennick/module/NetworkScanningManager.h"
#include "dtm/trennick/module/TrennickClasses.h"

namespace korvel::trennick {

// The device type record of the DTM information (also the device type a new Trennick is made for).
void FillUsbDeviceType(CDtmDeviceType& deviceType);

class CUsbChannel : public CDtmCommChannel {
 public:
  // The COM object and the protocol "KORVEL SERIAL V2".
  CUsbChannel();
  ~CUsbChannel() override;

  bool GetDispatch(IDispatch** dispatch) override { return m_Object.Query(dispatch); }
  bool QueryChannelInterface(IFdtChannel** channel) override { return m_Object.Query(channel); }
  // "Channel" with the attribute "name" (the port) and the private parameters; false for a null writer or
  // when the element, its attribute or the parameters cannot be written.
  bool SavePrivateParameters(CXmlReader* writer) override;
  // The index-th "Channel" element's parameters. A failed load leaves the reader inside that element.
  bool Load(CXmlReader* reader, int index) override;

  CTrennickFdtChannel* GetObject() const { return m_Object.Get(); }

  // The base's attachment, then the scanning objects (their answer is not looked at).
  bool AttachDeviceType(CDtmDeviceTypeImpl* deviceType) override;
  // Once: the network scanning manager with a scanning target on this channel, and the COM scanning
  // callback; false when they exist.
  bool CreateScanningObjects();
  korvel::trennick::CNetworkScanningManager* GetScanningManager() const { return m_pScanningManager.get(); }
  CScanningFdtCallback* GetScanningCallback() const { return m_pScanningCallback.get(); }
  CNetworkScanningManagerBase* GetNetworkScanningManager() const override { return m_pScanningManager.get(); }
  CScanningFdtCallback* GetScanningFdtCallback() const override { return m_pScanningCallback.get(); }

  // The scan entry: the scanning dialog with its "&Settings" button, the channel in-process around it.
  bool Scan(const CStdStr<WCHAR>& protocolStack, const CStdStr<WCHAR>& text) override;
  // The model prepared for a scan and the channel reopened with its settings in-process (no proxy).
  bool PrepareScanSettings();
  // The model restored and the channel reopened with the proxy its children name.
  bool RestoreScanSettings();

 protected:
  // The scanning settings inside "Channel".
  bool SaveChannelExtras(CXmlReader* writer) override;
  bool LoadChannelExtras(CXmlReader* reader) override;

 private:
  korvel::dtm::CComFace<CTrennickFdtChannel, CFdtChannelImpl> m_Object{this};
  // Declared after the COM face: they go first (a running scan ends), then the face lets go of the object.
  std::unique_ptr<korvel::trennick::CNetworkScanningManager> m_pScanningManager;
  std::unique_ptr<CScanningFdtCallback> m_pScanningCallback;
};

using CTrennickChannelsImpl = korvel::dtm::CCommChannelsT<CTrennickFdtChannelCollection>;

class CTrennickDeviceTypeImpl : public korvel::dtm::CCommDeviceTypeT<CUsbChannel, CTrennickChannelsImpl> {
 public:
  static const CRuntimeClass thisClass;
  const CRuntimeClass* GetRuntimeClass() const override;

  // The channel collection and the USB channel (id "0", tag "USB"), then PostInit.
  CTrennickDeviceTypeImpl();
  ~CTrennickDeviceTypeImpl() override;

  // A new communication model over the device type document; the channels get the device type. A proxy
  // ProgID the model cannot reach is told to the frame.
  bool CreateCommunication() override;
  // The frame's message that the protocol stack server of the ProgID is not available.
  void ReportUnreachableProxy(const CStdStr<WCHAR>& progId);
  // A free (interface, port) may be taken when a stack opens on it (or a channel is already open).
  bool IsInterfacePortUsable(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port) override;
  // The entry's value is set (the answer); a text for "ActiveLanguage" then switches the module's
  // language, and the frame hears of the change (also of a refused value).
  bool SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) override;
  // The language pack of the code becomes the module's resource source. The folder and file name come
  // from the frame's options "Language"/"LanguageFolderFormat" and "LanguageResourceExtension" with
  // "<langCode>" replaced; a module file name "<name>.dll" is the pack "<name>.pack" in that folder, below
  // the module's own folder. A code of other characters than letters, digits, '-' and '_', or a folder
  // that leaves the module's folder (absolute, ".."), is looked for nowhere: the user hears that the file
  // was not found, as for a missing pack. A missing option or a pack that does not load changes nothing.
  void LoadLanguageResources(const CStdStr<WCHAR>& code);

  CUsbChannel* GetUsbChannel() const { return GetOwnChannel(); }
};

// Trennick's persistence: the chain of its own converters, the binary form of version 1.20 to XML of
// version 1.30, and version 1.30 to the current layout (a stored document of the current form loads
// directly).
class CPersistenceManager : public CDtmPersistenceManager {
 public:
  CPersistenceManager();
};

class CTrennickImpl : public CDtmImpl {
 public:
  // Trennick's persistence manager and the DTM information with the USB device type.
  CTrennickImpl();
  ~CTrennickImpl() override;

  CDtmDeviceTypeImpl* CreateDeviceTypeImpl(const CDtmDeviceType* deviceType) override;
};

}  // namespace korvel::trennick
