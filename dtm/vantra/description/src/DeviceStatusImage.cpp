/*
 * Copies a device's status, and moves it through an archive or a byte vector. The stored order is
 * language, error word, warning mask, the error list and the warning list, and a single routine
 * holds both directions, so its two halves have to change together. The byte-vector functions wrap
 * that routine in an archive and add no format of their own. Loading reads everything into locals
 * and hands it over in one assignment at the end, so the members keep their old values until the
 * last list has been read.
 */
#include "dtm/vantra/description/DeviceStatusImage.h"

#include <utility>

#include "dtm/vantra/parameters/ArchiveRecords.h"

using korvel::parameters::ReadCount;
using korvel::parameters::ReadInt32;
using korvel::parameters::WriteInt32;

namespace {

// The smallest image of a device error: its number, the labels' language (one byte), their two counts and
// the solution count.
constexpr std::size_t kMinErrorBytes = 4 + 1 + 4 + 4 + 4;

using ErrorList = CDeviceStatusImage::ErrorList;

// The lists own their elements through unique pointers, so a copy has to clone each error. A null
// element would be dereferenced here.
ErrorList CopyOf(const ErrorList& source) {
  ErrorList copies;
  copies.reserve(source.size());
  for (const auto& error : source) copies.emplace_back(error->Clone());
  return copies;
}

void StoreList(CArchive& ar, const ErrorList& list) {
  WriteInt32(ar, static_cast<std::int32_t>(list.size()));
  // An error's Serialize only reads it when the archive stores.
  for (const auto& error : list) error->Serialize(ar);
}

ErrorList LoadList(CArchive& ar) {
  // The minimum passed along with the count is 4 + 1 + 4 + 4 + 4 = 17 bytes for one error. It has
  // to follow the error's stored layout when that changes.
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

CDeviceStatusImage& CDeviceStatusImage::operator=(const CDeviceStatusImage& other) {
  if (this == &other) return *this;
  m_sLanguage = other.m_sLanguage;
  m_nErrorWord = other.m_nErrorWord;
  m_nWarningMask = other.m_nWarningMask;
  m_Errors = CopyOf(other.m_Errors);
  m_Warnings = CopyOf(other.m_Warnings);
  return *this;
}

void CDeviceStatusImage::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWideString(m_sLanguage);
    WriteInt32(ar, m_nErrorWord);
    WriteInt32(ar, m_nWarningMask);
    StoreList(ar, m_Errors);
    StoreList(ar, m_Warnings);
    return;
  }
  std::u16string language = ar.ReadWideString();
  const std::int32_t errorWord = ReadInt32(ar);
  const std::int32_t warningMask = ReadInt32(ar);
  ErrorList errors = LoadList(ar);
  ErrorList warnings = LoadList(ar);
  Assign(language, errorWord, warningMask, std::move(errors), std::move(warnings));
}

std::vector<BYTE> CDeviceStatusImage::StoreToBytes() const {
  // Serialize is not const because it also loads. The cast relies on the storing branch, which
  // just reads the members.
  return korvel::archive::StoreToBytes([&](CArchive& ar) { const_cast<CDeviceStatusImage*>(this)->Serialize(ar); });
}

bool CDeviceStatusImage::LoadFromBytes(std::span<const BYTE> bytes) {
  return korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { Serialize(ar); });
}

void CDeviceStatusImage::Assign(const std::u16string& language, std::int32_t errorWord, std::int32_t warningMask,
                                ErrorList errors, ErrorList warnings) {
  m_sLanguage = language;
  m_nErrorWord = errorWord;
  m_nWarningMask = warningMask;
  // The lists arrive by value, so a caller that moves them in, as Serialize does, pays for no
  // cloning.
  m_Errors = std::move(errors);
  m_Warnings = std::move(warnings);
}

// The language is kept; the two words and both lists go back to empty.
void CDeviceStatusImage::ClearErrors() {
  m_nErrorWord = 0;
  m_nWarningMask = 0;
  m_Errors.clear();
  m_Warnings.clear();
}
