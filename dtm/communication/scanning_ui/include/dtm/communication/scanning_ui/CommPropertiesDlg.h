#pragma once
// The communication properties dialog of a communication DTM's channel: interface, port, baud rate and
// timeout of its protocol stack on a "Settings" page (the lists from the channel's communication model),
// and the module's description, version and legal notice on an "Info" page.
#include <cstdint>

#include "common/StdString.h"
#include "fdt/ui/HelpProviders.h"
#include "platform/ui/controls.h"

class CProtocolStackCommunicationModel;

class CCommPropertiesSettingsView : public CEmbeddedDialogHelpProvider {
 public:
  CCommPropertiesSettingsView();
  void SetCommunicationModel(CProtocolStackCommunicationModel* model) { m_pModel = model; }
  // The read-only protocol ("No ProtocolStack" for an empty text).
  bool SetProtocolStack(const CStdStr<WCHAR>& text);
  bool SetSettings(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                   std::uint32_t baudrate, std::uint32_t timeout, const CStdStr<WCHAR>& passThrough);
  // The values last read from the controls; every argument may be null.
  bool GetSettings(CStdStr<WCHAR>* stack, CStdStr<WCHAR>* interfaceName, CStdStr<WCHAR>* port, std::uint32_t* baudrate,
                   std::uint32_t* timeout, CStdStr<WCHAR>* passThrough) const;
  // Rows shown or hidden; hiding the interface or baud rate row hides the protocol stack row, showing the
  // protocol stack row shows the interface row.
  void ShowReadOnlyProtocolRow(bool show);
  void ShowProtocolStackRow(bool show);
  void ShowInterfaceRow(bool show);
  void ShowBaudrateRow(bool show);
  void LayoutRows();

  BOOL OnInitDialog() override;
  // Enter and Escape in the page are the dialog's.
  void OnOK() override;
  void OnCancel() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void ApplyRowFlags();
  void FillInterfaces();
  void FillPorts();
  void FillBaudrates();
  void SelectBaudrate();
  void OnProtocolStackChosen();
  void OnInterfaceChosen();
  void OnPortChosen();
  void OnBaudrateChosen();
  void OnTimeoutLeft();
  DECLARE_MESSAGE_MAP()

 private:
  CProtocolStackCommunicationModel* m_pModel = nullptr;
  CStdStr<WCHAR> m_sProtocol;
  CStdStr<WCHAR> m_sProtocolStack;
  CStdStr<WCHAR> m_sInterface;
  CStdStr<WCHAR> m_sPort;
  std::uint32_t m_nBaudrate = 0;
  std::uint32_t m_nTimeout = 0;
  CStdStr<WCHAR> m_sPassThrough;
  int m_nShowProtocol = 1;
  int m_nShowProtocolStack = 0;
  int m_nShowInterface = 1;
  int m_nShowBaudrate = 1;
};

class CCommPropertiesInfoView : public CEmbeddedDialogHelpProvider {
 public:
  CCommPropertiesInfoView();
  void SetCommunicationModel(CProtocolStackCommunicationModel* model) { m_pModel = model; }
  // The description with " Version " and the version, and the legal notice, of the module's own file.
  void ShowVersionInformation();
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CProtocolStackCommunicationModel* m_pModel = nullptr;
  CStdStr<WCHAR> m_sLegalNotice;
  CStdStr<WCHAR> m_sDescription;
};

class CCommPropertiesCtrl : public CTabCtrl {
 public:
  CCommPropertiesSettingsView& Settings() { return m_Settings; }
  CCommPropertiesInfoView& Info() { return m_Info; }
  bool CreatePages();
  void ShowCurrentPage();
  void DestroyPages();

 private:
  CCommPropertiesSettingsView m_Settings;
  CCommPropertiesInfoView m_Info;
};

class CCommPropertiesDlg : public CDialog {
 public:
  explicit CCommPropertiesDlg(CWnd* parent = nullptr);
  bool SetText(const CStdStr<WCHAR>& caption);
  bool SetSettings(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                   std::uint32_t baudrate, std::uint32_t timeout, const CStdStr<WCHAR>& passThrough);
  CCommPropertiesSettingsView& Settings() { return m_Tab.Settings(); }
  CCommPropertiesInfoView& Info() { return m_Tab.Info(); }

  BOOL OnInitDialog() override;
  BOOL DestroyWindow() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void Layout(int cx, int cy);
  void OnSize(UINT type, int cx, int cy);
  void OnTabChanged(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  CCommPropertiesCtrl m_Tab;
  CStdStr<WCHAR> m_sCaption{u"Properties"};
};

// Installs the dialog above as the one communication channels show for "Properties", unless one is
// installed already.
void InstallCommunicationPropertiesDialog();
