// The device manager's models: errors, diagnosis, communication errors, user levels, and the identity.
#include "dtm/vantra/description/DeviceManager.h"

#include <utility>

#include "ModelArchive.h"
#include "dtm/vantra/description/DeviceIdentity.h"
#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "platform/archive/archive.h"

using namespace korvel::description::detail;

// --- errors -----------------------------------------------------------------------------------------

bool CEddDeviceError::Set(std::int32_t code, const CLabels& labels) {
  m_code = code;
  m_labels = labels;
  return true;
}

bool CEddDeviceError::AddSolution(const std::u16string& kindText) {
  if (kindText == u"diagnostic") {
    m_solutions.push_back(kSolutionDiagnostic);
  } else if (kindText == u"tuning") {
    m_solutions.push_back(kSolutionTuning);
  } else {
    return false;
  }
  return true;
}

void CEddDeviceError::Clear() {
  m_code = 0;
  m_labels.Clear();
  m_solutions.clear();
}

void CEddDeviceError::Serialize(CArchive& ar) {
  SerializeInt32(ar, m_code);
  m_labels.Serialize(ar);
  if (ar.IsStoring()) {
    StoreInt32(ar, static_cast<std::int32_t>(m_solutions.size()));
    for (const std::int32_t kind : m_solutions) StoreInt32(ar, kind);
    return;
  }
  // A negative count, or one the bytes left cannot hold, is a damaged image (the device status of a device
  // DTM arrives this way), refused before anything is read for it.
  m_solutions.clear();
  const std::int32_t count = korvel::parameters::ReadCount(ar, sizeof(std::int32_t));
  for (std::int32_t i = 0; i < count; ++i) m_solutions.push_back(LoadInt32(ar));
}

CEddDeviceErrorBitfield& CEddDeviceErrorBitfield::operator=(const CEddDeviceErrorBitfield& other) {
  if (&other == this) return *this;
  m_errorRegister = other.m_errorRegister;
  m_warningMask = other.m_warningMask;
  CloneList(m_errors, other.m_errors);
  return *this;
}

bool CEddDeviceErrorBitfield::AddError(const CEddDeviceError& error) {
  m_errors.emplace_back(error.Clone());
  return true;
}

void CEddDeviceErrorBitfield::Clear() {
  m_errorRegister.Reset();
  m_warningMask.Reset();
  m_errors.clear();
}

bool CDeviceErrors::AddBitfield(const CEddDeviceErrorBitfield& bitfield) {
  m_bitfields.emplace_back(bitfield.Clone());
  return true;
}

void CDeviceErrors::Assign(const CDeviceErrors& source) { CloneList(m_bitfields, source.m_bitfields); }

bool CEddDeviceDiagnosisHistory::Set(const std::u16string& uniqueId, const CParameterReference& maximumMessages,
                                     const CParameterReference& newestMessage, const CParameterReference& lastMessage,
                                     const CParameterReference& firstMessageBuffer) {
  m_uniqueId = uniqueId;
  m_maximumMessages = maximumMessages;
  m_newestMessage = newestMessage;
  m_lastMessage = lastMessage;
  m_firstMessageBuffer = firstMessageBuffer;
  return true;
}

bool CEddDeviceDiagnosisHistory::SetSolutions(const Solutions* solutions) {
  if (solutions == nullptr) return false;
  if (solutions == &m_solutions) return true;
  bool result = true;
  m_solutions.clear();
  for (const auto& solution : *solutions) {
    if (solution == nullptr) {
      result = false;
      continue;
    }
    m_solutions.emplace_back(solution->Clone());
  }
  return result;
}

void CEddDeviceDiagnosisHistory::Clear() {
  m_uniqueId.clear();
  m_maximumMessages.Reset();
  m_newestMessage.Reset();
  m_lastMessage.Reset();
  m_firstMessageBuffer.Reset();
  m_solutions.clear();
}

void CEddDeviceDiagnosisHistory::Assign(const CEddDeviceDiagnosisHistory& source) {
  if (&source == this) return;
  Set(source.m_uniqueId, source.m_maximumMessages, source.m_newestMessage, source.m_lastMessage,
      source.m_firstMessageBuffer);
  SetSolutions(&source.m_solutions);
}

bool CDeviceDiagnosis::AddHistory(const CEddDeviceDiagnosisHistory& history) {
  m_histories.emplace_back(history.Clone());
  return true;
}

bool CDeviceDiagnosis::AdoptHistory(std::unique_ptr<CEddDeviceDiagnosisHistory> history) {
  if (history == nullptr) return false;
  m_histories.push_back(std::move(history));
  return true;
}

void CDeviceDiagnosis::Assign(const CDeviceDiagnosis& source) { CloneList(m_histories, source.m_histories); }

CCommErrors& CCommErrors::Assign(const CCommErrors& source) {
  CloneList(m_errors, source.m_errors);
  return *this;
}

bool CCommErrors::AddCommError(const CParameterCommError& entry) {
  m_errors.push_back(std::make_unique<CParameterCommError>(entry));
  return true;
}

const CParameterCommError* CCommErrors::FindCommError(const std::u16string& uniqueId) const {
  if (uniqueId.empty()) return nullptr;
  for (const auto& error : m_errors) {
    if (error->GetUniqueId() == uniqueId) return error.get();
  }
  return nullptr;
}

bool CCommErrors::GetErrorText(std::int32_t code, std::u16string& text, const std::u16string& language) const {
  for (const auto& error : m_errors) {
    if (error->GetErrorCode() != code) continue;
    CLabels labels = error->GetLabels();
    if (!language.empty()) labels.SetLanguage(language);
    text = labels.GetLabel();
    return true;
  }
  return false;
}

// --- user levels ------------------------------------------------------------------------------------

void CUserLevels::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    StoreInt32(ar, static_cast<std::int32_t>(m_levels.size()));
    for (auto& level : m_levels) {
      ar << level.uniqueId;
      level.labels.Serialize(ar);
      ar << level.role;
      ar << level.password;
    }
    return;
  }
  m_levels.clear();
  const std::int32_t count = LoadInt32(ar);
  for (std::int32_t i = 0; i < count; ++i) {
    CUserLevel level;
    level.uniqueId = ar.ReadWideString();
    level.labels.Serialize(ar);
    level.role = ar.ReadWideString();
    level.password = ar.ReadWideString();
    m_levels.push_back(std::move(level));
  }
}

namespace korvel::description {

std::vector<std::uint8_t> WriteUserLevelsImage(CUserLevels& levels) {
  return korvel::archive::StoreToBytes([&](CArchive& ar) { levels.Serialize(ar); });
}

bool ReadUserLevelsImage(std::span<const std::uint8_t> image, CUserLevels& levels) {
  return korvel::archive::LoadFromBytes(image, [&](CArchive& ar) { levels.Serialize(ar); });
}

}  // namespace korvel::description

// --- manager and identity ---------------------------------------------------------------------------

CDeviceManager::CDeviceManager()
    : m_deviceErrors(std::make_unique<CDeviceErrors>()),
      m_diagnosis(std::make_unique<CDeviceDiagnosis>()),
      m_commErrors(std::make_unique<CCommErrors>()),
      m_inputsOutputs(std::make_unique<CInputsOutputsList>()),
      m_dataRecorders(std::make_unique<CDataRecorderList>()),
      m_userLevels(std::make_unique<CUserLevels>()),
      m_esiDevice(std::make_unique<CEsiDevice>()) {}

CDeviceManager::~CDeviceManager() = default;

void CDeviceManager::Reset() {
  m_deviceErrors->Clear();
  m_diagnosis->Clear();
  m_commErrors->Clear();
  m_userLevels->Clear();
  m_inputsOutputs->Clear();
  m_dataRecorders->Clear();
}

void CDeviceManager::Swap(CDeviceManager& other) {
  m_deviceErrors->Swap(*other.m_deviceErrors);
  m_diagnosis->Swap(*other.m_diagnosis);
  m_commErrors->Swap(*other.m_commErrors);
  m_inputsOutputs->Swap(*other.m_inputsOutputs);
  m_dataRecorders->Swap(*other.m_dataRecorders);
  m_userLevels->Swap(*other.m_userLevels);
  std::swap(*m_esiDevice, *other.m_esiDevice);
}

CInputsOutputs* CDeviceManager::GetInputsOutputs(std::size_t index) const { return m_inputsOutputs->GetAt(index); }

CDataRecorder* CDeviceManager::GetDataRecorder(std::size_t index) const { return m_dataRecorders->GetAt(index); }

void CDeviceIdentity::Reset() {
  vendorName.clear();
  deviceFamily.Clear();
  productFamily.clear();
  productName.clear();
  productPicture.clear();
  productText.Clear();
  orderNumber = 0;
  softwareVersion = 0;
  hardwareVersion = 0;
  applicationNumber = 0;
  applicationVersion = 0;
}
