/*
 * Builds the protocol stacks that sit above the interface layer: two serial protocols, CANopen,
 * Infoteam serial and EtherCAT. A concrete constructor fills its command catalogue through
 * AddCommand, sets up error handling and, on the serial stacks, creates a plug-in watch last; Init
 * then brings up the interfaces, and NewGateway picks the gateway class for an interface name. The
 * common base owns the commands and device managers and passes the journal to both. Clone builds a
 * fresh catalogue for the copy, as command objects belong to one stack. New device managers come
 * from a process-wide factory guarded by a mutex.
 */
#include "comm/protocols/stacks/ProtocolStacks.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/canopen/CANopenCommands.h"
#include "comm/protocols/canopen/GatewayCANopenToI.h"
#include "comm/protocols/core/GatewayKorvelSerialV2ToI.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"
#include "comm/protocols/ethercat/GatewayEtherCATToSocket.h"
#include "comm/protocols/ethercat/GatewayEtherCATToTwinCAT.h"
#include "comm/protocols/serial/GatewayInfoteamSerialToI.h"
#include "comm/protocols/serial/GatewayKorvelSerialV1ToI.h"
#include "comm/protocols/serial/SerialCommands.h"

using namespace korvel::comm;

namespace {

// Callers see this order, since ProtocolStackNames hands out the array itself. A name added here
// needs its own branch in CreateProtocolStack, which returns null for names it does not know.
constexpr std::array<const char16_t*, 5> kStackNames{kStackSerialV1, kStackSerialV2, kStackCANopen, kStackInfoteam,
                                                     kStackEtherCAT};

constexpr DWORD kSerialWatchDelayMs = 500;
constexpr DWORD kInfoteamWatchDelayMs = 5000;
// GiveSerialSettings makes this the port default, so it has to stay in the rate lists of both its
// callers: V1 offers it as the last of six rates, Infoteam as the single one.
constexpr DWORD kSerialDefaultBaudRate = 115200;
constexpr DWORD kSerialDefaultTimeoutMs = 500;

// Written out one by one because the ids have gaps: 0x40014 and 0x4001A to 0x4001F are not part of
// the catalogue, so a loop from first to last as in AddInfoteamCommands would define ids that do
// not belong here.
constexpr std::array<std::uint32_t, 13> kEtherCatCatalogue{0x40010, 0x40011, 0x40012, 0x40013, 0x40015,
                                                           0x40016, 0x40017, 0x40018, 0x40019, 0x40020,
                                                           0x40021, 0x40022, 0x40023};

// A function-local static is built on first use, so a static initialiser elsewhere can set a
// factory without depending on the order in which globals are constructed.
std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}
// Read and assigned with FactoryLock held; the callable must not be copied while another thread
// replaces it.
DeviceManagerFactory& Factory() {
  static DeviceManagerFactory factory;
  return factory;
}

// For ids that the command class can describe by itself. Named is the counterpart for entries that
// consist of a name and an id.
template <class Command>
std::unique_ptr<CCommandRoot> Defined(std::uint32_t id) {
  auto command = std::make_unique<Command>();
  command->DefineCommand(id);
  return command;
}

// A catalogue entry made by name, without parameters.
template <class Command>
std::unique_ptr<CCommandRoot> Named(const char16_t* name, std::uint32_t id) {
  auto command = std::make_unique<Command>();
  command->InitCommand(name, id);
  return command;
}

// Runs from the normal and from the copying constructor, so a clone has the same entries in the
// same order. The callback leads to the AddCommand of the stack under construction, which sets
// gateway and journal.
void AddSerialV1Commands(const std::function<void(std::unique_ptr<CCommandRoot>)>& add) {
  add(Defined<CCommand_PS_KorvelSerialV1>(kCmdSerialV1Protocol));
  add(Defined<CCommand_PS_KorvelSerialV1>(kCmdSerialV1SendFrame));
  add(Named<CCommand_PS_KorvelSerialV1>(u"Korvel Serial V1 Abort Protocol", kCmdSerialV1AbortProtocol));
}

void AddSerialV2Commands(const std::function<void(std::unique_ptr<CCommandRoot>)>& add) {
  add(Defined<CCommand_PS_KorvelSerialV2>(kCmdSerialV2Protocol));
  add(Named<CCommand_PS_KorvelSerialV2>(u"Korvel Serial V2 Abort Protocol", kCmdSerialV2AbortProtocol));
}

// GetCommandObjects lists the commands in this order, because AddCommand appends.
constexpr std::array<std::uint32_t, 11> kCANopenCatalogue{
    kCmdCoInitiateSdoDownload, kCmdCoDownloadSdoSegment, kCmdCoInitiateSdoUpload, kCmdCoUploadSdoSegment,
    kCmdCoAbortSdoTransfer,    kCmdCoNetworkIndication,  kCmdCoSendNmtService,    kCmdCoSendCanFrame,
    kCmdCoRequestCanFrame,     kCmdCoSendLssFrame,       kCmdCoReadLssFrame};

void AddCANopenCommands(const std::function<void(std::unique_ptr<CCommandRoot>)>& add) {
  for (std::uint32_t id : kCANopenCatalogue) add(Defined<CCommand_PS_CANopen>(id));
}

bool ListHas(const NameList& names, const CStdStr<WCHAR>& name) {
  return std::any_of(names.begin(), names.end(), [&](const CStdStr<WCHAR>& own) { return EqualsNoCase(own, name); });
}

// The interface layer names each CAN board after its kind ("IXXAT_PC-I 04/PCI 0"): a board's name stands
// for its kind.
CStdStr<WCHAR> CanKindOf(const CStdStr<WCHAR>& interfaceName) {
  // The first kind that fits wins, so the order of the list decides if two kinds could match one
  // name.
  for (const CStdStr<WCHAR>& kind : CANopenInterfaceNames()) {
    if (EqualsNoCase(interfaceName, kind)) return kind;
    // The size test comes first so that the index stays inside the name. The underscore stops a
    // kind from matching a longer word: for the kind "IXXAT", "IXXAT_PC-I 04/PCI 0" has '_' at
    // index 5 and matches, while "IXXATX" does not.
    if (interfaceName.size() > kind.size() && interfaceName[kind.size()] == u'_' &&
        EqualsNoCase(interfaceName.substr(0, kind.size()), kind))
      return kind;
  }
  // An empty string means that no kind fits; IsInterfaceNameSupported of the CANopen stack relies
  // on it.
  return CStdStr<WCHAR>();
}

void AddInfoteamCommands(const std::function<void(std::unique_ptr<CCommandRoot>)>& add) {
  // Both ends are included, so an id placed between the two constants joins the catalogue without
  // a change here.
  for (std::uint32_t id = kCmdInfoteamProtocol; id <= kCmdInfoteamReceiveData; ++id) {
    add(Defined<CCommand_PS_InfoteamSerial>(id));
  }
}

void AddEtherCatCommands(const std::function<void(std::unique_ptr<CCommandRoot>)>& add) {
  for (std::uint32_t id : kEtherCatCatalogue) add(Defined<CCommand_PS_EtherCAT>(id));
}

// With caseSensitive set, "twincat" does not match "TwinCAT". The EtherCAT stack asks for that;
// the serial stacks compare without regard to case.
bool IsOneOf(const CStdStr<WCHAR>& name, std::initializer_list<const char16_t*> names, bool caseSensitive) {
  return std::any_of(names.begin(), names.end(), [&](const char16_t* candidate) {
    return caseSensitive ? name == candidate : EqualsNoCase(name, candidate);
  });
}

// Stops at the first refusal: the names after it are not tried, and those before it stay
// initialised. The null error argument means the caller learns of a failure from the result alone.
bool InitEach(CProtocolStackBase& stack, std::initializer_list<const char16_t*> names) {
  for (const char16_t* name : names) {
    if (!stack.InitInterface(name, nullptr)) return false;
  }
  return true;
}

}  // namespace

namespace korvel::comm {

// The span looks into an array with static storage, so it stays valid for the life of the program.
std::span<const char16_t* const> ProtocolStackNames() { return kStackNames; }

// Takes effect for managers made from now on; existing ones are left as they are. An empty factory
// switches the making of managers off.
void SetDeviceManagerFactory(DeviceManagerFactory factory) {
  std::lock_guard<std::mutex> guard(FactoryLock());
  Factory() = std::move(factory);
}

// The caller owns the result, which InitGatewayDevice puts into a unique_ptr at once. Without a
// factory the result is null.
CDeviceCommandSetManagerBase* NewDeviceManager(OwnerKey ownerKey) {
  DeviceManagerFactory factory;
  {
    // The lock covers the copying alone and the factory runs outside it. It may therefore call
    // SetDeviceManagerFactory itself without blocking on this non-recursive mutex, and a
    // replacement on another thread cannot destroy the callable while it runs.
    std::lock_guard<std::mutex> guard(FactoryLock());
    factory = Factory();
  }
  return factory ? factory(ownerKey) : nullptr;
}

}  // namespace korvel::comm

// ---------------------------------------------------------------------------------------------------------
// CProtocolStack

CProtocolStack::CProtocolStack(const char16_t* producerName) : m_ProducerName(producerName) {}

// Commands and device managers are not taken over: the catalogue is refilled by the copying
// constructor of the concrete stack.
CProtocolStack::CProtocolStack(const CProtocolStack& other)
    : CProtocolStackBase(other), m_ProducerName(other.m_ProducerName) {}

CProtocolStack::~CProtocolStack() {
  // The watch calls the stack's virtual operations from its thread: it goes before anything else.
  DeletePlugInWatch();
  // Cleared in the destructor body, so the managers go while the other members of the stack still
  // exist.
  m_DeviceManagers.clear();
}

// Takes ownership. The command gets the gateway and journal the stack has at this moment; a later
// journal reaches it through SetJournal. The command must not be null.
void CProtocolStack::AddCommand(std::unique_ptr<CCommandRoot> command) {
  command->SetGateway(GetInterfaceGateway());
  command->SetJournalManager(m_pJournal);
  m_Commands.push_back(std::move(command));
}

// The pointers are borrowed and end with the stack, which keeps the ownership. They come in the
// order in which the commands were added.
std::vector<CCommandRoot*> CProtocolStack::GetCommandObjects() const {
  std::vector<CCommandRoot*> commands;
  commands.reserve(m_Commands.size());
  for (const auto& command : m_Commands) commands.push_back(command.get());
  return commands;
}

// ResetJournal walks the same two lists, so whatever else is given the journal here needs a
// matching step there.
bool CProtocolStack::SetJournal(CJournalManagerBase* journal) {
  CProtocolStackBase::SetJournal(journal);
  for (const auto& manager : m_DeviceManagers) manager->InitJournalManager(journal);
  for (const auto& command : m_Commands) command->SetJournalManager(journal);
  return true;
}

bool CProtocolStack::ResetJournal() {
  CProtocolStackBase::ResetJournal();
  for (const auto& manager : m_DeviceManagers) manager->ResetJournalManager();
  // Commands are detached by a null journal, whereas device managers have a reset call of their
  // own.
  for (const auto& command : m_Commands) command->SetJournalManager(nullptr);
  return true;
}

// The base call goes first, as m_pErrorHandling is dereferenced below. The producer carries the
// layer code and the stack's producer name, so an error shows which stack raised it.
bool CProtocolStack::InitErrorHandling() {
  CProtocolStackBase::InitErrorHandling();
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(kLayerProtocolStack), m_ProducerName);
  m_pErrorHandling->SetProducer(&producer);
  return true;
}

// The default is a stack without devices, which makes InitGatewayDevice refuse any name that is
// not empty. CANopen and EtherCAT answer from their own device names.
bool CProtocolStack::IsDeviceNameSupported(const CStdStr<WCHAR>&) const { return false; }

// There is no device gateway at this level: one that is set is dropped, and false reports that
// none took its place.
bool CProtocolStack::CreateDeviceGateway(const CStdStr<WCHAR>&) {
  m_pDeviceGateway.reset();
  return false;
}

// The stack becomes the owner and deletes the manager in its destructor, so the caller must not
// delete it. Null is refused.
bool CProtocolStack::AddDeviceManager(CDeviceCommandSetManagerBase* manager) {
  if (manager == nullptr) return false;
  m_DeviceManagers.emplace_back(manager);
  return true;
}

// Managers are asked in the order they were added and the first that has the device is returned,
// still owned by the stack. A miss is passed on to LookUpDeviceManager.
bool CProtocolStack::FindDeviceManager(const CStdStr<WCHAR>& deviceName, CDeviceCommandSetManagerBase** manager) const {
  if (manager == nullptr) return false;
  for (const auto& candidate : m_DeviceManagers) {
    if (candidate->DCS_HasDevice(deviceName)) {
      *manager = candidate.get();
      return true;
    }
  }
  return LookUpDeviceManager(deviceName, manager);
}

// Knows no further managers. The output is set to null so that a caller does not go on with an old
// pointer.
bool CProtocolStack::LookUpDeviceManager(const CStdStr<WCHAR>&, CDeviceCommandSetManagerBase** manager) const {
  if (manager != nullptr) *manager = nullptr;
  return false;
}

bool CProtocolStack::InitGatewayDevice(const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& gatewayStackName,
                                       CErrorInfo* error) {
  // No device name means there is no device route to set up, which counts as success.
  if (deviceName.empty()) return true;
  CDeviceCommandSetManagerBase* manager = nullptr;
  std::unique_ptr<CDeviceCommandSetManagerBase> created;
  // The choice goes from the manager that already has the device, to the one added last, to a new
  // one from the factory. With one manager that knows "A", a request for "B" therefore extends
  // that manager instead of making a second.
  if (!FindDeviceManager(deviceName, &manager)) {
    if (!m_DeviceManagers.empty()) {
      manager = m_DeviceManagers.back().get();
    } else {
      created.reset(NewDeviceManager(m_OwnerKey));
      manager = created.get();
    }
  }
  // Checked after the choice, so a manager just made may be refused here; created then deletes it
  // on return.
  if (!IsDeviceNameSupported(deviceName) || manager == nullptr) return false;
  if (!manager->DCS_InitDevice(deviceName, gatewayStackName, CStdStr<WCHAR>(), error)) return false;
  // Kept after a successful DCS_InitDevice and not before, so a failed attempt leaves the list of
  // managers unchanged.
  if (created != nullptr) m_DeviceManagers.push_back(std::move(created));
  return true;
}

bool CProtocolStack::GetDeviceNames(NameList* names, CErrorInfo* error) {
  if (names == nullptr) return WriteError(error, kErrorNullPointer);
  names->clear();
  for (const auto& manager : m_DeviceManagers) {
    NameList own;
    // The result is not looked at: a manager that yields nothing adds nothing, and the other
    // managers are still asked.
    manager->DCS_GetDeviceNameSelection(&own, nullptr);
    for (const CStdStr<WCHAR>& name : own) {
      // Joins the lists without duplicates in order of first appearance: {A, B} and {B, C} give A,
      // B, C. The comparison is exact, so "LIRAK3" and "lirak3" would both be listed.
      if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
    }
  }
  return true;
}

// An unknown device ends here with kErrorBadDeviceName; for a known one the manager supplies both
// the names and the error.
bool CProtocolStack::GetGatewayProtocolStackNames(const CStdStr<WCHAR>& deviceName, NameList* names,
                                                  CErrorInfo* error) {
  CDeviceCommandSetManagerBase* manager = nullptr;
  if (!FindDeviceManager(deviceName, &manager)) return WriteError(error, kErrorBadDeviceName);
  return manager->DCS_GetProtocolStackNameSelection(deviceName, names, error);
}

// ---------------------------------------------------------------------------------------------------------
// Serial protocol V1

CProtocolStack_KorvelSerialV1::CProtocolStack_KorvelSerialV1(NotificationSourceFactory watchSource)
    : CProtocolStack(u"ProtocolStack_KorvelSerialV1") {
  m_sName = kStackSerialV1;
  AddSerialV1Commands([this](std::unique_ptr<CCommandRoot> command) { AddCommand(std::move(command)); });
  InitErrorHandling();
  // The watch comes last because its thread calls the stack's operations, which need the name, the
  // catalogue and the error handling in place.
  CreatePlugInWatch(kSerialWatchDelayMs, std::move(watchSource));
}

// The copy gets its own command objects and error producer but no watch, unlike a copy of the
// Infoteam stack.
CProtocolStack_KorvelSerialV1::CProtocolStack_KorvelSerialV1(const CProtocolStack_KorvelSerialV1& other)
    : CProtocolStack(other) {
  AddSerialV1Commands([this](std::unique_ptr<CCommandRoot> command) { AddCommand(std::move(command)); });
  InitErrorHandling();
}

// The watch has to end while this class is still whole. By the time the base destructor runs,
// virtual calls from the watch thread would no longer reach the overrides here. The base calls
// DeletePlugInWatch again, so a second call must do no harm.
CProtocolStack_KorvelSerialV1::~CProtocolStack_KorvelSerialV1() { DeletePlugInWatch(); }

CProtocolStackBase* CProtocolStack_KorvelSerialV1::Clone() { return new CProtocolStack_KorvelSerialV1(*this); }

bool CProtocolStack_KorvelSerialV1::Init(CErrorInfo*) { return InitInterface(u"RS232", nullptr); }

namespace {

// The serial stacks that fix their interface's rates: only an interface the interface layer accepted
// gets them.
bool GiveSerialSettings(const CProtocolStackBase& stack, const CStdStr<WCHAR>& interfaceName,
                        const BaudrateList& baudRates) {
  CInterfaceManager* manager = nullptr;
  // Both early exits return true: the interface itself was initialised by the caller's base call,
  // and a port without fixed rates does not turn that into a failure.
  if (!stack.FindInterfaceManager(interfaceName, &manager) || manager == nullptr) return true;
  if (manager->I_IsInterfaceNameSupported(interfaceName) == 0) return true;
  // The selection is set before the port defaults, so the default rate is already among the
  // offered ones.
  manager->I_SetBaudrateSelection(interfaceName, baudRates, nullptr);
  manager->I_InitPortSettings(interfaceName, kSerialDefaultBaudRate, kSerialDefaultTimeoutMs, nullptr);
  return true;
}

}  // namespace

bool CProtocolStack_KorvelSerialV1::InitInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error) {
  if (!CProtocolStack::InitInterface(interfaceName, error)) return false;
  // An empty name was dealt with by the base call, and there is no port to give rates to.
  if (interfaceName.empty()) return true;
  return GiveSerialSettings(*this, interfaceName, {9600, 14400, 19200, 38400, 57600, 115200});
}

bool CProtocolStack_KorvelSerialV1::IsInterfaceNameSupported(const CStdStr<WCHAR>& interfaceName) const {
  return IsOneOf(interfaceName, {u"RS232"}, false);
}

// The caller owns the new gateway. Null tells it that the interface has none in this protocol.
CGatewayPStoI* CProtocolStack_KorvelSerialV1::NewGateway(const CStdStr<WCHAR>& interfaceName) {
  if (!EqualsNoCase(interfaceName, u"RS232")) return nullptr;
  return new CGatewayKorvelSerialV1ToRS232;
}

// ---------------------------------------------------------------------------------------------------------
// Serial protocol V2

CProtocolStack_KorvelSerialV2::CProtocolStack_KorvelSerialV2(NotificationSourceFactory watchSource)
    : CProtocolStack(u"ProtocolStack_KorvelSerialV2") {
  m_sName = kStackSerialV2;
  AddSerialV2Commands([this](std::unique_ptr<CCommandRoot> command) { AddCommand(std::move(command)); });
  InitErrorHandling();
  CreatePlugInWatch(kSerialWatchDelayMs, std::move(watchSource));
}

CProtocolStack_KorvelSerialV2::CProtocolStack_KorvelSerialV2(const CProtocolStack_KorvelSerialV2& other)
    : CProtocolStack(other) {
  AddSerialV2Commands([this](std::unique_ptr<CCommandRoot> command) { AddCommand(std::move(command)); });
  InitErrorHandling();
}

// Ends the watch before the overrides of this class are gone, as in V1.
CProtocolStack_KorvelSerialV2::~CProtocolStack_KorvelSerialV2() { DeletePlugInWatch(); }

CProtocolStackBase* CProtocolStack_KorvelSerialV2::Clone() { return new CProtocolStack_KorvelSerialV2(*this); }

bool CProtocolStack_KorvelSerialV2::Init(CErrorInfo*) { return InitEach(*this, {u"RS232", u"USB", u"IPC"}); }

bool CProtocolStack_KorvelSerialV2::IsInterfaceNameSupported(const CStdStr<WCHAR>& interfaceName) const {
  return IsOneOf(interfaceName, {u"USB", u"RS232", u"IPC"}, false);
}

CGatewayPStoI* CProtocolStack_KorvelSerialV2::NewGateway(const CStdStr<WCHAR>& interfaceName) {
  CGatewayKorvelSerialV2ToI* gateway = nullptr;
  // The pointer is used after a successful creation and not otherwise; a refusal becomes null.
  return CGatewayKorvelSerialV2ToI::CreateForInterface(interfaceName, &gateway) ? gateway : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// CANopen

CProtocolStack_CANopen::CProtocolStack_CANopen() : CProtocolStack(u"ProtocolStack_CANopen") {
  m_sName = kStackCANopen;
  AddCANopenCommands([this](std::unique_ptr<CCommandRoot> command) { AddCommand(std::move(command)); });
  InitErrorHandling();
}

CProtocolStack_CANopen::CProtocolStack_CANopen(const CProtocolStack_CANopen& other) : CProtocolStack(other) {
  AddCANopenCommands([this](std::unique_ptr<CCommandRoot> command) { AddCommand(std::move(command)); });
  InitErrorHandling();
}

CProtocolStackBase* CProtocolStack_CANopen::Clone() { return new CProtocolStack_CANopen(*this); }

NameList CProtocolStack_CANopen::GetInterfaceNameList() { return CANopenInterfaceNames(); }

NameList CProtocolStack_CANopen::GetDeviceNameList() { return CANopenDeviceNames(); }

// Runs over the kinds of board, not over single boards, and stops at the first that cannot be
// initialised.
bool CProtocolStack_CANopen::Init(CErrorInfo*) {
  for (const CStdStr<WCHAR>& name : GetInterfaceNameList()) {
    if (!InitInterface(name, nullptr)) return false;
  }
  return true;
}

bool CProtocolStack_CANopen::IsInterfaceNameSupported(const CStdStr<WCHAR>& interfaceName) const {
  // A kind and the name of a board of that kind both pass, since CanKindOf reduces either to the
  // kind.
  return !CanKindOf(interfaceName).empty();
}

bool CProtocolStack_CANopen::IsDeviceNameSupported(const CStdStr<WCHAR>& deviceName) const {
  return ListHas(GetDeviceNameList(), deviceName);
}

// The gateway is chosen by kind, so boards of the same kind ask for the same gateway. release()
// hands the ownership to the caller.
bool CProtocolStack_CANopen::CreateGateway(const CStdStr<WCHAR>& interfaceName, CGatewayPStoI** gateway) {
  if (gateway == nullptr) return false;
  *gateway = CreateCANopenGateway(CanKindOf(interfaceName)).release();
  return *gateway != nullptr;
}

CGatewayPStoI* CProtocolStack_CANopen::NewGateway(const CStdStr<WCHAR>& interfaceName) {
  CGatewayPStoI* gateway = nullptr;
  return CreateGateway(interfaceName, &gateway) ? gateway : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Infoteam serial protocol

CProtocolStack_InfoteamSerial::CProtocolStack_InfoteamSerial(NotificationSourceFactory watchSource)
    : CProtocolStack(u"ProtocolStack_InfoteamSerial"), m_WatchSource(std::move(watchSource)) {
  m_sName = kStackInfoteam;
  AddInfoteamCommands([this](std::unique_ptr<CCommandRoot> command) { AddCommand(std::move(command)); });
  InitErrorHandling();
  // The source is copied into the watch and not moved, because the member is needed again when
  // Clone gives the copy a watch.
  CreatePlugInWatch(kInfoteamWatchDelayMs, m_WatchSource);
}

CProtocolStack_InfoteamSerial::CProtocolStack_InfoteamSerial(const CProtocolStack_InfoteamSerial& other)
    : CProtocolStack(other), m_WatchSource(other.m_WatchSource) {
  AddInfoteamCommands([this](std::unique_ptr<CCommandRoot> command) { AddCommand(std::move(command)); });
  InitErrorHandling();
  // Copies have a watch too; it has no interfaces to refresh, so its thread never starts.
  CreatePlugInWatch(kInfoteamWatchDelayMs, m_WatchSource);
}

CProtocolStack_InfoteamSerial::~CProtocolStack_InfoteamSerial() { DeletePlugInWatch(); }

CProtocolStackBase* CProtocolStack_InfoteamSerial::Clone() { return new CProtocolStack_InfoteamSerial(*this); }

bool CProtocolStack_InfoteamSerial::Init(CErrorInfo*) { return InitInterface(u"RS232", nullptr); }

bool CProtocolStack_InfoteamSerial::InitInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error) {
  if (!CProtocolStack::InitInterface(interfaceName, error)) return false;
  if (interfaceName.empty()) return true;
  return GiveSerialSettings(*this, interfaceName, {115200});
}

bool CProtocolStack_InfoteamSerial::IsInterfaceNameSupported(const CStdStr<WCHAR>& interfaceName) const {
  return IsOneOf(interfaceName, {u"RS232"}, false);
}

CGatewayPStoI* CProtocolStack_InfoteamSerial::NewGateway(const CStdStr<WCHAR>& interfaceName) {
  if (!EqualsNoCase(interfaceName, u"RS232")) return nullptr;
  return new CGatewayInfoteamSerialToRS232;
}

// ---------------------------------------------------------------------------------------------------------
// EtherCAT

CProtocolStack_EtherCAT::CProtocolStack_EtherCAT() : CProtocolStack(u"ProtocolStack_EtherCAT") {
  m_sName = kStackEtherCAT;
  AddEtherCatCommands([this](std::unique_ptr<CCommandRoot> command) { AddCommand(std::move(command)); });
  InitErrorHandling();
}

CProtocolStack_EtherCAT::CProtocolStack_EtherCAT(const CProtocolStack_EtherCAT& other) : CProtocolStack(other) {
  AddEtherCatCommands([this](std::unique_ptr<CCommandRoot> command) { AddCommand(std::move(command)); });
  InitErrorHandling();
}

CProtocolStackBase* CProtocolStack_EtherCAT::Clone() { return new CProtocolStack_EtherCAT(*this); }

bool CProtocolStack_EtherCAT::Init(CErrorInfo*) {
  // Both calls are made before the results are joined, so TwinCAT is tried even when Socket fails.
  // A direct && between the calls, or InitEach, would skip it.
  const bool socket = InitInterface(u"Socket", nullptr);
  const bool twinCat = InitInterface(u"TwinCAT", nullptr);
  return socket && twinCat;
}

bool CProtocolStack_EtherCAT::IsInterfaceNameSupported(const CStdStr<WCHAR>& interfaceName) const {
  return IsOneOf(interfaceName, {u"Socket", u"TwinCAT"}, true);
}

// One device, compared exactly: "lirak3" is refused.
bool CProtocolStack_EtherCAT::IsDeviceNameSupported(const CStdStr<WCHAR>& deviceName) const {
  return deviceName == u"LIRAK3";
}

// Unlike the serial stacks, this does not answer with null: a name that is not exactly "TwinCAT"
// gets the socket gateway.
CGatewayPStoI* CProtocolStack_EtherCAT::NewGateway(const CStdStr<WCHAR>& interfaceName) {
  if (interfaceName == u"TwinCAT") return new CGatewayEtherCATToTwinCAT;
  return new CGatewayEtherCATToSocket;
}

// ---------------------------------------------------------------------------------------------------------

namespace korvel::comm {

// The caller owns the stack and still has to call Init, as the constructors open no interfaces.
// Names are compared without regard to case, so "canopen" gives the CANopen stack.
CProtocolStack* CreateProtocolStack(const CStdStr<WCHAR>& name) {
  if (EqualsNoCase(name, kStackSerialV1)) return new CProtocolStack_KorvelSerialV1;
  if (EqualsNoCase(name, kStackSerialV2)) return new CProtocolStack_KorvelSerialV2;
  if (EqualsNoCase(name, kStackCANopen)) return new CProtocolStack_CANopen;
  if (EqualsNoCase(name, kStackInfoteam)) return new CProtocolStack_InfoteamSerial;
  if (EqualsNoCase(name, kStackEtherCAT)) return new CProtocolStack_EtherCAT;
  return nullptr;
}

}  // namespace korvel::comm
