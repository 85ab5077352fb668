/*
 * Puts the DTM together from the outside in. CSaldrowImpl sets up persistence and the DTM
 * information, then makes a device type implementation on request; that one owns the IPC channel
 * and installs the communication model. When the device type is attached to the channel, the
 * channel builds its scanning manager and callback, which a later scan relies on. Addresses for
 * child devices take a separate path: the text is parsed, the child's DTM is borrowed from the
 * container, and the number is set as its private parameter.
 */
#include "dtm/saldrow/SaldrowImpl.h"

#include <cstdint>
#include <limits>

#include "comm/framework/core/CommConstants.h"
#include "common/XmlReader.h"
#include "dtm/communication/scanning_ui/ChannelScan.h"
#include "dtm/communication/scanning_ui/CommPropertiesDlg.h"
#include "dtm/core/ChannelsImpl.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/PrivateParameters.h"
#include "dtm/saldrow/CommunicationModel.h"
#include "fdt/documents/DtmInformation.h"
#include "platform/com/bstr.h"
#include "resource.h"

namespace korvel::saldrow {

namespace {

constexpr LONG kIconResource = 107;

}  // namespace

void FillIpcDeviceType(CDtmDeviceType& deviceType) {
  // Identifier and name describe the same bus category and have to be changed as a pair.
  SBusCategoryData serial;
  serial.busCategory = kBusCategorySerialV2;
  serial.busCategoryName = kBusCategoryNameSerialV2;
  deviceType.Fill({.vendor = CStdStr<WCHAR>(std::u16string(korvel::comm::kVendorName)),
                   .name = kIpcInterface,
                   .version = u"0x0001",
                   .descriptor = u"Communication Driver for IPC protocols"},
                  {serial}, kIconResource);
}

// --- IPC channel --------------------------------------------------------------------------------------------

CIpcChannel::CIpcChannel() {
  AddSerialV2Protocol();
  InstallCommunicationPropertiesDialog();
}

CIpcChannel::~CIpcChannel() = default;

bool CIpcChannel::SavePrivateParameters(CXmlReader* writer) { return SaveChannelElement(writer, u"Name"); }

bool CIpcChannel::Load(CXmlReader* reader, int index) { return LoadChannelElement(reader, index); }

// The second text is left unnamed because this channel makes no use of it.
bool CIpcChannel::Scan(const CStdStr<WCHAR>& protocolStack, const CStdStr<WCHAR>&) {
  ChannelScanOptions options;
  options.notConnectedText = CStdStr<WCHAR>(static_cast<unsigned>(IDS_NOT_CONNECTED));
  options.showSettings = 0;
  return RunChannelScan(*this, protocolStack, options);
}

bool CIpcChannel::AttachDeviceType(CDtmDeviceTypeImpl* deviceType) {
  // The base goes first: if it refuses the device type, no scanning objects are made.
  if (!CDtmCommChannel::AttachDeviceType(deviceType)) return false;
  // A repeated attachment keeps the existing objects, so pointers handed out by the getters stay
  // valid.
  if (m_pScanningManager == nullptr) {
    m_pScanningManager = std::make_unique<CNetworkScanningManager>();
    m_pScanningManager->SetScanningTarget(std::make_unique<CScanningFdtChannelWrapper>(this));
    m_pScanningCallback = std::make_unique<CScanningFdtCallback>();
  }
  return true;
}

bool CIpcChannel::SetChildAddress(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& address) {
  CFdtContainerWrapper* container = GetContainer();
  if (container == nullptr) return false;
  std::int64_t number = 0;
  // The text is parsed into 64 bits against 32-bit limits, so the later cast cannot lose digits:
  // "4294967301" is refused instead of turning into 5. Parsing before GetDtm also means that a
  // refused text leaves no DTM to give back.
  if (!korvel::dtm::ParseDecimal(address, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max(), number)) {
    return false;
  }
  IDtm* dtm = nullptr;
  if (!container->GetDtm(systemTag, &dtm) || dtm == nullptr) return false;
  const bool set = SetNodeIdParameter(dtm, static_cast<std::int32_t>(number));
  // The DTM is given back twice over, whether or not the value was set: Release drops the
  // interface reference, ReleaseDtm ends the loan from the container.
  dtm->Release();
  container->ReleaseDtm(systemTag);
  return set;
}

bool CIpcChannel::SetNodeIdParameter(IDtm* dtm, std::int32_t value) {
  if (dtm == nullptr) return false;
  IPrivateDtmParameter* parameters = nullptr;
  if (FAILED(dtm->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters))) ||
      parameters == nullptr) {
    return false;
  }
  VARIANT number;
  VariantInit(&number);
  // A VT_I4 variant owns no memory, so it needs no VariantClear.
  number.vt = VT_I4;
  number.lVal = value;
  // Only S_OK counts as set; another success code such as S_FALSE is reported as a refusal.
  const bool set = parameters->SetPrivateParameter(korvel::com::CComBSTR(u"NodeId"), number) == S_OK;
  parameters->Release();
  return set;
}

// --- device type ------------------------------------------------------------------------------------------

const CRuntimeClass CSaldrowDeviceTypeImpl::thisClass{"CSaldrowDeviceTypeImpl", 0xFFFF, nullptr,
                                                      &CDtmCommDeviceTypeImpl::thisClass};
const CRuntimeClass* CSaldrowDeviceTypeImpl::GetRuntimeClass() const { return &thisClass; }

CSaldrowDeviceTypeImpl::CSaldrowDeviceTypeImpl() : CCommDeviceTypeT({kIpcInterface, u"IPC Protocols"}) {}

CSaldrowDeviceTypeImpl::~CSaldrowDeviceTypeImpl() = default;

bool CSaldrowDeviceTypeImpl::CreateCommunication() {
  return InstallCommunicationModel(std::make_unique<CCommunicationModel>());
}

// --- DTM ----------------------------------------------------------------------------------------------------

CPersistenceManager::CPersistenceManager() { RemoveAllConverters(); }

CSaldrowImpl::CSaldrowImpl() {
  auto* persistence = new CPersistenceManager();
  persistence->SetOwner(this);
  SetPersistenceManager(persistence);
  auto* information = new CDtmInformation();
  // The document states the FDT version the DTM implements (1.2) and the default version information.
  information->Clear();
  auto deviceType = std::make_unique<CDtmDeviceType>();
  FillIpcDeviceType(*deviceType);
  // The unique_ptr holds the record while it is being filled; release() then leaves it to the
  // information object.
  information->AddDeviceType(deviceType.release());
  SetInformation(information);
}

CSaldrowImpl::~CSaldrowImpl() = default;

CDtmDeviceTypeImpl* CSaldrowImpl::CreateDeviceTypeImpl(const CDtmDeviceType* deviceType) {
  auto* created = new CSaldrowDeviceTypeImpl();
  created->SetDeviceType(deviceType);
  return created;
}

}  // namespace korvel::saldrow
