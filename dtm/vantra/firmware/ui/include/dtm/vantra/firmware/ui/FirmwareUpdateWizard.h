#pragma once
// The firmware update wizard: a modal wizard sheet over the device type with four pages (the warning, the
// update options, the firmware selection and the download). The sheet checks the controller before it may
// show, keeps a read copy of the controller's parameters and the digital input function mask 0x4122/2 at 0
// while it runs, lists the packages of the frame's firmware pool for the controller's hardware, and runs the
// update's three processes: the parameter backup into a temporary parameter file, the firmware download
// through the device type's download host, and the restore of the backup or of the default parameters.
//
// The user's parameters are never lost: no download starts after a backup that failed, and the backup file is
// deleted only after a successful restore or when no download was started; otherwise the result names it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/description/InputsOutputs.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "dtm/vantra/support_ui/BlinkingStatic.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "platform/com/guid.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

class CDownloadHost;
class CDownloadWndCallback;
class CDtmVantraDeviceTypeImpl;
class CParameterExportImportManager;
class CParameterExportImportWndCallback;
class CFirmwareUpdateWizardSheet;

// The base of the four pages: the side picture and the title in the sheet's title font.
class CFirmwareUpdatePage : public CExtPropertyPageHelpProvider {
 public:
  explicit CFirmwareUpdatePage(UINT templateId) : CExtPropertyPageHelpProvider(templateId) {}
  BOOL OnInitDialog() override;
  CFirmwareUpdateWizardSheet* Sheet() const;
};

class CFirmwareUpdateWizardIntro : public CFirmwareUpdatePage {
 public:
  CFirmwareUpdateWizardIntro();
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;

 protected:
  void OnConfirm();
  DECLARE_MESSAGE_MAP()
};

class CFirmwareUpdateWizardOptions : public CFirmwareUpdatePage {
 public:
  CFirmwareUpdateWizardOptions();
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  // The information icon's tooltip lines for a package's words.
  static std::u16string TooltipText(const CFirmwareInfo& latest);
};

class CFirmwareUpdateWizardSelection : public CFirmwareUpdatePage {
 public:
  CFirmwareUpdateWizardSelection();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  // The value chosen in a combo box (0 for none or "-").
  WORD ChosenValue(int combo) const;
  WORD ChosenHardwareVersion() const { return m_wChosenHardware; }

 protected:
  void OnCombo();
  void OnApplicationNumber();
  void OnApplicationVersion();
  void OnCustomized();
  void OnInformation();
  void OnBrowse();
  DECLARE_MESSAGE_MAP()

 private:
  // Refills the combos from `first` on (0: all three) and the hardware version, each keeping its choice or
  // taking the controller's value.
  void Refill(int first);
  void FillCombo(int combo, const std::vector<WORD>& values, WORD preferred);
  void ApplyLayout();
  void Choose(int combo, WORD value);

  WORD m_wDevice[4] = {0, 0, 0, 0};  // software, hardware, application number, application version
  bool m_bDeviceRead = false;
  WORD m_wChosenHardware = 0;
  bool m_bLayoutTaken = false;
  // The controls' places as laid out: the application number, application version, software and hardware
  // rows, each label, controller's value, arrow and choice.
  CRect m_Rows[4][4];
};

class CFirmwareUpdateWizardDownload : public CFirmwareUpdatePage {
 public:
  enum Phase { kIdle = 0, kBackup = 1, kDownload = 2, kRestore = 3, kFinished = 4 };
  CFirmwareUpdateWizardDownload();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;
  BOOL OnQueryCancel() override;

  int GetPhase() const { return m_nPhase; }
  // The run's parameter mode (Start takes it from the sheet).
  int GetMode() const { return m_nMode; }
  void SetMode(int mode) { m_nMode = mode; }
  int GetDownloadResult() const { return m_nDownloadResult; }
  int GetParameterResult() const { return m_nParameterResult; }
  bool IsCritical() const { return m_bCritical; }
  CBlinkingStatic& GetWarning() { return m_Warning; }

 protected:
  void OnStart();
  void OnHistory();
  LRESULT OnDownloadStart(WPARAM, LPARAM);
  LRESULT OnDownloadEnd(WPARAM, LPARAM);
  LRESULT OnCriticalStart(WPARAM, LPARAM);
  LRESULT OnCriticalStop(WPARAM, LPARAM);
  LRESULT OnProgress(WPARAM, LPARAM);
  LRESULT OnDownloadText(WPARAM, LPARAM);
  LRESULT OnParameterStart(WPARAM, LPARAM);
  LRESULT OnParameterEnd(WPARAM, LPARAM);
  LRESULT OnParameterText(WPARAM, LPARAM);
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  DECLARE_MESSAGE_MAP()

 private:
  void ProcessStarted();
  void Finish(bool deleteBackup);
  void ShowResult();
  void SetProgress(int perMille);
  void EnableControls(bool enable);

  int m_nPhase = kIdle;
  int m_nDownloadResult = 1;
  int m_nParameterResult = 1;
  int m_nMode = 1;
  bool m_bHasRun = false;
  bool m_bCritical = false;
  bool m_bBackupFailed = false;
  CBlinkingStatic m_Warning;
  CProgressCtrl m_Progress;
  CFont m_BoldFont;
};

class CFirmwareUpdateWizardSheet : public CExtPropertySheetHelpProvider {
 public:
  enum FirmwareMode { kLatestFirmware = 0, kSelectFirmware = 1 };
  enum ParameterMode { kKeepParameters = 0, kDefaultParameters = 1 };
  static constexpr std::uint16_t kDigitalMaskIndex = 0x4122;
  static constexpr std::uint8_t kDigitalMaskSubIndex = 2;

  explicit CFirmwareUpdateWizardSheet(const std::u16string& caption, CWnd* parent = nullptr);
  ~CFirmwareUpdateWizardSheet() override;

  // The checks and the read copy; 1 when the wizard may show, 0 (with the box shown) when not.
  int Init(CDtmVantraDeviceTypeImpl* deviceType);
  bool CheckConnection(bool quiet);
  bool CheckDisableState();
  // `selector` 1 before a download, 0 before a backup, the finish and a close.
  bool CheckDigitalInputs(int selector);
  // The controller answers its statusword (its firmware runs).
  bool ControllerAnswers();
  // The copy read from the controller; false, nothing read, while the controller does not answer.
  bool ReadParameterCopy();
  bool SaveDeviceSetting();
  bool RestoreDeviceSetting(bool restore);
  std::uint16_t GetSavedDeviceSetting() const { return m_wSavedSetting; }

  // The frame's firmware pool for one hardware version, read once per version.
  void RefreshPackageList(WORD hardwareVersion);
  // The latest package for the controller's hardware version and application number: the highest software
  // version, then the highest application version. The words of the controller's hardware and application
  // number are answered in any case; true when a package was found.
  bool FindLatestFirmware(WORD* software, WORD* hardware, WORD* applicationNumber, WORD* applicationVersion);
  bool HasLatestFirmware();
  std::vector<const CFirmwareInfo*> CollectCandidates(WORD hardwareVersion, bool customized);
  bool SelectPackage(WORD software, WORD hardware, WORD applicationNumber, WORD applicationVersion);
  const CFirmwareInfo& GetSelectedPackage() const { return m_Selected; }
  // The package's manifest; false, nothing half-read handed out, when it cannot be read.
  bool ReadPackageInfo(const std::u16string& path, CFirmwareInfo* info);
  bool RegisterPackage(const CFirmwareInfo& info);
  bool ShowFirmwareInformation(const std::u16string& caption);
  const std::vector<std::unique_ptr<CFirmwareInfo>>& GetPackages() const { return m_Packages; }
  // The controller's four words (0x5002/1-4).
  bool ReadControllerVersions(WORD words[4]);
  // The controller runs the firmware of the package the DTM is adjusted to.
  bool IsAdjustedFirmware();

  // The processes; each points its callback at the page's window first.
  bool StartBackup(CWnd* page, bool showMessages);
  bool StartRestore(CWnd* page, bool showMessages);
  bool StartFirmwareDownload(CWnd* page, bool showMessages);
  bool RestoreDefaults();
  void ClearProcessHistories();
  bool DeleteBackupFile();
  bool BackupFileExists() const;
  const std::u16string& GetBackupFilePath() const { return m_sBackupPath; }
  // The temporary folder with one separator, "VantraParameter_", the GUID's text and ".vtc"; no GUID text
  // for the null GUID.
  static std::u16string MakeBackupFilePath(const std::string& temporaryFolder, const GUID& guid);
  // The file created new and readable by its owner only; false when the name exists or cannot be created.
  static bool CreateBackupFile(const std::u16string& path);

  int GetFirmwareMode() const { return m_nFirmwareMode; }
  void SetFirmwareMode(int mode) { m_nFirmwareMode = mode; }
  // The stored mode with the standard download, else the default parameters.
  int GetParameterMode();
  int GetStoredParameterMode() const { return m_nParameterMode; }
  void SetParameterMode(int mode) { m_nParameterMode = mode; }
  void EnableClose(bool enable);
  bool IsCloseEnabled() const { return m_bCloseEnabled; }
  bool IsDownloadRunning();
  bool IsProcessRunning();
  bool IsStandardMethod();
  std::u16string GetActiveMethodName();
  // Detects the method with the wait cursor; its name, empty when none applies.
  std::u16string DetectMethodName();
  bool DetectMethodIfAuto();
  std::u16string GetDownloadText(DWORD id);
  std::u16string GetParameterText(bool backup, DWORD id);

  CDtmVantraDeviceTypeImpl* GetDeviceType() const { return m_pDeviceType; }
  CDownloadHost* GetDownloadHost() const { return m_pHost; }
  CParameterExportImportManager* GetBackupProcess() const { return m_pBackup.get(); }
  CParameterExportImportManager* GetRestoreProcess() const { return m_pRestore.get(); }
  CParameterDictionary& GetParameterCopy() { return m_Dictionary; }
  CFont* GetTitleFont() { return &m_TitleFont; }
  CFirmwareUpdateWizardIntro& GetIntro() { return m_Intro; }
  CFirmwareUpdateWizardOptions& GetOptions() { return m_Options; }
  CFirmwareUpdateWizardSelection& GetSelection() { return m_Selection; }
  CFirmwareUpdateWizardDownload& GetDownload() { return m_Download; }
  bool MayRun() const { return m_bMayRun; }
  bool IsCommunicationLost() const { return m_bCommunicationLost; }

  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  bool MayClose();
  // The copy's input functions and polarities read again from the controller; a function the controller does
  // not give counts as one that enables.
  void ReadInputFunctions();

  CFirmwareUpdateWizardIntro m_Intro;
  CFirmwareUpdateWizardOptions m_Options;
  CFirmwareUpdateWizardSelection m_Selection;
  CFirmwareUpdateWizardDownload m_Download;
  CDtmVantraDeviceTypeImpl* m_pDeviceType = nullptr;
  CDownloadHost* m_pHost = nullptr;
  std::unique_ptr<CDownloadWndCallback> m_pDownloadCallback;
  std::unique_ptr<CParameterExportImportWndCallback> m_pParameterCallback;
  std::unique_ptr<CParameterExportImportManager> m_pBackup;
  std::unique_ptr<CParameterExportImportManager> m_pRestore;
  std::u16string m_sBackupPath;
  CFont m_TitleFont;
  std::u16string m_sCaption;
  int m_nFirmwareMode = kLatestFirmware;
  int m_nParameterMode = kDefaultParameters;
  std::vector<std::unique_ptr<CFirmwareInfo>> m_Packages;
  WORD m_wCachedHardware = 0;
  CFirmwareInfo m_Selected;
  CParameterDictionary m_Dictionary;
  CInputsOutputs m_InputsOutputs;
  std::uint16_t m_wSavedSetting = 0;
  bool m_bSettingSaved = false;
  bool m_bCommunicationLost = false;
  bool m_bMayRun = false;
  bool m_bCloseEnabled = true;
  bool m_bToolOpened = false;
};

namespace korvel::dtm_vantra {
// The module's runner of the DTM function "firmwareUpdateWizard": the sheet built with the caption and, when
// its initialisation passes, shown modally as a wizard; the initialisation's answer.
bool RunFirmwareUpdateWizard(CDtmVantraDeviceTypeImpl& deviceType, const CStdStr<WCHAR>& caption);
}  // namespace korvel::dtm_vantra
