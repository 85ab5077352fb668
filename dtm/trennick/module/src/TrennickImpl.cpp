#include "dtm/trennick/module/TrennickImpl.h"

#include <filesystem>

#include "comm/framework/core/CommConstants.h"
#include "common/MessageDialog.h"
#include "common/XmlReader.h"
#include "dtm/communication/scanning_ui/ChannelScan.h"
#include "dtm/communication/scanning_ui/CommPropertiesDlg.h"
#include "dtm/core/ChannelsImpl.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/trennick/module/CommunicationModel.h"
#include "dtm/trennick/persistence/StgConverter.h"
#include "dtm/trennick/persistence/XsltConverter.h"
#include "fdt/documents/DtmInformation.h"
#include "platform/resources/resources.h"
#include "platform/system/folders.h"
#include "resource.h"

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
  AddSerialV2Protocol();
  InstallCommunicationPropertiesDialog();
}

CUsbChannel::~CUsbChannel() = default;

bool CUsbChannel::SavePrivateParameters(CXmlReader* writer) { return SaveChannelElement(writer, u"name"); }

bool CUsbChannel::Load(CXmlReader* reader, int index) {
  // A configuration converted from an older version has no "Channel" element: the channel's settings are
  // the device type's own "Parameters" (port, rate and time-out of the first channel record first), and
  // the first channel takes them from there rather than keeping its defaults.
  if (reader != nullptr && index == 0 && reader->CountChildren(u"Channel") == 0 &&
      reader->CountChildren(u"Parameters") > 0) {
    return CFdtChannelImpl::Load(reader, index);
  }
  return LoadChannelElement(reader, index);
}

bool CUsbChannel::AttachDeviceType(CDtmDeviceTypeImpl* deviceType) {
  if (!CDtmCommChannel::AttachDeviceType(deviceType)) return false;
  CreateScanningObjects();
  return true;
}

bool CUsbChannel::CreateScanningObjects() {
  if (m_pScanningManager != nullptr || m_pScanningCallback != nullptr) return false;
  m_pScanningManager = std::make_unique<CNetworkScanningManager>();
  m_pScanningManager->SetScanningTarget(std::make_unique<CScanningFdtChannelWrapper>(this));
  m_pScanningCallback = std::make_unique<CScanningFdtCallback>();
  return true;
}

bool CUsbChannel::Scan(const CStdStr<WCHAR>& protocolStack, const CStdStr<WCHAR>&) {
  ChannelScanOptions options;
  options.notConnectedText = u"Device is not connected!";
  options.showSettings = 1;
  options.prepare = [this] { PrepareScanSettings(); };
  options.restore = [this] { RestoreScanSettings(); };
  return RunChannelScan(*this, protocolStack, options);
}

bool CUsbChannel::PrepareScanSettings() {
  CDtmCommDeviceTypeImpl* deviceType = GetCommDeviceType();
  const bool prepared = deviceType != nullptr && deviceType->PrepareModelForScan();
  CStdStr<WCHAR> stack, anInterface, port, proxy;
  std::uint32_t baudrate = 0, timeout = 0;
  if (!GetCurrentSettings(&stack, &anInterface, &port, &baudrate, &timeout, &proxy)) return prepared;
  return ChangeCommunicationSettings(stack, anInterface, port, baudrate, timeout, CStdStr<WCHAR>());
}

bool CUsbChannel::RestoreScanSettings() {
  CDtmCommDeviceTypeImpl* deviceType = GetCommDeviceType();
  const bool restored = deviceType != nullptr && deviceType->RestoreModelAfterScan();
  CStdStr<WCHAR> stack, anInterface, port, proxy;
  std::uint32_t baudrate = 0, timeout = 0;
  if (!GetCurrentSettings(&stack, &anInterface, &port, &baudrate, &timeout, &proxy)) return restored;
  CStdStr<WCHAR> childProxy;
  if (!ReadChildProxyProgId(CStdStr<WCHAR>(), &childProxy)) childProxy.clear();
  return ChangeCommunicationSettings(stack, anInterface, port, baudrate, timeout, childProxy);
}

bool CUsbChannel::SaveChannelExtras(CXmlReader* writer) {
  if (m_pScanningManager != nullptr) m_pScanningManager->WriteSettings(writer);
  return true;
}

bool CUsbChannel::LoadChannelExtras(CXmlReader* reader) {
  if (m_pScanningManager != nullptr) m_pScanningManager->ReadSettings(reader);
  return true;
}

// --- device type ------------------------------------------------------------------------------------------

const CRuntimeClass CTrennickDeviceTypeImpl::thisClass{"CTrennickDeviceTypeImpl", 0xFFFF, nullptr,
                                                       &CDtmCommDeviceTypeImpl::thisClass};
const CRuntimeClass* CTrennickDeviceTypeImpl::GetRuntimeClass() const { return &thisClass; }

CTrennickDeviceTypeImpl::CTrennickDeviceTypeImpl() : CCommDeviceTypeT({u"USB", u"USB Protocols"}) {}

CTrennickDeviceTypeImpl::~CTrennickDeviceTypeImpl() = default;

bool CTrennickDeviceTypeImpl::CreateCommunication() {
  auto model = std::make_unique<CCommunicationModel>(GetDeviceType());
  model->SetUnreachableProxyReport([this](const CStdStr<WCHAR>& progId) { ReportUnreachableProxy(progId); });
  return InstallCommunicationModel(std::move(model));
}

void CTrennickDeviceTypeImpl::ReportUnreachableProxy(const CStdStr<WCHAR>& progId) {
  if (GetContainer() == nullptr) return;
  std::u16string format;
  korvel::resources::LoadString(IDS_PROXY_SERVER_NOT_AVAILABLE, format);
  CStdStr<WCHAR> message;
  message.Format(format.c_str(), progId.c_str());
  GetContainer()->NotifyErrorMessage(GetSystemTag(), message);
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

bool CTrennickDeviceTypeImpl::SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  CDtmPrivateParameterEntry* entry = GetPrivateParameters() ? GetPrivateParameters()->FindEntry(name) : nullptr;
  if (entry == nullptr) return false;
  const bool stored = entry->SetValue(value);
  if (value.vt == VT_BSTR && name == u"ActiveLanguage") {
    LoadLanguageResources(value.bstrVal != nullptr ? CStdStr<WCHAR>(value.bstrVal) : CStdStr<WCHAR>());
  }
  if (GetContainer() != nullptr) GetContainer()->NotifyPrivateParameterChanged(GetSystemTag(), name, value);
  return stored;
}

namespace {

// The application name the language files are named after.
constexpr WCHAR kApplicationName[] = u"Trennick";

CStdStr<WCHAR> ReplaceAll(CStdStr<WCHAR> text, const CStdStr<WCHAR>& what, const CStdStr<WCHAR>& with) {
  for (std::size_t at = text.find(what); at != CStdStr<WCHAR>::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

bool IsLanguageCode(const CStdStr<WCHAR>& code) {
  if (code.empty()) return false;
  for (WCHAR c : code) {
    const bool allowed =
        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    if (!allowed) return false;
  }
  return true;
}

// A folder below the module's folder: relative, without "..", and with either separator.
bool StaysInModuleFolder(const CStdStr<WCHAR>& folder) {
  if (folder.empty() || folder[0] == u'/' || folder[0] == u'\\' || folder.find(u':') != CStdStr<WCHAR>::npos) {
    return false;
  }
  CStdStr<WCHAR> part;
  for (std::size_t i = 0; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == u'/' || folder[i] == u'\\') {
      if (part == u"..") return false;
      part.clear();
    } else {
      part += folder[i];
    }
  }
  return true;
}

CStdStr<WCHAR> LoadText(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return CStdStr<WCHAR>(text);
}

}  // namespace

void CTrennickDeviceTypeImpl::LoadLanguageResources(const CStdStr<WCHAR>& code) {
  // The module's own resources are English: that language needs no pack, and none is searched (a missing
  // one would be reported at every start of the frame).
  if (code == u"en") {
    korvel::resources::UnloadLanguagePack(korvel::resources::ThisModule());
    return;
  }
  CFdtContainerWrapper* container = GetContainer();
  CStdStr<WCHAR> folderFormat, extension;
  if (container == nullptr || !container->GetStringOption(u"Language", u"LanguageFolderFormat", folderFormat)) return;
  const CStdStr<WCHAR> folder = ReplaceAll(folderFormat, u"<langCode>", code);
  if (!container->GetStringOption(u"Language", u"LanguageResourceExtension", extension)) return;
  const CStdStr<WCHAR> fileName = CStdStr<WCHAR>(kApplicationName) + ReplaceAll(extension, u"<langCode>", code);
  // The pack that the build makes for a module's language file of this name.
  CStdStr<WCHAR> packName = fileName;
  if (packName.size() > 4 && CompareNoCase(packName.substr(packName.size() - 4), u".dll") == 0) {
    packName = packName.substr(0, packName.size() - 4) + u".pack";
  }
  std::filesystem::path path;
  bool found = false;
  if (IsLanguageCode(code) && StaysInModuleFolder(folder) && StaysInModuleFolder(packName)) {
    path = std::filesystem::path(korvel::system::OwnModulePath()).parent_path() /
           WideToUtf8(ReplaceAll(folder, u"\\", u"/")).c_str() / WideToUtf8(packName).c_str();
    std::error_code error;
    found = std::filesystem::is_regular_file(path, error);
  }
  if (!found) {
    ShowMessageDialog(0, LoadText(IDS_LANGUAGE_NOT_LOADED), ReplaceAll(LoadText(IDS_FILE_NOT_FOUND), u"%s", fileName));
    return;
  }
  korvel::resources::LoadLanguagePack(korvel::resources::ThisModule(), path.string());
}

// --- DTM ----------------------------------------------------------------------------------------------------

CPersistenceManager::CPersistenceManager() {
  RemoveAllConverters();
  AddConverter(new CStgToXmlConverter120To130());
  AddConverter(new CXsltConverter130To140());
}

CTrennickImpl::CTrennickImpl() {
  auto* persistence = new CPersistenceManager();
  persistence->SetOwner(this);
  SetPersistenceManager(persistence);
  auto* information = new CDtmInformation();
  // The document states the FDT version the DTM implements (1.2) and the default version information.
  information->Clear();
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
