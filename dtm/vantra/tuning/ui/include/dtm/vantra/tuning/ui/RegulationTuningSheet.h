#pragma once
// The regulation tuning wizard: a modal sheet over the device type that checks the controller (connected,
// disabled), works on a copy of the configuration's dictionary with a backup of the controller's values,
// holds the digital input function mask 0x4122/2 at 0 while it is open, and leads through the tuning type,
// the auto tuning page, the tuning mode and the expert tuning page. Finish writes the mask back and stores the
// parameters in the controller; Cancel writes the backup back. Around every run the sheet takes the controller
// connection from the DTM's other users and gives it back afterwards.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/description/InputsOutputs.h"
#include "dtm/vantra/online/ConnectedParameter.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/tuning/RegulationTuningManager.h"
#include "dtm/vantra/tuning/ui/ExpertRegulator.h"
#include "dtm/vantra/tuning/ui/GraphWnd.h"
#include "platform/ui/dc.h"

class CDtmVantraDeviceTypeImpl;
class CParameterConnectionManagerBase;

namespace korvel::tuning {

class CRegulationTuningSheet;
class CTuningAutoPage;

// The private message of the expert page: a watched input value arrived.
inline constexpr UINT WM_TUNING_VALUE_ARRIVED = 1126;

// The text an entry shows of its value: the allowed value's text for an entry with allowed values.
std::u16string ValueText(CParameterEntry& entry);

// The run's messages to a window, posted from the worker.
class CWindowPoster : public CTuningWindow {
 public:
  explicit CWindowPoster(HWND window = nullptr) : m_hWindow(window) {}
  void SetWindow(HWND window) { m_hWindow.store(window); }
  bool Post(unsigned message) override;

 private:
  std::atomic<HWND> m_hWindow;
};

// What the pages share: the sheet and the manager they work with, the size their dialog was made with, and
// their activation (the sheet fitted around the page, the wizard buttons, the header font).
class CTuningPage : public CExtPropertyPageHelpProvider {
 public:
  explicit CTuningPage(UINT templateId) : CExtPropertyPageHelpProvider(templateId) {}
  void SetContext(CRegulationTuningSheet* sheet, CRegulationTuningManager* manager) {
    m_pSheet = sheet;
    m_pManager = manager;
  }
  BOOL OnInitDialog() override;
  CSize GetDesignedSize() const { return m_DesignedSize; }

 protected:
  // Fits the sheet around the page at `width` x `height`, posts the wizard buttons and sets the header font.
  void Activate(int width, int height, DWORD buttons);
  // The wait cursor over the page while a run goes, but not over the button that aborts it.
  void ShowBusyCursor(bool busy, CWnd* spared);
  CRegulationTuningSheet* m_pSheet = nullptr;
  CRegulationTuningManager* m_pManager = nullptr;
  CSize m_DesignedSize;
};

class CTuningTypePage : public CTuningPage {
 public:
  CTuningTypePage();
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
};

class CTuningModePage : public CTuningPage {
 public:
  CTuningModePage();
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  // The tuning type that Next builds for the selected mode item and radio buttons.
  int SelectedTuningType() const;

 protected:
  void OnModeChanged();
  DECLARE_MESSAGE_MAP()

 private:
  // 0x4020/2 from the list and, for the item of data 2, 0x4020/3 from the checked radio button.
  void WriteSelection();
};

class CTuningExpertPage : public CTuningPage {
 public:
  CTuningExpertPage();
  ~CTuningExpertPage() override;
  void SetConnections(CParameterConnectionManagerBase* connections) { m_pConnections = connections; }
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;
  BOOL OnQueryCancel() override;
  bool IsRunning() const { return m_bRunning; }
  CExpertRegulator& GetColumn(int n) { return m_Columns[static_cast<std::size_t>(n)]; }
  // The online handlers (any thread): the value is kept for the first column and 1126 posted.
  bool OnStiffnessValue(double value);
  bool OnIxrValue(double value);

 protected:
  void OnStart();
  void OnIdentify(UINT id);
  void OnShowParameters(UINT id);
  void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  LRESULT OnTuningFinished(WPARAM, LPARAM);
  LRESULT OnStepStarted(WPARAM, LPARAM);
  LRESULT OnValueArrived(WPARAM, LPARAM);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  struct Watch {
    std::u16string invokeId;
    CConnectedParameter* parameter = nullptr;
    CExpertTuningCallback callback;
  };
  bool WatchEntry(CParameterEntry* entry, int kind);
  void DropWatches();
  void RefreshColumns();
  void RefreshControls();
  // A column made undimensioned, so that the next run identifies it again (and the cascade's speed column
  // with its current column).
  void MakeUndimensioned(int column);
  void SetBusy(bool busy);

  CParameterConnectionManagerBase* m_pConnections = nullptr;
  CExpertRegulator m_Columns[3];
  std::vector<std::unique_ptr<Watch>> m_Watches;
  std::atomic<std::int32_t> m_nOnlineStiffness{0};
  std::atomic<std::int32_t> m_nOnlineIxr{0};
  CWindowPoster m_Poster;
  bool m_bRunning = false;
};

class CRegulationTuningSheet : public CExtPropertySheetHelpProvider, private CTuningDeviceType {
 public:
  explicit CRegulationTuningSheet(const std::u16string& caption, CWnd* parent = nullptr, UINT startPage = 0);
  ~CRegulationTuningSheet() override;

  // Keeps the device type and checks that the controller answers and is disabled (the boxes say why not).
  bool Attach(CDtmVantraDeviceTypeImpl* deviceType);
  bool IsUsable() const { return m_bUsable; }
  // Takes the working copy, the backup and the manager first (with a wait cursor), then shows the sheet.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  bool CheckConnected(bool showRecoveryHint);
  bool CheckControllerDisabled();
  bool EnsureInputsDisable(bool flag);
  void EnableWizardButtons(bool enable);
  bool SetDeviceAccess(bool give);
  bool ClearObject4122(bool save);
  bool FinishTuning();
  bool WriteEntryWithReport(CParameterEntry* entry);
  CParameterEntry* GetDictionaryEntry(std::uint16_t index, int subIndex);
  CFont* GetHeaderFont() { return &m_HeaderFont; }
  CParameterEntry* GetInputEntry(int function) const;
  const std::u16string& GetInputNameA() const { return m_sNameA; }
  const std::u16string& GetInputNameB() const { return m_sNameB; }
  void ResizeToPage(CWnd* page, int width, int height);

  CRegulationTuningManager* GetManager() const { return m_pManager.get(); }
  CParameterDictionary& GetDictionary() { return m_Dictionary; }
  CParameterDictionary& GetBackup() { return m_Backup; }
  std::int64_t GetSaved4122() const { return m_nSaved4122; }
  CTuningTypePage& GetTypePage() { return m_TypePage; }
  CTuningAutoPage& GetAutoPage() { return *m_pAutoPage; }
  CTuningModePage& GetModePage() { return m_ModePage; }
  CTuningExpertPage& GetExpertPage() { return m_ExpertPage; }

 protected:
  void OnDestroy();
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  bool GetErrorText(std::uint32_t code, std::u16string& text) override;
  void Initialise();
  void ReadInputFunctions();
  // Cancel and closing: the inputs check, then the backup written back.
  bool CancelTuning();

  bool m_bRecoveryHintShown = false;
  bool m_bUsable = false;
  CDtmVantraDeviceTypeImpl* m_pDeviceType = nullptr;
  CParameterConnectionManagerBase* m_pConnections = nullptr;
  CFont m_HeaderFont;
  CParameterDictionary m_Dictionary;
  CParameterDictionary m_Backup;
  // The entries of the backup whose value came from the controller: only these are written back.
  std::set<std::pair<std::uint16_t, std::uint8_t>> m_BackupRead;
  bool m_bBackupTaken = false;
  std::unique_ptr<CRegulationTuningManager> m_pManager;
  std::u16string m_sCaption;
  CTuningTypePage m_TypePage;
  std::unique_ptr<CTuningAutoPage> m_pAutoPage;
  CTuningModePage m_ModePage;
  CTuningExpertPage m_ExpertPage;
  std::int64_t m_nSaved4122 = 0;
  CParameterEntry* m_pInputEntries[3] = {nullptr, nullptr, nullptr};
  std::u16string m_sNameA;
  std::u16string m_sNameB;
  CInputsOutputs m_InputsOutputs;
};

}  // namespace korvel::tuning

namespace korvel::dtm_vantra {
// The DTM function's runner: the sheet attached to the device type and, when usable, shown modally as a
// wizard; the attach's answer.
bool RunRegulationTuning(CDtmVantraDeviceTypeImpl& deviceType, const CStdStr<WCHAR>& caption);
}  // namespace korvel::dtm_vantra
