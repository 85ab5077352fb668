#pragma once
// The device type of a communication DTM: the DTM core's device type that also owns the DTM's
// communication model (made by the derived device type), chooses for a new DTM an interface and port
// that no other DTM of the project holds, and keeps the model's settings in the configuration.
#include <memory>

#include "dtm/core/DeviceTypeImpl.h"
#include "dtm/core/communication/CommCommunicationModel.h"

class CDtmCommDeviceTypeImpl : public CDtmDeviceTypeImpl {
 public:
  static const CRuntimeClass thisClass;
  const CRuntimeClass* GetRuntimeClass() const override;

  CDtmCommDeviceTypeImpl();
  ~CDtmCommDeviceTypeImpl() override;

  // The first (interface, port) of the model's lists that no other DTM of the project holds (and that
  // IsInterfacePortUsable accepts; else the first free one) becomes "Interface" and "Port". False without
  // container wrapper or model, when the lists do not match or when every pair is taken.
  bool ApplyDefaultSettings() override;
  // Deletes the model; true.
  bool ReleaseCommunication() override;
  // False while no model exists.
  bool SetParentCommunication(IUnknown* communication, bool restoring) override;
  // Every connected channel is disconnected; false when one of them stays connected (true without model or
  // channels), so the DTM does not leave the connected state with a stack open.
  bool CloseCommunication(LONG value) override;
  // The private parameters anew: the single entry "Name" (the device type's name), kept in the
  // configuration.
  bool PostInit() override;
  // The base's private parameters, then the model's settings into the same writer (the base's answer).
  bool SavePrivateParameters(CXmlReader* writer) override;
  bool LoadPrivateParameters(CXmlReader* reader) override;
  // A channel's open link changed its timeout or baud rate; true here.
  virtual bool OnChannelTimeoutChanged(std::uint32_t /*handle*/, std::uint32_t /*timeout*/, bool /*flag*/) {
    return true;
  }
  virtual bool OnChannelBaudrateChanged(std::uint32_t /*handle*/, std::uint32_t /*baudrate*/, bool /*flag*/) {
    return true;
  }
  // The function "Properties" joins the group "functions" (when the functions document has it); the
  // answer is false in every case, as its caller does not use it.
  virtual bool CreateConfigurationFunction();
  // Whether a free candidate of ApplyDefaultSettings may be taken; true here.
  virtual bool IsInterfacePortUsable(const CStdStr<WCHAR>& /*interfaceName*/, const CStdStr<WCHAR>& /*port*/) {
    return true;
  }

  // The first channel's communication properties; false without channels.
  bool ShowCommunicationProperties(const CStdStr<WCHAR>& text);
  // The model's preparation for a scan and its restoration; false without model.
  bool PrepareModelForScan();
  bool RestoreModelAfterScan();
  // The first protocol stack whose lists hold the interface and the port (exact); false without.
  bool FindProtocolStack(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port, CStdStr<WCHAR>* stack);

  CDtmCommCommunicationModel* GetCommunicationModel() const { return m_pModel.get(); }

 protected:
  // Adds the private parameter "ActiveLanguage" with an empty text (not kept) when it is missing.
  void AddActiveLanguageParameter();
  // The owner's device parameter "Timeout" (with the flag passed to its children); false without owner.
  bool SetOwnerTimeout(std::uint32_t timeout, bool flag);
  // The derived device type's model; replaces (and deletes) one held before.
  void SetCommunicationModel(std::unique_ptr<CDtmCommCommunicationModel> model) { m_pModel = std::move(model); }

  std::unique_ptr<CDtmCommCommunicationModel> m_pModel;
};
