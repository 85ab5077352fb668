/*
 * Scales an analog output through two points, each a voltage and the value shown at it, and turns
 * them into the slope and offset entries, with voltage = slope * value + offset. Applies picks the
 * output, its function and its seven scaling entries; InitializeControls then fills the four
 * fields once for each requested refill. The fields are bound to the point entries if all four
 * exist, and otherwise show points worked out from slope and offset. OnWizardNext validates, lets
 * WriteScaling compute and store, and then hands control to the host. Applies has to succeed
 * before a fill or Next can do anything.
 */
#include "dtm/vantra/startup/StartupWizardAnalogOutPage.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "StartupTexts.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "platform/text/format.h"
#include "platform/ui/app.h"

namespace korvel::dtm_vantra {

// --- the arithmetic ---------------------------------------------------------------------------------------

namespace scaling {

// Rounds to the nearest multiple of step, halves upward: 7.3 in steps of 0.5 is 14.6 steps, so 15
// steps, giving 7.5. Since floor is used, -2.5 in steps of 1 gives -2.
double RoundToStep(double x, double step) {
  // Written as a negation so that a NaN step is caught as well. A step of 0, which EntryStep
  // returns for a null entry, means no rounding.
  if (!(step > 0) || !std::isfinite(step)) return x;
  const double rounded = std::floor(x / step + 0.5) * step;
  return std::isfinite(rounded) ? rounded : x;
}

// Solves the scaling line for the value at a voltage. The voltage is in and out: where the value
// would leave the quantity's range, the voltage moves to the point where the line meets that
// limit. With s = 2, o = 1 and a maximum of 4, 10 V would give 4.5, so the voltage becomes 9 and
// the value 4.
std::optional<double> ValueAtVoltage(double s, double o, double& voltage, const Limits& quantity, double voltageStep,
                                     double quantityStep) {
  // A flat line has the same voltage for every value, so there is no single value to return and
  // the voltage becomes the offset. The test also keeps the division below from dividing by zero.
  if (s == 0) {
    voltage = RoundToStep(o, voltageStep);
    return std::nullopt;
  }
  double q = (voltage - o) / s;
  if (q > quantity.maximum) {
    voltage = RoundToStep(s * quantity.maximum + o, voltageStep);
    // Taken again from the rounded voltage, so that voltage and value still lie on the same line.
    q = (voltage - o) / s;
  } else if (q < quantity.minimum && s > 0) {
    voltage = RoundToStep(s * quantity.minimum + o, voltageStep);
    q = (voltage - o) / s;
  }
  q = RoundToStep(q, quantityStep);
  // NaN fails the range comparisons above and gets this far, so it is rejected here.
  if (!std::isfinite(q)) return std::nullopt;
  return q;
}

// Slope of the line through both points: 0 V at 0 and 10 V at 2000 give 0.005. Equal values, or a
// quotient that overflows, take the fallback instead. q1 and v2 are references that the fallback
// changes, so a caller must work out the offset after this call.
double SlopeFromPoints(double v1, double& q1, double& v2, double q2, const Limits& slope, const Limits& voltage) {
  if (q1 != q2) {
    const double s = (v2 - v1) / (q2 - q1);
    if (std::isfinite(s)) return s;
  }
  // Two points of one value: the steepest slope the output allows, point 1 at the output's lowest voltage.
  const double s = v2 < v1 ? slope.minimum : slope.maximum;
  q1 = std::max(0.0, voltage.minimum);
  v2 = voltage.maximum;
  return s;
}

// Forces slope and offset into their ranges in place and returns true only if neither had to
// change. The caller relies on false to ask the user before the corrected numbers are stored.
bool CheckLimits(double& s, double& o, const Limits& slope, const Limits& offset) {
  const double oldS = s;
  const double oldO = o;
  // std::clamp requires the low bound not to exceed the high one. The max ensures this for an
  // inverted range: 5 to 3 is treated as 5 to 5.
  o = std::clamp(o, offset.minimum, std::max(offset.minimum, offset.maximum));
  s = std::clamp(s, slope.minimum, std::max(slope.minimum, slope.maximum));
  return s == oldS && o == oldO;
}

std::u16string PointText(const std::u16string& caption, double voltage, int voltageDecimals,
                         const std::u16string& voltageUnit, double value, int valueDecimals,
                         const std::u16string& valueUnit) {
  // The precision is an argument of a fixed format, never part of one.
  const int vd = std::clamp(voltageDecimals, 0, 15);
  const int qd = std::clamp(valueDecimals, 0, 15);
  return caption + u" " + korvel::text::Format(u"%.*f", vd, voltage) + u" " + voltageUnit + u" :  " +
         korvel::text::Format(u"%.*f", qd, value) + u" " + valueUnit;
}

// The smallest change worth keeping: the larger of the unit's multiplier and one count of the last
// decimal place. Two decimals give 0.01, but with a multiplier of 0.1 the step is 0.1. Without a
// unit the decimals alone decide.
double EntryStep(CParameterEntry* entry) {
  if (entry == nullptr) return 0;
  int decimals = 0;
  if (!entry->GetUnitDecimalPlaces(decimals)) decimals = 0;
  double multiplier = 0;
  if (CParameterUnit* unit = entry->GetCurrentUnit()) multiplier = unit->GetMultiplier();
  const double step = std::max(multiplier, std::pow(10.0, -std::clamp(decimals, 0, 15)));
  return std::isfinite(step) ? step : 0;
}

int EntryDecimals(CParameterEntry* entry) {
  int decimals = 0;
  if (entry == nullptr || !entry->GetUnitDecimalPlaces(decimals)) return 0;
  return std::clamp(decimals, 0, 15);
}

// The call delivers multiplier and offset too, but only the text is used here. No entry or no
// scaling gives an empty text.
std::u16string EntryUnitText(CParameterEntry* entry) {
  double multiplier = 1, offset = 0;
  std::u16string text;
  if (entry == nullptr || !entry->GetCurrentUnitScaling(multiplier, offset, text)) return {};
  return text;
}

// 0 stands for a missing entry, a failed read and a number that is not finite, so callers cannot
// tell these from a stored 0.
double EntryValue(CParameterEntry* entry) {
  double value = 0;
  if (entry == nullptr || !entry->GetValueAsDouble(value) || !std::isfinite(value)) return 0;
  return value;
}

}  // namespace scaling

// --- the page ---------------------------------------------------------------------------------------------

namespace {

using korvel::parameters::kFormatNamed;

constexpr std::uint16_t kScalingObject = 0x4133;  // and 0x4134 for the second output
constexpr std::uint16_t kAnalogOutputConfiguration = 0x4132;
// The one function that shows a single value instead of two points.
constexpr int kFixedValue = 1;
constexpr int kLastFunction = 8;
constexpr int kYes = 6;

// The order voltage 1, value 1, voltage 2, value 2 is shared by m_Fields, m_Points and m_Bindings,
// and field n belongs to scaling entry n + 4. Changing it here alone would mix voltages with
// values.
constexpr std::array<int, 4> kFieldIds = {IDC_SCALING_VOLTAGE1, IDC_SCALING_VALUE1, IDC_SCALING_VOLTAGE2,
                                          IDC_SCALING_VALUE2};

// The quantity an output of function f follows, and the caption of its rows.
struct Quantity {
  std::uint16_t index;
  std::uint8_t subIndex;
  UINT caption;
};
// The fixed value function and unknown numbers follow no quantity and give nullopt.
std::optional<Quantity> QuantityOf(std::int64_t f) {
  switch (f) {
    case 2:
    case 3:
    case 6: return Quantity{0x3000, 0, IDS_SCALING_CURRENT_AT};
    case 4:
    case 5:
    case 7: return Quantity{0x3002, 0, IDS_SCALING_SPEED_AT};
    case 8: return Quantity{0x3011, 1, IDS_SCALING_TEMPERATURE_AT};
    default: return std::nullopt;
  }
}

std::u16string Text(UINT id) {
  const CStdStr<WCHAR> text = StartupText(id);
  return std::u16string(text.c_str());
}

// A field's number whatever its kind (a bound field takes its entry's: an integer entry, an integer field).
double FieldValue(const CZubExtEdit& field) {
  // Preset, so the field counts as a float one if the query leaves the kind alone.
  int kind = CZubExtEdit::kFloat;
  field.GetValueKind(kind);
  if (kind == CZubExtEdit::kDecimal || kind == CZubExtEdit::kHexadecimal) {
    std::int64_t value = 0;
    // An unreadable field reads as 0 here; Validate is what turns down an invalid entry in the
    // wizard.
    return field.GetIntegerValue(value) ? static_cast<double>(value) : 0;
  }
  double value = 0;
  return field.GetFloatValue(value) && std::isfinite(value) ? value : 0;
}

void SetFieldValue(CZubExtEdit& field, double value) {
  int kind = CZubExtEdit::kFloat;
  field.GetValueKind(kind);
  if (kind == CZubExtEdit::kDecimal || kind == CZubExtEdit::kHexadecimal) {
    // llround takes halves away from zero, so 2.5 is shown as 3 and -2.5 as -3.
    field.SetIntegerValue(static_cast<std::int64_t>(std::llround(value)));
  } else {
    field.SetFloatValue(value);
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CStartupWizardAnalogOutConfig, CStartupWizardPage)
ON_MESSAGE(WM_WIZARD_EDIT_COMMIT, &CStartupWizardAnalogOutConfig::OnEditCommitted)
END_MESSAGE_MAP()

CStartupWizardAnalogOutConfig::CStartupWizardAnalogOutConfig(bool embedded)
    : CStartupWizardPage(IDD_STARTUP_ANALOG_OUT_SCALING, embedded) {}

CStartupWizardAnalogOutConfig::~CStartupWizardAnalogOutConfig() = default;

// Decides whether the page has anything to show for the output numbered key and collects what the
// later steps use. The members are reset first, so a second call that fails leaves no output or
// function of the first one behind. On failure the host is told to go on from this page.
bool CStartupWizardAnalogOutConfig::Applies(CWnd* hostWindow, CParameterDictionary* dictionary,
                                            CInputsOutputs* inputsOutputs, int key) {
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pDictionary = dictionary;
  m_nKey = key;
  m_pOutput = nullptr;
  m_nFunction = 0;
  m_bApplies = false;
  // The sign is checked before the cast, since a negative key would turn into a huge index.
  if (inputsOutputs != nullptr && key >= 0 &&
      static_cast<std::size_t>(key) < inputsOutputs->GetAnalogOutputs().size()) {
    // Borrowed: the output still belongs to inputsOutputs, which has to outlive the use of
    // m_pOutput.
    CAnalogOutput* output = inputsOutputs->GetAnalogOutputs()[static_cast<std::size_t>(key)].get();
    CParameterReference& function = output->GetFunctionalitySelection();
    std::int64_t f = 0;
    if (function.GetEntry() != nullptr && function.GetValue(f)) {
      m_pOutput = output;
      m_nFunction = f;
    }
  }
  // A function this page knows nothing of is passed over like none: its Next could never succeed.
  if (m_pOutput != nullptr && m_nFunction >= kFixedValue && m_nFunction <= kLastFunction) {
    m_sOutputLabel = m_pOutput->GetLabelText();
    if (!m_pOutput->GetFunctionalitySelection().GetValueText(m_sFunctionText, kFormatNamed)) m_sFunctionText.clear();
    // Key 0 gives object 0x4133, key 1 gives 0x4134.
    const auto object = static_cast<std::uint16_t>(kScalingObject + key);
    // The index in m_Scaling equals the sub-index: 1 is the slope, 2 the offset, 3 the output
    // voltage, and 4 to 7 are the two points in field order.
    for (int n = 1; n <= 7; ++n) {
      m_Scaling[static_cast<std::size_t>(n)] =
          m_pDictionary != nullptr ? m_pDictionary->FindEntry(object, static_cast<std::uint8_t>(n)) : nullptr;
    }
    // The stored points are brought into range before any field is bound to them.
    for (int n = 4; n <= 7; ++n) {
      if (Scaling(n) != nullptr) Scaling(n)->ClampToRange();
    }
    // Each function has its own topic: 27 for function 1 up to 34 for function 8.
    m_nHelpTopic = static_cast<BYTE>(26 + m_nFunction);
    m_bApplies = true;
    return true;
  }
  m_nHelpTopic = 21;
  if (m_pHost != nullptr) m_pHost->NextFrom(this, false);
  return false;
}

BOOL CStartupWizardAnalogOutConfig::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  // The fields must be attached to their windows before Initialize below writes to them.
  for (std::size_t n = 0; n < m_Fields.size(); ++n) m_Fields[n].SubclassDlgItem(kFieldIds[n], this);
  // As a panel only the points show, below the prompt of the page that holds it (it says what they are for).
  if (m_bEmbedded) {
    static constexpr int kPoints[] = {IDC_SCALING_CAPTION1,   IDC_SCALING_CAPTION2,  IDC_SCALING_VOLTAGE1,
                                      IDC_SCALING_VOLTAGE2,   IDC_SCALING_VALUE1,    IDC_SCALING_VALUE2,
                                      IDC_SCALING_SEPARATOR1, IDC_SCALING_SEPARATOR2};
    if (CWnd* description = GetDlgItem(IDC_STARTUP_DESCRIPTION)) description->ShowWindow(SW_HIDE);
    LayOutAsPanel(IDC_SCALING_CAPTION1, kPoints, 48);
  }
  Initialize(true);
  AttachHelpButton(48, 1, HelpTopic(), 0);
  return TRUE;
}

// Only marks the refill as due; InitializeControls does the work and clears the mark. Without a
// window the mark stays set, and OnSetActive tries again. Passing false drops a refill that was
// due.
bool CStartupWizardAnalogOutConfig::Initialize(bool refill) {
  m_bRefillPending = refill && m_bApplies;
  InitializeControls();
  return true;
}

BOOL CStartupWizardAnalogOutConfig::OnSetActive() {
  const BOOL result = CExtPropertyPageHelpProvider::OnSetActive();
  SetStandardButtons();
  // Comes before InitializeControls because a refill still due there can store proposed points in
  // the bound entries.
  if (m_pHost != nullptr) m_pHost->TakeSnapshot();
  InitializeControls();
  return result;
}

double CStartupWizardAnalogOutConfig::Step(CParameterEntry* entry) const { return scaling::EntryStep(entry); }

// nullopt means no entry or no range. Callers choose their own substitute, so a missing range is
// not mistaken for a real one.
std::optional<scaling::Limits> CStartupWizardAnalogOutConfig::LimitsOf(CParameterEntry* entry) const {
  scaling::Limits limits;
  if (entry == nullptr || !entry->GetRange(limits.minimum, limits.maximum)) return std::nullopt;
  return limits;
}

int CStartupWizardAnalogOutConfig::Decimals(CParameterEntry* entry) const { return scaling::EntryDecimals(entry); }

std::u16string CStartupWizardAnalogOutConfig::UnitText(CParameterEntry* entry) const {
  return scaling::EntryUnitText(entry);
}

double CStartupWizardAnalogOutConfig::ValueOf(CParameterEntry* entry) const { return scaling::EntryValue(entry); }

void CStartupWizardAnalogOutConfig::InitializeControls() {
  // Returning without a pending refill keeps what the user typed when the page is activated again.
  if (!m_bRefillPending || m_pOutput == nullptr || m_hWnd == nullptr) return;
  m_sTitle = m_sOutputLabel + u" - " + m_sFunctionText;
  SetDlgItemText(IDC_STARTUP_TITLE, m_sTitle.c_str());
  ReadTitle();
  PlaceTitle();
  m_bRefillPending = false;
  // Everything is shown first, because an earlier fill for the fixed value may have hidden the
  // second row.
  for (int id : {IDC_SCALING_CAPTION1, IDC_SCALING_CAPTION2, IDC_SCALING_SEPARATOR1, IDC_SCALING_SEPARATOR2}) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_SHOW);
  }
  for (auto& field : m_Fields) field.ShowWindow(SW_SHOW);
  m_pQuantity = nullptr;
  m_bBound = false;
  if (m_nFunction == kFixedValue) {
    m_sCaption = Text(IDS_SCALING_FIXED_VALUE) + u":";
    SetDlgItemText(IDC_SCALING_CAPTION1, m_sCaption.c_str());
    ShowFixedValue();
    return;
  }
  const std::optional<Quantity> quantity = QuantityOf(m_nFunction);
  if (!quantity) return;
  m_sCaption = Text(quantity->caption);
  SetDlgItemText(IDC_SCALING_CAPTION1, m_sCaption.c_str());
  SetDlgItemText(IDC_SCALING_CAPTION2, m_sCaption.c_str());
  m_pQuantity = m_pDictionary != nullptr ? m_pDictionary->FindEntry(quantity->index, quantity->subIndex) : nullptr;
  // Binding is all or nothing: with even one point entry absent, the points are derived from slope
  // and offset instead.
  if (m_pDictionary != nullptr && Scaling(4) && Scaling(5) && Scaling(6) && Scaling(7)) {
    for (std::size_t n = 0; n < m_Bindings.size(); ++n) {
      m_Bindings[n] = std::make_unique<CGuiParameterEdit>();
      m_Bindings[n]->SetControl(&m_Fields[n]);
      m_Bindings[n]->SetEntry(Scaling(static_cast<int>(n) + 4));
      // ProposeBoundPoints reads the fields back, so they have to be updated from their entries
      // first.
      m_Bindings[n]->UpdateControl();
    }
    // Set before the call below, because SetPoints uses this flag to choose between storing
    // through the bindings and only showing.
    m_bBound = true;
    ProposeBoundPoints();
  } else {
    // Drops bindings of an earlier fill, so the fields are no longer tied to those entries.
    for (auto& binding : m_Bindings) binding.reset();
    ShowPointsFromSlope();
  }
}

// Reduces the page to field 1, which here edits scaling entry 3 itself. WriteScaling reads the
// same field back for this function.
void CStartupWizardAnalogOutConfig::ShowFixedValue() {
  for (int id : {IDC_SCALING_CAPTION2, IDC_SCALING_SEPARATOR1, IDC_SCALING_SEPARATOR2}) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  }
  for (int n : {0, 2, 3}) m_Fields[static_cast<std::size_t>(n)].ShowWindow(SW_HIDE);
  CStartupWizardEdit& field = m_Fields[1];
  CParameterEntry* fixed = Scaling(3);
  field.SetValueKind(CZubExtEdit::kFloat);
  field.SetDecimalPlaces(Decimals(fixed));
  field.SetUnitText(UnitText(fixed));
  if (const auto limits = LimitsOf(fixed)) field.SetFloatRange(limits->minimum, limits->maximum);
  field.SetFloatValue(ValueOf(fixed));
}

// Chooses the points to start from. With a slope, points already set are kept, and untouched ones
// are derived from slope and offset. With a slope of 0 the voltages span the output's range, and
// the values are kept only if they differ. SetPoints runs in each case, so the result is also
// stored in the entries.
void CStartupWizardAnalogOutConfig::ProposeBoundPoints() {
  auto [v1, q1, v2, q2] = ReadFields();
  const double s = ValueOf(Scaling(1));
  const double o = ValueOf(Scaling(2));
  const scaling::Limits voltage = LimitsOf(Scaling(3)).value_or(scaling::Limits{});
  const std::optional<scaling::Limits> quantity = LimitsOf(m_pQuantity);
  // A range that starts below zero is used from 0: -10 to 10 counts as 0 to 10.
  const double vmin = std::max(0.0, voltage.minimum);
  const double qmin = std::max(0.0, quantity ? quantity->minimum : 0.0);
  if (s != 0) {
    // All four at their lowest allowed number counts as untouched.
    if (v1 == vmin && v2 == vmin && q1 == qmin && q2 == qmin) {
      // Nothing set yet: the points that slope and offset give over the output's range.
      v1 = vmin;
      v2 = voltage.maximum;
      if (quantity && Scaling(3) != nullptr) {
        q1 = scaling::ValueAtVoltage(s, o, v1, *quantity, Step(Scaling(3)), Step(m_pQuantity)).value_or(q1);
        // The voltage may move as well: with a slope of 0.005, offset 0 and values up to 1000, 10
        // V would mean 2000, so point 2 becomes 5 V at 1000.
        q2 = scaling::ValueAtVoltage(s, o, v2, *quantity, Step(Scaling(3)), Step(m_pQuantity)).value_or(q2);
      }
    }
  } else {
    v1 = vmin;
    v2 = voltage.maximum;
    if (q1 == q2) {
      q1 = qmin;
      q2 = quantity ? quantity->maximum : q2;
    }
  }
  SetPoints(v1, q1, v2, q2);
}

// Used when the points have no entries of their own: they are worked out from slope and offset at
// 0 V and at the output's highest voltage. Nothing is stored here.
void CStartupWizardAnalogOutConfig::ShowPointsFromSlope() {
  CParameterEntry* voltageEntry = Scaling(3);
  const std::optional<scaling::Limits> voltage = LimitsOf(voltageEntry);
  const std::optional<scaling::Limits> quantity = LimitsOf(m_pQuantity);
  double v1 = 0;
  double v2 = voltage ? voltage->maximum : 0;
  for (int n : {0, 2}) {
    m_Fields[static_cast<std::size_t>(n)].SetValueKind(CZubExtEdit::kFloat);
    m_Fields[static_cast<std::size_t>(n)].SetDecimalPlaces(Decimals(voltageEntry));
  }
  for (int n : {1, 3}) {
    m_Fields[static_cast<std::size_t>(n)].SetValueKind(CZubExtEdit::kFloat);
    m_Fields[static_cast<std::size_t>(n)].SetDecimalPlaces(Decimals(m_pQuantity));
  }
  const double s = scaling::RoundToStep(ValueOf(Scaling(1)), Step(Scaling(1)));
  const double o = scaling::RoundToStep(ValueOf(Scaling(2)), Step(Scaling(2)));
  double q1 = 0;
  double q2 = 0;
  // Without the quantity's or the output's range the values are 0; a slope of 0 gives none.
  if (voltage && quantity) {
    // Both voltages are passed by reference and may come back changed. With a slope of 0 they both
    // become the offset, and the values are 0.
    q1 = scaling::ValueAtVoltage(s, o, v1, *quantity, Step(voltageEntry), Step(m_pQuantity)).value_or(0);
    q2 = scaling::ValueAtVoltage(s, o, v2, *quantity, Step(voltageEntry), Step(m_pQuantity)).value_or(0);
  }
  SetPoints(v1, q1, v2, q2);
}

void CStartupWizardAnalogOutConfig::ShowPoint(int field, double value, CParameterEntry* entry, bool /*voltage*/) {
  CStartupWizardEdit& edit = m_Fields[static_cast<std::size_t>(field)];
  // A range that holds the value first, so that a value outside the entry's range is still shown, and then
  // marked by the entry's range.
  const std::optional<scaling::Limits> limits = LimitsOf(entry);
  // For example, 12 with limits 0 to 10 is set under a range of 0 to 12, and the range then
  // returns to 0 to 10.
  edit.SetFloatRange(limits ? std::min(value, limits->minimum) : value,
                     limits ? std::max(value, limits->maximum) : value);
  edit.SetFloatValue(value);
  edit.SetUnitText(UnitText(entry));
  if (limits) edit.SetFloatRange(limits->minimum, limits->maximum);
}

// Puts four points on the page. Bound fields also pass them to their entries at once; unbound ones
// are only displayed, each with the unit and range of its entry.
void CStartupWizardAnalogOutConfig::SetPoints(double v1, double q1, double v2, double q2) {
  m_Points = {v1, q1, v2, q2};
  if (m_bBound) {
    for (std::size_t n = 0; n < m_Bindings.size(); ++n) {
      SetFieldValue(m_Fields[n], m_Points[n]);
      // Stored after the field is set, so the entry receives what the field holds, already rounded
      // if it is an integer field.
      if (m_Bindings[n]) m_Bindings[n]->StoreValue();
    }
    return;
  }
  ShowPoint(0, v1, Scaling(3), true);
  ShowPoint(1, q1, m_pQuantity, false);
  ShowPoint(2, v2, Scaling(3), true);
  ShowPoint(3, q2, m_pQuantity, false);
}

std::array<double, 4> CStartupWizardAnalogOutConfig::ReadFields() {
  std::array<double, 4> points{};
  for (std::size_t n = 0; n < m_Fields.size(); ++n) points[n] = FieldValue(m_Fields[n]);
  return points;
}

// Applies only inside the startup wizard; elsewhere it reports success. The report flag decides
// whether a message appears, not the result.
bool CStartupWizardAnalogOutConfig::Validate(bool report) {
  if (!IsInStartupWizard(this)) return true;
  for (auto& field : m_Fields) {
    // Hidden fields are skipped, since with the fixed value three of them are out of use and the
    // user could not correct them.
    if (field.IsWindowVisible() && !field.IsValueValid()) {
      if (report) ShowMessageDialog(0, StartupText(IDS_STARTUP_RANGE_CHECK_ERROR));
      return false;
    }
  }
  return true;
}

// Turns the fields into stored slope and offset. False means that nothing was written to those two
// entries and that the page must stay: the function is unknown, a result is not finite, or the
// user declined the correction.
bool CStartupWizardAnalogOutConfig::WriteScaling() {
  if (m_nFunction == kFixedValue) {
    double value = 0;
    if (Scaling(3) != nullptr && m_Fields[1].GetFloatValue(value) && std::isfinite(value))
      Scaling(3)->SetValueDouble(value);
    return true;
  }
  if (m_nFunction < 2 || m_nFunction > kLastFunction) return false;
  if (m_bBound) {
    for (auto& binding : m_Bindings) {
      if (binding) binding->StoreValue();
    }
  }
  auto [v1, q1, v2, q2] = ReadFields();
  const scaling::Limits voltage = LimitsOf(Scaling(3)).value_or(scaling::Limits{});
  const std::optional<scaling::Limits> slopeLimits = LimitsOf(Scaling(1));
  const std::optional<scaling::Limits> offsetLimits = LimitsOf(Scaling(2));
  double s = 0;
  if (Scaling(1) != nullptr && Scaling(3) != nullptr) {
    // The slope is rounded first and the offset derived from the rounded slope, so the stored pair
    // still fits point 1. SlopeFromPoints may also replace q1 and v2, which the lines below use.
    s = scaling::RoundToStep(scaling::SlopeFromPoints(v1, q1, v2, q2, slopeLimits.value_or(scaling::Limits{}), voltage),
                             Step(Scaling(1)));
  }
  // For 2 V at 100 and 10 V at 300 the slope is 0.04 and the offset 2 - 0.04 * 100 = -2.
  double o = offsetLimits ? scaling::RoundToStep(v1 - s * q1, Step(Scaling(2))) : 0;
  if (!std::isfinite(s) || !std::isfinite(o)) return false;
  // CheckLimits changes s and o in place, so from here on they are the corrected numbers. The
  // check needs both ranges.
  if (slopeLimits && offsetLimits && !scaling::CheckLimits(s, o, *slopeLimits, *offsetLimits)) {
    // The points that the corrected slope and offset give; each that differs is listed for the user.
    std::array<double, 4> corrected = {v1, q1, v2, q2};
    const std::optional<scaling::Limits> quantity = LimitsOf(m_pQuantity);
    std::u16string list;
    for (int point = 0; point < 2; ++point) {
      double& v = corrected[static_cast<std::size_t>(point * 2)];
      double& q = corrected[static_cast<std::size_t>(point * 2 + 1)];
      const double before = q;
      // Finds the value the corrected line gives at the same voltage. If 0 V at 0 and 10 V at 100
      // need a slope of 0.1 but 0.05 is the limit, 10 V now means 200, if the quantity reaches
      // that far.
      if (quantity) q = scaling::ValueAtVoltage(s, o, v, *quantity, Step(Scaling(3)), Step(m_pQuantity)).value_or(q);
      // Only a changed value puts a point on the list.
      if (q == before) continue;
      list += u"\n- " + scaling::PointText(m_sCaption, v, Decimals(Scaling(3)), UnitText(Scaling(3)), q,
                                           Decimals(m_pQuantity), UnitText(m_pQuantity));
    }
    const int answer = ShowMessageDialog(1, StartupText(IDS_SCALING_HAS_TO_CHANGE), CStdStr<WCHAR>(list.c_str()),
                                         CStdStr<WCHAR>(), StartupText(IDS_SCALING_ACCEPT));
    if (answer != kYes) return false;
    // Shows the accepted points, so the page agrees with the slope and offset written below.
    SetPoints(corrected[0], corrected[1], corrected[2], corrected[3]);
  }
  if (Scaling(2) != nullptr) Scaling(2)->SetValueDouble(o);
  if (Scaling(1) != nullptr) Scaling(1)->SetValueDouble(s);
  return true;
}

// Returns -1 on success too: in MFC this keeps the property sheet from turning the page itself,
// and the host moves on through NextFrom.
LRESULT CStartupWizardAnalogOutConfig::OnWizardNext() {
  if (m_pHost == nullptr || !m_bApplies || !Validate(m_bReportErrors)) return -1;
  // The optional lets the wait cursor exist only in the wizard and last until the function
  // returns.
  std::optional<CWaitCursor> cursor;
  if (m_bInWizard) cursor.emplace();
  if (!WriteScaling()) return -1;
  // Registration follows the successful write, so a declined correction registers nothing. Entries
  // that were not found are passed as null.
  m_pHost->RegisterEntry(m_pDictionary != nullptr ? m_pDictionary->FindEntry(kAnalogOutputConfiguration, 0) : nullptr);
  for (int n = 1; n <= 7; ++n) m_pHost->RegisterEntry(Scaling(n));
  m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

}  // namespace korvel::dtm_vantra
