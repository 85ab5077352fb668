#pragma once
// The protocol stacks the system speaks, and the factory that makes one by name. Each stack fixes its
// name, the interfaces it runs on and the gateway it makes for each, its plug-in watch, the baud rates
// and default settings it gives its interfaces, the gateway devices it accepts, and the catalogue of its
// protocol commands (one command object per entry, for the command description).
//
// Stack names, in the order the protocol stack manager creates them: "KORVEL_RS232" (serial V1),
// "KORVEL SERIAL V2", "CANopen", "INFOTEAM SERIAL", "EtherCAT-CoE". Names are matched without regard to
// case, except the EtherCAT stack's interface and device names; a stack always carries its own spelling.
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <vector>

#include "comm/protocols/core/ProtocolStackBase.h"
#include "comm/protocols/stacks/DeviceCommandSetManagerBase.h"

namespace korvel::comm {

inline constexpr const char16_t* kStackSerialV1 = u"KORVEL_RS232";
inline constexpr const char16_t* kStackSerialV2 = u"KORVEL SERIAL V2";
inline constexpr const char16_t* kStackCANopen = u"CANopen";
inline constexpr const char16_t* kStackInfoteam = u"INFOTEAM SERIAL";
inline constexpr const char16_t* kStackEtherCAT = u"EtherCAT-CoE";

// The stack names in creation order.
std::span<const char16_t* const> ProtocolStackNames();

}  // namespace korvel::comm

// What the five stacks share over the stack base: their catalogue's command objects (owned, attached to
// the gateway, given the journal) and the device managers of the gateway devices a stack runs behind.
class CProtocolStack : public CProtocolStackBase {
 public:
  ~CProtocolStack() override;

  // Sets up the device for the gateway stack in the stack's device manager (created with the first
  // device). False for a device the stack does not accept.
  virtual bool InitGatewayDevice(const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& gatewayStackName,
                                 CErrorInfo* error);
  virtual bool IsDeviceNameSupported(const CStdStr<WCHAR>& deviceName) const;
  // None of the stacks runs through a device gateway of its own: the current one is deleted, false.
  virtual bool CreateDeviceGateway(const CStdStr<WCHAR>& deviceName);
  // The device names of all device managers, each once. 0x10000002 for a null list.
  virtual bool GetDeviceNames(korvel::comm::NameList* names, CErrorInfo* error);
  // The stacks through which the device can be reached; 0x10000005 without a device manager for it.
  virtual bool GetGatewayProtocolStackNames(const CStdStr<WCHAR>& deviceName, korvel::comm::NameList* names,
                                            CErrorInfo* error);
  // Takes ownership; false for null.
  virtual bool AddDeviceManager(CDeviceCommandSetManagerBase* manager);
  virtual bool FindDeviceManager(const CStdStr<WCHAR>& deviceName, CDeviceCommandSetManagerBase** manager) const;
  virtual bool LookUpDeviceManager(const CStdStr<WCHAR>& deviceName, CDeviceCommandSetManagerBase** manager) const;
  const std::list<std::unique_ptr<CDeviceCommandSetManagerBase>>& GetDeviceManagers() const { return m_DeviceManagers; }

  bool SetJournal(CJournalManagerBase* journal) override;
  bool ResetJournal() override;
  bool InitErrorHandling() override;

 protected:
  // `producerName` names the stack in the errors its gateways and commands report.
  explicit CProtocolStack(const char16_t* producerName);
  // A copy for a handle: the base's copy with its own command objects on the cloned gateway.
  CProtocolStack(const CProtocolStack& other);

  // Appends a command object (owned) to the catalogue.
  void AddCommand(std::unique_ptr<CCommandRoot> command);
  std::vector<CCommandRoot*> GetCommandObjects() const override;

 private:
  const char16_t* m_ProducerName;
  std::vector<std::unique_ptr<CCommandRoot>> m_Commands;
  std::list<std::unique_ptr<CDeviceCommandSetManagerBase>> m_DeviceManagers;
};

// Serial protocol V1 on RS232, with a plug-in watch (500 ms).
class CProtocolStack_KorvelSerialV1 : public CProtocolStack {
 public:
  // `watchSource` supplies the device changes of the plug-in watch (the system's monitor when empty).
  explicit CProtocolStack_KorvelSerialV1(korvel::comm::NotificationSourceFactory watchSource = {});
  ~CProtocolStack_KorvelSerialV1() override;
  CProtocolStackBase* Clone() override;
  bool Init(CErrorInfo* error) override;
  // As the base, then an interface the interface layer accepted gets the stack's baud rates and its
  // default settings (115200 baud, 500 ms).
  bool InitInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error) override;
  bool IsInterfaceNameSupported(const CStdStr<WCHAR>& interfaceName) const override;

 protected:
  CProtocolStack_KorvelSerialV1(const CProtocolStack_KorvelSerialV1& other);
  CGatewayPStoI* NewGateway(const CStdStr<WCHAR>& interfaceName) override;
};

// Serial protocol V2 on RS232, USB and IPC, with a plug-in watch (500 ms).
class CProtocolStack_KorvelSerialV2 : public CProtocolStack {
 public:
  explicit CProtocolStack_KorvelSerialV2(korvel::comm::NotificationSourceFactory watchSource = {});
  ~CProtocolStack_KorvelSerialV2() override;
  CProtocolStackBase* Clone() override;
  // RS232, USB, IPC in order; stops at the first that fails.
  bool Init(CErrorInfo* error) override;
  bool IsInterfaceNameSupported(const CStdStr<WCHAR>& interfaceName) const override;

 protected:
  CProtocolStack_KorvelSerialV2(const CProtocolStack_KorvelSerialV2& other);
  CGatewayPStoI* NewGateway(const CStdStr<WCHAR>& interfaceName) override;
};

// CANopen on the CAN boards "NI", "IXXAT" and "Vector"; gateway devices of the Lirak and Tovix families.
// The interface layer names each board after its kind and a blank-free separator ("NI_PCI-CAN 0"): such a
// name is taken as its kind.
class CProtocolStack_CANopen : public CProtocolStack {
 public:
  CProtocolStack_CANopen();
  CProtocolStackBase* Clone() override;
  // The interfaces in order; stops at the first that fails.
  bool Init(CErrorInfo* error) override;
  bool IsInterfaceNameSupported(const CStdStr<WCHAR>& interfaceName) const override;
  bool IsDeviceNameSupported(const CStdStr<WCHAR>& deviceName) const override;
  static korvel::comm::NameList GetInterfaceNameList();
  static korvel::comm::NameList GetDeviceNameList();
  // The gateway of the interface (owned by the caller); false and null for any other name.
  static bool CreateGateway(const CStdStr<WCHAR>& interfaceName, CGatewayPStoI** gateway);
  using CProtocolStackBase::CreateGateway;

 protected:
  CProtocolStack_CANopen(const CProtocolStack_CANopen& other);
  CGatewayPStoI* NewGateway(const CStdStr<WCHAR>& interfaceName) override;
};

// The infoteam serial protocol on RS232, with a plug-in watch (5000 ms) in prototypes and copies.
class CProtocolStack_InfoteamSerial : public CProtocolStack {
 public:
  explicit CProtocolStack_InfoteamSerial(korvel::comm::NotificationSourceFactory watchSource = {});
  ~CProtocolStack_InfoteamSerial() override;
  CProtocolStackBase* Clone() override;
  bool Init(CErrorInfo* error) override;
  // As the serial V1 stack, with 115200 baud as the only rate.
  bool InitInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error) override;
  bool IsInterfaceNameSupported(const CStdStr<WCHAR>& interfaceName) const override;

 protected:
  CProtocolStack_InfoteamSerial(const CProtocolStack_InfoteamSerial& other);
  CGatewayPStoI* NewGateway(const CStdStr<WCHAR>& interfaceName) override;

 private:
  korvel::comm::NotificationSourceFactory m_WatchSource;
};

// EtherCAT CoE and FoE on "Socket" and "TwinCAT" (names with regard to case); gateway device "LIRAK3".
class CProtocolStack_EtherCAT : public CProtocolStack {
 public:
  CProtocolStack_EtherCAT();
  CProtocolStackBase* Clone() override;
  // Both interfaces; true only when both succeed.
  bool Init(CErrorInfo* error) override;
  bool IsInterfaceNameSupported(const CStdStr<WCHAR>& interfaceName) const override;
  bool IsDeviceNameSupported(const CStdStr<WCHAR>& deviceName) const override;

 protected:
  CProtocolStack_EtherCAT(const CProtocolStack_EtherCAT& other);
  // The socket gateway for every name but "TwinCAT".
  CGatewayPStoI* NewGateway(const CStdStr<WCHAR>& interfaceName) override;
};

namespace korvel::comm {

// A new stack of the name (matched without regard to case), owned by the caller; null for any other name.
CProtocolStack* CreateProtocolStack(const CStdStr<WCHAR>& name);

}  // namespace korvel::comm
