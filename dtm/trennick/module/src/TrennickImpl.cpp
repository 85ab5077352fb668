#include "dtm/trennick/module/TrennickImpl.h"

#include "comm/framework/core/CommConstants.h"
#include "common/XmlReader.h"
#include "dtm/core/ChannelsImpl.h"
#include "dtm/trennick/module/CommunicationModel.h"
#include "fdt/documents/DtmInformation.h"

namespace korvel::trennick {

void FillUsbDeviceType(CDtmDeviceType& deviceType) {
  SBusCategoryData serial;
  serial.busCategory = kBusCategorySerialV2;
  serial.busCategoryName = kBusCategoryNameSerialV2;
  for (const korvel::comm::PhysicalLayerRecord* layer : korvel::comm::kUsbPhysicalLayers) {
    serial.physicalLayers.emplace_back(CStdStr<WCHAR>(std::u16string(layer->id)),
                                       CStdStr<WCHAR>(std::u16string(layer->description)));
  }
  const korvel::comm::DeviceTypeRecord& record = korvel::comm::kUsbDeviceType;
  deviceType.Fill({.vendor = CStdStr<WCHAR>(std::u16string(record.vendor)),
                   .name = CStdStr<WCHAR>(std::u16string(record.name)),
                   .version = CStdStr<WCHAR>(std::u16string(record.version)),
                   .descriptor = CStdStr<WCHAR>(std::u16string(record.description))},
                  {serial}, 106);
}

// --- USB channel --------------------------------------------------------------------------------------------

CUsbChannel::CUsbChannel() {
  auto* category = new CBusCategory();
  category->SetBusCategory(kBusCategorySerialV2);
  category->SetBusCategoryName(kBusCategoryNameSerialV2);
  AddProtocol(new CFdtChannelProtocolImpl(category, new CFdtChannelParametersImpl()), false);
}

CUsbChannel::~CUsbChannel() = default;

bool CUsbChannel::SavePrivateParameters(CXmlReader* writer) {
  if (writer == nullptr || !writer->AddElement(u"Channel")) return false;
  const bool named = writer->SetAttribute(u"name", GetChannelName());
  const bool saved = CFdtChannelImpl::SavePrivateParameters(writer);
  writer->GotoParent();
  return named && saved;
}

bool CUsbChannel::Load(CXmlReader* reader, int index) {
  if (reader == nullptr || !reader->GotoChild(u"Channel", index)) return false;
  if (!CFdtChannelImpl::Load(reader, index)) return false;
  return reader->GotoParent();
}

// --- device type ------------------------------------------------------------------------------------------

const CRuntimeClass CTrennickDeviceTypeImpl::thisClass{"CTrennickDeviceTypeImpl", 0xFFFF, nullptr,
                                                       &CDtmCommDeviceTypeImpl::thisClass};
const CRuntimeClass* CTrennickDeviceTypeImpl::GetRuntimeClass() const { return &thisClass; }

CTrennickDeviceTypeImpl::CTrennickDeviceTypeImpl() : m_pOwnChannels(std::make_unique<CTrennickChannelsImpl>()) {
  SetChannels(m_pOwnChannels.get());
  m_pOwnChannels->SetEnvironment(GetSystemTag(), GetContainer());
  auto* channel = new CUsbChannel();
  channel->SetChannelData(u"0", u"USB", u"USB Protocols", u"1.0.0.0", 1, 0);
  AddChannel(channel);
  CTrennickDeviceTypeImpl::PostInit();
}

CTrennickDeviceTypeImpl::~CTrennickDeviceTypeImpl() {
  // The channels use the model: they go first.
  m_pFunctionsRoot.reset();
  m_pOwnChannels.reset();
  m_pModel.reset();
}

bool CTrennickDeviceTypeImpl::CreateCommunication() {
  ReleaseCommunication();
  SetCommunicationModel(std::make_unique<CCommunicationModel>(GetDeviceType()));
  if (GetChannels() != nullptr) GetChannels()->SetDeviceType(this);
  return true;
}

bool CTrennickDeviceTypeImpl::PostInit() {
  if (!CDtmDeviceTypeImpl::PostInit()) return false;
  if (GetPrivateParameters() != nullptr && GetPrivateParameters()->FindEntry(u"ActiveLanguage") == nullptr) {
    VARIANT empty;
    VariantInit(&empty);
    empty.vt = VT_BSTR;
    empty.bstrVal = SysAllocString(u"");
    GetPrivateParameters()->Add(u"ActiveLanguage", empty, false, false);
    VariantClear(&empty);
  }
  return true;
}

bool CTrennickDeviceTypeImpl::OnChannelTimeoutChanged(std::uint32_t /*handle*/, std::uint32_t timeout, bool flag) {
  if (GetOwner() == nullptr) return false;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = static_cast<LONG>(timeout);
  return GetOwner()->SetDeviceParameter(u"Timeout", value, false, flag);
}

bool CTrennickDeviceTypeImpl::IsInterfacePortUsable(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port) {
  if (!m_pModel) return false;
  if (IsCommunicationOpen()) return true;
  CStdStr<WCHAR> stack;
  if (!FindProtocolStack(interfaceName, port, &stack)) return false;
  std::uint32_t handle = 0;
  if (!m_pModel->PS_OpenProtocolStack(stack, interfaceName, port, &handle, nullptr) || handle == 0) return false;
  m_pModel->PS_CloseProtocolStack(handle, nullptr);
  return true;
}

bool CTrennickDeviceTypeImpl::CreateChannel(CFdtChannelImpl** channel) {
  if (channel == nullptr) return false;
  auto* created = new CUsbChannel();
  created->SetChannelData(u"0", u"USB", u"USB Protocols", u"1.0.0.0", 1, 0);
  created->SetSystemTag(GetSystemTag());
  created->SetContainer(GetContainer());
  *channel = created;
  return true;
}

CUsbChannel* CTrennickDeviceTypeImpl::GetUsbChannel() const {
  if (GetChannels() == nullptr || GetChannels()->GetChannels().empty()) return nullptr;
  return static_cast<CUsbChannel*>(GetChannels()->GetChannels().front().get());
}

// --- DTM ----------------------------------------------------------------------------------------------------

CTrennickImpl::CTrennickImpl() {
  auto* persistence = new CPersistenceManager();
  persistence->SetOwner(this);
  SetPersistenceManager(persistence);
  auto* information = new CDtmInformation();
  auto deviceType = std::make_unique<CDtmDeviceType>();
  FillUsbDeviceType(*deviceType);
  information->AddDeviceType(deviceType.release());
  SetInformation(information);
}

CTrennickImpl::~CTrennickImpl() = default;

CDtmDeviceTypeImpl* CTrennickImpl::CreateDeviceTypeImpl(const CDtmDeviceType* deviceType) {
  auto* created = new CTrennickDeviceTypeImpl();
  created->SetDeviceType(deviceType);
  return created;
}

}  // namespace korvel::trennick
