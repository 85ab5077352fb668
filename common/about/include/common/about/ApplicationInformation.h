#pragma once
// The version block of a module file and the version text that names a program everywhere (window
// titles, profile and settings names, about boxes).
#include <string>
#include <vector>

#include "platform/text/wintypes.h"
#include "platform/version/version.h"

class CApplicationInformation {
 public:
  // Reads the block of `fileName`. A Windows program name ("Vantra Plandek.exe") whose base name, without
  // its extension and blanks, is the running program's file name reads the running program; any other
  // name is a path. `defaultName` is the program's name when the file has no block.
  explicit CApplicationInformation(const std::u16string& fileName, std::u16string defaultName = u"Vantra Plandek");
  // A block already read (empty: none).
  CApplicationInformation(std::vector<BYTE> block, std::u16string defaultName);
  virtual ~CApplicationInformation();

  bool HasVersionBlock() const { return !m_Block.empty(); }
  // The first language and code page of the translation table, "%04x%04x"; "040904B0" without one.
  std::u16string GetTranslation() const;
  // A text of the string table under that translation; empty when missing.
  std::u16string GetStringValue(const std::u16string& name) const;
  // "InternalName", a blank and the file version: all four numbers when `allFour` is set or the fourth is
  // not 0, else major.minor, followed by " Revision <third>" when `withRevision` is set. The default name
  // alone without a block.
  std::u16string GetVersionText(bool withRevision, bool allFour) const;
  // What an about box says of the maker: "LegalCopyright", a blank and "CompanyName"; the copyright alone
  // when it already ends with the company's name.
  std::u16string GetLegalText() const;
  // The fixed part of the block (the root "\\"): file and product versions; false without a block.
  bool GetFixedFileInfo(VS_FIXEDFILEINFO& fixed) const;

  // The file a Windows program name stands for (see the constructor), as a UTF-8 path.
  static std::string ResolveModuleFile(const std::u16string& fileName);

 private:
  std::vector<BYTE> m_Block;
  std::u16string m_DefaultName;
};
