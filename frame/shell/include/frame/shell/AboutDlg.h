#pragma once
// The about box (dialog 100, command 57664): the program's version text with revision, its legal line
// and a hyperlink to the product page.
#include <string>

#include "common/about/StaticLink.h"
#include "platform/ui/dialog.h"

// The product and support pages of the program (build settings).
const char16_t* PlandekProductPageUrl();
const char16_t* PlandekSupportPageUrl();

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(CWnd* parent = nullptr);

  // The hyperlink's address, set before the dialog runs (empty for null).
  void SetLinkAddress(LPCWSTR address);
  const std::u16string& GetLinkAddress() const { return m_LinkAddress; }
  // The file whose version block the box shows ("Vantra Plandek.exe": the running program).
  void SetProgramFile(const std::u16string& fileName) { m_ProgramFile = fileName; }

  BOOL OnInitDialog() override;

 private:
  CStaticLink m_Link;
  std::u16string m_LinkAddress;
  std::u16string m_ProgramFile = u"Vantra Plandek.exe";
};
