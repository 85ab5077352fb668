#pragma once
// The devices of the seven controller families. Each family fixes its device name, the protocol stacks it
// speaks and those it sets up by default, the gateway it runs on for each stack (made by the installed
// gateway factory), the node addressing settings of that gateway with their defaults, the default baud
// rate and time-out per stack and interface, and its command group.
//
// Device names: "LIRAK", "LIRAK2", "LIRAK3", "LIRAK P" (Tovix), "LIRAK2 P" (Tovix2), "VANTRA", "BRONTAL".
#include <memory>
#include <span>

#include "comm/devices/commands/CommandGroup_DCS.h"
#include "comm/devices/core/DeviceBase.h"

namespace korvel::comm {

// One node addressing setting of a family's gateway.
struct AddressingEntry {
  const char16_t* name;
  std::uint32_t size;  // bytes
  std::uint32_t value;
};

// One default rule: the stack (or the interface) named exactly gets the baud rate with a 500 ms
// time-out; a rate of 0 means the family sets nothing there.
struct DefaultSettingsRule {
  bool byStack;
  const char16_t* name;
  DWORD baudRate;
};

struct DeviceFamilyDef {
  const char16_t* deviceName;
  const char16_t* producerName;
  std::span<const char16_t* const> allowedStacks;
  std::span<const char16_t* const> defaultStacks;
  bool stopAtFirstFailure;
  std::span<const AddressingEntry> addressing;
  std::span<const DefaultSettingsRule> defaults;
  std::unique_ptr<CCommandGroupBase_DCS> (*newGroup)();
};

// The device names in creation order.
std::span<const char16_t* const> DeviceNames();

}  // namespace korvel::comm

// What the family devices share; each family is this with its own table.
class CFamilyDevice : public CDeviceBase {
 public:
  ~CFamilyDevice() override;
  bool InitDevice(CErrorInfo* error) override;
  using CDeviceBase::InitDevice;
  // Hands the group no gateway before the old one goes, so that the group's commands never point at a
  // deleted gateway, also when no new one comes.
  bool CreateGateway(CStdStr<WCHAR> stackName) override;
  bool SetFamilyDefaultSettings(CProtocolStackManager* manager, CStdStr<WCHAR> stackName,
                                CStdStr<WCHAR> interfaceName) override;
  void SetJournal(CJournalManagerBase* journal) override;
  void ResetJournal() override;
  bool GetCommandInfo(CStdStr<WCHAR>* info) override;
  bool InitErrorHandling() override;
  bool IsProtocolStackAllowed(CStdStr<WCHAR> stackName) const override;

  const korvel::comm::DeviceFamilyDef& GetFamily() const { return m_Family; }
  CCommandGroupBase_DCS* GetCommandGroup() const { return m_pGroup.get(); }

 protected:
  explicit CFamilyDevice(const korvel::comm::DeviceFamilyDef& family);
  CFamilyDevice(const CFamilyDevice& other);

 private:
  const korvel::comm::DeviceFamilyDef& m_Family;
  std::unique_ptr<CCommandGroupBase_DCS> m_pGroup;
};

#define KORVEL_FAMILY_DEVICE(Name)    \
  class Name : public CFamilyDevice { \
   public:                            \
    Name();                           \
    ~Name() override;                 \
    CDeviceBase* Clone() override;    \
                                      \
   protected:                         \
    Name(const Name& other);          \
  };
KORVEL_FAMILY_DEVICE(CDevice_Lirak)
KORVEL_FAMILY_DEVICE(CDevice_Lirak2)
KORVEL_FAMILY_DEVICE(CDevice_Lirak3)
KORVEL_FAMILY_DEVICE(CDevice_Tovix)
KORVEL_FAMILY_DEVICE(CDevice_Tovix2)
KORVEL_FAMILY_DEVICE(CDevice_Vantra)
KORVEL_FAMILY_DEVICE(CDevice_Brontal)
#undef KORVEL_FAMILY_DEVICE

namespace korvel::comm {

// A new device of the name (without regard to case), owned by the caller; null for any other name.
CDeviceBase* CreateDevice(const CStdStr<WCHAR>& deviceName);

}  // namespace korvel::comm
