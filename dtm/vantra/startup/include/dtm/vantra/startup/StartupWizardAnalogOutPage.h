#pragma once
// The wizard's scaling page of one analog output (the key: its position in the description's list): the
// output's voltage follows a measured quantity (current, speed or temperature, by the output's function) or
// a fixed value. The user gives two points, each a voltage and the quantity's value there; the page turns
// them into the slope and offset the controller stores (voltage = slope x value + offset), checks them
// against those objects' limits and asks before it corrects them. Where the controller also keeps the two
// points as objects, the page edits them directly.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "dtm/vantra/startup/StartupWizardPage.h"

namespace korvel::dtm_vantra {

// The arithmetic of the scaling, over plain numbers. A step of 0 (an entry missing) rounds nothing, and no
// operation divides by zero or gives a value that is not finite.
namespace scaling {

struct Limits {
  double minimum = 0;
  double maximum = 0;
};

// x rounded to the nearest multiple of `step`; x itself for a step that is not above 0.
double RoundToStep(double x, double step);
// The quantity's value at voltage `voltage` for slope s and offset o, the voltage pulled back (and rounded
// to `voltageStep`) where the value would leave the quantity's limits (the lower one only for a rising
// slope); the value rounded to `quantityStep`. A slope of 0 has no value: the voltage becomes the offset
// and the answer is empty.
std::optional<double> ValueAtVoltage(double s, double o, double& voltage, const Limits& quantity, double voltageStep,
                                     double quantityStep);
// The slope through two points. Two points of the same value have none: the slope's maximum is taken (its
// minimum when the second voltage is the lower), and point 1's value and point 2's voltage become the
// output's lowest voltage (not below 0) and its highest.
double SlopeFromPoints(double v1, double& q1, double& v2, double q2, const Limits& slope, const Limits& voltage);
// Offset and slope brought into their limits, the offset first; false when either changed.
bool CheckLimits(double& s, double& o, const Limits& slope, const Limits& offset);
// "<caption> <voltage> <unit> :  <value> <unit>", each number with the given decimals (0 to 15).
std::u16string PointText(const std::u16string& caption, double voltage, int voltageDecimals,
                         const std::u16string& voltageUnit, double value, int valueDecimals,
                         const std::u16string& valueUnit);

// An entry's step: the larger of its unit's multiplier and 10 to the minus its decimals; 0 without entry.
double EntryStep(CParameterEntry* entry);
// Its unit's decimals (0 to 15), its unit text and its value (0 when it is missing or not finite).
int EntryDecimals(CParameterEntry* entry);
std::u16string EntryUnitText(CParameterEntry* entry);
double EntryValue(CParameterEntry* entry);

}  // namespace scaling

class CStartupWizardAnalogOutConfig : public CStartupWizardPage {
 public:
  explicit CStartupWizardAnalogOutConfig(bool embedded = false);
  ~CStartupWizardAnalogOutConfig() override;
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  bool Validate(bool report) override;
  bool Initialize(bool refill) override;

  std::int64_t GetFunction() const { return m_nFunction; }
  bool IsBound() const { return m_bBound; }
  // The points as the page holds them: V1, Q1, V2, Q2.
  std::array<double, 4> GetPoints() const { return m_Points; }
  CStartupWizardEdit& Field(int n) { return m_Fields[static_cast<std::size_t>(n)]; }

 protected:
  BYTE HelpTopic() const override { return m_nHelpTopic; }
  std::vector<CGuiParameter*> Bindings() override { return {}; }
  LRESULT OnEditCommitted(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()

 private:
  // C/n of the output's scaling object (n from 1 to 7); null when missing.
  CParameterEntry* Scaling(int n) const { return m_Scaling[static_cast<std::size_t>(n)]; }
  void InitializeControls();
  void ShowFixedValue();
  void ShowPointsFromSlope();
  void ProposeBoundPoints();
  void SetPoints(double v1, double q1, double v2, double q2);
  void ShowPoint(int field, double value, CParameterEntry* entry, bool voltage);
  std::array<double, 4> ReadFields();
  // The scaling written into the working dictionary; false when it may not be (the user refused the
  // corrected values).
  bool WriteScaling();
  double Step(CParameterEntry* entry) const;
  std::optional<scaling::Limits> LimitsOf(CParameterEntry* entry) const;
  int Decimals(CParameterEntry* entry) const;
  std::u16string UnitText(CParameterEntry* entry) const;
  double ValueOf(CParameterEntry* entry) const;

  CAnalogOutput* m_pOutput = nullptr;
  int m_nKey = 0;
  std::int64_t m_nFunction = 0;
  std::u16string m_sOutputLabel;
  std::u16string m_sFunctionText;
  std::u16string m_sCaption;
  CParameterEntry* m_pQuantity = nullptr;
  std::array<CParameterEntry*, 8> m_Scaling{};
  std::array<CStartupWizardEdit, 4> m_Fields;
  std::array<double, 4> m_Points{};
  std::array<std::unique_ptr<CGuiParameterEdit>, 4> m_Bindings;
  bool m_bBound = false;
  BYTE m_nHelpTopic = 21;
};

}  // namespace korvel::dtm_vantra
