#pragma once
// The nine virtual device kinds. A kind is a device-independent view of a class of controllers: it owns
// its command group, accepts the device names of the families that can play its role and makes, for the
// device it is opened on, a gateway of one class per family ("SERVO" on "VANTRA": CGatewayServoToVantra).
//
// The gateway classes belong to the layer above (the virtual device command implementations); a process
// installs the factory that makes them by class name (SetVirtualGatewayFactory) before it opens virtual
// devices. Without it, or for a class the factory does not know, opening fails as for an unknown device.
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "comm/virtual/CommandGroup_VCS.h"
#include "comm/virtual/VirtualDeviceBase.h"

namespace korvel::comm {

// A gateway of a kind for one device, by class name.
struct VirtualGatewayRow {
  const char16_t* device;
  const char16_t* gatewayClass;
};

// What a kind is made of. The first entry of `gateways` a device matches decides its gateway.
struct VirtualDeviceKindDef {
  const char16_t* name;
  std::span<const char16_t* const> supported;
  std::span<const char16_t* const> defaults;
  std::span<const VirtualGatewayRow> gateways;
  // The kind's gateways carry the setting "AxisId" (Int8, 1).
  bool axisId;
};

// Makes a gateway of the kinds by class name, owned by the caller; null for a class it does not make.
using VirtualGatewayFactory = std::function<CGateway*(const CStdStr<WCHAR>& gatewayClass)>;
void SetVirtualGatewayFactory(VirtualGatewayFactory factory);
CGateway* NewVirtualGateway(const CStdStr<WCHAR>& gatewayClass);

// The kinds in the order CreateVirtualDevice tries them.
std::span<const VirtualDeviceKindDef> VirtualDeviceKinds();

// A kind with its command group; the nine classes below differ only in their definition and group. The group
// is a catalog of several hundred command objects that only the kind's command information and its callers
// read, so it is made when first asked for, tied to the gateway and journal manager the kind has then; a
// kind made and deleted without anyone asking (as the scanning of a communication DTM does with its kinds)
// never makes it.
class CVirtualDeviceKind : public CVirtualDeviceBase {
 public:
  ~CVirtualDeviceKind() override;

  bool InitDevices(CErrorInfo* error) override;
  bool IsDeviceNameSupported(CStdStr<WCHAR> device) const override;
  // Deletes the current gateway; makes the one of the device's family with emptied settings ("AxisId" =
  // 1 on the kinds that have it) and hands it to the command group. False, without gateway, for a device
  // the kind does not map or a class the factory does not make.
  bool CreateGateway(CStdStr<WCHAR> device) override;
  // A "CommandInfo" element with the group's "CommandGroup" in it, as XML text; false for null.
  bool GetCommandInfo(CStdStr<WCHAR>* info) override;
  void SetJournalManager(CJournalManagerBase* journal) override;
  void ResetJournalManager() override;
  // Producer: layer 4, the kind name.
  bool InitErrorHandling() override;

  // Made at the first call.
  CCommandGroupStandard_VCS* GetCommandGroup() const;
  const VirtualDeviceKindDef& GetKindDef() const { return m_Def; }

  using GroupMaker = std::unique_ptr<CCommandGroupStandard_VCS> (*)();

 protected:
  CVirtualDeviceKind(const VirtualDeviceKindDef& def, GroupMaker makeGroup);
  // The base copy; its group, once asked for, holds the copied gateway and journal manager.
  CVirtualDeviceKind(const CVirtualDeviceKind& other, GroupMaker makeGroup);

 private:
  // Runs `change` on the group when it has been made (a group made later takes the kind's state then).
  template <class Change>
  void ChangeMadeGroup(Change change);

  const VirtualDeviceKindDef& m_Def;
  GroupMaker m_MakeGroup;
  mutable std::mutex m_GroupLock;
  mutable std::unique_ptr<CCommandGroupStandard_VCS> m_pGroup;
};

// "DRIVE": "LIRAK" and "LIRAK P"; false (out null) for any other device.
bool CreateDriveGateway(const CStdStr<WCHAR>& device, CGateway** gateway);
// "DRIVE 2": "LIRAK" and "LIRAK2" in any letter case; any other name is false and leaves `gateway` as it was.
bool CreateDrive2Gateway(const CStdStr<WCHAR>& device, CGateway** gateway);
// "LIRAK", "LIRAK2"; false for null.
bool GetDrive2DeviceNames(NameList* names);

}  // namespace korvel::comm

#define KORVEL_VIRTUAL_DEVICE(Name)                      \
  class Name : public korvel::comm::CVirtualDeviceKind { \
   public:                                               \
    Name();                                              \
    CVirtualDeviceBase* Clone() override;                \
                                                         \
   protected:                                            \
    Name(const Name& other);                             \
  };
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Drive2)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Drive3)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Drive4)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Controller)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Axis)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Plc)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Plc2)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Servo)
#undef KORVEL_VIRTUAL_DEVICE

// "DRIVE": its gateway factory besides the kind.
class CVirtualDevice_Drive : public korvel::comm::CVirtualDeviceKind {
 public:
  CVirtualDevice_Drive();
  CVirtualDeviceBase* Clone() override;
  // "LIRAK" gives the Lirak gateway, "LIRAK P" the Tovix one (letter case ignored), owned by the caller and
  // with its error handling set up. Any other name, or a class the installed factory does not make, is
  // false and leaves `gateway` as it was (the caller deletes its old gateway itself).
  static bool NewGateway(const CStdStr<WCHAR>& device, CGateway** gateway);

 protected:
  CVirtualDevice_Drive(const CVirtualDevice_Drive& other);
};

// The kind of that name (letter case ignored), owned by the caller; false, the output untouched, for any
// other name or a null output.
bool CreateVirtualDevice(const CStdStr<WCHAR>& kindName, CVirtualDeviceBase** device);
