#pragma once
// The question for the package of a controller whose firmware matches no known package: the controller's
// four version words ("device") beside those of the package the user picks ("file"), every differing word
// in red, and OK only when all four agree. The caller gets the chosen package's record and the folder the
// user ended in (also after Cancel).
#include <string>
#include <vector>

#include "dtm/vantra/support/FirmwareInfo.h"
#include "dtm/vantra/support_ui/ControlAnchors.h"
#include "dtm/vantra/support_ui/HelpProviders.h"

class CBrowseFirmwareFileDlg : public CExtStandaloneResizableDialogHelpProvider {
 public:
  explicit CBrowseFirmwareFileDlg(CWnd* parent = nullptr);

  // The controller's record (false for null); after OK the chosen package's record, with its package path
  // and entry name.
  bool SetFirmwareInfo(const CFirmwareInfo* record);
  bool GetFirmwareInfo(CFirmwareInfo* record) const;
  // The family's name in the message and the device column's header ("Device" until set).
  void SetFamilyName(const std::u16string& name) { m_sFamilyName = name; }
  // Shown in the caption after " - " when not empty.
  void SetDeviceName(const std::u16string& name) { m_sDeviceName = name; }
  // The folder the file dialog starts in (the current folder until set); after a pick the chosen file's.
  void SetFolder(const std::u16string& folder) { m_sFolder = folder; }
  bool GetFolder(std::u16string* folder) const;

  // Compares the two columns word by word; any difference says "Select a firmware file with correct
  // version." and answers false.
  bool CheckVersions();

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void OnPick();
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
  void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowWords(const int (&ids)[4], const CFirmwareInfo& record);
  // Both columns drawn anew: each word takes its colour again.
  void RedrawWords();
  // Reads the package at `path` into the dialog's record: false (after the message the failure shows)
  // when it cannot be opened, no firmware is chosen or its manifest does not read.
  bool ReadPackage(const std::u16string& path);
  // The partner of a word's field in the other column; 0 for another control.
  static int PartnerOf(int id);

  CFirmwareInfo m_Record;
  std::u16string m_sDeviceName;
  std::u16string m_sFamilyName;
  std::u16string m_sFolder;
  CControlAnchors m_Anchors;
};

// Takes write permission for the owner of a regular file the user owns ("clears its read-only attribute"),
// through the opened file and without following a link; nothing else is changed. False when the file is
// not such a file or could not be changed.
bool ClearReadOnlyAttribute(const std::u16string& path);
