#include "frame/hosting/FdtContainer.h"

#include <memory>
#include <vector>

#include "common/DebugTrace.h"
#include "fdt/documents/FdtXml.h"
#include "fdt/documents/ScanIdentification.h"
#include "fdt/ui/HelpProviders.h"
#include "fdt/wrappers/EventManager.h"
#include "frame/hosting/DtmCatalog.h"
#include "frame/hosting/HostingServices.h"
#include "frame/options/OptionsProvider.h"
#include "frame/options/PersistenceManager.h"
#include "platform/com/bstr.h"
#include "platform/com/module_state.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/ui/frame.h"

using korvel::com::BstrText;
using korvel::com::CComPtr;

#ifndef KORVEL_FDT_SCHEMA_FOLDER
#define KORVEL_FDT_SCHEMA_FOLDER "/usr/share/korvel/fdt/schemas/"
#endif

namespace {

VARIANT_BOOL Bool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

HRESULT Result(bool value) { return value ? S_OK : E_FAIL; }

// A new BSTR of the text into *out (the old one freed); E_POINTER for a null out, E_OUTOFMEMORY when it
// cannot be made.
HRESULT PutText(BSTR* out, const std::u16string& text) {
  if (out == nullptr) return E_POINTER;
  korvel::com::CComBSTR made(text);
  if (!made && !text.empty()) return E_OUTOFMEMORY;
  korvel::com::ReplaceBstr(*out, made.Detach());
  return S_OK;
}

// The calls the frame's own module answers with its resources and state (help, project, options, pools).
class FrameModuleState {
 public:
  FrameModuleState() : guard_(korvel::resources::ThisModule()) {}

 private:
  korvel::com::ModuleStateGuard guard_;
};

}  // namespace

const WCHAR* FdtSchemaFolder() {
  static const std::u16string folder = korvel::text::Utf8ToUtf16(KORVEL_FDT_SCHEMA_FOLDER);
  return folder.c_str();
}

std::u16string FdtBulkDataFolder() {
  std::string folder = korvel::system::ApplicationDataFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return korvel::text::Utf8ToUtf16(folder + "FdtBulkData/");
}

// --- IFdtContainer --------------------------------------------------------------------------------------

STDMETHODIMP CFdtContainer::DataSetRequest1(BSTR, VARIANT_BOOL* result) {
  if (result) *result = VARIANT_TRUE;
  return S_OK;
}
STDMETHODIMP CFdtContainer::DataSetRequest2(BSTR, VARIANT_BOOL* result) {
  if (result) *result = VARIANT_TRUE;
  return S_OK;
}
STDMETHODIMP CFdtContainer::DataSetRequest3(BSTR, VARIANT_BOOL* result) {
  if (result) *result = VARIANT_TRUE;
  return S_OK;
}

STDMETHODIMP CFdtContainer::GetSchemaFolder(BSTR* folder) {
  if (folder == nullptr) return E_FAIL;
  return PutText(folder, FdtSchemaFolder());
}

// --- IDtmEvents -----------------------------------------------------------------------------------------

STDMETHODIMP CFdtContainer::OnErrorMessage(BSTR, BSTR message) {
  korvel::common::DebugTrace(u"OnErrorMessage: " + BstrText(message) + u"\n");
  return S_OK;
}

STDMETHODIMP CFdtContainer::OnApplicationClosed(BSTR invokeId) {
  if (m_pEventManager) m_pEventManager->RaiseApplicationClosed(true, BstrText(invokeId));
  return S_OK;
}

STDMETHODIMP CFdtContainer::OnFunctionsChanged(BSTR systemTag) {
  if (m_pTopology) m_pTopology->MarkFunctionsChanged(BstrText(systemTag));
  return S_OK;
}

STDMETHODIMP CFdtContainer::OnChannelFunctionsChanged(BSTR systemTag, BSTR channelId) {
  if (m_pTopology) m_pTopology->MarkChannelFunctionsChanged(BstrText(systemTag), BstrText(channelId));
  return S_OK;
}

STDMETHODIMP CFdtContainer::OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online) {
  if (!m_pEventManager) return S_OK;
  m_pEventManager->SetOnlineState(BstrText(systemTag), online != VARIANT_FALSE);
  if (m_pTopology) m_pTopology->UpdateItemState(BstrText(systemTag));
  return S_OK;
}

STDMETHODIMP CFdtContainer::OnPreparedToRelease(BSTR systemTag) {
  if (m_pEventManager) m_pEventManager->RaisePreparedToRelease(true, BstrText(systemTag));
  return S_OK;
}

STDMETHODIMP CFdtContainer::OnPreparedToReleaseCommunication(BSTR systemTag) {
  if (m_pEventManager) m_pEventManager->RaisePreparedToReleaseCommunication(true, BstrText(systemTag));
  return S_OK;
}

STDMETHODIMP CFdtContainer::OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL) {
  if (m_pEventManager) m_pEventManager->RaiseInvokeFunctionFinished(true, BstrText(invokeId));
  return S_OK;
}

STDMETHODIMP CFdtContainer::OnScanResponse(BSTR response, LONG value) {
  const std::string number = std::to_string(value);
  return Result(m_pScanningManager &&
                m_pScanningManager->OnScanResponse(std::u16string(number.begin(), number.end()), BstrText(response)));
}

// --- IFdtActiveX ----------------------------------------------------------------------------------------

STDMETHODIMP CFdtContainer::OpenUserInterface(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) {
  const bool opened = m_pTopology && m_pTopology->OpenUserInterface(BstrText(systemTag), BstrText(functionCall));
  if (result) *result = Bool(opened);
  return S_OK;
}

STDMETHODIMP CFdtContainer::CloseUserInterface(BSTR invokeId, VARIANT_BOOL* result) {
  if (!m_pEventManager) return S_OK;
  const bool closed = m_pEventManager->CloseActiveXControl(BstrText(invokeId));
  if (result) *result = Bool(closed);
  return S_OK;
}

// --- IFdtBulkData ---------------------------------------------------------------------------------------

STDMETHODIMP CFdtContainer::GetBulkDataFolder(BSTR, BSTR* folder) {
  if (folder == nullptr) return S_OK;
  return PutText(folder, FdtBulkDataFolder());
}

// --- IFdtTopology ---------------------------------------------------------------------------------------

STDMETHODIMP CFdtContainer::GetParentNodes(BSTR systemTag, BSTR* parents) {
  if (parents == nullptr) return E_POINTER;
  std::u16string text;
  if (!m_pTopology || !m_pTopology->GetParentListXml(BstrText(systemTag), text)) return E_FAIL;
  return PutText(parents, text);
}

STDMETHODIMP CFdtContainer::GetChildNodes(BSTR systemTag, BSTR channelId, BSTR* children) {
  if (children == nullptr) return E_POINTER;
  std::u16string text;
  if (!m_pTopology || !m_pTopology->GetChildListXml(BstrText(systemTag), BstrText(channelId), text)) return E_FAIL;
  return PutText(children, text);
}

STDMETHODIMP CFdtContainer::CreateChild(BSTR deviceType, BSTR channelId, BSTR* systemTag) {
  std::u16string created;
  if (m_pCatalog && m_pTopology) {
    const auto pattern = ParseDeviceType(deviceType ? deviceType : u"");
    const CDtmDeviceType* catalogType = pattern ? m_pCatalog->FindDeviceType(*pattern) : nullptr;
    if (catalogType == nullptr || !m_pTopology->AddDtmItem(*catalogType, BstrText(channelId), created)) created.clear();
  }
  if (systemTag) PutText(systemTag, created);
  return S_OK;
}

STDMETHODIMP CFdtContainer::DeleteChild(BSTR systemTag, BSTR, VARIANT_BOOL* result) {
  const bool removed = m_pTopology && m_pTopology->RemoveItem(BstrText(systemTag));
  if (result) *result = Bool(removed);
  return S_OK;
}

STDMETHODIMP CFdtContainer::GetDtmForSystemTag(BSTR systemTag, IDtm** dtm) {
  if (dtm == nullptr) return E_POINTER;
  *dtm = nullptr;
  return Result(m_pInstanceManager && m_pInstanceManager->GetDtm(BstrText(systemTag), dtm));
}

STDMETHODIMP CFdtContainer::GetDtmList(BSTR* list) {
  if (list == nullptr) return E_POINTER;
  if (!m_pInstanceManager) return E_FAIL;
  korvel::com::CComBSTR text;
  if (!m_pInstanceManager->WriteDtmInfoList(&text)) return E_FAIL;
  korvel::com::ReplaceBstr(*list, text.Detach());
  return S_OK;
}

STDMETHODIMP CFdtContainer::MoveChild(BSTR systemTag, BSTR channelId, VARIANT_BOOL* result) {
  const bool moved = m_pTopology && m_pTopology->MoveItem(BstrText(systemTag), BstrText(channelId));
  if (result) *result = Bool(moved);
  return S_OK;
}

STDMETHODIMP CFdtContainer::ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* result) {
  if (!m_pInstanceManager) return E_FAIL;
  const bool released = m_pInstanceManager->ReleaseDtm(BstrText(systemTag));
  if (result) *result = Bool(released);
  return S_OK;
}

// --- IDtmScanEvents -------------------------------------------------------------------------------------

STDMETHODIMP CFdtContainer::OnScanResponse(BSTR invokeId, BSTR response) {
  return Result(m_pScanningManager && m_pScanningManager->OnScanResponse(BstrText(invokeId), BstrText(response)));
}

// --- IPrivateFdtContainer -------------------------------------------------------------------------------

STDMETHODIMP CFdtContainer::FindDtmForDevice(BSTR deviceType, BSTR scanIdentification, BSTR* initDocument) {
  if (initDocument == nullptr) return E_POINTER;
  if (!m_pScanningManager) return E_FAIL;
  const auto pattern = ParseDeviceType(deviceType ? deviceType : u"");
  auto scan = std::make_unique<CScanIdentification>();
  if (!pattern || !ParseXmlFromText(scanIdentification ? scanIdentification : u"", scan.get())) return E_FAIL;
  CDtmDeviceType found;
  bool foundAny = false;
  const bool equal = m_pScanningManager->FindDeviceType(*pattern, *scan, found, foundAny);
  if (!foundAny) return E_FAIL;
  korvel::com::CComBSTR text;
  if (!found.GetInitXml(&text)) return E_FAIL;
  korvel::com::ReplaceBstr(*initDocument, text.Detach());
  return equal ? S_OK : E_FAIL;
}

STDMETHODIMP CFdtContainer::GetCatalogDtmInfo(BSTR deviceType, BSTR* initDocument) {
  if (initDocument == nullptr) return E_POINTER;
  if (!m_pCatalog) return E_FAIL;
  const CDtmDeviceType* found = m_pCatalog->FindDeviceType(deviceType ? deviceType : u"");
  korvel::com::CComBSTR text;
  if (found == nullptr || !found->GetInitXml(&text)) return E_FAIL;
  korvel::com::ReplaceBstr(*initDocument, text.Detach());
  return S_OK;
}

// --- IPrivateDtmEvents2 ---------------------------------------------------------------------------------

STDMETHODIMP CFdtContainer::OnPrivateParameterChanged(BSTR systemTag, BSTR parameterName, VARIANT value) {
  if (!m_pEventManager) return E_FAIL;
  m_pEventManager->RaisePrivateParameterChanged(BstrText(systemTag));
  if (m_pTopology) m_pTopology->PostParameterChange(BstrText(systemTag), BstrText(parameterName), value);
  return S_OK;
}

HRESULT CFdtContainer::Identification(BSTR systemTag, WORD software, WORD hardware, WORD number, WORD version,
                                      int adjust) {
  if (!m_pEventManager || !m_pTopology) return E_FAIL;
  return Result(m_pTopology->SendItemIdentification(BstrText(systemTag), software, hardware, number, version, adjust));
}

STDMETHODIMP CFdtContainer::SetItemIdentification(BSTR systemTag, WORD softwareVersion, WORD hardwareVersion,
                                                  WORD applicationNumber, WORD applicationVersion) {
  return Identification(systemTag, softwareVersion, hardwareVersion, applicationNumber, applicationVersion, 1);
}

STDMETHODIMP CFdtContainer::SetItemIdentification2(BSTR systemTag, WORD softwareVersion, WORD hardwareVersion,
                                                   WORD applicationNumber, WORD applicationVersion) {
  return Identification(systemTag, softwareVersion, hardwareVersion, applicationNumber, applicationVersion, 0);
}

STDMETHODIMP CFdtContainer::SetItemCatalogDtm(BSTR systemTag, BSTR deviceType) {
  if (!m_pScanningManager || !m_pCatalog || !m_pTopology) return E_FAIL;
  const CDtmDeviceType* found = m_pCatalog->FindDeviceType(deviceType ? deviceType : u"");
  return Result(found != nullptr && m_pTopology->PostItemCatalogDtm(BstrText(systemTag), *found));
}

STDMETHODIMP CFdtContainer::RequestStartRefresh(BSTR systemTag) {
  return Result(m_pTopology && m_pTopology->PostStartRefresh(BstrText(systemTag)));
}

STDMETHODIMP CFdtContainer::RequestStopRefresh(BSTR systemTag) {
  return Result(m_pTopology && m_pTopology->PostStopRefresh(BstrText(systemTag)));
}

STDMETHODIMP CFdtContainer::RequestItemAction(BSTR systemTag) {
  return Result(m_pTopology && m_pTopology->PostCloseNonValidControls(BstrText(systemTag)));
}

// --- IPrivateVersionFilePool ----------------------------------------------------------------------------

STDMETHODIMP CFdtContainer::AddVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                           WORD applicationVersion, BSTR path) {
  FrameModuleState state;
  return Result(m_pFilePool && m_pFilePool->AddVersionFile(softwareVersion, hardwareVersion, applicationNumber,
                                                           applicationVersion, BstrText(path)));
}

STDMETHODIMP CFdtContainer::GetVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                           WORD applicationVersion, BSTR* path) {
  FrameModuleState state;
  if (path == nullptr) return E_POINTER;
  std::u16string file;
  if (!m_pFilePool ||
      !m_pFilePool->GetVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, file))
    return E_FAIL;
  return PutText(path, file);
}

STDMETHODIMP CFdtContainer::UpdateVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                              WORD applicationVersion, BSTR path) {
  FrameModuleState state;
  return Result(m_pFilePool && m_pFilePool->UpdateVersionFile(softwareVersion, hardwareVersion, applicationNumber,
                                                              applicationVersion, BstrText(path)));
}

STDMETHODIMP CFdtContainer::DeleteVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                              WORD applicationVersion) {
  FrameModuleState state;
  return Result(m_pFilePool && m_pFilePool->DeleteVersionFile(softwareVersion, hardwareVersion, applicationNumber,
                                                              applicationVersion));
}

STDMETHODIMP CFdtContainer::DeleteAllVersionFiles() {
  FrameModuleState state;
  return Result(m_pFilePool && m_pFilePool->DeleteAllVersionFiles());
}

// --- IPrivateFirmwareFilePool ---------------------------------------------------------------------------

STDMETHODIMP CFdtContainer::GetFirmwareFileCount(WORD hardwareVersion, LONG* count) {
  FrameModuleState state;
  if (count == nullptr) return E_POINTER;
  int files = 0;
  if (!m_pFilePool || !m_pFilePool->CountFirmwareFiles(hardwareVersion, files)) return E_FAIL;
  *count = files;
  return S_OK;
}

STDMETHODIMP CFdtContainer::GetFirmwareFile(WORD hardwareVersion, LONG index, BSTR* path) {
  FrameModuleState state;
  if (path == nullptr) return E_POINTER;
  std::u16string file;
  if (!m_pFilePool || index < 0 || !m_pFilePool->GetFirmwareFile(hardwareVersion, index, file)) return E_FAIL;
  return PutText(path, file);
}

// --- IHelp ----------------------------------------------------------------------------------------------

namespace {
// The help sink's answer as the method's: 1 when the request was carried out, 0 when it was not (no
// failure: the request reached the help, which had nothing to show).
HRESULT HelpAnswer(int carried) { return carried != 0 ? kHelpCarriedOut : kHelpNotCarriedOut; }
}  // namespace

STDMETHODIMP CFdtContainer::ShowHelp(LONG helpNumber, BSTR text1, BSTR text2, LONG value1, LONG value2, LONG value3,
                                     LONG value4, LONG value5) {
  FrameModuleState state;
  auto* sink = dynamic_cast<CHelpSinkProvider*>(AfxGetApp());
  if (sink == nullptr) return E_FAIL;
  const int carried = sink->ShowHelp(static_cast<DWORD>(helpNumber), BstrText(text1), BstrText(text2), value1, value2,
                                     value3, value4, value5, 0);
  return HelpAnswer(carried);
}

STDMETHODIMP CFdtContainer::ShowHelpTopic(LONG helpNumber, BSTR text1, BSTR text2, LONG value1, LONG value2,
                                          LONG value3, LONG value4, LONG value5) {
  FrameModuleState state;
  auto* sink = dynamic_cast<CHelpSinkProvider*>(AfxGetApp());
  if (sink == nullptr) return E_FAIL;
  const int carried = sink->ShowHelpTopic(static_cast<DWORD>(helpNumber), BstrText(text1), BstrText(text2), value1,
                                          value2, value3, value4, value5);
  return HelpAnswer(carried);
}

// --- IProject -------------------------------------------------------------------------------------------

STDMETHODIMP CFdtContainer::GetProjectPath(BSTR* path) {
  FrameModuleState state;
  if (path == nullptr) return E_POINTER;
  if (!m_pPersistenceManager) return E_FAIL;
  return PutText(path, m_pPersistenceManager->GetFilePath());
}

STDMETHODIMP CFdtContainer::ProjectRequest() {
  FrameModuleState state;
  return Result(m_pStatusManager && m_pStatusManager->MarkProjectModified());
}

// --- IOptionsServer -------------------------------------------------------------------------------------

namespace {

// The client's options interface (no reference is kept: the option's observers are not counted).
IOptionsClient* OptionsClientOf(IUnknown* client) {
  if (client == nullptr) return nullptr;
  IOptionsClient* options = nullptr;
  if (FAILED(client->QueryInterface(IID_IOptionsClient, reinterpret_cast<void**>(&options))) || !options)
    return nullptr;
  options->Release();
  return options;
}

}  // namespace

STDMETHODIMP CFdtContainer::RegisterOptionsClient(BSTR group, BSTR name, IUnknown* client) {
  FrameModuleState state;
  IOptionsClient* options = OptionsClientOf(client);
  return Result(m_pOptionsProvider && options &&
                m_pOptionsProvider->RegisterOptionsClient(BstrText(group), BstrText(name), options));
}

STDMETHODIMP CFdtContainer::UnregisterOptionsClient(BSTR group, BSTR name, IUnknown* client) {
  FrameModuleState state;
  IOptionsClient* options = OptionsClientOf(client);
  return Result(m_pOptionsProvider && options &&
                m_pOptionsProvider->UnregisterOptionsClient(BstrText(group), BstrText(name), options));
}

STDMETHODIMP CFdtContainer::GetBooleanOption(BSTR group, BSTR name, VARIANT_BOOL* value) {
  FrameModuleState state;
  if (value == nullptr) return E_POINTER;
  bool flag = false;
  if (!m_pOptionsProvider || !m_pOptionsProvider->GetBooleanOption(BstrText(group), BstrText(name), flag))
    return E_FAIL;
  *value = Bool(flag);
  return S_OK;
}

STDMETHODIMP CFdtContainer::GetDoubleOption(BSTR group, BSTR name, LONGLONG* value) {
  FrameModuleState state;
  if (value == nullptr) return E_POINTER;
  std::int64_t number = 0;
  if (!m_pOptionsProvider || !m_pOptionsProvider->GetRangeValue(BstrText(group), BstrText(name), number)) return E_FAIL;
  *value = number;
  return S_OK;
}

STDMETHODIMP CFdtContainer::GetStringOption(BSTR group, BSTR name, BSTR* value) {
  FrameModuleState state;
  if (value == nullptr) return E_POINTER;
  std::u16string text;
  if (!m_pOptionsProvider || !m_pOptionsProvider->GetStringOption(BstrText(group), BstrText(name), text)) return E_FAIL;
  return PutText(value, text);
}

STDMETHODIMP CFdtContainer::GetOptionMinimum(BSTR group, BSTR name, LONGLONG* value) {
  FrameModuleState state;
  if (value == nullptr) return E_POINTER;
  std::int64_t number = 0;
  if (!m_pOptionsProvider || !m_pOptionsProvider->GetRangeMinimum(BstrText(group), BstrText(name), number))
    return E_FAIL;
  *value = number;
  return S_OK;
}

STDMETHODIMP CFdtContainer::GetOptionMaximum(BSTR group, BSTR name, LONGLONG* value) {
  FrameModuleState state;
  if (value == nullptr) return E_POINTER;
  std::int64_t number = 0;
  if (!m_pOptionsProvider || !m_pOptionsProvider->GetRangeMaximum(BstrText(group), BstrText(name), number))
    return E_FAIL;
  *value = number;
  return S_OK;
}

STDMETHODIMP CFdtContainer::GetOptionEntries(BSTR group, BSTR name, VARIANT* entries) {
  FrameModuleState state;
  if (entries == nullptr) return E_POINTER;
  std::vector<std::u16string> texts;
  if (!m_pOptionsProvider || !m_pOptionsProvider->GetOptionEntries(BstrText(group), BstrText(name), texts))
    return E_FAIL;
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
  if (array == nullptr) return E_FAIL;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    VARIANT element;
    VariantInit(&element);
    element.vt = VT_BSTR;
    element.bstrVal = korvel::com::NewBstr(texts[i]);
    LONG index = static_cast<LONG>(i);
    const HRESULT stored = SafeArrayPutElement(array, &index, &element);
    VariantClear(&element);
    if (FAILED(stored)) {
      SafeArrayDestroy(array);
      return E_FAIL;
    }
  }
  VariantClear(entries);
  entries->vt = VT_ARRAY | VT_VARIANT;
  entries->parray = array;
  return S_OK;
}

STDMETHODIMP CFdtContainer::GetOptionTexts(BSTR group, BSTR name, BSTR* text1, BSTR* text2, BSTR* text3) {
  FrameModuleState state;
  if (text1 == nullptr || text2 == nullptr || text3 == nullptr) return E_POINTER;
  std::u16string first, second, third;
  if (!m_pOptionsProvider || !m_pOptionsProvider->GetParentKey(BstrText(group), BstrText(name), first, second, third))
    return E_FAIL;
  korvel::com::ReplaceBstr(*text1, korvel::com::NewBstr(first));
  korvel::com::ReplaceBstr(*text2, korvel::com::NewBstr(second));
  korvel::com::ReplaceBstr(*text3, korvel::com::NewBstr(third));
  return S_OK;
}

STDMETHODIMP CFdtContainer::SetBooleanOption(BSTR group, BSTR name, VARIANT_BOOL value) {
  FrameModuleState state;
  return Result(m_pOptionsProvider &&
                m_pOptionsProvider->SetBooleanOption(BstrText(group), BstrText(name), value != VARIANT_FALSE));
}

STDMETHODIMP CFdtContainer::SetDoubleOption(BSTR group, BSTR name, LONGLONG value) {
  FrameModuleState state;
  return Result(m_pOptionsProvider && m_pOptionsProvider->SetRangeValue(BstrText(group), BstrText(name), value));
}

STDMETHODIMP CFdtContainer::SetStringOption(BSTR group, BSTR name, BSTR value) {
  FrameModuleState state;
  return Result(m_pOptionsProvider &&
                m_pOptionsProvider->SetStringOption(BstrText(group), BstrText(name), BstrText(value)));
}

STDMETHODIMP CFdtContainer::SetOptionMinimum(BSTR group, BSTR name, LONGLONG value) {
  FrameModuleState state;
  return Result(m_pOptionsProvider && m_pOptionsProvider->SetRangeMinimum(BstrText(group), BstrText(name), value));
}

STDMETHODIMP CFdtContainer::SetOptionMaximum(BSTR group, BSTR name, LONGLONG value) {
  FrameModuleState state;
  return Result(m_pOptionsProvider && m_pOptionsProvider->SetRangeMaximum(BstrText(group), BstrText(name), value));
}

STDMETHODIMP CFdtContainer::SetEnumEntries(BSTR group, BSTR name, VARIANT entries) {
  FrameModuleState state;
  if (!m_pOptionsProvider) return E_FAIL;
  // One dimension of VT_BSTR VARIANTs, read from its lower to its upper bound.
  if (entries.vt != (VT_ARRAY | VT_VARIANT) || entries.parray == nullptr || SafeArrayGetDim(entries.parray) != 1)
    return E_FAIL;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(entries.parray, 1, &lower)) || FAILED(SafeArrayGetUBound(entries.parray, 1, &upper)))
    return E_FAIL;
  std::vector<std::u16string> texts;
  for (LONG index = lower; index <= upper; ++index) {
    VARIANT element;
    VariantInit(&element);
    if (FAILED(SafeArrayGetElement(entries.parray, &index, &element)) || element.vt != VT_BSTR) {
      VariantClear(&element);
      return E_FAIL;
    }
    texts.push_back(BstrText(element.bstrVal));
    VariantClear(&element);
  }
  return Result(m_pOptionsProvider->SetOptionEntries(BstrText(group), BstrText(name), texts));
}

STDMETHODIMP CFdtContainer::ImportDtmUserLevels(BSTR group, BSTR name, BSTR systemTag) {
  FrameModuleState state;
  if (!m_pOptionsProvider || !m_pTopology) return E_FAIL;
  INetworkDtmItem* item = m_pTopology->FindNetworkDtmItem(BstrText(systemTag));
  return Result(item != nullptr && m_pOptionsProvider->ImportDtmUserLevels(BstrText(group), BstrText(name), item));
}

// --- CFdtContainerWrapper -------------------------------------------------------------------------------

CFdtContainerWrapper::CFdtContainerWrapper() {
  korvel::com::CComObject<CFdtContainer>* created = nullptr;
  if (FAILED(korvel::com::CComObject<CFdtContainer>::CreateInstance(&created)) || created == nullptr) return;
  created->AddRef();
  m_pContainer = created;
  created->QueryInterface(IID_IFdtContainer, reinterpret_cast<void**>(&m_pFdtContainer));
}

CFdtContainerWrapper::~CFdtContainerWrapper() {
  m_pFdtContainer.Release();
  if (m_pContainer) static_cast<IFdtContainer*>(m_pContainer)->Release();
}

#define KORVEL_CONTAINER_SETTER(Setter, Type)     \
  bool CFdtContainerWrapper::Setter(Type value) { \
    if (!m_pContainer) return false;              \
    m_pContainer->Setter(value);                  \
    return true;                                  \
  }
KORVEL_CONTAINER_SETTER(SetEventManager, CEventManager*)
KORVEL_CONTAINER_SETTER(SetInstanceManager, CInstanceManager*)
KORVEL_CONTAINER_SETTER(SetStatusManager, IStatusManager*)
KORVEL_CONTAINER_SETTER(SetVersionFilePool, IApplicationAdjustment*)
KORVEL_CONTAINER_SETTER(SetTopology, INetworkTopology*)
KORVEL_CONTAINER_SETTER(SetScanningManager, INetworkScanningManager*)
KORVEL_CONTAINER_SETTER(SetCatalog, CDtmCatalog*)
KORVEL_CONTAINER_SETTER(SetPersistenceManager, CPersistenceManager*)
KORVEL_CONTAINER_SETTER(SetOptionsProvider, COptionsProvider*)
#undef KORVEL_CONTAINER_SETTER
