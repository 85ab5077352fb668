#include "dtm/vantra/core/VantraStatus.h"

#include <utility>

#include "platform/com/bstr.h"

bool CVantraStatus::GetImage(BSTR* image) const {
  if (image == nullptr) return false;
  *image = korvel::com::CComBSTR::FromBytes(StoreToBytes()).Detach();
  return *image != nullptr;
}

bool CVantraStatus::LoadImage(BSTR image) { return image != nullptr && LoadFromBytes(korvel::com::BstrBytes(image)); }

bool CErrorManager::Adjust(const CDeviceErrors* errors) {
  if (errors == nullptr) return false;
  CVantraStatus::ErrorList definitions;
  for (const auto& bitfield : errors->GetBitfields()) {
    for (const auto& error : bitfield->GetErrors()) definitions.emplace_back(error->Clone());
  }
  korvel::CLockGuard lock(m_Lock);
  m_Definitions = std::move(definitions);
  return true;
}

bool CErrorManager::TranslateErrors(std::int32_t errorWord, std::int32_t warningMask, CVantraStatus::ErrorList& errors,
                                    CVantraStatus::ErrorList& warnings) const {
  const auto word = static_cast<std::uint32_t>(errorWord);
  const auto mask = static_cast<std::uint32_t>(warningMask);
  korvel::CLockGuard lock(m_Lock);
  for (auto [bits, list] : {std::pair{word & ~mask, &errors}, std::pair{word & mask, &warnings}}) {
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
        list->emplace_back(found->Clone());
      } else {
        auto unknown = std::make_unique<CEddDeviceError>();
        unknown->Set(bit, CLabels());
        list->push_back(std::move(unknown));
      }
    }
  }
  return true;
}
