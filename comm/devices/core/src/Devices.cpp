#include "comm/devices/core/Devices.h"

#include <algorithm>
#include <array>

#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "common/XXMLFile.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t kFamilyDefaultTimeoutMs = 500;

template <class Group>
std::unique_ptr<CCommandGroupBase_DCS> NewGroup() {
  return std::make_unique<Group>();
}

constexpr const char16_t* kV1 = u"KORVEL_RS232";
constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";
constexpr const char16_t* kCo = u"CANopen";
constexpr const char16_t* kIt = u"INFOTEAM SERIAL";
constexpr const char16_t* kEc = u"EtherCAT-CoE";

constexpr std::array<const char16_t*, 2> kLirakAllowed{kCo, kV1};
constexpr std::array<const char16_t*, 2> kLirakDefault{kV1, kCo};
constexpr std::array<const char16_t*, 3> kLirak2Stacks{kV1, kV2, kCo};
constexpr std::array<const char16_t*, 2> kEtherCatAllowed{kEc, kV2};
constexpr std::array<const char16_t*, 2> kEtherCatDefault{kV2, kEc};
constexpr std::array<const char16_t*, 2> kTovixAllowed{kCo, kIt};
constexpr std::array<const char16_t*, 2> kTovixDefault{kIt, kCo};
constexpr std::array<const char16_t*, 2> kTovix2Allowed{kCo, kV2};
constexpr std::array<const char16_t*, 2> kTovix2Default{kV2, kCo};
constexpr std::array<const char16_t*, 1> kVantraStacks{kV2};

constexpr AddressingEntry kNodeId[] = {{u"NodeId", 1, 1}};
constexpr AddressingEntry kTovixAddressing[] = {{u"NodeId", 1, 1}, {u"PortNumber", 1, 1}};
constexpr AddressingEntry kTovix2Addressing[] = {
    {u"NodeId", 1, 1}, {u"RemoteNetworkId", 2, 0}, {u"RemoteNodeId", 1, 0}};
constexpr AddressingEntry kBrontalAddressing[] = {{u"StationId", 2, 0}, {u"PositionAddr", 2, 0}};

constexpr DefaultSettingsRule kLirakDefaults[] = {{true, kCo, 1000000}, {false, u"RS232", 38400}};
constexpr DefaultSettingsRule kLirak2Defaults[] = {
    {true, kCo, 1000000}, {false, u"RS232", 115200}, {false, u"USB", 1000000}};
constexpr DefaultSettingsRule kEtherCatDefaults[] = {{true, kEc, 100000000}, {false, u"USB", 1000000}};
constexpr DefaultSettingsRule kTovixDefaults[] = {{false, u"RS232", 115200}};
constexpr DefaultSettingsRule kVantraDefaults[] = {{true, kCo, 0}, {false, u"RS232", 0}, {false, u"USB", 1000000}};

const DeviceFamilyDef kLirak{u"LIRAK", u"DeviceLirak", kLirakAllowed,  kLirakDefault,
                             false,    kNodeId,        kLirakDefaults, &NewGroup<CCommandGroupStandard_DCS_Lirak>};
const DeviceFamilyDef kLirak2{
    u"LIRAK2", u"Device_Lirak2", kLirak2Stacks,   kLirak2Stacks,
    true,      kNodeId,          kLirak2Defaults, &NewGroup<CCommandGroupStandard_DCS_Lirak2>};
const DeviceFamilyDef kLirak3{
    u"LIRAK3", u"Device_Lirak3", kEtherCatAllowed,  kEtherCatDefault,
    false,     kNodeId,          kEtherCatDefaults, &NewGroup<CCommandGroupStandard_DCS_Lirak3>};
const DeviceFamilyDef kTovix{u"LIRAK P", u"DeviceTovix",   kTovixAllowed,  kTovixDefault,
                             false,      kTovixAddressing, kTovixDefaults, &NewGroup<CCommandGroupStandard_DCS_Tovix>};
const DeviceFamilyDef kTovix2{
    u"LIRAK2 P", u"DeviceTovix2",   kTovix2Allowed,  kTovix2Default,
    false,       kTovix2Addressing, kLirak2Defaults, &NewGroup<CCommandGroupStandard_DCS_Tovix2>};
const DeviceFamilyDef kVantra{u"VANTRA", u"DeviceVantra", kVantraStacks,   kVantraStacks,
                              false,     kNodeId,         kVantraDefaults, &NewGroup<CCommandGroupStandard_DCS_Vantra>};
const DeviceFamilyDef kBrontal{
    u"BRONTAL", u"Device_Brontal",  kEtherCatAllowed,  kEtherCatDefault,
    false,      kBrontalAddressing, kEtherCatDefaults, &NewGroup<CCommandGroupStandard_DCS_Brontal>};

constexpr std::array<const char16_t*, 7> kDeviceNames{u"LIRAK",    u"LIRAK2", u"LIRAK3", u"LIRAK P",
                                                      u"LIRAK2 P", u"VANTRA", u"BRONTAL"};

}  // namespace

namespace korvel::comm {

std::span<const char16_t* const> DeviceNames() { return kDeviceNames; }

CDeviceBase* CreateDevice(const CStdStr<WCHAR>& deviceName) {
  if (EqualsNoCase(deviceName, u"LIRAK")) return new CDevice_Lirak;
  if (EqualsNoCase(deviceName, u"LIRAK2")) return new CDevice_Lirak2;
  if (EqualsNoCase(deviceName, u"LIRAK3")) return new CDevice_Lirak3;
  if (EqualsNoCase(deviceName, u"LIRAK P")) return new CDevice_Tovix;
  if (EqualsNoCase(deviceName, u"LIRAK2 P")) return new CDevice_Tovix2;
  if (EqualsNoCase(deviceName, u"VANTRA")) return new CDevice_Vantra;
  if (EqualsNoCase(deviceName, u"BRONTAL")) return new CDevice_Brontal;
  return nullptr;
}

}  // namespace korvel::comm

CFamilyDevice::CFamilyDevice(const DeviceFamilyDef& family) : m_Family(family), m_pGroup(family.newGroup()) {
  CFamilyDevice::InitErrorHandling();
  m_sName = family.deviceName;
}

CFamilyDevice::CFamilyDevice(const CFamilyDevice& other)
    : CDeviceBase(other, 0), m_Family(other.m_Family), m_pGroup(other.m_Family.newGroup()) {
  CFamilyDevice::InitErrorHandling();
  m_pGroup->SetJournal(m_pJournal);
  m_pGroup->SetGateway(m_pGateway.get());
}

CFamilyDevice::~CFamilyDevice() {
  if (m_pGroup != nullptr) m_pGroup->SetGateway(nullptr);
  m_pGroup.reset();
}

bool CFamilyDevice::IsProtocolStackAllowed(CStdStr<WCHAR> stackName) const {
  return std::any_of(m_Family.allowedStacks.begin(), m_Family.allowedStacks.end(),
                     [&](const char16_t* allowed) { return EqualsNoCase(stackName, allowed); });
}

bool CFamilyDevice::InitDevice(CErrorInfo* error) {
  bool result = true;
  for (const char16_t* stack : m_Family.defaultStacks) {
    if (!InitDevice(stack, error)) {
      result = false;
      if (m_Family.stopAtFirstFailure) break;
    }
  }
  return result;
}

bool CFamilyDevice::CreateGateway(CStdStr<WCHAR> stackName) {
  m_pGroup->SetGateway(nullptr);
  m_pGateway.reset();
  if (!IsProtocolStackAllowed(stackName)) return false;
  m_pGateway.reset(NewDeviceGateway(m_Family.deviceName, stackName));
  if (m_pGateway == nullptr) return false;
  if (CParameterSet* settings = m_pGateway->GetParameterSet()) {
    settings->DeleteAll();
    for (const AddressingEntry& entry : m_Family.addressing) {
      const std::uint32_t value = entry.value;  // little-endian: the first `size` bytes
      settings->AddEntryWithValue(entry.name, &value, entry.size, entry.size == 1 ? kTypeUInt8 : kTypeUInt16);
    }
  }
  m_pGroup->SetGateway(m_pGateway.get());
  return true;
}

bool CFamilyDevice::SetFamilyDefaultSettings(CProtocolStackManager* manager, CStdStr<WCHAR> stackName,
                                             CStdStr<WCHAR> interfaceName) {
  if (manager == nullptr) return false;
  for (const DefaultSettingsRule& rule : m_Family.defaults) {
    if ((rule.byStack ? stackName : interfaceName) != rule.name) continue;
    if (rule.baudRate == 0) return false;
    return manager->SetDefaultSettings(stackName, interfaceName, rule.baudRate, kFamilyDefaultTimeoutMs, nullptr);
  }
  return false;
}

void CFamilyDevice::SetJournal(CJournalManagerBase* journal) {
  CDeviceBase::SetJournal(journal);
  m_pGroup->SetJournal(journal);
}

void CFamilyDevice::ResetJournal() {
  CDeviceBase::ResetJournal();
  m_pGroup->ResetJournal();
}

bool CFamilyDevice::GetCommandInfo(CStdStr<WCHAR>* info) {
  return korvel::comm::WriteCommandInfo(info, [this](CXXMLFile::CElement& element, CXXMLFile& document) {
    const auto* group = dynamic_cast<const CDeviceCommandGroup*>(m_pGroup.get());
    return group != nullptr && group->WriteDescription(&element, &document);
  });
}

bool CFamilyDevice::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(kLayerDevice), m_Family.producerName);
  m_pErrorHandling->SetProducer(&producer);
  return true;
}

#define KORVEL_FAMILY_DEVICE(Name, Family)                \
  Name::Name() : CFamilyDevice(Family) {}                 \
  Name::Name(const Name& other) : CFamilyDevice(other) {} \
  Name::~Name() = default;                                \
  CDeviceBase* Name::Clone() { return new Name(*this); }
KORVEL_FAMILY_DEVICE(CDevice_Lirak, kLirak)
KORVEL_FAMILY_DEVICE(CDevice_Lirak2, kLirak2)
KORVEL_FAMILY_DEVICE(CDevice_Lirak3, kLirak3)
KORVEL_FAMILY_DEVICE(CDevice_Tovix, kTovix)
KORVEL_FAMILY_DEVICE(CDevice_Tovix2, kTovix2)
KORVEL_FAMILY_DEVICE(CDevice_Vantra, kVantra)
KORVEL_FAMILY_DEVICE(CDevice_Brontal, kBrontal)
#undef KORVEL_FAMILY_DEVICE
