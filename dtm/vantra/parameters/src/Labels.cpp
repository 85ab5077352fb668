#include "dtm/vantra/parameters/Labels.h"

#include <algorithm>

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

void WriteTexts(CArchive& ar, CLabels::TextRange texts) {
  WriteInt32(ar, static_cast<std::int32_t>(texts.size()));
  for (const auto& [language, text] : texts) {
    ar.WriteWideString(language);
    ar.WriteWideString(text);
  }
}
}  // namespace

CLabels::CLabels() = default;

CLabels::CLabels(const CLabels& other)
    : m_one(other.m_one),
      m_texts(other.m_texts),
      m_labelCount(other.m_labelCount),
      m_oneUsed(other.m_oneUsed),
      m_language(other.m_language) {}

CLabels& CLabels::operator=(const CLabels& other) {
  if (this == &other) return *this;
  m_language = other.m_language;
  m_one = other.m_one;
  m_texts = other.m_texts;
  m_labelCount = other.m_labelCount;
  m_oneUsed = other.m_oneUsed;
  return *this;
}

CLabels::CLabels(CLabels&& other) noexcept
    : m_one(std::move(other.m_one)),
      m_texts(std::move(other.m_texts)),
      m_labelCount(other.m_labelCount),
      m_oneUsed(other.m_oneUsed),
      m_language(std::move(other.m_language)) {
  other.Clear();
}

CLabels& CLabels::operator=(CLabels&& other) noexcept {
  if (this == &other) return *this;
  m_language = std::move(other.m_language);
  m_one = std::move(other.m_one);
  m_texts = std::move(other.m_texts);
  m_labelCount = other.m_labelCount;
  m_oneUsed = other.m_oneUsed;
  other.Clear();
  return *this;
}

CLabels::~CLabels() = default;

void CLabels::Clear() {
  m_language.clear();
  m_one = Text();
  m_texts.clear();
  m_labelCount = 0;
  m_oneUsed = 0;
}

bool CLabels::SetLanguage(const std::u16string& language) {
  m_language = language;
  return true;
}

bool CLabels::IsKnownLanguage(const std::u16string& language) const {
  return language == m_language || language == FirstDefault() || language == SecondDefault();
}

const CLabels::Text* CLabels::Find(bool description, const std::u16string& language) const {
  const TextRange range = description ? Descriptions() : Labels();
  for (const Text& text : range) {
    if (text.first == language) return &text;
  }
  return nullptr;
}

// Replaces the text of that language, or inserts it where its language sorts.
template <class T>
bool CLabels::Set(bool description, const std::u16string& language, T&& text, bool onlyKnownLanguages) {
  if (onlyKnownLanguages && !IsKnownLanguage(language)) return true;
  if (const Text* found = Find(description, language)) {
    const_cast<Text*>(found)->second = std::forward<T>(text);
    return true;
  }
  const TextRange range = description ? Descriptions() : Labels();
  const Text* at = std::find_if(range.begin(), range.end(), [&](const Text& held) { return language < held.first; });
  const std::size_t position = static_cast<std::size_t>(at - Data());
  if (Count() == 0) {
    m_one.first = language;
    m_one.second = std::forward<T>(text);
    m_oneUsed = 1;
  } else {
    if (m_texts.empty()) {
      m_texts.reserve(2);
      m_texts.push_back(std::move(m_one));
      m_one = Text();
      m_oneUsed = 0;
    }
    m_texts.insert(m_texts.begin() + static_cast<std::ptrdiff_t>(position), Text(language, std::forward<T>(text)));
  }
  if (!description) ++m_labelCount;
  return true;
}

void CLabels::Erase(bool description, const std::u16string& language) {
  const Text* found = Find(description, language);
  if (found == nullptr) return;
  if (m_texts.empty()) {
    m_one = Text();
    m_oneUsed = 0;
  } else {
    m_texts.erase(m_texts.begin() + (found - m_texts.data()));
  }
  if (!description) --m_labelCount;
}

bool CLabels::SetLabel(const std::u16string& language, const std::u16string& text, bool onlyKnownLanguages) {
  return Set(false, language, text, onlyKnownLanguages);
}

bool CLabels::SetDescription(const std::u16string& language, const std::u16string& text, bool onlyKnownLanguages) {
  return Set(true, language, text, onlyKnownLanguages);
}

bool CLabels::SetLabel(const std::u16string& language, std::u16string&& text, bool onlyKnownLanguages) {
  return Set(false, language, std::move(text), onlyKnownLanguages);
}

bool CLabels::SetDescription(const std::u16string& language, std::u16string&& text, bool onlyKnownLanguages) {
  return Set(true, language, std::move(text), onlyKnownLanguages);
}

std::u16string CLabels::Lookup(bool description) const {
  for (const std::u16string* language : {&m_language, &FirstDefault(), &SecondDefault()}) {
    const Text* found = Find(description, *language);
    if (found != nullptr && !found->second.empty()) return found->second;
  }
  return {};
}

std::u16string CLabels::GetLabel() const { return Lookup(false); }
std::u16string CLabels::GetDescription() const { return Lookup(true); }

std::u16string CLabels::GetLabelForLanguage(const std::u16string& language) const {
  const Text* found = Find(false, language);
  return found == nullptr ? std::u16string() : found->second;
}

std::u16string CLabels::GetDescriptionForLanguage(const std::u16string& language) const {
  const Text* found = Find(true, language);
  return found == nullptr ? std::u16string() : found->second;
}

bool CLabels::AppendToAllLabels(const std::u16string& suffix) {
  for (std::uint32_t i = 0; i < m_labelCount; ++i) Data()[i].second += suffix;
  return true;
}

bool CLabels::Prune(bool description, const std::u16string& language) {
  if (language != FirstDefault() && Find(description, language) != nullptr) {
    // The wanted language stays, even when it is one of the fallbacks ("en-TT").
    for (const std::u16string* fallback : {&FirstDefault(), &SecondDefault()}) {
      if (language != *fallback) Erase(description, *fallback);
    }
    return true;
  }
  if (Find(description, FirstDefault()) != nullptr) {
    Erase(description, SecondDefault());
    return true;
  }
  return false;
}

bool CLabels::PruneFallbacks(const std::u16string& language) {
  const bool labels = Prune(false, language);
  const bool descriptions = Prune(true, language);
  return labels || descriptions;
}

void CLabels::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWideString(m_language);
    WriteTexts(ar, Labels());
    WriteTexts(ar, Descriptions());
    return;
  }
  Clear();
  m_language = ar.ReadWideString();
  for (const bool description : {false, true}) {
    const std::int32_t count = ReadCount(ar, kMinPairBytes);
    for (std::int32_t i = 0; i < count; ++i) {
      std::u16string language = ar.ReadWideString();
      std::u16string text = ar.ReadWideString();
      if (IsKnownLanguage(language)) Set(description, language, std::move(text), false);
    }
  }
}
