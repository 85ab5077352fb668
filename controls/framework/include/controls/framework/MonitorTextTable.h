#pragma once
// A keyed pair of text maps with a tag: one display record of the controller monitor (its implementation's
// copy and its view's copy; a new record that differs from the view's replaces it and is announced to the
// view). The monitor's code names it CMonitorLabelTable, whose Add(id, value text, label) is
// SetTexts(id, label, value text) here.
#include <map>
#include <string>

class CMonitorTextTable {
 public:
  // The tag of a cleared table.
  static constexpr int kUnset = -1;

  CMonitorTextTable() = default;

  // Both maps emptied, the tag unset.
  void Clear();
  // Sets the first map's entry of `key` to `first` and the second map's to `second`.
  void SetTexts(const std::u16string& key, const std::u16string& first, const std::u16string& second);
  void SetTag(int tag) { m_nTag = tag; }
  int GetTag() const { return m_nTag; }
  const std::map<std::u16string, std::u16string>& GetFirst() const { return m_First; }
  const std::map<std::u16string, std::u16string>& GetSecond() const { return m_Second; }

  // Equal only with the same tag, set on both (two cleared tables differ, so that the first filled table
  // always counts as a change), and the same entries in both maps, whatever order they were set in.
  friend bool operator==(const CMonitorTextTable& left, const CMonitorTextTable& right);
  friend bool operator!=(const CMonitorTextTable& left, const CMonitorTextTable& right) { return !(left == right); }

 private:
  int m_nTag = kUnset;
  std::map<std::u16string, std::u16string> m_First;
  std::map<std::u16string, std::u16string> m_Second;
};
