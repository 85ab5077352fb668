/*
 * Connects one regulator to one column of controls on the expert page. Bind() attaches the
 * controls first; after that HideAll() and the Show methods decide what is visible from the phases
 * the regulator has, and Exchange() carries values between regulator and controls in either
 * direction. The members m_nSavedState, m_nIdentify, m_nStiffness and m_nIxr sit in between, so
 * the picture, the enabling and the slider positions follow them and not the live regulator. The
 * verification's chart is a child window made on demand in the area of a placeholder.
 */
#include "dtm/vantra/tuning/ui/ExpertRegulator.h"

#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/tuning/ui/DimensioningParameterDlg.h"
#include "dtm/vantra/tuning/ui/RegulationTuningSheet.h"

namespace korvel::tuning {

// An id of 0 means that the column lacks the control: Item() returns null for it, so Show() and
// Enable() pass it by, and Bind() leaves the IxR slider unattached.
const SExpertColumnControls kExpertColumns[3] = {
    {557,
     115,
     119,
     122,
     {548, 549, 550},
     118,
     131,
     130,
     {140, 141, 142},
     471,
     139,
     {137, 138, 146, 147},
     472,
     136,
     164,
     145},
    {558, 112, 117, 111, {551, 553, 555}, 113, 125, 124, {134, 135, 144}, 0, 133, {0, 0, 0, 0}, 0, 0, 161, 143},
    {559, 116, 121, 114, {552, 554, 556}, 120, 127, 126, {149, 150, 152}, 0, 148, {0, 0, 0, 0}, 0, 0, 162, 151},
};

namespace {

// The identification's amplitude and the calculation's stiffness and IxR compensation.
constexpr std::int32_t kAmplitudeKey = 0;
constexpr std::int32_t kStiffnessKey = 1;
constexpr std::int32_t kIxrKey = 4;

// A missing phase and a missing key both give null, so callers need a single check and may pass a
// phase the regulator does not have.
CParameterEntry* KeyEntry(const CPhase* phase, std::int32_t key) {
  if (phase == nullptr) return nullptr;
  const auto it = phase->GetEntries().find(key);
  return it != phase->GetEntries().end() ? it->second : nullptr;
}

// Tests for the key alone: unlike KeyEntry(), it is also true when the stored entry is null.
bool HasKey(const CPhase* phase, std::int32_t key) { return phase != nullptr && phase->GetEntries().count(key) != 0; }

}  // namespace

// Routes a value by m_nKind: 0 goes to the page's stiffness, 1 to its IxR compensation. Without a
// page, or for another kind, the value is refused with false.
bool CExpertTuningCallback::OnDoubleValue(double value, std::u16string /*text*/) {
  if (m_pPage == nullptr) return false;
  switch (m_nKind) {
    case 0: return m_pPage->OnStiffnessValue(value);
    case 1: return m_pPage->OnIxrValue(value);
    default: return false;
  }
}

void CExpertRegulator::Bind(CWnd* page, const SExpertColumnControls& controls) {
  m_pPage = page;
  m_Controls = controls;
  m_Picture.SubclassDlgItem(static_cast<UINT>(controls.picture), page);
  m_Amplitude.SubclassDlgItem(static_cast<UINT>(controls.amplitude), page);
  m_StiffnessSlider.SubclassDlgItem(static_cast<UINT>(controls.stiffness), page);
  // A slider left unattached keeps a null window handle, which SetupSliders() and Exchange() test
  // before they touch it.
  if (controls.ixr != 0) m_IxrSlider.SubclassDlgItem(static_cast<UINT>(controls.ixr), page);
  m_ParametersButton.SubclassDlgItem(static_cast<UINT>(controls.parameters), page);
}

CWnd* CExpertRegulator::Item(int id) const { return m_pPage != nullptr && id != 0 ? m_pPage->GetDlgItem(id) : nullptr; }

void CExpertRegulator::Show(int id, bool show) const {
  if (CWnd* control = Item(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CExpertRegulator::Enable(int id, bool enable) const {
  if (CWnd* control = Item(id)) control->EnableWindow(enable ? TRUE : FALSE);
}

// The Show methods only ever show, so controls of a former regulator go away only through this
// call. It works from the ids alone and needs no regulator; the chart has a window of its own and
// is hidden separately.
void CExpertRegulator::HideAll() {
  const SExpertColumnControls& c = m_Controls;
  for (const int id : {c.frame,
                       c.title,
                       c.subtitle,
                       c.picture,
                       c.separators[0],
                       c.separators[1],
                       c.separators[2],
                       c.identify,
                       c.amplitudeLabel,
                       c.amplitude,
                       c.stiffnessLabels[0],
                       c.stiffnessLabels[1],
                       c.stiffnessLabels[2],
                       c.stiffnessLinkText,
                       c.stiffness,
                       c.ixrLabels[0],
                       c.ixrLabels[1],
                       c.ixrLabels[2],
                       c.ixrLabels[3],
                       c.ixrLinkText,
                       c.ixr,
                       c.parameters}) {
    Show(id, false);
  }
  if (m_Chart.GetSafeHwnd() != nullptr) m_Chart.ShowWindow(SW_HIDE);
}

void CExpertRegulator::ShowAll() {
  ShowTitle();
  ShowIdentification();
  ShowCalculation();
  if (m_pRegulator != nullptr && m_pRegulator->GetVerification() != nullptr && m_Chart.GetSafeHwnd() != nullptr)
    m_Chart.ShowWindow(SW_SHOW);
  // The third separator needs only a regulator, not a verification, so it appears even where no
  // chart does.
  if (m_pRegulator != nullptr) Show(m_Controls.separators[2]);
}

void CExpertRegulator::ShowTitle() {
  if (m_pRegulator == nullptr) return;
  for (const int id : {m_Controls.frame, m_Controls.title, m_Controls.subtitle, m_Controls.picture}) Show(id);
}

void CExpertRegulator::ShowIdentification() {
  if (m_pRegulator == nullptr || m_pRegulator->GetIdentification() == nullptr) return;
  // The edit and its label depend on the amplitude key, whereas the separator and the identify
  // control appear for any identification.
  if (HasKey(m_pRegulator->GetIdentification(), kAmplitudeKey)) {
    Show(m_Controls.amplitudeLabel);
    Show(m_Controls.amplitude);
  }
  Show(m_Controls.separators[0]);
  Show(m_Controls.identify);
}

void CExpertRegulator::ShowCalculation() {
  if (m_pRegulator == nullptr || m_pRegulator->GetCalculation() == nullptr) return;
  const CCalculation* calculation = m_pRegulator->GetCalculation();
  if (HasKey(calculation, kStiffnessKey)) {
    for (const int id : m_Controls.stiffnessLabels) Show(id);
    Show(m_Controls.stiffness);
    // The link text comes in addition to the slider, which EnableControls() locks while the link
    // is on.
    if (m_bStiffnessLink) Show(m_Controls.stiffnessLinkText);
  }
  if (HasKey(calculation, kIxrKey)) {
    for (const int id : m_Controls.ixrLabels) Show(id);
    Show(m_Controls.ixr);
    if (m_bIxrLink) Show(m_Controls.ixrLinkText);
  }
  Show(m_Controls.separators[1]);
  Show(m_Controls.parameters);
}

// The identify control and the amplitude edit exclude each other: with m_nIdentify at 0 only the
// former is enabled, otherwise only the latter. Passing false disables both, along with the
// sliders and the parameters button.
void CExpertRegulator::EnableControls(bool enable) {
  Enable(m_Controls.identify, enable && m_nIdentify == 0);
  Enable(m_Controls.amplitude, enable && m_nIdentify != 0);
  // The first label of each group is left out here and below, so it keeps its look when the slider
  // is locked.
  for (const int id : {m_Controls.stiffnessLabels[1], m_Controls.stiffnessLabels[2], m_Controls.stiffness})
    Enable(id, enable && !m_bStiffnessLink);
  for (const int id : {m_Controls.ixrLabels[1], m_Controls.ixrLabels[2], m_Controls.ixrLabels[3], m_Controls.ixr})
    Enable(id, enable && !m_bIxrLink);
  Enable(m_Controls.parameters, enable);
}

void CExpertRegulator::UpdateTexts() {
  if (m_pRegulator == nullptr || m_pPage == nullptr) return;
  m_pPage->SetDlgItemText(m_Controls.title, m_pRegulator->GetTitle().c_str());
  m_pPage->SetDlgItemText(m_Controls.subtitle, m_pRegulator->GetSubtitle().c_str());
}

// Prepares the edit's format, range and unit; the number itself is put in by Exchange().
void CExpertRegulator::SetupAmplitudeEdit() {
  if (m_pRegulator == nullptr || m_Amplitude.GetSafeHwnd() == nullptr) return;
  CParameterEntry* entry = KeyEntry(m_pRegulator->GetIdentification(), kAmplitudeKey);
  if (entry == nullptr) return;
  double value = 0.0;
  entry->GetValueAsDouble(value);
  std::u16string text;
  std::u16string unit;
  entry->GetValueText(text, unit, korvel::parameters::kFormatOwn);
  int decimals = 0;
  entry->GetUnitDecimalPlaces(decimals);
  m_Amplitude.SetValueKind(CZubExtEdit::kFloat);
  m_Amplitude.SetDecimalPlaces(decimals);
  double minimum = 0.0;
  double maximum = 0.0;
  if (entry->GetRange(minimum, maximum)) {
    m_Amplitude.SetFloatRange(minimum, maximum);
  } else {
    // Without this, limits set for an earlier entry would go on applying to one that has none.
    m_Amplitude.ClearRange();
  }
  m_Amplitude.SetUnitText(unit);
}

void CExpertRegulator::SetupSliders() {
  if (m_pRegulator == nullptr) return;
  const auto setup = [](CSliderCtrl& slider, CParameterEntry* entry, std::int32_t position) {
    if (entry == nullptr || slider.GetSafeHwnd() == nullptr) return;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    if (entry->GetRangeInt64(minimum, maximum)) {
      slider.SetRange(static_cast<int>(minimum), static_cast<int>(maximum));
      // A tick at each quarter of the range: 0 to 100 gives 25. A range of 0 to 3 would give 0 by
      // integer division, so the spacing is held at 1 or more.
      slider.SetTicFreq(std::max<int>(1, static_cast<int>((maximum - minimum) / 4)));
    }
    // Set after the range, because a slider confines its position to the limits in force at that
    // moment.
    slider.SetPos(position);
  };
  setup(m_StiffnessSlider, KeyEntry(m_pRegulator->GetCalculation(), kStiffnessKey), m_nStiffness);
  setup(m_IxrSlider, KeyEntry(m_pRegulator->GetCalculation(), kIxrKey), m_nIxr);
}

void CExpertRegulator::UpdateTextsAndRanges() {
  UpdateTexts();
  SetupAmplitudeEdit();
  SetupSliders();
}

// Unloads first, so an unknown state or a failed load leaves no picture of the former state. The
// state is also the index into kStatePictures, which is why it is checked before the lookup.
void ShowStatePicture(CPictureEx& picture, std::int32_t state) {
  picture.Unload();
  // Only the five regulator states have a picture.
  if (state < 0 || state > 4) return;
  if (!picture.LoadFromResource(korvel::resources::ResId(kStatePictures[state]),
                                korvel::resources::ResId::Named(u"PICTURE"))) {
    return;
  }
  CRect client;
  picture.GetClientRect(&client);
  picture.SetPaintRect(client);
  if (picture.IsAnimatedGif()) picture.SetBkColor(RGB(255, 255, 255));
  picture.Draw();
}

void CExpertRegulator::UpdatePicture() {
  // Draws the state held in m_nSavedState, so a change in the regulator shows only after
  // Exchange() has loaded it.
  if (m_Picture.GetSafeHwnd() != nullptr) ShowStatePicture(m_Picture, m_nSavedState);
}

// Creates the window once; later calls return at the first check. The placeholder lies on the page
// but the chart becomes a child of parent, so the area goes through screen coordinates into those
// of parent.
void CExpertRegulator::CreateChart(CWnd* parent) {
  if (m_Chart.GetSafeHwnd() != nullptr || parent == nullptr) return;
  CWnd* placeholder = Item(m_Controls.chart);
  if (placeholder == nullptr) return;
  CRect area;
  placeholder->GetWindowRect(&area);
  parent->ScreenToClient(&area);
  m_Chart.Create(nullptr, u"GraphWindow", WS_CHILD | WS_VISIBLE, area, parent, 1);
}

void CExpertRegulator::FillChart() {
  if (m_pRegulator == nullptr || m_pRegulator->GetVerification() == nullptr || m_Chart.GetSafeHwnd() == nullptr) return;
  m_pRegulator->GetVerification()->DrawChart(m_Chart.Model());
  m_Chart.Invalidate();
}

// A nonzero load copies from the regulator to this column, 0 copies back. The state comes first in
// both directions because the identification part below depends on it when loading.
void CExpertRegulator::Exchange(int load) {
  if (m_pRegulator == nullptr) return;
  if (load != 0) {
    m_nSavedState = m_pRegulator->GetState();
  } else {
    // Overwrites the regulator's state with the one loaded last, so a state set directly on the
    // regulator must be loaded before the next store.
    m_pRegulator->SetState(m_nSavedState);
  }
  if (CIdentification* identification = m_pRegulator->GetIdentification()) {
    if (load != 0) {
      // Only an undimensioned regulator can have its identification pending here; in any other
      // state the flag is 0. It must be set before EnableControls(), which reads it.
      m_nIdentify = m_nSavedState != kStateUndimensioned ? 0 : (identification->IsPending() ? 1 : 0);
      EnableControls(true);
    } else {
      identification->SetPending(m_nIdentify);
    }
    if (CParameterEntry* amplitude = KeyEntry(identification, kAmplitudeKey);
        amplitude != nullptr && m_Amplitude.GetSafeHwnd() != nullptr) {
      if (load != 0) {
        double value = 0.0;
        if (amplitude->GetValueAsDouble(value)) m_Amplitude.SetFloatValue(value);
      } else {
        double value = 0.0;
        // Text that gives no number leaves the entry's value as it was.
        if (m_Amplitude.GetFloatValue(value)) amplitude->SetValueDouble(value);
      }
    }
  }
  CCalculation* calculation = m_pRegulator->GetCalculation();
  if (calculation == nullptr) return;
  if (load != 0) {
    // Rebuilt on each load from the calculation's entries, without the stiffness and, while its
    // link is on, without the IxR compensation. The slider values are only noted here;
    // SetupSliders() moves the sliders.
    m_Parameters.clear();
    for (const auto& [key, entry] : calculation->GetEntries()) {
      if (key == kStiffnessKey) {
        std::int64_t value = 0;
        if (!m_bStiffnessLink && entry != nullptr && entry->GetValue(value))
          m_nStiffness = static_cast<std::int32_t>(value);
      } else if (key == kIxrKey) {
        if (m_bIxrLink) continue;
        std::int64_t value = 0;
        if (entry != nullptr && entry->GetValue(value)) m_nIxr = static_cast<std::int32_t>(value);
        if (entry != nullptr) m_Parameters[key] = entry;
      } else if (entry != nullptr) {
        m_Parameters[key] = entry;
      }
    }
    return;
  }
  // The sliders hold what the user chose.
  if (!m_bStiffnessLink && m_StiffnessSlider.GetSafeHwnd() != nullptr) m_nStiffness = m_StiffnessSlider.GetPos();
  if (!m_bIxrLink && m_IxrSlider.GetSafeHwnd() != nullptr) m_nIxr = m_IxrSlider.GetPos();
  // A linked stiffness is stored as 100 and m_nStiffness keeps its own value. A linked IxR
  // compensation is treated differently: its entry is not touched at all.
  if (CParameterEntry* stiffness = KeyEntry(calculation, kStiffnessKey))
    stiffness->SetValue(m_bStiffnessLink ? 100 : static_cast<std::int64_t>(m_nStiffness));
  if (CParameterEntry* ixr = KeyEntry(calculation, kIxrKey); ixr != nullptr && !m_bIxrLink)
    ixr->SetValue(static_cast<std::int64_t>(m_nIxr));
}

// The dialog works on this column through a plain pointer, which holds because DoModal() returns
// only once it is closed. With a null sheet, OK stores the values without writing them.
void CExpertRegulator::OpenParameters(CRegulationTuningSheet* sheet) {
  if (m_pRegulator == nullptr) return;
  CDimensioningParameterDlg dialog;
  dialog.SetContext(this, sheet);
  dialog.DoModal();
}

}  // namespace korvel::tuning
