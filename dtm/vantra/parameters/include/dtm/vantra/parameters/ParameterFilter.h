#pragma once
// Which parameters of a dictionary are shown. A new filter passes everything; a named filter shows only
// what it lists: (index, subindex) pairs of plain parameters and the indexes of structured parameters,
// with their unique ids. The filter has an archive form (filter files) and an XML form (the DTM's
// configuration document and the filter handed to the controls).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CArchive;
class CXmlReader;
class CXmlDocumentWriter;

class CParameterFilter {
 public:
  CParameterFilter() = default;
  CParameterFilter(const CParameterFilter&) = default;
  CParameterFilter& operator=(const CParameterFilter&) = default;
  virtual ~CParameterFilter() = default;

  // Empties the lists; name, description and the pass-all flag stay.
  void Clear();
  // Sets the name and stops passing everything.
  void SetName(const std::u16string& name);
  void SetDescription(const std::u16string& description) { m_description = description; }
  std::u16string GetName() const { return m_name; }
  std::u16string GetDescription() const { return m_description; }
  bool PassesAll() const { return m_passAll; }
  // Passes every parameter again and forgets what it listed.
  void ShowAll();

  bool IsVisible(std::uint16_t index, std::uint8_t subIndex) const;
  bool IsStructuredIndex(std::uint16_t index) const;
  bool IsVisibleParameter(std::uint16_t index, std::uint8_t subIndex) const;
  bool ContainsVisibleUniqueId(const std::u16string& uniqueId) const;
  bool ContainsStructuredUniqueId(const std::u16string& uniqueId) const;

  bool AddVisibleParameter(const std::u16string& uniqueId, std::uint16_t index, std::uint8_t subIndex);
  // Both texts hexadecimal with "0x" (16 and 8 bits); false and nothing added when either does not parse.
  bool AddVisibleParameterText(const std::u16string& indexText, const std::u16string& subIndexText);
  bool AddStructuredParameter(const std::u16string& uniqueId, std::uint16_t index);
  bool AddStructuredParameterText(const std::u16string& uniqueId, const std::u16string& indexText);
  bool RemoveVisibleParameter(const std::u16string& uniqueId, std::uint16_t index, std::uint8_t subIndex);
  bool RemoveStructuredIndex(std::uint16_t index);
  bool RemoveStructuredParameter(std::uint16_t index);

  const std::map<std::uint16_t, std::vector<std::uint8_t>>& GetVisibleParameters() const { return m_visible; }
  const std::vector<std::u16string>& GetVisibleUniqueIds() const { return m_visibleIds; }
  const std::vector<std::uint16_t>& GetStructuredIndexes() const { return m_structured; }
  const std::vector<std::u16string>& GetStructuredUniqueIds() const { return m_structuredIds; }

  void Serialize(CArchive& ar);
  // The n-th "ParameterFilter" child of the reader's current element. An element without its index (or
  // subindex) is skipped and makes the answer false.
  bool ReadXml(CXmlReader& reader, int n);
  bool WriteXml(CXmlDocumentWriter& writer) const;
  // A whole document (declaration and the "ParameterFilter" element) as text.
  bool GetXmlText(std::u16string* text) const;

 private:
  bool m_passAll = true;
  std::u16string m_name;
  std::u16string m_description;
  std::map<std::uint16_t, std::vector<std::uint8_t>> m_visible;
  std::vector<std::u16string> m_visibleIds;
  std::vector<std::uint16_t> m_structured;
  std::vector<std::u16string> m_structuredIds;
};
