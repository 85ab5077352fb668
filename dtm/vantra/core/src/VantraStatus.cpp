#include "dtm/vantra/core/VantraStatus.h"

#include <span>

#include "dtm/vantra/parameters/ArchiveRecords.h"

using korvel::parameters::ReadCount;
using korvel::parameters::ReadInt32;
using korvel::parameters::WriteInt32;

namespace {

// The smallest image of a device error: its number, the labels' language (one byte), their two counts and the
// solution count.
constexpr std::size_t kMinErrorBytes = 4 + 1 + 4 + 4 + 4;

void StoreList(CArchive& ar, const CVantraStatus::ErrorList& list) {
  WriteInt32(ar, static_cast<std::int32_t>(list.size()));
  for (const auto& error : list) error->Serialize(ar);
}

CVantraStatus::ErrorList LoadList(CArchive& ar) {
  const std::int32_t count = ReadCount(ar, kMinErrorBytes);
  CVantraStatus::ErrorList list;
  for (std::int32_t i = 0; i < count; ++i) {
    auto error = std::make_unique<CEddDeviceError>();
    error->Serialize(ar);
    list.push_back(std::move(error));
  }
  return list;
}

}  // namespace

bool CVantraStatus::Clear() {
  m_nErrorWord = 0;
  m_nWarningMask = 0;
  m_Errors.clear();
  m_Warnings.clear();
  return true;
}

bool CVantraStatus::Set(const std::u16string& language, std::int32_t errorWord, std::int32_t warningMask,
                        ErrorList errors, ErrorList warnings) {
  m_sLanguage = language;
  m_nErrorWord = errorWord;
  m_nWarningMask = warningMask;
  m_Errors = std::move(errors);
  m_Warnings = std::move(warnings);
  return true;
}

void CVantraStatus::Serialize(CArchive& ar) {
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
  Set(language, errorWord, warningMask, std::move(errors), std::move(warnings));
}

bool CVantraStatus::GetImage(BSTR* image) const {
  if (image == nullptr) return false;
  const std::vector<BYTE> bytes =
      korvel::archive::StoreToBytes([&](CArchive& ar) { const_cast<CVantraStatus*>(this)->Serialize(ar); });
  *image = SysAllocStringByteLen(reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
  return *image != nullptr;
}

bool CVantraStatus::LoadImage(BSTR image) {
  if (image == nullptr) return false;
  const auto* bytes = reinterpret_cast<const BYTE*>(image);
  return korvel::archive::LoadFromBytes(std::span<const BYTE>(bytes, SysStringByteLen(image)),
                                        [&](CArchive& ar) { Serialize(ar); });
}

bool CErrorManager::Adjust(const CDeviceErrors* errors) {
  if (errors == nullptr) return false;
  CVantraStatus::ErrorList definitions;
  for (const auto& bitfield : errors->GetBitfields()) {
    for (const auto& error : bitfield->GetErrors()) definitions.emplace_back(error->Clone());
  }
  m_Definitions = std::move(definitions);
  return true;
}

bool CErrorManager::TranslateErrors(std::int32_t errorWord, std::int32_t warningMask, CVantraStatus::ErrorList& errors,
                                    CVantraStatus::ErrorList& warnings) const {
  const auto word = static_cast<std::uint32_t>(errorWord);
  const auto mask = static_cast<std::uint32_t>(warningMask);
  auto translate = [&](std::uint32_t bits, CVantraStatus::ErrorList& list) {
    for (std::int32_t bit = 0; bit < 32; ++bit) {
      if ((bits & (1u << bit)) == 0) continue;
      const CEddDeviceError* found = nullptr;
      for (const auto& definition : m_Definitions) {
        if (definition->GetCode() == bit) {
          found = definition.get();
          break;
        }
      }
      if (found != nullptr) {
        list.emplace_back(found->Clone());
      } else {
        auto unknown = std::make_unique<CEddDeviceError>();
        unknown->Set(bit, CLabels());
        list.push_back(std::move(unknown));
      }
    }
  };
  translate(word & ~mask, errors);
  translate(word & mask, warnings);
  return true;
}
