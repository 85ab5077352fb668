#pragma once
// The variables of a PLC program, read from the program's "VariableInfo.xml": a root element of any name
// holding "Variable" elements with the attributes "Name", "Type" and "SelectionAddress". The PLC gateway
// looks variables up by name; what the type text and the selection address mean is its business.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/StdString.h"

class CXmlReader;

class CVariable {
 public:
  virtual ~CVariable() = default;

  // Fills the variable from the current "Variable" element: missing texts are empty, a missing
  // "SelectionAddress" is 0. Numbers are decimal, or hexadecimal after "0x" or "#x".
  bool Read(CXmlReader& reader);

  CStdStr<WCHAR> m_Name;
  CStdStr<WCHAR> m_Type;
  std::int64_t m_SelectionAddress = 0;
};

class CVariableInfoFile {
 public:
  // How deep below the given directory the file is looked for.
  static constexpr int kMaxDepth = 16;

  virtual ~CVariableInfoFile() = default;

  // Finds the file below `directory`, loads it and appends its variables to those already held.
  bool Load(const CStdStr<WCHAR>& directory);
  // The first file below `directory` whose path ends with "VariableInfo.xml" (in that letter case).
  // Entries are visited in name order without regard to case, each directory at once when met (depth
  // first); links to directories are not followed. A directory given with '\\' separators is accepted.
  static bool FindFile(const CStdStr<WCHAR>& directory, CStdStr<WCHAR>* path);
  // Appends a variable for every "Variable" child of the root element, in file order.
  bool ReadVariables(CXmlReader& reader);
  // The first variable of that name (case-sensitive, whole text); null when there is none.
  const CVariable* FindVariable(const CStdStr<WCHAR>& name) const;

  const std::vector<std::unique_ptr<CVariable>>& Variables() const { return m_Variables; }

 private:
  std::vector<std::unique_ptr<CVariable>> m_Variables;
};
