/*
 * Answers requests for user interaction in firmware file handling by running modal dialogs. An
 * object registers itself through SetFirmwareFileUserInterface for its lifetime and puts the
 * former interface back when destroyed. The methods follow one pattern: build a local dialog, hand
 * over the input, run it and copy results out according to how it ended. Wait cursors are the
 * exception, being kept on a stack between calls.
 */
#include "dtm/vantra/firmware/ui/FirmwareFileDialogs.h"

#include "dtm/vantra/exchange/ui/ExchangeDialogs.h"
#include "dtm/vantra/firmware/ui/BrowseFirmwareFileDlg.h"
#include "dtm/vantra/firmware/ui/SelectFirmwareInfoDlg.h"
#include "dtm/vantra/support_ui/FileViewers.h"
#include "dtm/vantra/support_ui/ProgressDlg.h"
#include "platform/ui/app.h"

// The previous interface is remembered so that objects can nest; they must be destroyed in reverse
// order of creation for the right one to be restored.
CFirmwareFileDialogs::CFirmwareFileDialogs() : m_pPrevious(SetFirmwareFileUserInterface(this)) {}

CFirmwareFileDialogs::~CFirmwareFileDialogs() {
  while (!m_WaitCursors.empty()) EndWait();
  SetFirmwareFileUserInterface(m_pPrevious);
}

// True means both that the user confirmed and that a name was chosen; an empty choice counts as
// none.
bool CFirmwareFileDialogs::ChooseFirmware(const std::u16string& packagePath, std::u16string& chosen) {
  CSelectFirmwareInfoDlg dialog;
  dialog.Init(packagePath);
  if (dialog.DoModal() != IDOK) return false;
  dialog.GetChosenFirmware(&chosen);
  return !chosen.empty();
}

bool CFirmwareFileDialogs::ShowTextDocument(const std::u16string& name, CFile& file, const std::u16string& caption) {
  CShowFileContentDlg viewer;
  // The viewer receives the address of the caller's file. DoModal returns only when the dialog has
  // ended, so the file has to stay valid just for this call.
  viewer.SetDocument(name, &file, caption);
  viewer.DoModal();
  return true;
}

bool CFirmwareFileDialogs::ShowHtmlDocument(const std::u16string& name, CFile& file, const std::u16string& caption) {
  CShowHtmlFileContentDlg viewer;
  viewer.SetDocument(name, &file, caption);
  viewer.DoModal();
  return true;
}

bool CFirmwareFileDialogs::ShowHtmlFile(const std::u16string& path, const std::u16string& caption) {
  CShowHtmlFileContentDlg viewer;
  viewer.SetDocumentUrl(path, path, caption);
  viewer.DoModal();
  return true;
}

// A cancelled dialog leaves the caller's folder unchanged.
bool CFirmwareFileDialogs::SelectFolder(const std::u16string& caption, const std::u16string& instruction,
                                        const std::u16string& start, std::u16string& folder) {
  CDirDialog dialog;
  dialog.m_strWindowTitle = caption;
  dialog.m_strTitle = instruction;
  dialog.m_strInitDir = start;
  if (!dialog.DoBrowse()) return false;
  folder = dialog.m_strPath;
  return true;
}

// Nested waits stack up, one cursor for each call, and EndWait removes the newest. A surplus
// EndWait does nothing.
void CFirmwareFileDialogs::BeginWait() { m_WaitCursors.push_back(std::make_unique<CWaitCursor>()); }

void CFirmwareFileDialogs::EndWait() {
  if (!m_WaitCursors.empty()) m_WaitCursors.pop_back();
}

bool CFirmwareFileDialogs::RunAdjustment(const std::u16string& title, const std::u16string& heading,
                                         const std::u16string& status, const std::vector<CAdjustableClass*>& steps,
                                         const CFirmwareInfo& firmware) {
  CApplicationAdjustmentDlg dialog;
  dialog.SetTitleText(title);
  dialog.SetHeadingText(heading);
  dialog.SetStatusText(status);
  dialog.SetAdjustment(&steps, &firmware);
  return dialog.DoModal() == IDOK;
}

bool CFirmwareFileDialogs::BrowseFirmwareFile(const std::u16string& familyName, const std::u16string& deviceName,
                                              const std::u16string* startFolder, CFirmwareInfo& firmware,
                                              std::u16string& folder) {
  CBrowseFirmwareFileDlg dialog;
  dialog.SetFamilyName(familyName);
  dialog.SetDeviceName(deviceName);
  dialog.SetFirmwareInfo(&firmware);
  if (startFolder != nullptr) dialog.SetFolder(*startFolder);
  const bool chosen = dialog.DoModal() == IDOK;
  // The folder is handed back even after a cancel, so the caller can start there next time. The
  // firmware record is written on OK alone, because after a cancel the dialog may hold the record
  // of a package that did not match.
  dialog.GetFolder(&folder);
  if (chosen) dialog.GetFirmwareInfo(&firmware);
  return chosen;
}
