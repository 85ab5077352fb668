#pragma once
// The choice among the firmware entries of one package: the entries whose manifests read, sorted by name,
// with the version words, meaning and date of the selected one and its read-me text. The dialog opens the
// package itself (in Init and for the read-me), so the caller closes its own reader before showing it.
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/support/FirmwareInfo.h"
#include "platform/ui/dialog.h"

class CSelectFirmwareInfoDlg : public CDialog {
 public:
  explicit CSelectFirmwareInfoDlg(CWnd* parent = nullptr);

  // Reads the package's entries and their manifests; a package that cannot be opened leaves the lists
  // empty. Call before DoModal.
  void Init(const std::u16string& packagePath);
  // The name chosen with OK; a null pointer is ignored.
  void GetChosenFirmware(std::u16string* name) const;

  const std::vector<std::u16string>& GetFirmwareNames() const { return m_FirmwareNames; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 protected:
  void OnSelectionClosed();
  void OnReadMe();
  DECLARE_MESSAGE_MAP()

 private:
  // The chosen name and the six texts from the entry now selected in the list.
  void ShowSelected();

  std::u16string m_sApplicationNumber;
  std::u16string m_sApplicationVersion;
  std::u16string m_sDate;
  std::u16string m_sHardwareVersion;
  std::u16string m_sMeaning;
  std::u16string m_sSoftwareVersion;
  int m_nSelected = -1;
  std::u16string m_sChosenFirmware;
  std::u16string m_sPackagePath;
  std::vector<std::u16string> m_FirmwareNames;
  std::vector<std::unique_ptr<CFirmwareInfo>> m_FirmwareInfos;  // parallel to the names
};
