#pragma once
// Label and description texts of a model object per language, looked up in the selected language and
// then in "en" and "en-TT".
#include <map>
#include <string>

class CArchive;

class CLabels {
 public:
  CLabels();
  CLabels(const CLabels& other);
  CLabels& operator=(const CLabels& other);
  CLabels(CLabels&& other) noexcept = default;
  CLabels& operator=(CLabels&& other) noexcept = default;
  virtual ~CLabels();

  void Clear();
  bool SetLanguage(const std::u16string& language);
  const std::u16string& GetLanguage() const { return m_language; }
  bool SetLabel(const std::u16string& language, const std::u16string& text, bool onlyKnownLanguages);
  bool SetDescription(const std::u16string& language, const std::u16string& text, bool onlyKnownLanguages);
  // The same, taking the text over.
  bool SetLabel(const std::u16string& language, std::u16string&& text, bool onlyKnownLanguages);
  bool SetDescription(const std::u16string& language, std::u16string&& text, bool onlyKnownLanguages);
  std::u16string GetLabel() const;
  std::u16string GetDescription() const;
  std::u16string GetLabelForLanguage(const std::u16string& language) const;
  std::u16string GetDescriptionForLanguage(const std::u16string& language) const;
  bool AppendToAllLabels(const std::u16string& suffix);
  bool PruneFallbacks(const std::u16string& language);
  // The label texts of every stored language (exact lookups of enumeration entries).
  const std::map<std::u16string, std::u16string>& Labels() const { return m_labels; }
  const std::map<std::u16string, std::u16string>& Descriptions() const { return m_descriptions; }

  void Serialize(CArchive& ar);

 private:
  using TextMap = std::map<std::u16string, std::u16string>;
  bool IsKnownLanguage(const std::u16string& language) const;
  std::u16string Lookup(const TextMap& map) const;

  TextMap m_labels;
  TextMap m_descriptions;
  std::u16string m_language;
};
