#pragma once
// Label and description texts of a model object per language, looked up in the selected language and
// then in "en" and "en-TT".
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CArchive;

class CLabels {
 public:
  // One text: its language and the text.
  using Text = std::pair<std::u16string, std::u16string>;
  // The texts of one kind in the order of their languages (as a sorted map would give them).
  class TextRange {
   public:
    TextRange(const Text* first, const Text* last) : m_first(first), m_last(last) {}
    const Text* begin() const { return m_first; }
    const Text* end() const { return m_last; }
    std::size_t size() const { return static_cast<std::size_t>(m_last - m_first); }
    bool empty() const { return m_first == m_last; }

   private:
    const Text* m_first;
    const Text* m_last;
  };

  CLabels();
  CLabels(const CLabels& other);
  CLabels& operator=(const CLabels& other);
  // A moved-from object holds no text.
  CLabels(CLabels&& other) noexcept;
  CLabels& operator=(CLabels&& other) noexcept;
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
  TextRange Labels() const { return TextRange(Data(), Data() + m_labelCount); }
  TextRange Descriptions() const { return TextRange(Data() + m_labelCount, Data() + Count()); }

  void Serialize(CArchive& ar);

 private:
  // Nearly every object has one text: it is held in place; two or more are held together on the heap.
  // Either way the labels come first, then the descriptions, each kind in the order of its languages.
  const Text* Data() const { return m_texts.empty() ? &m_one : m_texts.data(); }
  Text* Data() { return m_texts.empty() ? &m_one : m_texts.data(); }
  std::size_t Count() const { return m_texts.empty() ? m_oneUsed : m_texts.size(); }
  bool IsKnownLanguage(const std::u16string& language) const;
  template <class T>
  bool Set(bool description, const std::u16string& language, T&& text, bool onlyKnownLanguages);
  const Text* Find(bool description, const std::u16string& language) const;
  void Erase(bool description, const std::u16string& language);
  std::u16string Lookup(bool description) const;
  bool Prune(bool description, const std::u16string& language);

  Text m_one;
  std::vector<Text> m_texts;
  std::uint32_t m_labelCount = 0;
  std::uint32_t m_oneUsed = 0;
  std::u16string m_language;
};
