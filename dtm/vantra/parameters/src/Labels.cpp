#include "dtm/vantra/parameters/Labels.h"

#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "platform/archive/archive.h"

using korvel::parameters::ReadCount;
using korvel::parameters::WriteInt32;

namespace {
// The languages looked up after the selected one.
const std::u16string& FirstDefault() {
  static const std::u16string language = u"en";
  return language;
}
const std::u16string& SecondDefault() {
  static const std::u16string language = u"en-TT";
  return language;
}

// A stored pair: two strings of at least one byte each.
constexpr std::size_t kMinPairBytes = 2;

void WriteMap(CArchive& ar, const std::map<std::u16string, std::u16string>& map) {
  WriteInt32(ar, static_cast<std::int32_t>(map.size()));
  for (const auto& [language, text] : map) {
    ar.WriteWideString(language);
    ar.WriteWideString(text);
  }
}

bool PruneMap(std::map<std::u16string, std::u16string>& map, const std::u16string& language) {
  if (language != FirstDefault() && map.contains(language)) {
    // The wanted language stays, even when it is one of the fallbacks ("en-TT").
    for (const std::u16string* fallback : {&FirstDefault(), &SecondDefault()}) {
      if (language != *fallback) map.erase(*fallback);
    }
    return true;
  }
  if (map.contains(FirstDefault())) {
    map.erase(SecondDefault());
    return true;
  }
  return false;
}
}  // namespace

CLabels::CLabels() = default;
CLabels::CLabels(const CLabels& other) { *this = other; }

CLabels& CLabels::operator=(const CLabels& other) {
  if (this == &other) return *this;
  m_language = other.m_language;
  m_labels = other.m_labels;
  m_descriptions = other.m_descriptions;
  return *this;
}

CLabels::~CLabels() = default;

void CLabels::Clear() {
  m_language.clear();
  m_labels.clear();
  m_descriptions.clear();
}

bool CLabels::SetLanguage(const std::u16string& language) {
  m_language = language;
  return true;
}

bool CLabels::IsKnownLanguage(const std::u16string& language) const {
  return language == m_language || language == FirstDefault() || language == SecondDefault();
}

bool CLabels::SetLabel(const std::u16string& language, const std::u16string& text, bool onlyKnownLanguages) {
  if (!onlyKnownLanguages || IsKnownLanguage(language)) m_labels[language] = text;
  return true;
}

bool CLabels::SetDescription(const std::u16string& language, const std::u16string& text, bool onlyKnownLanguages) {
  if (!onlyKnownLanguages || IsKnownLanguage(language)) m_descriptions[language] = text;
  return true;
}

bool CLabels::SetLabel(const std::u16string& language, std::u16string&& text, bool onlyKnownLanguages) {
  if (!onlyKnownLanguages || IsKnownLanguage(language)) m_labels[language] = std::move(text);
  return true;
}

bool CLabels::SetDescription(const std::u16string& language, std::u16string&& text, bool onlyKnownLanguages) {
  if (!onlyKnownLanguages || IsKnownLanguage(language)) m_descriptions[language] = std::move(text);
  return true;
}

std::u16string CLabels::Lookup(const TextMap& map) const {
  for (const std::u16string* language : {&m_language, &FirstDefault(), &SecondDefault()}) {
    const auto found = map.find(*language);
    if (found != map.end() && !found->second.empty()) return found->second;
  }
  return {};
}

std::u16string CLabels::GetLabel() const { return Lookup(m_labels); }
std::u16string CLabels::GetDescription() const { return Lookup(m_descriptions); }

std::u16string CLabels::GetLabelForLanguage(const std::u16string& language) const {
  const auto found = m_labels.find(language);
  return found == m_labels.end() ? std::u16string() : found->second;
}

std::u16string CLabels::GetDescriptionForLanguage(const std::u16string& language) const {
  const auto found = m_descriptions.find(language);
  return found == m_descriptions.end() ? std::u16string() : found->second;
}

bool CLabels::AppendToAllLabels(const std::u16string& suffix) {
  for (auto& entry : m_labels) entry.second += suffix;
  return true;
}

bool CLabels::PruneFallbacks(const std::u16string& language) {
  const bool labels = PruneMap(m_labels, language);
  const bool descriptions = PruneMap(m_descriptions, language);
  return labels || descriptions;
}

void CLabels::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWideString(m_language);
    WriteMap(ar, m_labels);
    WriteMap(ar, m_descriptions);
    return;
  }
  Clear();
  m_language = ar.ReadWideString();
  for (TextMap* map : {&m_labels, &m_descriptions}) {
    const std::int32_t count = ReadCount(ar, kMinPairBytes);
    for (std::int32_t i = 0; i < count; ++i) {
      std::u16string language = ar.ReadWideString();
      std::u16string text = ar.ReadWideString();
      if (IsKnownLanguage(language)) (*map)[language] = std::move(text);
    }
  }
}
