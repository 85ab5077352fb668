#include "comm/virtual/VirtualDevices.h"

#include <algorithm>
#include <mutex>

#include "comm/framework/core/CommandRoot.h"
#include "common/XXMLFile.h"

using namespace korvel::comm;

namespace {

constexpr const char16_t* kDriveDevices[] = {u"LIRAK", u"LIRAK P"};
constexpr const char16_t* kDrive2Devices[] = {u"LIRAK", u"LIRAK2"};
constexpr const char16_t* kLirak3[] = {u"LIRAK3"};
constexpr const char16_t* kBrontal[] = {u"BRONTAL"};
constexpr const char16_t* kLirak3AndBrontal[] = {u"LIRAK3", u"BRONTAL"};
constexpr const char16_t* kTovix[] = {u"LIRAK P"};
constexpr const char16_t* kTovix2[] = {u"LIRAK2 P"};
constexpr const char16_t* kVantra[] = {u"VANTRA"};

constexpr VirtualGatewayRow kDriveGateways[] = {{u"LIRAK", u"CGatewayDriveToLirak"},
                                                {u"LIRAK P", u"CGatewayDriveToTovix"}};
constexpr VirtualGatewayRow kDrive2Gateways[] = {{u"LIRAK", u"CGatewayDrive2ToLirak"},
                                                 {u"LIRAK2", u"CGatewayDrive2ToLirak2"}};
constexpr VirtualGatewayRow kDrive3Gateways[] = {{u"LIRAK3", u"CGatewayDrive3ToLirak3"}};
constexpr VirtualGatewayRow kDrive4Gateways[] = {{u"BRONTAL", u"CGatewayDrive4ToBrontal"}};
constexpr VirtualGatewayRow kControllerGateways[] = {{u"LIRAK3", u"CGatewayControllerToLirak3"},
                                                     {u"BRONTAL", u"CGatewayControllerToBrontal"}};
constexpr VirtualGatewayRow kAxisGateways[] = {{u"LIRAK3", u"CGatewayAxisToLirak3"},
                                               {u"BRONTAL", u"CGatewayAxisToBrontal"}};
constexpr VirtualGatewayRow kPlcGateways[] = {{u"LIRAK P", u"CGatewayPlcToTovix"}};
constexpr VirtualGatewayRow kPlc2Gateways[] = {{u"LIRAK2 P", u"CGatewayPlc2ToTovix2"}};
constexpr VirtualGatewayRow kServoGateways[] = {{u"VANTRA", u"CGatewayServoToVantra"}};

// "CONTROLLER" and "AXIS" accept Lirak3 but initialise only Brontal by default.
constexpr VirtualDeviceKindDef kKinds[] = {
    {u"DRIVE", kDriveDevices, kDriveDevices, kDriveGateways, false},
    {u"DRIVE 2", kDrive2Devices, kDrive2Devices, kDrive2Gateways, false},
    {u"DRIVE 3", kLirak3, kLirak3, kDrive3Gateways, false},
    {u"DRIVE 4", kBrontal, kBrontal, kDrive4Gateways, true},
    {u"CONTROLLER", kLirak3AndBrontal, kBrontal, kControllerGateways, false},
    {u"AXIS", kLirak3AndBrontal, kBrontal, kAxisGateways, true},
    {u"PLC", kTovix, kTovix, kPlcGateways, false},
    {u"PLC 2", kTovix2, kTovix2, kPlc2Gateways, false},
    {u"SERVO", kVantra, kVantra, kServoGateways, false},
};
enum Kind { kDrive, kDrive2, kDrive3, kDrive4, kController, kAxis, kPlc, kPlc2, kServo };

std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}
VirtualGatewayFactory& Factory() {
  static VirtualGatewayFactory factory;
  return factory;
}

CGateway* MakeFromRows(std::span<const VirtualGatewayRow> rows, const CStdStr<WCHAR>& device) {
  for (const VirtualGatewayRow& row : rows) {
    if (EqualsNoCase(device, row.device)) return NewVirtualGateway(row.gatewayClass);
  }
  return nullptr;
}

bool MakeInto(std::span<const VirtualGatewayRow> rows, const CStdStr<WCHAR>& device, CGateway** gateway) {
  if (gateway == nullptr) return false;
  *gateway = MakeFromRows(rows, device);
  return *gateway != nullptr;
}

}  // namespace

namespace korvel::comm {

void SetVirtualGatewayFactory(VirtualGatewayFactory factory) {
  std::lock_guard<std::mutex> guard(FactoryLock());
  Factory() = std::move(factory);
}

CGateway* NewVirtualGateway(const CStdStr<WCHAR>& gatewayClass) {
  VirtualGatewayFactory factory;
  {
    std::lock_guard<std::mutex> guard(FactoryLock());
    factory = Factory();
  }
  return factory ? factory(gatewayClass) : nullptr;
}

std::span<const VirtualDeviceKindDef> VirtualDeviceKinds() { return kKinds; }

bool CreateDriveGateway(const CStdStr<WCHAR>& device, CGateway** gateway) {
  return MakeInto(kDriveGateways, device, gateway);
}

bool CreateDrive2Gateway(const CStdStr<WCHAR>& device, CGateway** gateway) {
  // A refused name leaves the caller's pointer as it was.
  if (gateway == nullptr) return false;
  CGateway* made = MakeFromRows(kDrive2Gateways, device);
  if (made == nullptr) return false;
  *gateway = made;
  return true;
}

bool GetDrive2DeviceNames(NameList* names) {
  if (names == nullptr) return false;
  names->assign(std::begin(kDrive2Devices), std::end(kDrive2Devices));
  return true;
}

CVirtualDeviceKind::CVirtualDeviceKind(const VirtualDeviceKindDef& def, GroupMaker makeGroup)
    : m_Def(def), m_MakeGroup(makeGroup) {
  m_sName = def.name;
  CVirtualDeviceKind::InitErrorHandling();
}

CVirtualDeviceKind::CVirtualDeviceKind(const CVirtualDeviceKind& other, GroupMaker makeGroup)
    : CVirtualDeviceBase(other), m_Def(other.m_Def), m_MakeGroup(makeGroup) {
  CVirtualDeviceKind::InitErrorHandling();
}

CVirtualDeviceKind::~CVirtualDeviceKind() {
  // The group's commands point at the gateway, which the base deletes after the group.
  m_pGroup.reset();
}

CCommandGroupStandard_VCS* CVirtualDeviceKind::GetCommandGroup() const {
  std::lock_guard<std::mutex> guard(m_GroupLock);
  if (m_pGroup == nullptr) {
    auto group = m_MakeGroup();
    group->SetGateway(m_pGateway.get());
    group->SetJournalManager(m_pJournalManager);
    m_pGroup = std::move(group);
  }
  return m_pGroup.get();
}

template <class Change>
void CVirtualDeviceKind::ChangeMadeGroup(Change change) {
  std::lock_guard<std::mutex> guard(m_GroupLock);
  if (m_pGroup != nullptr) change(*m_pGroup);
}

bool CVirtualDeviceKind::InitDevices(CErrorInfo* error) {
  for (const char16_t* device : m_Def.defaults) {
    if (!InitDevice(device, error)) return false;
  }
  return true;
}

bool CVirtualDeviceKind::IsDeviceNameSupported(CStdStr<WCHAR> device) const {
  return std::any_of(m_Def.supported.begin(), m_Def.supported.end(),
                     [&](const char16_t* name) { return EqualsNoCase(device, name); });
}

bool CVirtualDeviceKind::CreateGateway(CStdStr<WCHAR> device) {
  ChangeMadeGroup([](CCommandGroupStandard_VCS& group) { group.SetGateway(nullptr); });
  m_pGateway.reset();
  std::unique_ptr<CGateway> gateway(MakeFromRows(m_Def.gateways, device));
  if (gateway == nullptr) return false;
  if (CParameterSet* settings = gateway->GetParameterSet(); settings != nullptr) settings->DeleteAll();
  if (m_Def.axisId) {
    const BYTE one = 1;
    // Added with its starting value, which is also its current one.
    if (!gateway->AddParameter(u"AxisId", &one, 1, 2) || !gateway->SetParameterData(u"AxisId", &one, 1, nullptr))
      return false;
  }
  m_pGateway = std::move(gateway);
  ChangeMadeGroup([this](CCommandGroupStandard_VCS& group) { group.SetGateway(m_pGateway.get()); });
  return true;
}

bool CVirtualDeviceKind::GetCommandInfo(CStdStr<WCHAR>* info) {
  return korvel::comm::WriteCommandInfo(info, [this](CXXMLFile::CElement& element, CXXMLFile& document) {
    return GetCommandGroup()->WriteCatalog(&element, &document);
  });
}

void CVirtualDeviceKind::SetJournalManager(CJournalManagerBase* journal) {
  CVirtualDeviceBase::SetJournalManager(journal);
  ChangeMadeGroup([journal](CCommandGroupStandard_VCS& group) { group.SetJournalManager(journal); });
}

void CVirtualDeviceKind::ResetJournalManager() {
  CVirtualDeviceBase::ResetJournalManager();
  ChangeMadeGroup([](CCommandGroupStandard_VCS& group) { group.ResetJournalManager(); });
}

bool CVirtualDeviceKind::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(kLayerVirtualDevice), m_Def.name);
  m_pErrorHandling->SetProducer(&producer);
  return true;
}

}  // namespace korvel::comm

namespace {
template <class Group>
std::unique_ptr<CCommandGroupStandard_VCS> MakeGroup() {
  return std::make_unique<Group>();
}
}  // namespace

#define KORVEL_VIRTUAL_DEVICE(Name, kind, Group)                                  \
  Name::Name() : CVirtualDeviceKind(kKinds[kind], &MakeGroup<Group>) {}           \
  Name::Name(const Name& other) : CVirtualDeviceKind(other, &MakeGroup<Group>) {} \
  CVirtualDeviceBase* Name::Clone() { return new (std::nothrow) Name(*this); }
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Drive, kDrive, CCommandGroupStandard_VCS_Drive)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Drive2, kDrive2, CCommandGroupStandard_VCS_Drive2)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Drive3, kDrive3, CCommandGroupStandard_VCS_Drive3)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Drive4, kDrive4, CCommandGroupStandard_VCS_Drive4)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Controller, kController, CCommandGroupStandard_VCS_Controller)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Axis, kAxis, CCommandGroupStandard_VCS_Axis)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Plc, kPlc, CCommandGroupStandard_VCS_Plc)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Plc2, kPlc2, CCommandGroupStandard_VCS_Plc2)
KORVEL_VIRTUAL_DEVICE(CVirtualDevice_Servo, kServo, CCommandGroupStandard_VCS_Servo)
#undef KORVEL_VIRTUAL_DEVICE

bool CVirtualDevice_Drive::NewGateway(const CStdStr<WCHAR>& device, CGateway** gateway) {
  if (gateway == nullptr) return false;
  CGateway* made = MakeFromRows(kDriveGateways, device);
  if (made == nullptr) return false;
  made->InitErrorHandling();
  *gateway = made;
  return true;
}

namespace {

template <class Kind>
CVirtualDeviceBase* MakeKind() {
  return new Kind;
}
using KindMaker = CVirtualDeviceBase* (*)();
// In the order of kKinds.
constexpr KindMaker kMakers[] = {
    MakeKind<CVirtualDevice_Drive>,  MakeKind<CVirtualDevice_Drive2>,     MakeKind<CVirtualDevice_Drive3>,
    MakeKind<CVirtualDevice_Drive4>, MakeKind<CVirtualDevice_Controller>, MakeKind<CVirtualDevice_Axis>,
    MakeKind<CVirtualDevice_Plc>,    MakeKind<CVirtualDevice_Plc2>,       MakeKind<CVirtualDevice_Servo>,
};
static_assert(std::size(kMakers) == std::size(kKinds));

}  // namespace

bool CreateVirtualDevice(const CStdStr<WCHAR>& kindName, CVirtualDeviceBase** device) {
  if (device == nullptr) return false;
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    if (EqualsNoCase(kindName, kKinds[i].name)) {
      *device = kMakers[i]();
      return true;
    }
  }
  return false;
}
