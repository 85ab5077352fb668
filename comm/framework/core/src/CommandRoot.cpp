#include "comm/framework/core/CommandRoot.h"

#include <string_view>
#include <utility>
#include <vector>

#include "FrameworkText.h"
#include "comm/framework/core/Gateway.h"
#include "comm/framework/core/JournalManagerBase.h"
#include "common/ZubDataConversion.h"
#include "platform/archive/archive.h"

using namespace korvel::comm;

namespace {

constexpr std::u16string_view kLayerNames[] = {u"No Layer", u"Interface Layer", u"Protocol Layer", u"Device Layer",
                                               u"Application Layer"};
constexpr std::u16string_view kStatusNames[] = {u"Idle", u"Successful", u"Failed"};

// The journal clock parts of a microsecond value.
constexpr std::uint64_t kMicrosPerHour = 3600000000ull;
constexpr std::uint64_t kMicrosPerMinute = 60000000ull;
constexpr std::uint64_t kMicrosPerSecond = 1000000ull;

std::uint32_t DecimalPart(const CStdStr<WCHAR>& text) {
  std::uint32_t value = 0;
  CZubDataConversion conversion;
  if (!conversion.DecTextToUInt32(text, &value, false)) value = 0;
  return value;
}

// Cuts the part after the last `separator` off `text` (the whole text when there is none).
CStdStr<WCHAR> CutLast(CStdStr<WCHAR>& text, char16_t separator) {
  const std::size_t at = text.rfind(separator);
  if (at == std::u16string::npos) {
    CStdStr<WCHAR> whole = text;
    text.clear();
    return whole;
  }
  CStdStr<WCHAR> part(text.substr(at + 1));
  text.erase(at);
  return part;
}

// hours:minutes:seconds, parts taken from the right; the value in milliseconds.
std::uint64_t ClockMilliseconds(CStdStr<WCHAR> text) {
  const std::uint64_t seconds = DecimalPart(CutLast(text, u':'));
  const std::uint64_t minutes = DecimalPart(CutLast(text, u':'));
  const std::uint64_t hours = DecimalPart(CutLast(text, u':'));
  return hours * 3600000 + minutes * 60000 + seconds * 1000;
}
}  // namespace

CStdStr<WCHAR> CJournalTime::ToText() const {
  const std::uint64_t value = m_dRunTime;
  const unsigned hours = static_cast<unsigned>(value / kMicrosPerHour);
  const unsigned minutes = static_cast<unsigned>(value % kMicrosPerHour / kMicrosPerMinute);
  const unsigned seconds = static_cast<unsigned>(value % kMicrosPerMinute / kMicrosPerSecond);
  unsigned milliseconds = static_cast<unsigned>(value % kMicrosPerSecond / 1000);
  if (value % 1000 >= 500) ++milliseconds;
  return FormatText(u"%02d:%02d:%02d.%03d", hours, minutes, seconds, milliseconds);
}

CStdStr<WCHAR> CJournalTime::DurationToText() const {
  const std::uint64_t value = m_dDuration;
  const unsigned seconds = static_cast<unsigned>(value % kMicrosPerMinute / kMicrosPerSecond);
  const unsigned milliseconds = static_cast<unsigned>(value % kMicrosPerSecond / 1000);
  const unsigned microseconds = static_cast<unsigned>(value % 1000);
  return FormatText(u"%02d.%03d.%03d", seconds, milliseconds, microseconds);
}

bool CJournalTime::FromText(const CStdStr<WCHAR>& text) {
  if (text.empty()) return false;
  CStdStr<WCHAR> rest = text;
  const std::uint64_t milliseconds = DecimalPart(CutLast(rest, u'.'));
  m_dRunTime = static_cast<std::uint32_t>((ClockMilliseconds(rest) + milliseconds) * 1000);
  return true;
}

bool CJournalTime::DurationFromText(const CStdStr<WCHAR>& text) {
  if (text.empty()) return false;
  CStdStr<WCHAR> rest = text;
  const std::uint64_t microseconds = DecimalPart(CutLast(rest, u'.'));
  const std::uint64_t milliseconds = DecimalPart(CutLast(rest, u'.'));
  m_dDuration = static_cast<std::uint32_t>((ClockMilliseconds(rest) + milliseconds) * 1000 + microseconds);
  return true;
}

void CJournalTime::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_dStartStamp) << static_cast<DWORD>(m_dDuration) << static_cast<DWORD>(m_dRunTime);
  } else {
    DWORD start = 0, duration = 0, runTime = 0;
    ar >> start >> duration >> runTime;
    m_dStartStamp = start;
    m_dDuration = duration;
    m_dRunTime = runTime;
  }
}

CCommandRoot::CCommandRoot()
    : m_pParameterInfo(std::make_unique<CParameterInfo>()),
      m_pLayerParameterStack(std::make_unique<CLayerParameterStack>()),
      m_pJournalTime(std::make_unique<CJournalTime>()) {
  Reset();
}

CCommandRoot::~CCommandRoot() = default;

void CCommandRoot::Reset() {
  m_bJournaling = 1;
  m_pJournalManager = nullptr;
  m_pGateway = nullptr;
  m_sName.clear();
  m_dLayerCode = 0;
  m_dCommandId = 0;
  m_nStatus = kStatusIdle;
  m_nContextValue = -1;
  m_bKeepLock = 0;
  m_pErrorInfo.reset();
  if (m_pParameterInfo != nullptr) {
    m_pParameterInfo->DeleteParameters();
    m_pParameterInfo->DeleteReturnParameters();
  }
  if (m_pJournalTime != nullptr) *m_pJournalTime = CJournalTime();
}

CCommandRoot& CCommandRoot::operator=(const CCommandRoot& other) {
  if (this == &other) return *this;
  Reset();
  m_sName = other.m_sName;
  m_dCommandId = other.m_dCommandId;
  m_dLayerCode = other.m_dLayerCode;
  m_nContextValue = other.m_nContextValue;
  m_nStatus = other.m_nStatus;
  if (other.m_pErrorInfo != nullptr) m_pErrorInfo = std::make_unique<CErrorInfo>(*other.m_pErrorInfo);
  m_pJournalManager = other.m_pJournalManager;
  m_pGateway = other.m_pGateway;
  m_bJournaling = other.m_bJournaling;
  if (m_pJournalTime != nullptr && other.m_pJournalTime != nullptr && m_pJournalTime != other.m_pJournalTime) {
    m_pJournalTime->m_dStartStamp = other.m_pJournalTime->m_dStartStamp;
    m_pJournalTime->m_dDuration = other.m_pJournalTime->m_dDuration;
    m_pJournalTime->m_dRunTime = other.m_pJournalTime->m_dRunTime;
  }
  if (m_pParameterInfo != nullptr && other.m_pParameterInfo != nullptr) *m_pParameterInfo = *other.m_pParameterInfo;
  if (m_pLayerParameterStack != nullptr && other.m_pLayerParameterStack != nullptr) {
    m_pLayerParameterStack->Assign(*other.m_pLayerParameterStack);
  }
  return *this;
}

int CCommandRoot::Execute(void* target, void* argument, std::int32_t transactionHandle) {
  if (m_pGateway == nullptr) return 0;
  if (m_pJournalManager != nullptr) m_pJournalManager->StartCommandTime(m_pJournalTime.get());
  const int result = m_pGateway->ExecuteCommand(this, target, argument, transactionHandle) ? 1 : 0;
  if (m_pJournalManager != nullptr) m_pJournalManager->StopCommandTime(m_pJournalTime.get());
  if (transactionHandle != 0 && m_bJournaling != 0 && m_pJournalManager != nullptr) {
    m_pJournalManager->RecordCommand(this, transactionHandle, m_dLayerCode);
  }
  m_bKeepLock = m_pGateway->IsLocked() ? 1 : 0;
  return result;
}

void CCommandRoot::SetCommand(CStdStr<WCHAR> name, std::uint32_t layerCode, std::uint32_t commandId) {
  m_sName = std::move(name);
  m_dLayerCode = layerCode;
  m_dCommandId = commandId;
}

bool CCommandRoot::SetName(CStdStr<WCHAR> name) {
  m_sName = std::move(name);
  return true;
}

void CCommandRoot::DefineParameter(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type,
                                   std::uint32_t elementCount, bool visible, bool editable) {
  m_pParameterInfo->FindOrAppendParameter(index)->Init(index, std::move(name), type, elementCount, visible, editable);
}

void CCommandRoot::DefineReturnParameter(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type,
                                         std::uint32_t elementCount, bool visible) {
  m_pParameterInfo->FindOrAppendReturnParameter(index)->Init(index, std::move(name), type, elementCount, visible,
                                                             false);
}

bool CCommandRoot::SetParameterData(std::uint32_t index, const void* bytes, std::uint32_t length) {
  CParameter* parameter = m_pParameterInfo != nullptr ? m_pParameterInfo->FindParameter(index) : nullptr;
  return parameter != nullptr && parameter->SetData(length, bytes);
}

bool CCommandRoot::SetReturnParameterData(std::uint32_t index, const void* bytes, std::uint32_t length) {
  CReturnParameter* parameter = m_pParameterInfo != nullptr ? m_pParameterInfo->FindReturnParameter(index) : nullptr;
  return parameter != nullptr && parameter->SetData(length, bytes);
}

bool CCommandRoot::SetReturnParameterText(const CStdStr<WCHAR>& text) {
  return SetReturnParameterData(0, text.c_str(), static_cast<std::uint32_t>(text.size() * sizeof(WCHAR)));
}

std::uint32_t CCommandRoot::GetParameterLength(std::uint32_t index) const {
  const CParameter* parameter = m_pParameterInfo != nullptr ? m_pParameterInfo->FindParameter(index) : nullptr;
  return parameter != nullptr ? parameter->GetValueLength() : 0;
}

std::uint32_t CCommandRoot::GetReturnParameterLength(std::uint32_t index) const {
  const CReturnParameter* parameter =
      m_pParameterInfo != nullptr ? m_pParameterInfo->FindReturnParameter(index) : nullptr;
  return parameter != nullptr ? parameter->GetValueLength() : 0;
}

void CCommandRoot::SetStatus(bool success, const CErrorInfo* error) {
  m_nStatus = success ? kStatusSuccessful : kStatusFailed;
  if (error == nullptr) {
    m_pErrorInfo.reset();
    return;
  }
  // A command run again and again keeps its error object.
  if (m_pErrorInfo == nullptr)
    m_pErrorInfo = m_pSpareErrorInfo != nullptr ? std::move(m_pSpareErrorInfo) : std::make_unique<CErrorInfo>();
  *m_pErrorInfo = *error;
  const CErrorProducer* producer = m_pErrorInfo->GetProducer();
  if (producer != nullptr && producer->GetCommandName().empty()) m_pErrorInfo->SetCommandName(m_sName);
}

void CCommandRoot::ClearStatus() {
  m_nStatus = kStatusIdle;
  if (m_pErrorInfo == nullptr) return;
  m_pErrorInfo->Reset();
  m_pSpareErrorInfo = std::move(m_pErrorInfo);
}

bool CCommandRoot::GetErrorInfo(CErrorInfo* out) const {
  if (out == nullptr) return false;
  if (m_pErrorInfo != nullptr) {
    *out = *m_pErrorInfo;
  } else {
    out->Reset();
  }
  return true;
}

CStdStr<WCHAR> CCommandRoot::GetStatusName(std::int32_t status) {
  if (status < 0 || status >= static_cast<std::int32_t>(std::size(kStatusNames))) return {};
  return CStdStr<WCHAR>(std::u16string(kStatusNames[status]));
}

CStdStr<WCHAR> CCommandRoot::GetLayerName() const {
  if (m_dLayerCode >= std::size(kLayerNames)) return {};
  return CStdStr<WCHAR>(std::u16string(kLayerNames[m_dLayerCode]));
}

bool CCommandRoot::SetLayerByName(const CStdStr<WCHAR>& text) {
  // "No Layer" is shown but never set by name.
  for (std::uint32_t code = kLayerInterface; code < std::size(kLayerNames); ++code) {
    if (EqualsNoCase(text, std::u16string(kLayerNames[code]))) {
      m_dLayerCode = code;
      return true;
    }
  }
  return false;
}

CStdStr<WCHAR> CCommandRoot::GetCommandIdText() const { return FormatText(u"%u", m_dCommandId); }

CStdStr<WCHAR> CCommandRoot::GetErrorCodeText() const {
  return FormatText(u"%u", m_pErrorInfo != nullptr ? m_pErrorInfo->GetErrorCode() : 0u);
}

bool CCommandRoot::SetCommandIdFromText(const CStdStr<WCHAR>& text) {
  std::uint32_t id = 0;
  CZubDataConversion conversion;
  if (!conversion.DecTextToUInt32(text, &id, false)) return false;
  m_dCommandId = id;
  return true;
}

bool CCommandRoot::SetStatusFromText(const CStdStr<WCHAR>& statusText, const CStdStr<WCHAR>& errorCodeText) {
  std::uint32_t code = 0;
  CZubDataConversion conversion;
  if (!conversion.DecTextToUInt32(errorCodeText, &code, false)) return false;
  m_pErrorInfo = std::make_unique<CErrorInfo>();
  m_pErrorInfo->SetErrorCode(code);
  for (std::int32_t status = 0; status < static_cast<std::int32_t>(std::size(kStatusNames)); ++status) {
    if (statusText == kStatusNames[status]) {
      m_nStatus = status;
      return true;
    }
  }
  m_nStatus = kStatusIdle;
  return false;
}

bool CCommandRoot::SetLayerParameterStack(const CLayerParameterStack& stack) {
  if (m_pLayerParameterStack == nullptr) return false;
  *m_pLayerParameterStack = stack;
  return true;
}

bool CCommandRoot::GetLayerParameterData(std::int32_t layerCode, const CStdStr<WCHAR>& name, void* buffer,
                                         std::uint32_t length, CErrorInfo* error) const {
  if (m_pLayerParameterStack == nullptr) return false;
  return m_pLayerParameterStack->GetParameterData(layerCode, name, buffer, length) || Fail(error, kErrorBadParameter);
}

CStdStr<WCHAR> CCommandRoot::GetJournalRunTimeText() const {
  return m_pJournalTime != nullptr ? m_pJournalTime->ToText() : CStdStr<WCHAR>();
}

CStdStr<WCHAR> CCommandRoot::GetJournalDurationText() const {
  return m_pJournalTime != nullptr ? m_pJournalTime->DurationToText() : CStdStr<WCHAR>();
}

void CCommandRoot::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(kCommandArchiveVersion) << m_sName << static_cast<DWORD>(m_dLayerCode)
       << static_cast<DWORD>(m_dCommandId) << static_cast<LONG>(m_nContextValue) << static_cast<LONG>(m_nStatus)
       << static_cast<LONG>(m_bKeepLock);
    ar << static_cast<LONG>(m_pErrorInfo != nullptr ? 1 : 0);
    if (m_pErrorInfo != nullptr) m_pErrorInfo->Serialize(ar);
    ar << static_cast<LONG>(m_pParameterInfo != nullptr ? 1 : 0);
    if (m_pParameterInfo != nullptr) m_pParameterInfo->Serialize(ar);
    ar << static_cast<LONG>(m_bJournaling);
    ar << static_cast<LONG>(m_pJournalTime != nullptr ? 1 : 0);
    if (m_pJournalTime != nullptr) m_pJournalTime->Serialize(ar);
    return;
  }
  Reset();
  LONG version = 0;
  ar >> version;
  if (version != kCommandArchiveVersion) return;
  m_sName = ar.ReadWideString();
  DWORD layer = 0, id = 0;
  LONG context = 0, status = 0, keepLock = 0, present = 0;
  ar >> layer >> id >> context >> status >> keepLock;
  m_dLayerCode = layer;
  m_dCommandId = id;
  m_nContextValue = context;
  m_nStatus = status;
  m_bKeepLock = keepLock;
  ar >> present;
  if (present != 0) {
    m_pErrorInfo = std::make_unique<CErrorInfo>();
    m_pErrorInfo->Serialize(ar);
  }
  ar >> present;
  if (present != 0) {
    if (m_pParameterInfo == nullptr) m_pParameterInfo = std::make_unique<CParameterInfo>();
    m_pParameterInfo->Serialize(ar);
  }
  LONG journaling = 0;
  ar >> journaling;
  m_bJournaling = journaling;
  ar >> present;
  if (present != 0) {
    if (m_pJournalTime == nullptr) m_pJournalTime = std::make_unique<CJournalTime>();
    m_pJournalTime->Serialize(ar);
  }
}

std::vector<BYTE> CCommandRoot::StoreToBytes() const {
  return korvel::archive::StoreToBytes([this](CArchive& ar) { const_cast<CCommandRoot*>(this)->Serialize(ar); });
}

bool CCommandRoot::LoadFromBytes(std::span<const BYTE> bytes, CErrorInfo* error) {
  bool loaded = false;
  try {
    loaded = korvel::archive::LoadFromBytes(bytes, [this](CArchive& ar) { Serialize(ar); });
  } catch (const std::bad_alloc&) {
    loaded = false;
  }
  if (loaded) return true;
  // What a damaged archive had already filled in is not kept.
  Reset();
  return Fail(error, kErrorBadFileContent);
}

CXXMLFile::CElement* CCommandRoot::WriteJournalXml(CXXMLFile::CElement* parent, CXXMLFile* document,
                                                   bool visibleOnly) const {
  if (parent == nullptr || document == nullptr) return nullptr;
  CXXMLFile::CElement* element = AddNamedChild(parent, u"Command");
  if (element == nullptr) return nullptr;
  element->SetAttribute(u"Name", m_sName);
  element->SetAttribute(u"Layer", GetLayerName());
  element->SetAttribute(u"CommandId", GetCommandIdText());
  element->SetAttribute(u"Status", GetStatusName(m_nStatus));
  element->SetAttribute(u"ErrorCode", GetErrorCodeText());
  element->SetAttribute(u"JournalRunTime", GetJournalRunTimeText());
  element->SetAttribute(u"CommandDuration", GetJournalDurationText());
  if (m_pParameterInfo != nullptr && !m_pParameterInfo->WriteXml(element, document, visibleOnly)) return nullptr;
  return element;
}

bool CCommandRoot::ReadJournalXml(CXXMLFile::CElement* element, CXXMLFile* document) {
  if (element == nullptr || document == nullptr || !EqualsNoCase(element->m_sText, u"Command")) return false;
  CStdStr<WCHAR> text;
  if (!FindAttribute(element, u"Name", &text)) return false;
  m_sName = text;
  if (!FindAttribute(element, u"Layer", &text) || !SetLayerByName(text)) return false;
  if (!FindAttribute(element, u"CommandId", &text) || !SetCommandIdFromText(text)) return false;
  CStdStr<WCHAR> status, errorCode;
  FindAttribute(element, u"Status", &status);
  FindAttribute(element, u"ErrorCode", &errorCode);
  SetStatusFromText(status, errorCode);
  if (m_pJournalTime != nullptr) {
    if (FindAttribute(element, u"JournalRunTime", &text)) m_pJournalTime->FromText(text);
    if (FindAttribute(element, u"CommandDuration", &text)) m_pJournalTime->DurationFromText(text);
  }
  for (CXXMLFile::CElementPart* part : *element) {
    if (part->m_nKind != 0) continue;
    auto* child = static_cast<CXXMLFile::CElement*>(part);
    if (EqualsNoCase(child->m_sText, u"ParameterInfo") && m_pParameterInfo != nullptr) {
      return m_pParameterInfo->ReadXml(child, document);
    }
    return true;
  }
  return false;
}

namespace {
// Depth first in document order: each child is tested before the search descends into it. The walk keeps
// its own stack, so a deeply nested text cannot exhaust the thread's.
CXXMLFile::CElement* FindCommandElement(CXXMLFile::CElement* root) {
  using Position = std::pair<CXXMLFile::CElement*, CXXMLFile::CElement::iterator>;
  std::vector<Position> path{{root, root->begin()}};
  while (!path.empty()) {
    auto& [node, next] = path.back();
    if (next == node->end()) {
      path.pop_back();
      continue;
    }
    CXXMLFile::CElementPart* part = *next++;
    if (part->m_nKind != 0) continue;
    auto* child = static_cast<CXXMLFile::CElement*>(part);
    if (EqualsNoCase(child->m_sText, u"Command")) return child;
    path.emplace_back(child, child->begin());
  }
  return nullptr;
}
}  // namespace

bool CCommandRoot::ReadJournalXmlFromDocument(const CStdStr<WCHAR>& text) {
  CXXMLFile document;
  if (!document.Parse(text)) return false;
  CXXMLFile::CElement* root = document.GetRoot();
  if (root == nullptr || root->m_nKind != 0) return false;
  CXXMLFile::CElement* command = FindCommandElement(root);
  return command != nullptr && ReadJournalXml(command, &document);
}

int CJournalManagerBase::RecordCommand(CCommandRoot* command, std::int32_t transactionHandle, std::uint32_t layerCode) {
  switch (layerCode) {
    case kLayerInterface: return RecordCommand_Interface(transactionHandle, command);
    case kLayerProtocolStack: return RecordCommand_ProtocolStack(transactionHandle, command);
    case kLayerDevice: return RecordCommand_DCS(transactionHandle, command);
    case kLayerVirtualDevice: return RecordCommand_VCS(transactionHandle, command);
    default: return 0;
  }
}
