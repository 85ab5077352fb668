#pragma once
// The startup wizard: a modal wizard sheet over the device type that hosts the commissioning pages. Its
// pages come from one table in wizard order (number, dialog, the key a page is asked with, how the page is
// made); the sheet decides which page follows which, keeps the Back history, the snapshot of the working
// dictionary taken when a page becomes active, and the entries the pages registered, which the summary's
// Finish writes. A remote-controlled run (the frame's first-start wizard hands over) has no safety page,
// counts its steps from the caller's offset, reports its outcome into the caller's cell, takes the caller's
// rectangle and hides the caller's window while it shows.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dtm/vantra/startup/StartupWizardPage.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/views/host/PropertiesManagerBase.h"
#include "platform/ui/dc.h"

namespace korvel::dtm_vantra {

// One page of the wizard: its number in the wizard order (1 the safety instructions, 24 the summary), its
// dialog, the key its Applies gets, and its maker. `sheetAsksNext`: when the page does not apply, the sheet
// asks the page after it itself (the page does not pass the navigation on).
struct StartupPageRow {
  int number;
  UINT dialog;
  int key;
  std::unique_ptr<CStartupWizardPage> (*create)();
  bool sheetAsksNext = false;
};

inline constexpr int kSafetyPageNumber = 1;
inline constexpr int kSummaryPageNumber = 24;

// The wizard's pages as the module builds them.
std::span<const StartupPageRow> StartupPageTable();

// What a remote-controlled run hands the sheet, all memory of the caller in this process: the step offset and
// the second step value, the outcome cell (2 finished, 1 cancelled, 0 left backwards; written only while it
// holds a value other than 0), the normal-position rectangle to take, the cell that gets the rectangle back
// when the wizard closes, and the caller's window (hidden while the wizard shows, shown again after).
struct StartupRemoteRun {
  WORD stepOffset = 0;
  WORD secondStep = 0;
  LONG* result = nullptr;
  RECT rectangle{};
  LONG* rectangleBack = nullptr;  // four values: left, top, right, bottom
  HWND windowToHide = nullptr;
};

class CStartupWizardSheet : public CExtPropertySheetHelpProvider, public CPropertiesManagerBase {
 public:
  explicit CStartupWizardSheet(const std::u16string& caption, CWnd* parent = nullptr, UINT firstPage = 0,
                               std::span<const StartupPageRow> pages = StartupPageTable());
  ~CStartupWizardSheet() override;

  // Before AttachDeviceType; the run is remote-controlled from then on.
  void SetRemoteControlData(const StartupRemoteRun& run);
  // The device type and the working copies of its model, then the pages (the safety page only when not
  // remote-controlled) and the start page. False without device type or model: the sheet must not be shown.
  bool AttachDeviceType(CDtmVantraDeviceTypeImpl* deviceType);
  CStartupWizardPage* FindPage(int number) const;
  // The pages added, in order.
  std::vector<CStartupWizardPage*> AddedPages() const;
  std::size_t HistorySize() const { return m_History.size(); }

  // The host's operations.
  int GetStepNumber() override;
  CFont* GetTitleFont() override { return &m_TitleFont; }
  void NextFrom(CWnd* page, bool addToHistory) override;
  int Back() override;
  void SetResultCode(int code) override;
  void SetWizardButtons(int flags) override;
  void PressButton(int button) override;
  // The connection checked (with the recovery message) before the entries are written.
  int WriteRegisteredEntries(std::uint32_t* errorCode, CParameterEntry** failed) override;
  bool IsRemoteControlled() override { return m_bRemote; }
  void SetTitleText(const std::u16string& text) override { m_sTitleText = text; }
  std::u16string GetTitleText() override { return m_sTitleText; }
  void ApplyTitle() override { SetTitle(m_sTitleText.c_str()); }
  CPoint GetTitleOrigin() const override { return CPoint(85, 10); }
  bool GetShowStartupWizard() override;
  bool GetShowRegulationTuning() override;
  int SetShowStartupWizard(bool on) override;
  int SetShowRegulationTuning(bool on) override;
  int ShowWiringOverview(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs) override;
  int TakeSnapshot() override;
  int RestoreSnapshot() override;
  CHelpSinkProvider* GetHelpSink() override { return CHelpIdDisposer::GetHelpSink(); }

  // The connection checked first (without it the wizard ends with Cancel), the caller's rectangle taken, the
  // title applied and the caller's window hidden.
  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  // The rectangle written back, the saved masks restored after a close without Finish, the caller's window
  // shown again.
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  struct Page {
    const StartupPageRow* row;
    std::unique_ptr<CStartupWizardPage> page;
  };
  // The row position of a page (-1: none).
  int PositionOf(const CWnd* page) const;
  // Asks the page at `position` whether it applies and activates it when it does.
  bool Offer(std::size_t position);
  bool Activate(CPropertyPage* page);
  // Whether a close without Finish may go ahead: the digital inputs checked while the masks are zeroed.
  bool MayClose();
  // The saved masks back into the controller after a close without Finish.
  void RestoreMasks();
  HWND LiveWindowToHide() const;

  std::span<const StartupPageRow> m_Rows;
  std::vector<Page> m_Pages;
  std::unique_ptr<CParameterDictionaryMemento> m_pSnapshot;
  CFont m_TitleFont;
  std::u16string m_sTitleText;
  std::deque<CWnd*> m_History;
  // The index of the page that is (or is becoming) the active one.
  int m_nCurrent = -1;
  bool m_bRemote = false;
  StartupRemoteRun m_Remote;
};

}  // namespace korvel::dtm_vantra
