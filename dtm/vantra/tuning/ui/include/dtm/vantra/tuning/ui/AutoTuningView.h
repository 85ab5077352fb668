#pragma once
// The auto tuning page of the regulation tuning wizard: a view with one column per regulator of the run (its
// title and subtitle, a status bar picture that follows the regulator's state within a timer tick, and for a
// regulator with a verification the recorded step response with its summary), and the button that starts the
// automatic run after a safety question and aborts it. The run goes on the manager's worker, which the page
// follows through its posted messages.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/support_ui/Pictures.h"
#include "dtm/vantra/tuning/ui/GraphWnd.h"
#include "dtm/vantra/tuning/ui/RegulationTuningSheet.h"

namespace korvel::tuning {

// Private messages of the auto tuning page (besides the run's 1124 and 1125).
inline constexpr UINT WM_TUNING_START_OR_ABORT = 1025;
inline constexpr UINT WM_TUNING_SIZE_REQUEST = 1026;

// What a column shows of its regulator.
struct AutoTuningColumnModel {
  std::u16string title;
  std::u16string subtitle;
  bool hasVerification = false;
  std::int32_t state = 0;
  std::u16string stepText;
  CGraph_GraphWnd* chart = nullptr;
};

class CAutoTuningColumn : public CExtStandaloneResizableDialogHelpProvider {
 public:
  static constexpr UINT_PTR kTimer = 1000;
  static constexpr UINT kTimerPeriod = 200;
  CAutoTuningColumn(int index, std::unique_ptr<AutoTuningColumnModel> model);
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void Refresh();
  AutoTuningColumnModel* GetModel() const { return m_pModel.get(); }
  int GetIndex() const { return m_nIndex; }
  int GetShownState() const { return m_nShownState; }
  CPictureEx& GetPicture() { return m_Picture; }
  CGraph_GraphWnd& GetChart() { return m_Chart; }

 protected:
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void RefreshStepText();
  void RefreshPicture();

  int m_nIndex;
  std::unique_ptr<AutoTuningColumnModel> m_pModel;
  CPictureEx m_Picture;
  CGraph_GraphWnd m_Chart;
  int m_nShownState = -1;
  int m_nWidth = 0;
  int m_nHeight = 0;
};

class CAutoTuningView : public CExtStandaloneResizableDialogHelpProvider {
 public:
  // The columns' child ids, left to right.
  static constexpr int kFirstColumnId = 600;

  CAutoTuningView();
  ~CAutoTuningView() override;
  BOOL OnInitDialog() override;
  void OnCancel() override {}
  void OnOK() override {}

  bool AddColumn(std::unique_ptr<AutoTuningColumnModel>& model);
  void RemoveAllColumns();
  void RefreshColumns();
  int GetColumnCount() const { return static_cast<int>(m_Columns.size()); }
  CAutoTuningColumn* GetColumn(int index) const { return m_Columns[static_cast<std::size_t>(index)].get(); }
  static std::u16string MakeColumnKey(const std::u16string& title, const std::u16string& subtitle);
  AutoTuningColumnModel* FindColumnModel(const std::u16string& key) const;
  void SetCaption(const std::u16string& text);
  void SetCaptionFont(CFont* font);
  void ResetStartButton();

 protected:
  void OnStart();
  void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<std::unique_ptr<CAutoTuningColumn>> m_Columns;
};

class CTuningAutoPage : public CTuningPage {
 public:
  CTuningAutoPage();
  ~CTuningAutoPage() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;
  BOOL OnQueryCancel() override;
  bool IsRunning() const { return m_bRunning; }
  CAutoTuningView& GetView() { return m_View; }

 protected:
  LRESULT OnStartOrAbort(WPARAM, LPARAM);
  LRESULT OnViewSizeRequest(WPARAM, LPARAM);
  LRESULT OnTuningFinished(WPARAM, LPARAM);
  LRESULT OnRegulatorStateChanged(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateCharts();
  void SetBusy(bool busy);

  bool m_bRunning = false;
  CAutoTuningView m_View;
  CWindowPoster m_Poster;
};

}  // namespace korvel::tuning
