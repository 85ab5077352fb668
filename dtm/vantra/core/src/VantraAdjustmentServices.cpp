#include "dtm/vantra/core/VantraAdjustmentServices.h"

#include <algorithm>

#include "dtm/core/ContainerWrapper.h"
#include "dtm/vantra/core/ControlWalks.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/DtmVantraImpl.h"
#include "dtm/vantra/firmware/FirmwareFile.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/DtmSideFunctions.h"
#include "platform/com/bstr.h"

namespace {

using korvel::com::CComBSTR;
using korvel::com::CComPtr;

// The frame's private events of the device type's item, or null without a frame.
CComPtr<IPrivateDtmEvents2> FrameEvents(CDtmVantraDeviceTypeImpl* deviceType) {
  CComPtr<IPrivateDtmEvents2> privateEvents;
  CFdtContainerWrapper* container = deviceType != nullptr ? deviceType->GetContainer() : nullptr;
  if (container == nullptr) return privateEvents;
  CComPtr<IDtmEvents> events;
  events.Attach(container->GetFrameEvents());
  if (events) events->QueryInterface(KORVEL_IID_OF(IPrivateDtmEvents2), reinterpret_cast<void**>(&privateEvents));
  return privateEvents;
}

// The frame's version file pool, or null without a frame.
IPrivateVersionFilePool* VersionFilePool(CDtmVantraDeviceTypeImpl* deviceType) {
  CFdtContainerWrapper* container = deviceType != nullptr ? deviceType->GetContainer() : nullptr;
  return container != nullptr ? container->GetVersionFilePool() : nullptr;
}

}  // namespace

std::vector<std::uint32_t> CVantraAdjustmentServices::GetOpenControlFunctionIds() {
  std::vector<LONG> registered;
  if (m_pDeviceType != nullptr && m_pDeviceType->GetOwner() != nullptr) {
    korvel::dtm_vantra::GetControlFunctionIds(m_pDeviceType->GetOwner(), registered);
  }
  std::vector<std::uint32_t> ids;
  for (const LONG id : registered) {
    const auto function = static_cast<std::uint32_t>(id);
    if (std::find(ids.begin(), ids.end(), function) == ids.end()) ids.push_back(function);
  }
  return ids;
}

const CAdjustmentDependent* CVantraAdjustmentServices::FindFunction(std::uint32_t functionId) {
  CDtmFunctionsImpl* functions = m_pDeviceType != nullptr ? m_pDeviceType->GetFunctionsRoot() : nullptr;
  if (functions == nullptr) return nullptr;
  return dynamic_cast<const CAdjustmentDependent*>(functions->FindByFunctionId(static_cast<LONG>(functionId)));
}

bool CVantraAdjustmentServices::ReadControllerVersions(CFirmwareInfo& versions) {
  WORD words[4] = {};
  DWORD error = 0;
  if (m_pDeviceType == nullptr || !m_pDeviceType->ReadVersions(&words[0], &words[1], &words[2], &words[3], &error)) {
    return false;
  }
  versions.SetSoftwareVersion(words[0]);
  versions.SetHardwareVersion(words[1]);
  versions.SetApplicationNumber(words[2]);
  versions.SetApplicationVersion(words[3]);
  return true;
}

bool CVantraAdjustmentServices::ReportIdentification(const CFirmwareInfo& versions, bool secondMethod) {
  CComPtr<IPrivateDtmEvents2> events = FrameEvents(m_pDeviceType);
  if (!events) return false;
  const CComBSTR tag(m_pDeviceType->GetSystemTag());
  const HRESULT result =
      secondMethod ? events->SetItemIdentification2(tag, versions.GetSoftwareVersion(), versions.GetHardwareVersion(),
                                                    versions.GetApplicationNumber(), versions.GetApplicationVersion())
                   : events->SetItemIdentification(tag, versions.GetSoftwareVersion(), versions.GetHardwareVersion(),
                                                   versions.GetApplicationNumber(), versions.GetApplicationVersion());
  return SUCCEEDED(result);
}

bool CVantraAdjustmentServices::RequestStopRefresh() {
  CComPtr<IPrivateDtmEvents2> events = FrameEvents(m_pDeviceType);
  return events && SUCCEEDED(events->RequestStopRefresh(CComBSTR(m_pDeviceType->GetSystemTag())));
}

bool CVantraAdjustmentServices::RequestItemAction() {
  CComPtr<IPrivateDtmEvents2> events = FrameEvents(m_pDeviceType);
  return events && SUCCEEDED(events->RequestItemAction(CComBSTR(m_pDeviceType->GetSystemTag())));
}

std::u16string CVantraAdjustmentServices::GetDisplayName() {
  if (m_pDeviceType == nullptr) return {};
  VARIANT value;
  VariantInit(&value);
  std::u16string name;
  if (m_pDeviceType->GetPrivateParameter(u"Name", &value) && value.vt == VT_BSTR && value.bstrVal != nullptr) {
    name = value.bstrVal;
  }
  VariantClear(&value);
  return name;
}

bool CVantraAdjustmentServices::IsGuiVersionCompatible(std::uint16_t minimumGuiVersion) {
  return minimumGuiVersion <= korvel::dtm_vantra::kMinGuiCompatibilityVersion;
}

bool CVantraAdjustmentServices::BrowseFirmwareFile(CFirmwareInfo& firmware, const std::u16string& deviceName,
                                                   const std::u16string* startFolder, std::u16string& folder) {
  CFirmwareFileUserInterface* ui = GetFirmwareFileUserInterface();
  if (ui == nullptr) {
    folder = startFolder != nullptr ? *startFolder : std::u16string();
    return false;
  }
  return ui->BrowseFirmwareFile(u"VANTRA", deviceName, startFolder, firmware, folder);
}

bool CVantraAdjustmentServices::ReadOption(const std::u16string& group, const std::u16string& key,
                                           std::u16string& text) {
  return m_pDeviceType != nullptr && m_pDeviceType->ReadOption(group, key, &text);
}

bool CVantraAdjustmentServices::WriteOption(const std::u16string& group, const std::u16string& key,
                                            const std::u16string& text) {
  return m_pDeviceType != nullptr && m_pDeviceType->WriteOption(group, key, text);
}

bool CVantraAdjustmentServices::ReadFirmwareFolder(std::u16string& folder) {
  return m_pDeviceType != nullptr && m_pDeviceType->ReadFirmwareFolder(&folder);
}

bool CVantraAdjustmentServices::WriteFirmwareFolder(const std::u16string& folder) {
  return m_pDeviceType != nullptr && m_pDeviceType->WriteFirmwareFolder(folder);
}

bool CVantraAdjustmentServices::AddVersionFile(const CFirmwareInfo& firmware) {
  if (m_pAdjustment == nullptr) return false;
  // A lookup takes the first record of the words: an older package of the same words must go, or the new
  // one would never be found.
  m_pAdjustment->RemoveVersionFile(firmware);
  return m_pAdjustment->StoreVersionFile(firmware);
}

bool CVantraAdjustmentServices::RunAdjustment(bool conditional) {
  return m_pAdjustment != nullptr && m_pAdjustment->DoAdjustment(conditional);
}

bool CVantraAdjustmentServices::GetPoolVersionFile(const CFirmwareInfo& words, std::u16string& path) {
  IPrivateVersionFilePool* pool = VersionFilePool(m_pDeviceType);
  CComBSTR found;
  if (pool == nullptr ||
      FAILED(pool->GetVersionFile(words.GetSoftwareVersion(), words.GetHardwareVersion(), words.GetApplicationNumber(),
                                  words.GetApplicationVersion(), &found))) {
    return false;
  }
  path = CStdStr<WCHAR>(found);
  return true;
}

bool CVantraAdjustmentServices::AddPoolVersionFile(const CFirmwareInfo& firmware) {
  IPrivateVersionFilePool* pool = VersionFilePool(m_pDeviceType);
  if (pool == nullptr) return false;
  const HRESULT result = pool->AddVersionFile(firmware.GetSoftwareVersion(), firmware.GetHardwareVersion(),
                                              firmware.GetApplicationNumber(), firmware.GetApplicationVersion(),
                                              CComBSTR(firmware.GetPackagePath()));
  return SUCCEEDED(result);
}

bool CVantraAdjustmentServices::DeletePoolVersionFile(const CFirmwareInfo& words) {
  IPrivateVersionFilePool* pool = VersionFilePool(m_pDeviceType);
  return pool != nullptr &&
         SUCCEEDED(pool->DeleteVersionFile(words.GetSoftwareVersion(), words.GetHardwareVersion(),
                                           words.GetApplicationNumber(), words.GetApplicationVersion()));
}

void CVantraAdjustmentServices::OnAdjusted() {
  if (m_pDeviceType != nullptr) m_pDeviceType->TakeOverAdjustedModel();
}
