#include "frame/hosting/DtmCatalog.h"

#include "fdt/documents/ScanIdentification.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/DtmWrapper.h"
#include "fdt/wrappers/EventManager.h"
#include "platform/com/runtime.h"

KORVEL_IMPLEMENT_SERIAL(CBaseDtm, CObject, 1)
KORVEL_IMPLEMENT_SERIAL(CCommDtm, CBaseDtm, 1)
KORVEL_IMPLEMENT_SERIAL(CDeviceDtm, CBaseDtm, 1)

namespace {

// The braced registry texts of the built-in classes.
const CStdStr<WCHAR>& TrennickText() {
  static const CStdStr<WCHAR> text = korvel::com::GuidToString(CLSID_TrennickDtm);
  return text;
}
const CStdStr<WCHAR>& SaldrowText() {
  static const CStdStr<WCHAR> text = korvel::com::GuidToString(CLSID_SaldrowDtm);
  return text;
}
const CStdStr<WCHAR>& DtmVantraText() {
  static const CStdStr<WCHAR> text = korvel::com::GuidToString(CLSID_DtmVantraDtm);
  return text;
}

}  // namespace

std::unique_ptr<CDtmDeviceType> ParseDeviceType(const WCHAR* text) {
  if (text == nullptr) return nullptr;
  CDtmInformation document;
  if (!ParseXmlFromText(text, &document) || document.GetDeviceTypes().empty()) return nullptr;
  return document.GetDeviceTypes().front()->Clone();
}

// --- entries --------------------------------------------------------------------------------------------

CBaseDtm::~CBaseDtm() = default;

void CBaseDtm::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    WriteStdStr(ar, m_sProgId);
    WriteStdStr(ar, korvel::com::GuidToString(m_Clsid));
    return;
  }
  std::u16string progId, clsidText;
  ReadStdStr(ar, progId);
  ReadStdStr(ar, clsidText);
  m_sProgId = progId;
  CLSID clsid{};
  if (SUCCEEDED(CLSIDFromString(clsidText.c_str(), &clsid))) m_Clsid = clsid;
  LPOLESTR registered = nullptr;
  if (SUCCEEDED(ProgIDFromCLSID(m_Clsid, &registered)) && registered) m_sProgId = CStdStr<WCHAR>(registered);
  CoTaskMemFree(registered);
}

bool CBaseDtm::MarkDeviceTypes() {
  if (!m_pDtmInformation) return false;
  return m_pDtmInformation->SetDtmKind(GetDtmKind());
}

void CBaseDtm::SetContext(CContextManager* context, CEventManager* events, CInstanceManager* instances,
                          IFdtContainerHolder* container) {
  m_pContextManager = context;
  m_pEventManager = events;
  m_pInstanceManager = instances;
  m_pContainer = container;
}

bool CBaseDtm::SetClsid(const CStdStr<WCHAR>& text) {
  CDtmWrapper converter;
  if (converter.SetClsidText(text)) m_Clsid = converter.GetClsid();
  LPOLESTR registered = nullptr;
  if (SUCCEEDED(ProgIDFromCLSID(m_Clsid, &registered))) m_sProgId = registered ? CStdStr<WCHAR>(registered) : u"";
  CoTaskMemFree(registered);
  return true;
}

bool CBaseDtm::ReadDtmInformation() {
  if (!m_pDtmInformation) return false;
  CDtmWrapper wrapper;
  wrapper.SetUserContext(m_pContextManager);
  wrapper.SetEventManager(m_pEventManager);
  wrapper.SetInstanceManager(m_pInstanceManager);
  wrapper.SetContainer(m_pContainer);
  wrapper.SetClsid(m_Clsid);
  if (!wrapper.ReadInformationOnce(m_pDtmInformation.get())) return false;
  MarkDeviceTypes();
  m_pDtmInformation->SetDtmClassId(m_Clsid);
  return true;
}

bool CBaseDtm::GetDeviceTypes(std::vector<CDtmDeviceType*>* list) const {
  return m_pDtmInformation && m_pDtmInformation->GetDeviceTypes(list);
}

CDtmDeviceType* CBaseDtm::FindDeviceType(const CDtmDeviceType* pattern) const {
  return m_pDtmInformation ? m_pDtmInformation->FindMatchingDeviceType(pattern) : nullptr;
}

void CBaseDtm::CopyTo(CBaseDtm& copy) const {
  copy.m_Clsid = m_Clsid;
  if (m_pDtmInformation) *copy.m_pDtmInformation = *m_pDtmInformation;
  if (m_pDeviceStatus) *copy.m_pDeviceStatus = *m_pDeviceStatus;
}

CCommDtm::CCommDtm() {
  m_pDtmInformation = std::make_unique<CDtmInformation>();
  m_pDeviceStatus = std::make_unique<CDtmDeviceStatus>();
}

std::unique_ptr<CBaseDtm> CCommDtm::Clone() const {
  auto copy = std::make_unique<CCommDtm>();
  CopyTo(*copy);
  return copy;
}

CDeviceDtm::CDeviceDtm() {
  m_pDtmInformation = std::make_unique<CDtmInformation>();
  m_pDeviceStatus = std::make_unique<CDtmDeviceStatus>();
}

std::unique_ptr<CBaseDtm> CDeviceDtm::Clone() const {
  auto copy = std::make_unique<CDeviceDtm>();
  CopyTo(*copy);
  return copy;
}

// --- the catalog ----------------------------------------------------------------------------------------

const CDtmCatalog::BuiltInDtm CDtmCatalog::kBuiltInDtms[3] = {
    {TrennickText().c_str(), kHardwareComm},
    {SaldrowText().c_str(), kSimulationComm},
    {DtmVantraText().c_str(), kDevice},
};

CDtmCatalog& CDtmCatalog::operator=(const CDtmCatalog& other) {
  if (this == &other) return *this;
  for (int list = 0; list < 3; ++list) {
    m_Lists[list].clear();
    for (const auto& entry : other.m_Lists[list]) {
      auto copy = entry->Clone();
      copy->SetContext(m_pContextManager, m_pEventManager, m_pInstanceManager, m_pContainer);
      m_Lists[list].push_back(std::move(copy));
    }
  }
  return *this;
}

bool CDtmCatalog::SetContextManager(CContextManager* context) {
  m_pContextManager = context;
  return true;
}
bool CDtmCatalog::SetEventManager(CEventManager* events) {
  m_pEventManager = events;
  return true;
}
bool CDtmCatalog::SetInstanceManager(CInstanceManager* instances) {
  m_pInstanceManager = instances;
  return true;
}
bool CDtmCatalog::SetContainerWrapper(IFdtContainerHolder* container) {
  m_pContainer = container;
  return true;
}

bool CDtmCatalog::Build() {
  for (auto& list : m_Lists) list.clear();
  for (const BuiltInDtm& builtIn : kBuiltInDtms) {
    std::unique_ptr<CBaseDtm> entry;
    if (builtIn.list == kDevice) {
      entry = std::make_unique<CDeviceDtm>();
    } else {
      entry = std::make_unique<CCommDtm>();
    }
    entry->SetContext(m_pContextManager, m_pEventManager, m_pInstanceManager, m_pContainer);
    entry->SetClsid(builtIn.clsidText);
    if (entry->ReadDtmInformation()) m_Lists[builtIn.list].push_back(std::move(entry));
  }
  RestrictPhysicalLayers();
  return true;
}

bool CDtmCatalog::CollectDeviceTypes(List list, std::vector<CDtmDeviceType*>* result) const {
  if (result == nullptr) return false;
  result->clear();
  for (const auto& entry : m_Lists[list]) entry->GetDeviceTypes(result);
  return true;
}

bool CDtmCatalog::GetHardwareCommDeviceTypes(std::vector<CDtmDeviceType*>* list) const {
  return CollectDeviceTypes(kHardwareComm, list);
}
bool CDtmCatalog::GetSimulationCommDeviceTypes(std::vector<CDtmDeviceType*>* list) const {
  return CollectDeviceTypes(kSimulationComm, list);
}
bool CDtmCatalog::GetDeviceDtmDeviceTypes(std::vector<CDtmDeviceType*>* list) const {
  return CollectDeviceTypes(kDevice, list);
}

bool CDtmCatalog::FindBestDeviceType(const CScanIdentification* scan, CDtmDeviceType* result) const {
  std::vector<CDtmDeviceType*> deviceTypes;
  GetDeviceDtmDeviceTypes(&deviceTypes);
  const CDtmDeviceType* best = nullptr;
  int bestLevel = -1, bestLength = 0;
  for (const CDtmDeviceType* deviceType : deviceTypes) {
    int level = -1, length = 0;
    if (!deviceType->GetSupportLevel(scan, &level, &length)) continue;
    if (level > bestLevel || (level == bestLevel && length > bestLength)) {
      best = deviceType;
      bestLevel = level;
      bestLength = length;
    }
  }
  if (best == nullptr) return false;
  if (result != nullptr && result != best) *result = *best;
  return true;
}

CDtmDeviceType* CDtmCatalog::FindDeviceType(const WCHAR* text) const {
  const auto pattern = ParseDeviceType(text);
  return pattern ? FindDeviceType(*pattern) : nullptr;
}

CDtmDeviceType* CDtmCatalog::FindDeviceType(const CDtmDeviceType& pattern) const {
  for (const auto& list : m_Lists) {
    for (const auto& entry : list) {
      if (CDtmDeviceType* found = entry->FindDeviceType(&pattern)) return found;
    }
  }
  return nullptr;
}

bool CDtmCatalog::IsProtocolSupported(const CStdStr<WCHAR>& busCategory, const CStdStr<WCHAR>& physicalLayer) const {
  std::vector<CDtmDeviceType*> deviceTypes;
  GetDeviceDtmDeviceTypes(&deviceTypes);
  for (const CDtmDeviceType* deviceType : deviceTypes) {
    const CBusCategories* categories = deviceType->GetBusCategories();
    if (categories == nullptr) continue;
    for (const auto& category : categories->GetCategories()) {
      if (category->GetBusCategory() == busCategory && category->HasPhysicalLayer(physicalLayer)) return true;
    }
  }
  return false;
}

bool CDtmCatalog::RestrictPhysicalLayers() {
  std::vector<CDtmDeviceType*> deviceTypes;
  GetHardwareCommDeviceTypes(&deviceTypes);
  for (CDtmDeviceType* deviceType : deviceTypes) {
    std::vector<CBusCategory*> categories;
    if (!deviceType->GetBusCategories(&categories, false)) continue;
    for (CBusCategory* category : categories) {
      std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>> layers, kept;
      category->GetPhysicalLayers(&layers);
      for (const auto& layer : layers) {
        if (IsProtocolSupported(category->GetBusCategory(), layer.first)) kept.push_back(layer);
      }
      category->SetPhysicalLayers(kept);
    }
  }
  return true;
}

bool CDtmCatalog::IsCatalogClass(const CLSID& clsid) const {
  for (const auto& list : m_Lists) {
    for (const auto& entry : list) {
      if (IsEqualCLSID(entry->m_Clsid, clsid)) return true;
    }
  }
  return false;
}
