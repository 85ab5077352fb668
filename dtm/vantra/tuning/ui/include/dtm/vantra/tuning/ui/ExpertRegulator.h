#pragma once
// One regulator column of the expert tuning page: the column's controls of the page's dialog, the settings it
// exchanges with its regulator (whether the next run identifies and with which amplitude, the controller
// stiffness and the IxR compensation), the controls its regulator's steps call for, the status picture, the
// verification chart and the calculated parameters the dimensioning dialog shows. A column without regulator
// does nothing.
#include <atomic>
#include <cstdint>
#include <map>

#include "dtm/vantra/online/ConnectedParameter.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/support_ui/Pictures.h"
#include "dtm/vantra/tuning/TuningSteps.h"
#include "dtm/vantra/tuning/ui/GraphWnd.h"

namespace korvel::tuning {

class CTuningExpertPage;
class CRegulationTuningSheet;

// The status pictures of the regulator states 0 to 4 (undimensioned, identifying, verifying, dimensioned,
// dimensioned by hand).
inline constexpr WORD kStatePictures[5] = {576, 573, 577, 574, 575};
// Shows the state's picture (an animation on white) in its client rectangle; a state outside 0 to 4 none.
void ShowStatePicture(CPictureEx& picture, std::int32_t state);

// The dialog item numbers of one column of the expert page.
struct SExpertColumnControls {
  int frame, title, subtitle, picture;
  int separators[3];
  int identify, amplitudeLabel, amplitude;
  int stiffnessLabels[3];
  int stiffnessLinkText, stiffness;
  int ixrLabels[4];
  int ixrLinkText, ixr;
  int parameters, chart;
};
// The three columns, left to right (0: the column has no such control).
extern const SExpertColumnControls kExpertColumns[3];

// An online value that drives the first column's stiffness (kind 0) or IxR compensation (kind 1). Called on
// the parameter update thread: the page's handler only stores the value and posts to the page.
class CExpertTuningCallback : public CParameterCallback {
 public:
  CExpertTuningCallback() = default;
  void Init(CTuningExpertPage* page, int kind) {
    m_pPage = page;
    m_nKind = kind;
  }
  bool OnDoubleValue(double value, std::u16string text) override;

 private:
  CTuningExpertPage* m_pPage = nullptr;
  int m_nKind = 0;
};

class CExpertRegulator {
 public:
  CExpertRegulator() = default;
  virtual ~CExpertRegulator() = default;
  CExpertRegulator(const CExpertRegulator&) = delete;
  CExpertRegulator& operator=(const CExpertRegulator&) = delete;

  // Binds the column to the page's controls.
  void Bind(CWnd* page, const SExpertColumnControls& controls);
  void SetRegulator(CRegulator* regulator) { m_pRegulator = regulator; }
  CRegulator* GetRegulator() const { return m_pRegulator; }
  void SetStiffnessLink(bool linked) { m_bStiffnessLink = linked; }
  void SetIxrLink(bool linked) { m_bIxrLink = linked; }
  bool HasStiffnessLink() const { return m_bStiffnessLink; }
  bool HasIxrLink() const { return m_bIxrLink; }

  void HideAll();
  void ShowAll();
  void ShowTitle();
  void ShowIdentification();
  void ShowCalculation();
  void EnableControls(bool enable);
  void UpdateTexts();
  void SetupAmplitudeEdit();
  void SetupSliders();
  void UpdateTextsAndRanges();
  void UpdatePicture();
  void CreateChart(CWnd* parent);
  void FillChart();
  // 1 copies regulator to column, 0 column to regulator.
  void Exchange(int load);
  // The dimensioning parameter dialog of this column, modal.
  void OpenParameters(CRegulationTuningSheet* sheet);

  std::int32_t GetIdentify() const { return m_nIdentify; }
  void SetIdentify(std::int32_t identify) { m_nIdentify = identify; }
  std::int32_t GetSavedState() const { return m_nSavedState; }
  void SetSavedState(std::int32_t state) { m_nSavedState = state; }
  std::int32_t GetStiffness() const { return m_nStiffness; }
  void SetStiffness(std::int32_t value) { m_nStiffness = value; }
  std::int32_t GetIxr() const { return m_nIxr; }
  void SetIxr(std::int32_t value) { m_nIxr = value; }
  const SExpertColumnControls& Controls() const { return m_Controls; }
  const std::map<std::int32_t, CParameterEntry*>& GetParameters() const { return m_Parameters; }
  CGraph_GraphWnd& GetChart() { return m_Chart; }
  CPictureEx& GetPicture() { return m_Picture; }

 private:
  CWnd* Item(int id) const;
  void Show(int id, bool show = true) const;
  void Enable(int id, bool enable) const;

  std::int32_t m_nIdentify = 1;
  CRegulator* m_pRegulator = nullptr;
  std::int32_t m_nIxr = 0;
  std::int32_t m_nStiffness = 0;
  std::int32_t m_nSavedState = 0;
  bool m_bStiffnessLink = false;
  bool m_bIxrLink = false;
  CWnd* m_pPage = nullptr;
  SExpertColumnControls m_Controls{};
  CPictureEx m_Picture;
  CExtEditHelpContextMenuProvider m_Amplitude;
  CExtSliderCtrlHelpContextMenuProvider m_StiffnessSlider;
  CExtSliderCtrlHelpContextMenuProvider m_IxrSlider;
  CExtButtonHelpContextMenuProvider m_ParametersButton;
  CGraph_GraphWnd m_Chart;
  std::map<std::int32_t, CParameterEntry*> m_Parameters;
};

}  // namespace korvel::tuning
