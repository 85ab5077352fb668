#include "DtmObject.h"

#include <sstream>

#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/VariantEnumerator.h"
#include "dtm/vantra/core/ControlWalks.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/archive/archive.h"
#include "platform/com/bstr.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"

using korvel::com::BstrText;
using korvel::com::BstrView;
using korvel::com::CComBSTR;
using korvel::dtm::ComEntry;
using korvel::dtm::ToResult;
using korvel::dtm::ToVariantBool;

namespace {

// A name as it comes through the system code page: characters Windows-1252 lacks become '?'.
CStdStr<WCHAR> ThroughCodePage(BSTR name) {
  return CStdStr<WCHAR>(korvel::text::Cp1252ToUtf16(korvel::text::Utf16ToCp1252(BstrView(name))));
}

}  // namespace

const korvel::com::ClassRegistration& DtmVantraDtmTraits::Registration() {
  static const korvel::com::ClassRegistration registration{.progId = u"korvel.DtmVantra.Dtm.1",
                                                           .versionIndependentProgId = u"korvel.DtmVantra.Dtm",
                                                           .description = u"korvel.DtmVantra.Dtm Class"};
  return registration;
}

STDMETHODIMP CDtm::Load(IStream* stream) {
  return ComEntry([&]() -> HRESULT {
    if (stream == nullptr) return E_FAIL;
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::stringstream text;
    constexpr ULONG kPiece = 100;
    char piece[kPiece];
    for (bool first = true;; first = false) {
      ULONG read = 0;
      if (FAILED(stream->Read(piece, kPiece, &read))) {
        // Only an unreadable stream counts as empty; a read error later would leave a cut document.
        if (first) break;
        return E_FAIL;
      }
      text.write(piece, read);
      if (read < kPiece) break;
    }
    text.seekg(0);
    return ToResult(GetManager().LoadFromStream(text));
  });
}

STDMETHODIMP CDtm::GetDeviceIdentificationInformation(BSTR typeRequest, BSTR protocolId, BSTR* identifications) {
  return ComEntry([&]() -> HRESULT {
    if (identifications == nullptr) return E_POINTER;
    const CStdStr<WCHAR> protocol(BstrText(protocolId));
    return ToResult(Impl() != nullptr &&
                    Impl()->GetDeviceIdentificationInformation(typeRequest, protocol, identifications));
  });
}

STDMETHODIMP CDtm::SetPrivateParameter(BSTR name, VARIANT value) {
  return ComEntry([&] { return ToResult(GetManager().SetPrivateParameter(ThroughCodePage(name), value)); });
}

STDMETHODIMP CDtm::GetPrivateParameter(BSTR name, VARIANT* value) {
  return ComEntry([&] { return ToResult(GetManager().GetPrivateParameter(ThroughCodePage(name), value)); });
}

STDMETHODIMP CDtm::SetDeviceParameter(BSTR name, VARIANT value, VARIANT_BOOL backup, VARIANT_BOOL passOn) {
  return ComEntry([&] {
    return ToResult(
        GetManager().SetDeviceParameter(ThroughCodePage(name), value, backup == VARIANT_TRUE, passOn == VARIANT_TRUE));
  });
}

STDMETHODIMP CDtm::RestoreDeviceParameter(BSTR name, VARIANT_BOOL passOn) {
  return ComEntry(
      [&] { return ToResult(GetManager().RestoreDeviceParameter(ThroughCodePage(name), passOn == VARIANT_TRUE)); });
}

STDMETHODIMP CDtm::GetDeviceParameter(BSTR name, VARIANT* value) {
  return ComEntry([&] { return ToResult(GetManager().GetDeviceParameter(ThroughCodePage(name), value)); });
}

STDMETHODIMP CDtm::CloseAllNonValidControls() {
  return ComEntry([&] {
    CDtmVantraDeviceTypeImpl* deviceType = DeviceType();
    std::vector<korvel::dtm_vantra::FunctionCheck> checks;
    if (deviceType != nullptr) {
      // A control stays open while its function is usable in the adjustment's state and works with the
      // adjusted firmware.
      checks.push_back([deviceType](CDtmFunctionBaseImpl* function) {
        return deviceType->CheckUsable(function, false) && deviceType->CheckVersion(function, nullptr, false);
      });
    }
    return ToResult(korvel::dtm_vantra::CloseAllNonValidControls(Impl(), checks));
  });
}

STDMETHODIMP CDtm::SaveAllParameters(VARIANT_BOOL* result, VARIANT_BOOL showMessages) {
  return ComEntry([&]() -> HRESULT {
    if (result == nullptr || DeviceType() == nullptr) return E_FAIL;
    DWORD errorCode = 0;
    *result = ToVariantBool(DeviceType()->SaveAllParameters(showMessages == VARIANT_TRUE, &errorCode));
    return S_OK;
  });
}

STDMETHODIMP CDtm::RestoreDefaultParameters(VARIANT_BOOL* result, VARIANT_BOOL showMessages) {
  return ComEntry([&]() -> HRESULT {
    if (result == nullptr || DeviceType() == nullptr) return E_FAIL;
    DWORD errorCode = 0;
    *result = ToVariantBool(DeviceType()->RestoreDefaultParameters(showMessages == VARIANT_TRUE, &errorCode));
    return S_OK;
  });
}

HRESULT CDtm::ParameterQuestion(VARIANT_BOOL* result) {
  return ComEntry([&]() -> HRESULT {
    if (result == nullptr || DeviceType() == nullptr) return E_FAIL;
    *result = VARIANT_FALSE;
    return S_OK;
  });
}

template <class Question>
HRESULT CDtm::AskConnections(VARIANT_BOOL* result, Question question) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (result == nullptr || device == nullptr) return E_FAIL;
    *result = ToVariantBool(question(*device->GetParameterConnections()));
    return S_OK;
  });
}

STDMETHODIMP CDtm::IsParameterSupported(WORD index, BYTE subIndex, VARIANT_BOOL* result) {
  return AskConnections(result,
                        [&](CParameterConnectionManager& c) { return c.IsParameterSupported(index, subIndex); });
}

STDMETHODIMP CDtm::IsParameterWritable(WORD index, BYTE subIndex, VARIANT_BOOL* result) {
  return AskConnections(result, [&](CParameterConnectionManager& c) { return c.IsParameterWritable(index, subIndex); });
}

STDMETHODIMP CDtm::IsParameterReadable(WORD index, BYTE subIndex, VARIANT_BOOL* result) {
  return AskConnections(result, [&](CParameterConnectionManager& c) { return c.IsParameterReadable(index, subIndex); });
}

STDMETHODIMP CDtm::ConnectParameter(BSTR invokeId, IParameterDictionaryEvents* events, WORD index, BYTE subIndex,
                                    IParameterModel** model) {
  return ComEntry([&] {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    return ToResult(device != nullptr && device->GetParameterConnections()->ConnectParameter(BstrText(invokeId), events,
                                                                                             index, subIndex, model));
  });
}

STDMETHODIMP CDtm::DisconnectParameter(BSTR invokeId, IParameterModel* model) {
  return ComEntry([&] {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    return ToResult(device != nullptr &&
                    device->GetParameterConnections()->DisconnectParameter(BstrText(invokeId), model));
  });
}

STDMETHODIMP CDtm::DisconnectAllParameters(BSTR invokeId) {
  return ComEntry([&] {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    return ToResult(device != nullptr &&
                    device->GetParameterConnections()->DisconnectAllParameters(BstrText(invokeId)));
  });
}

STDMETHODIMP CDtm::ParameterDictionary2Request(VARIANT_BOOL* result, VARIANT_BOOL showMessages,
                                               VARIANT_BOOL showDisableState) {
  return ComEntry([&]() -> HRESULT {
    if (result == nullptr || DeviceType() == nullptr) return E_FAIL;
    DWORD errorCode = 0;
    *result = ToVariantBool(DeviceType()->SaveAllParametersChecked(showMessages == VARIANT_TRUE,
                                                                   showDisableState == VARIANT_TRUE, &errorCode));
    return S_OK;
  });
}

STDMETHODIMP CDtm::SetParameterValue(WORD index, BYTE subIndex, ULONG size, BYTE* value, ULONG* errorCode) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr) return E_FAIL;
    DWORD code = 0;
    const bool written = device->WriteObjectChecked(index, subIndex, value, size, &code, 0);
    if (errorCode != nullptr) *errorCode = code;
    return ToResult(written);
  });
}

STDMETHODIMP CDtm::GetParameterValue(WORD index, BYTE subIndex, ULONG size, BYTE* value, ULONG* sizeRead,
                                     ULONG* errorCode) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr) return E_FAIL;
    DWORD code = 0;
    DWORD read = 0;
    const bool done = device->ReadObject(index, subIndex, value, size, &read, &code, 0);
    if (sizeRead != nullptr) *sizeRead = read;
    if (errorCode != nullptr) *errorCode = code;
    return ToResult(done);
  });
}

STDMETHODIMP CDtm::GetErrorInfo(ULONG errorCode, BSTR* text) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr || text == nullptr) return E_FAIL;
    CStdStr<WCHAR> found;
    const bool known = device->GetErrorText(errorCode, &found);
    *text = korvel::com::NewBstr(found);
    return ToResult(known);
  });
}

STDMETHODIMP CDtm::StartJournal(IJournalEvents* events, LONG* handle) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr || handle == nullptr) return E_FAIL;
    *handle = device->StartJournal(events);
    return ToResult(*handle != 0);
  });
}

STDMETHODIMP CDtm::StopJournal(LONG handle) {
  return ComEntry([&] { return ToResult(DeviceType() != nullptr && DeviceType()->StopJournal(handle)); });
}

STDMETHODIMP CDtm::GetCommands(LONG layer, BSTR* info) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr || info == nullptr) return E_FAIL;
    CStdStr<WCHAR> text;
    const bool done = device->GetCommandCatalog(layer, &text);
    if (!done) text.clear();
    *info = korvel::com::NewBstr(text);
    return ToResult(done);
  });
}

STDMETHODIMP CDtm::InvokeCommand(BSTR* commandData, LONG journalHandle) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr || commandData == nullptr) return E_FAIL;
    return ToResult(device->InvokeCommandImage(commandData, static_cast<std::int32_t>(journalHandle)));
  });
}

HRESULT CDtm::HelpRequest(bool topic, LONG number, BSTR text1, BSTR text2, LONG value1, LONG value2, LONG value3,
                          LONG value4, LONG value5) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr) return E_FAIL;
    const std::u16string first = BstrText(text1);
    const std::u16string second = BstrText(text2);
    const int accepted =
        topic ? device->ShowHelpTopic(static_cast<DWORD>(number), first, second, value1, value2, value3, value4, value5)
              : device->ShowHelp(static_cast<DWORD>(number), first, second, value1, value2, value3, value4, value5, 0);
    // The frame's help answers S_FALSE for a request it took.
    return accepted != 0 ? S_FALSE : E_FAIL;
  });
}

STDMETHODIMP CDtm::ShowHelp(LONG number, BSTR text1, BSTR text2, LONG value1, LONG value2, LONG value3, LONG value4,
                            LONG value5) {
  return HelpRequest(false, number, text1, text2, value1, value2, value3, value4, value5);
}

STDMETHODIMP CDtm::ShowHelpTopic(LONG number, BSTR text1, BSTR text2, LONG value1, LONG value2, LONG value3,
                                 LONG value4, LONG value5) {
  return HelpRequest(true, number, text1, text2, value1, value2, value3, value4, value5);
}

STDMETHODIMP CDtm::GetInterface(IOptionsServer** options) {
  return ComEntry([&]() -> HRESULT {
    if (options == nullptr) return E_POINTER;
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    CFdtContainerWrapper* container = device != nullptr ? device->GetContainer() : nullptr;
    IOptionsServer* server = container != nullptr ? container->GetOptions() : nullptr;
    if (server == nullptr) return E_FAIL;
    // Without a reference: the caller must not release it.
    *options = server;
    return S_OK;
  });
}

STDMETHODIMP CDtm::RemoteControlWizard(BSTR, BSTR, BSTR title, BSTR text, LONG nextPage, LONG currentPage, LONG* result,
                                       LONG left, LONG top, LONG right, LONG bottom, LONG* rectangle,
                                       ULONG_PTR hideWindow) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr || result == nullptr) return E_FAIL;
    SRemoteWizardData data;
    data.text = CStdStr<WCHAR>(BstrText(text).c_str());
    data.stepOffset = static_cast<WORD>(nextPage);
    data.secondStep = static_cast<WORD>(currentPage);
    data.result = result;
    data.left = left;
    data.top = top;
    data.right = right;
    data.bottom = bottom;
    data.rectangleBack = rectangle;
    data.windowToHide = hideWindow;
    // The refresh rests while the wizard changes the controller's configuration.
    CDtmVantraImpl* impl = Impl();
    impl->Suspend(false, true);
    const bool ran = device->RunRemoteStartupWizard(data, CStdStr<WCHAR>(BstrText(title).c_str()));
    impl->Resume(true, true);
    return ran ? S_OK : E_FAIL;
  });
}

// ---- the device model of the configuration manager ----------------------------------------------------------

namespace {

// S_OK when the device type gives the image into `image` (freeing what it held); E_FAIL otherwise.
template <class Get>
HRESULT ImageOf(CDtmVantraDeviceTypeImpl* deviceType, BSTR* image, Get get) {
  return ComEntry([&]() -> HRESULT {
    if (deviceType == nullptr || image == nullptr) return E_FAIL;
    BSTR made = nullptr;
    if (!get(*deviceType, &made)) return E_FAIL;
    korvel::com::ReplaceBstr(*image, made);
    return S_OK;
  });
}

}  // namespace

STDMETHODIMP CDtm::GetUserLevels(BSTR* userLevels) {
  return ImageOf(DeviceType(), userLevels,
                 [](CDtmVantraDeviceTypeImpl& d, BSTR* image) { return d.GetUserLevelsImage(image); });
}

STDMETHODIMP CDtm::GetParameterDictionary(BSTR* image) {
  return ImageOf(DeviceType(), image,
                 [](CDtmVantraDeviceTypeImpl& d, BSTR* made) { return d.GetParameterDictionaryImage(made); });
}

STDMETHODIMP CDtm::GetParameter(WORD index, BYTE subIndex, BSTR* image) {
  return ImageOf(DeviceType(), image,
                 [&](CDtmVantraDeviceTypeImpl& d, BSTR* made) { return d.GetParameterImage(index, subIndex, made); });
}

STDMETHODIMP CDtm::GetDataRecorder(BSTR* image) {
  return ImageOf(DeviceType(), image,
                 [](CDtmVantraDeviceTypeImpl& d, BSTR* made) { return d.GetDataRecorderImage(made); });
}

STDMETHODIMP CDtm::GetParameterFilterNames(IEnumVARIANT** names) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    std::vector<std::u16string> filters;
    if (device == nullptr || names == nullptr || !device->GetParameterFilterNames(&filters)) return E_FAIL;
    *names = nullptr;
    if (filters.empty()) return S_OK;
    // The clients read one element past the names.
    filters.push_back(u"dummyEntry");
    std::vector<VariantPtr> items;
    for (const std::u16string& name : filters) {
      VariantPtr item(new VARIANT);
      VariantInit(item.get());
      item->vt = VT_BSTR;
      item->bstrVal = korvel::com::NewBstr(name);
      items.push_back(std::move(item));
    }
    *names = CVariantEnumerator::Create(items);
    return *names != nullptr ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CDtm::GetParameterFilter(BSTR name, BSTR* xml) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    std::u16string text;
    if (device == nullptr || xml == nullptr || !device->GetParameterFilter(BstrText(name), &text)) return E_FAIL;
    korvel::com::ReplaceBstr(*xml, korvel::com::NewBstr(text));
    return S_OK;
  });
}

STDMETHODIMP CDtm::SetSelectedParameterFilter(BSTR name) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr) return E_FAIL;
    bool changed = false;
    const bool selected = device->SetSelectedParameterFilter(BstrText(name), &changed);
    if (changed) device->GetParameterConnections()->NotifyParameterFiltersChanged();
    return ToResult(selected);
  });
}

STDMETHODIMP CDtm::GetSelectedParameterFilter(BSTR* name) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    std::u16string selected;
    if (device == nullptr || name == nullptr || !device->GetSelectedParameterFilter(&selected)) return E_FAIL;
    korvel::com::ReplaceBstr(*name, korvel::com::NewBstr(selected));
    return S_OK;
  });
}

STDMETHODIMP CDtm::DefineParameterFilter(BSTR* selected) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr || selected == nullptr) return E_FAIL;
    std::u16string name = BstrText(*selected);
    if (!device->DefineParameterFilter(&name)) return E_FAIL;
    korvel::com::ReplaceBstr(*selected, korvel::com::NewBstr(name));
    device->GetParameterConnections()->NotifyParameterFiltersChanged();
    return S_OK;
  });
}

STDMETHODIMP CDtm::GetOnlineDiagnosis(BSTR* status) {
  return ComEntry([&]() -> HRESULT {
    return ToResult(status != nullptr && Impl() != nullptr && Impl()->GetOnlineDiagnosis(status));
  });
}

STDMETHODIMP CDtm::ShowPropertiesDialog(BSTR url) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    const CStdStr<WCHAR> path(BstrText(url));
    return device != nullptr && device->ShowPropertiesDialog(path) ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CDtm::ExportRecordedData(BSTR filePath, BSTR image, VARIANT_BOOL readFromDevice, LONG* result) {
  // The image is this method's from the start: freed on every path below, the early failures included.
  const auto taken = CComBSTR::Adopt(image);
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr || result == nullptr) return E_FAIL;
    CParameterDictionary dictionary;
    const std::span<const BYTE> view = taken.Bytes();
    if (view.empty() ||
        !korvel::archive::LoadFromBytes(view, [&](CArchive& archive) { dictionary.Serialize(archive); })) {
      return E_FAIL;
    }
    dictionary.ResolveReferences();
    std::int32_t status = 0;
    const bool exported =
        device->ExportRecordedData(BstrText(filePath), readFromDevice == VARIANT_TRUE, &dictionary, &status);
    *result = status;
    return ToResult(exported);
  });
}

STDMETHODIMP CDtm::ImportRecordedData(BSTR filePath, BSTR* image, LONG* result) {
  return ComEntry([&]() -> HRESULT {
    CDtmVantraDeviceTypeImpl* device = DeviceType();
    if (device == nullptr || image == nullptr || result == nullptr) return E_FAIL;
    std::int32_t status = 0;
    const bool imported = device->ImportRecordedData(BstrText(filePath), image, &status);
    *result = status;
    return ToResult(imported);
  });
}

STDMETHODIMP CDtm::GetModulePath(BSTR* path) {
  return ComEntry([&]() -> HRESULT {
    if (path == nullptr) return E_FAIL;
    *path = CComBSTR::FromUtf8(korvel::system::OwnModulePath()).Detach();
    return S_OK;
  });
}

// ---- IPrivateAdjustmentServer ----------------------------------------------------------------------------------

namespace {

// S_OK when the device type's adjustment does what `body` asks of it; E_FAIL without a device type.
template <class Body>
HRESULT WithAdjustment(CDtmVantraDeviceTypeImpl* deviceType, Body body) {
  return ComEntry(
      [&] { return deviceType != nullptr && body(*deviceType->GetVantraApplicationAdjustment()) ? S_OK : E_FAIL; });
}

}  // namespace

STDMETHODIMP CDtm::DoAdjustment(VARIANT_BOOL adjustConditionally) {
  return WithAdjustment(DeviceType(), [&](CDtmVantraApplicationAdjustment& a) {
    return a.DoAdjustment(adjustConditionally != VARIANT_FALSE);
  });
}

STDMETHODIMP CDtm::AddVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                  WORD applicationVersion, BSTR path) {
  return WithAdjustment(DeviceType(), [&](CDtmVantraApplicationAdjustment& a) {
    return a.AddVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion,
                            path != nullptr ? std::u16string(path) : std::u16string());
  });
}

STDMETHODIMP CDtm::UpdateVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                     WORD applicationVersion, BSTR path) {
  return WithAdjustment(DeviceType(), [&](CDtmVantraApplicationAdjustment& a) {
    return a.UpdateVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion,
                               path != nullptr ? std::u16string(path) : std::u16string());
  });
}

STDMETHODIMP CDtm::RegisterAdjustmentClient(IPrivateAdjustmentClient* client) {
  return WithAdjustment(DeviceType(), [&](CDtmApplicationAdjustment& a) { return a.RegisterAdjustmentClient(client); });
}

STDMETHODIMP CDtm::UnregisterAdjustmentClient(IPrivateAdjustmentClient* client) {
  return WithAdjustment(DeviceType(),
                        [&](CDtmApplicationAdjustment& a) { return a.UnregisterAdjustmentClient(client); });
}

STDMETHODIMP CDtm::GetVersion(WORD* softwareVersion, WORD* hardwareVersion, WORD* applicationNumber,
                              WORD* applicationVersion) {
  return WithAdjustment(DeviceType(), [&](CDtmApplicationAdjustment& a) {
    return a.GetVersion(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
  });
}

STDMETHODIMP CDtm::GetVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                  WORD applicationVersion, BSTR* path, BSTR* firmwareName) {
  return WithAdjustment(DeviceType(), [&](CDtmApplicationAdjustment& a) {
    std::u16string file;
    std::u16string name;
    if (path == nullptr || firmwareName == nullptr ||
        !a.GetVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, &file, &name)) {
      return false;
    }
    *path = korvel::com::NewBstr(file);
    *firmwareName = korvel::com::NewBstr(name);
    return true;
  });
}

STDMETHODIMP CDtm::DeleteVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                     WORD applicationVersion) {
  return WithAdjustment(DeviceType(), [&](CDtmApplicationAdjustment& a) {
    return a.DeleteVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
  });
}

STDMETHODIMP CDtm::DeleteAllVersionFiles() {
  return WithAdjustment(DeviceType(), [](CDtmApplicationAdjustment& a) { return a.DeleteAllVersionFiles(); });
}
