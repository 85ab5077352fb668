#pragma once
// A wizard page whose answers the test sets: whether it applies, whether it then passes the navigation on
// itself, whether its input is valid. It records its calls ("<name>:Applies(<key>)", ":SetActive", ":Next",
// ":Back", ":Validate"), and binds its three edits to the entries of `shown` in order, so the standard forms
// of the page base run as a real page's do.
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/startup/StartupWizardSheet.h"

namespace startup_pages {

struct PageScript {
  bool applies = true;
  bool passOnWhenSkipped = true;
  bool valid = true;
};

class CScriptedPage : public korvel::dtm_vantra::CStartupWizardPage {
 public:
  CScriptedPage(std::string name, std::vector<std::string>* log, bool embedded = false);

  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  bool Validate(bool report) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;

  PageScript script;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> shown;
  korvel::dtm_vantra::CStartupWizardEdit edits[3];
  CGuiParameterEdit bindings[3];

 protected:
  std::vector<std::pair<std::uint16_t, std::uint8_t>> ShownEntries() override { return shown; }
  std::vector<CGuiParameter*> Bindings() override { return {&bindings[0], &bindings[1], &bindings[2]}; }

 private:
  void Log(const std::string& call) const;
  std::string m_Name;
  std::vector<std::string>* m_pLog;
};

// A table of scripted pages named "P<number>" for the sheet, in the order given (a row 24 is the real summary
// when `summary` is set); the sheet makes the pages, the test reaches them through Page before it attaches
// the sheet. The table must outlive the sheet.
class ScriptedTable {
 public:
  explicit ScriptedTable(const std::vector<int>& numbers, bool summary = false);
  std::span<const korvel::dtm_vantra::StartupPageRow> Rows() const { return m_Rows; }
  // The page the last sheet made for a number, with its script applied before the sheet asks it.
  static CScriptedPage* Page(korvel::dtm_vantra::CStartupWizardSheet& sheet, int number);

 private:
  std::vector<korvel::dtm_vantra::StartupPageRow> m_Rows;
};

// The log every scripted page of the tables made from now on writes to.
void SetScriptedLog(std::vector<std::string>* log);

}  // namespace startup_pages

namespace startup_pages {

// Stand-ins of the wizards whose sheets live elsewhere: each records its caption and answers `attaches`.
struct RecordingSheets {
  static std::vector<std::u16string>& Captions();
  static bool& Attaches();
  static bool Run(CDtmVantraDeviceTypeImpl& owner, const CStdStr<WCHAR>& caption);
};

}  // namespace startup_pages
