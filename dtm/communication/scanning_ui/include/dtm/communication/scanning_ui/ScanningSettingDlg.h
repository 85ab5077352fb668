#pragma once
// The scanning settings dialog: what the next scan covers (protocol stack, interface and port of the
// setting tree, or all of them), which transfer rates are tried and how many devices are expected. It
// edits a copy of the scanner's scanning setting and hands it back on OK.
#include <memory>
#include <vector>

#include "dtm/core/scanning/CommSettingTree.h"
#include "fdt/ui/HelpProviders.h"
#include "platform/ui/controls.h"
#include "platform/ui/views.h"

// The tab of the scanning methods' settings pages, with the icons of a disabled and an enabled method. No
// scanning method offers a page, so it holds none and stays hidden.
class CScanningMethodSettingTabCtrl : public CTabCtrl {
 public:
  // The two method icons (16 x 16).
  bool LoadImages();
  CImageList& GetImages() { return m_Images; }
  std::size_t GetPageCount() const { return 0; }
  // True when no page holds a disabled method (so also without pages).
  bool IsAnyMethodEnabled() const { return true; }

 private:
  CImageList m_Images;
};

class CNetworkScanningSettingDlg : public CStandaloneDialogHelpProvider {
 public:
  explicit CNetworkScanningSettingDlg(CWnd* parent = nullptr);

  // A deep copy of `setting` becomes the dialog's; false without one.
  bool SetScanningSetting(const CNetworkScanningSetting* setting);
  // The dialog's setting copied into `setting`, and whether the user changed anything; false without one.
  bool GetScanningSetting(CNetworkScanningSetting* setting, bool* changed) const;
  const CNetworkScanningSetting& GetSetting() const { return *m_pSetting; }

  virtual bool UpdateVisibility();

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  CCommSettingTree* Tree() const { return m_pSetting ? m_pSetting->GetTree() : nullptr; }
  // The selection cascade from one level down to the transfer rates.
  void FillProtocolStacks();
  void FillInterfaces();
  void FillPorts();
  void FillTransferRates();
  // Check marks of the rate list from the tree (only the automatic rate's row when there is one).
  void RefreshRateChecks();
  void ApplyRateRow(int row);
  void Layout();
  bool IsChecked(int id) const;
  void SetChecked(int id, bool checked);
  void EnableControl(int id, bool enable);
  void ShowControl(int id, bool show);
  CStdStr<WCHAR> ComboSelection(int id) const;

  void OnProtocolStackEdit();
  void OnInterfaceEdit();
  void OnPortEdit();
  void OnNumberOfDevicesLeft();
  void OnRateListChanged(NMHDR* header, LRESULT* result);
  void OnRateListClick(NMHDR* header, LRESULT* result);
  void OnContextMenu(CWnd* window, CPoint point);
  DECLARE_MESSAGE_MAP()

  int m_nTabVisible = 1;
  int m_nRateListVisible = 1;
  int m_nNumberVisible = 1;
  std::unique_ptr<CNetworkScanningSetting> m_pSetting;
  int m_nNumberOfDevices = 0;
  CScanningMethodSettingTabCtrl m_MethodTab;
  CListCtrl m_RateList;
  CSpinButtonCtrl m_DevicesSpin;
  bool m_bRefreshingRates = false;
  int m_nChanged = 0;
};

// The one the scanning dialog opens.
class CDirectNetworkScanningSettingDlg : public CNetworkScanningSettingDlg {
 public:
  using CNetworkScanningSettingDlg::CNetworkScanningSettingDlg;
};
