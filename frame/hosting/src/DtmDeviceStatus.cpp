#include "frame/hosting/DtmDeviceStatus.h"

#include <span>

#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"

using korvel::parameters::ReadCount;
using korvel::parameters::ReadInt32;
using korvel::parameters::WriteInt32;

namespace {

// The smallest image of a device error: its number, the labels' language (one byte), their two counts and
// the solution count.
constexpr std::size_t kMinErrorBytes = 4 + 1 + 4 + 4 + 4;

using ErrorList = std::vector<std::unique_ptr<CEddDeviceError>>;

void CopyList(ErrorList& target, const ErrorList& source) {
  ErrorList copies;
  copies.reserve(source.size());
  for (const auto& error : source) copies.emplace_back(error->Clone());
  target = std::move(copies);
}

void StoreList(CArchive& ar, const ErrorList& list) {
  WriteInt32(ar, static_cast<std::int32_t>(list.size()));
  for (const auto& error : list) error->Serialize(ar);
}

ErrorList LoadList(CArchive& ar) {
  const std::int32_t count = ReadCount(ar, kMinErrorBytes);
  ErrorList list;
  for (std::int32_t i = 0; i < count; ++i) {
    auto error = std::make_unique<CEddDeviceError>();
    error->Serialize(ar);
    list.push_back(std::move(error));
  }
  return list;
}

}  // namespace

CStatusInformation& CStatusInformation::operator=(const CStatusInformation& other) {
  if (this == &other) return *this;
  m_sLanguage = other.m_sLanguage;
  m_nStatusWord1 = other.m_nStatusWord1;
  m_nStatusWord2 = other.m_nStatusWord2;
  CopyList(m_Errors, other.m_Errors);
  CopyList(m_Warnings, other.m_Warnings);
  return *this;
}

void CStatusInformation::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWideString(m_sLanguage);
    WriteInt32(ar, m_nStatusWord1);
    WriteInt32(ar, m_nStatusWord2);
    StoreList(ar, m_Errors);
    StoreList(ar, m_Warnings);
    return;
  }
  std::u16string language = ar.ReadWideString();
  const std::int32_t word1 = ReadInt32(ar);
  const std::int32_t word2 = ReadInt32(ar);
  ErrorList errors = LoadList(ar);
  ErrorList warnings = LoadList(ar);
  m_sLanguage = std::move(language);
  m_nStatusWord1 = word1;
  m_nStatusWord2 = word2;
  m_Errors = std::move(errors);
  m_Warnings = std::move(warnings);
}

CDtmDeviceStatus& CDtmDeviceStatus::operator=(const CDtmDeviceStatus& other) {
  m_Status = other.m_Status;
  return *this;
}

bool CDtmDeviceStatus::ReadFromDtm(IPrivateDtmVantraOnlineDiagnosis* diagnosis, bool* damaged) {
  if (damaged) *damaged = false;
  if (diagnosis == nullptr) return false;
  BSTR image = nullptr;
  const HRESULT hr = diagnosis->GetOnlineDiagnosis(&image);
  const bool loaded = SUCCEEDED(hr) && LoadArchive(image);
  if (damaged) *damaged = SUCCEEDED(hr) && !loaded;
  SysFreeString(image);
  return loaded;
}

bool CDtmDeviceStatus::LoadArchive(BSTR image) {
  if (image == nullptr) return false;
  return LoadArchive(reinterpret_cast<const BYTE*>(image), SysStringByteLen(image));
}

bool CDtmDeviceStatus::LoadArchive(const BYTE* bytes, std::size_t size) {
  if (bytes == nullptr && size != 0) return false;
  CStatusInformation loaded;
  if (!korvel::archive::LoadFromBytes(std::span<const BYTE>(bytes, size), [&](CArchive& ar) { loaded.Serialize(ar); }))
    return false;
  m_Status = std::move(loaded);
  return true;
}
