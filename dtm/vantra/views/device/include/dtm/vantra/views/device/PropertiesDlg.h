#pragma once
// The dialog of the DTM's configuration function: the four version words of the firmware the DTM is
// adjusted to (the controller's) and the firmware package it uses, with a browse button that takes another
// package only when its firmware has exactly the same four words. The caller reads the path after OK.
#include <string>

#include "dtm/vantra/support_ui/ControlAnchors.h"
#include "dtm/vantra/support_ui/HelpProviders.h"

class CDtmFunctionBaseImpl;
class CDtmVantraApplicationAdjustment;
class CDtmVantraDeviceTypeImpl;

class CPropertiesDlg : public CExtStandaloneResizableDialogHelpProvider {
 public:
  explicit CPropertiesDlg(CWnd* parent = nullptr);

  void Init(CDtmFunctionBaseImpl* function, CDtmVantraDeviceTypeImpl* deviceType, const std::u16string& path);
  // The package path as the dialog has it now; 1.
  int GetFirmwareFile(std::u16string* path) const;

  BOOL OnInitDialog() override;
  void OnBrowse();
  void OnSize(UINT type, int cx, int cy);

 private:
  CDtmFunctionBaseImpl* m_pFunction = nullptr;
  CDtmVantraDeviceTypeImpl* m_pDeviceType = nullptr;
  CDtmVantraApplicationAdjustment* m_pAdjustment = nullptr;
  std::u16string m_sCaption;
  std::u16string m_sFirmwareFile;
  CControlAnchors m_Anchors;

  DECLARE_MESSAGE_MAP()
};
