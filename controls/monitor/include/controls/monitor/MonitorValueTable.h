#pragma once
// The value of an enumerated controller object as the monitor shows it: the object's value and its allowed
// values, each with a symbolic id, the value's text and the label the pages show for it. The monitor logic
// fills one per such object and copies it into the view's configuration; the page logic looks labels up in
// it, on the user-interface thread only (no lock).
#include <cstdint>
#include <map>
#include <string>

class CMonitorValueTable {
 public:
  static constexpr std::uint16_t kUnset = 0xFFFF;
  using TextMap = std::map<std::u16string, std::u16string>;

  CMonitorValueTable() { Clear(); }

  // Unset, and no allowed values.
  void Clear();
  bool IsSet() const { return m_wValue != kUnset; }
  std::uint16_t GetValue() const { return m_wValue; }
  void SetValue(std::uint16_t value) { m_wValue = value; }

  // The label and value text of `id`, replaced when the id is there already; the value text names the id
  // from now on (an old value text of the id keeps naming it too).
  void Add(const std::u16string& id, const std::u16string& valueText, const std::u16string& label);
  // Equal values (this one set), the same labels in the same order and the same value texts; which id a
  // value text names is not compared.
  bool Equals(const CMonitorValueTable& other) const;
  // The label of the id that `valueText` names; false (out unchanged) unless both are found.
  bool LabelOfValue(const std::u16string& valueText, std::u16string& label) const;

  const TextMap& GetLabels() const { return m_Labels; }
  const TextMap& GetValues() const { return m_Values; }

 private:
  TextMap m_Labels;      // id -> label
  TextMap m_Values;      // id -> value text
  TextMap m_IdsByValue;  // value text -> id
  std::uint16_t m_wValue = kUnset;
};

// The text of `id` in an id -> text map; false (out unchanged) when the id is not there.
bool FindLabel(const CMonitorValueTable::TextMap& map, const std::u16string& id, std::u16string& text);
