#pragma once
// Where a set value, a current limit, an offset or a ramp comes from: one view model per source. A model
// binds the device objects of its source, fills and reads the page's controls (an input combo, labels and
// numeric edits), gives the chosen input its function and writes the values back into the working
// dictionary. The scaling models turn the two points the user edits into the gain and offset the controller
// stores; the digital models give pins their functions; the fixed-value model edits values directly. The
// same models serve the wizard and the properties view: `Init`'s restrict flag (set in the properties view)
// narrows what they offer to inputs that are free or already hold the function.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/description/InputsOutputs.h"
#include "dtm/vantra/online/ParameterBatch.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/support_ui/GuiParameter.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/support_ui/ZubExtEdit.h"

namespace korvel::dtm_vantra {

// One device object: index and subindex.
struct EntryId {
  std::uint16_t index = 0;
  std::uint16_t subIndex = 0;
};

// The conversions of a two-point scaling over plain numbers. An axis without entry, or a step of 0, rounds
// nothing; no conversion gives a value that is not finite.
namespace setvalue {

struct Axis {
  bool present = false;  // the entry exists and gives a range
  double minimum = 0;
  double maximum = 0;
  double step = 0;
};

// y for x on the line y = x * gain + offset. For a rising line, an x whose y leaves the output's range is
// pulled back (rounded to the input's step) to where the line meets the bound. y rounded to the output's step;
// 0 without both axes.
double ComputeY(double gain, double offset, double& x, const Axis& input, const Axis& output);
// The gain through two points; for equal x the gain's maximum (its minimum when y falls), and the points
// reset to the input's range (x1 not below 0). 0 without gain or input axis.
double ComputeGain(double& x1, double& x2, double y1, double y2, const Axis& gain, const Axis& input);
// Gain and offset moved one step inside their ranges where they leave them; false when one moved.
bool KeepInside(double& gain, double& offset, const Axis& gainAxis, const Axis& offsetAxis);

}  // namespace setvalue

// The interface of every model; the defaults are those of a source without the operation.
class CInputsOutputsViewModelBase {
 public:
  virtual ~CInputsOutputsViewModelBase() = default;
  virtual bool Activate() = 0;
  virtual bool Deactivate() = 0;
  virtual bool ClearAssignment() = 0;
  virtual bool SetFixed(bool fix) = 0;
  virtual bool ReleaseFixedMarks() = 0;
  virtual bool ResolveEntries() = 0;
  // The entries the page registers with its host on Next, appended.
  virtual void CollectEntries(std::vector<CParameterEntry*>& /*entries*/) {}
  virtual bool AssignSelection() { return false; }
  virtual bool OnControlChanged(CWnd* /*control*/) { return false; }
  virtual bool Apply() { return false; }
  virtual bool SetSelectionCombo(CWnd* /*combo*/) { return false; }
  virtual bool AddLabel(CWnd* /*label*/) { return false; }
  virtual bool AddEdit(CWnd* /*edit*/) { return false; }
  virtual bool Init(CParameterDictionary* /*dictionary*/, CInputsOutputs* /*inputsOutputs*/, bool /*restrict*/) {
    return false;
  }
  virtual void SetCaption(const std::u16string& /*caption*/) {}
  virtual bool DetectUse() { return false; }
  virtual bool IsInUse() { return false; }
  virtual bool IsValid() { return true; }
  virtual void SetEntryIdsMode1(const std::vector<EntryId>& /*ids*/) {}
  virtual void SetEntryIdsOtherModes(const std::vector<EntryId>& /*ids*/) {}
  virtual void SetFunctionValue(std::int64_t /*value*/) {}
  virtual void SetPinFunctionValue(std::int64_t /*value*/) {}
  // Kept in its place for the interface's order; nothing calls it.
  virtual bool Reserved(void* /*a*/, void* /*b*/, void* /*c*/) { return false; }
  // The points as the valid description of the scaling (gain and offset 0).
  virtual void StoreAsPoints() {}
};

// A function selection of an input or pin, as the batch sees it.
class CViewModelBatchItem : public CParameterBatchItem {
 public:
  // An analog input: its functionality selection.
  explicit CViewModelBatchItem(CAnalogInput* input) : m_pAnalog(input) {}
  // A digital pin: its direction and the functionality selections of its two sides.
  explicit CViewModelBatchItem(CDigitalInputOutput* pin) : m_pPin(pin) {}
  CParameterReference* GetSelection() override;
  CParameterReference* GetDirection() override { return m_pPin != nullptr ? &m_pPin->GetDirection() : nullptr; }
  CParameterReference* GetInputSide() override;
  CParameterReference* GetOutputSide() override;
  CAnalogInput* Analog() const { return m_pAnalog; }
  CDigitalInputOutput* Pin() const { return m_pPin; }

 private:
  CAnalogInput* m_pAnalog = nullptr;
  CDigitalInputOutput* m_pPin = nullptr;
};

// The entries a model writes when it gives pins functions or takes them away: each pin's input function, and
// its mask, polarity and direction, so that what the model wrote is sent with the others.
void CollectPinEntries(const std::vector<CDigitalInputOutput*>& pins, std::vector<CParameterEntry*>& entries);

// The items of a list of inputs or pins, kept together with the list the batch reads.
class CViewModelBatchItems {
 public:
  template <class T>
  void Reset(const std::vector<T*>& elements) {
    m_Items.clear();
    m_List.clear();
    for (T* element : elements) {
      m_Items.push_back(std::make_unique<CViewModelBatchItem>(element));
      m_List.push_back(m_Items.back().get());
    }
  }
  std::vector<CParameterBatchItem*>* List() { return &m_List; }
  const std::vector<CParameterBatchItem*>& Items() const { return m_List; }

 private:
  std::vector<std::unique_ptr<CViewModelBatchItem>> m_Items;
  std::vector<CParameterBatchItem*> m_List;
};

// A two-point linear scaling of an input: the input's value (x) maps to the output's (y).
class CScalingInputViewModel : public CInputsOutputsViewModelBase {
 public:
  CScalingInputViewModel();
  ~CScalingInputViewModel() override;

  bool Activate() override;
  bool Deactivate() override;
  bool ClearAssignment() override;
  bool SetFixed(bool /*fix*/) override { return false; }
  bool ReleaseFixedMarks() override;
  bool ResolveEntries() override;
  void CollectEntries(std::vector<CParameterEntry*>& entries) override;
  bool OnControlChanged(CWnd* control) override;
  bool Apply() override;
  bool SetSelectionCombo(CWnd* combo) override;
  bool AddLabel(CWnd* label) override;
  bool AddEdit(CWnd* edit) override;
  bool IsValid() override;
  void SetEntryIdsMode1(const std::vector<EntryId>& ids) override { m_IdsMode1 = ids; }
  void SetEntryIdsOtherModes(const std::vector<EntryId>& ids) override { m_IdsOtherModes = ids; }
  void SetFunctionValue(std::int64_t value) override { m_nFunctionValue = value; }
  void SetPinFunctionValue(std::int64_t value) override { m_nPinFunctionValue = value; }
  void StoreAsPoints() override;

  virtual bool ShowControls(bool show);
  virtual void LoadValues();
  virtual void LoadFromGainOffset();
  virtual void LoadFromPoints();
  double ComputeGain(double x1, double x2, double y1, double y2);
  virtual bool UpdateLabels();
  virtual bool OnInputSelected();
  virtual bool FillInputCombo() = 0;
  virtual bool SelectFreeInput() = 0;
  virtual void LoadInputRange();
  virtual void ResolveInputEntry() = 0;

  void SetCaptionMode1(const std::u16string& caption) { m_sCaptionMode1 = caption; }
  void SetCaptionOtherModes(const std::u16string& caption) { m_sCaptionOtherModes = caption; }
  // y for x with the model's entries (x may be pulled into the output's range).
  double ComputeY(double gain, double offset, double& x);
  // Asks the user to accept the points that `gain` and `offset` give; shows them on Yes.
  bool ConfirmChangedScaling(double gain, double offset);
  // "<caption> <x> <unit> :  <y> <unit>" with each entry's decimals; empty without input or output entry.
  std::u16string FormatPoint(double x, double y);

  bool IsActive() const { return m_bActive; }
  bool HasPointEntries() const { return m_bHasPointEntries; }
  CParameterEntry* InputEntry() const { return m_pInput; }
  CParameterEntry* OutputEntry() const { return m_pOutput; }
  const std::u16string& ActiveCaption() const { return m_sCaption; }
  double X1() const { return m_dX1; }
  double X2() const { return m_dX2; }
  double Y1() const { return m_dY1; }
  double Y2() const { return m_dY2; }

 protected:
  // The four points stored, shown in the edits and, with the point entries, written into them.
  void ShowPoints(double x1, double y1, double x2, double y2);
  bool BuildPointBindings();
  void DeletePointBindings();
  // Every present entry's unit reset, its conditions evaluated and its value brought into its range.
  void RefreshEntries();
  setvalue::Axis AxisOf(CParameterEntry* entry) const;
  CZubExtEdit* PointEdit(int n) const;
  double ReadEdit(int n) const;
  // Every binding to no entry: its edit hidden.
  void DetachEdits();
  // The combo's item data at `item`, null outside it.
  void* ItemAt(int item) const;
  // The item whose data is `object` selected and kept as the previous selection; false without one.
  bool SelectItemOf(const void* object);
  // While active, the selected input's function (`selected`) marked fixed or released; inactive, every mark
  // the model set cleared.
  bool MarkFixed(CParameterReference* selected, bool fix);
  // After a change of the function objects by someone else: the input `holder` (null: none) that holds the
  // function selected anew.
  void FollowAssignment(const void* holder, CParameterEntry* entry, CParameterStructVariable* member);
  CComboBox* Combo() const { return m_pCombo; }

  CComboBox* m_pCombo = nullptr;
  std::vector<CWnd*> m_Labels;
  std::vector<CZubExtEdit*> m_Edits;
  std::vector<std::unique_ptr<CGuiParameterEdit>> m_EditBindings;
  CParameterDictionary* m_pDictionary = nullptr;
  std::vector<CParameterReference*> m_FixedMarks;
  std::vector<EntryId> m_IdsMode1;
  std::vector<EntryId> m_IdsOtherModes;
  std::int64_t m_nPinFunctionValue = 0;
  std::int64_t m_nFunctionValue = 0;
  CParameterEntry* m_pInput = nullptr;
  CParameterEntry* m_pOutput = nullptr;
  CParameterEntry* m_pGain = nullptr;
  CParameterEntry* m_pOffset = nullptr;
  CParameterEntry* m_pY1 = nullptr;
  CParameterEntry* m_pX1 = nullptr;
  CParameterEntry* m_pY2 = nullptr;
  CParameterEntry* m_pX2 = nullptr;
  std::vector<std::pair<std::unique_ptr<CGuiParameterEdit>, std::unique_ptr<CGuiParameterEdit>>> m_PointBindings;
  double m_dX1 = 0, m_dX2 = 0, m_dY1 = 0, m_dY2 = 0;
  int m_nPreviousSelection = -1;
  bool m_bActive = false;
  bool m_bHasPointEntries = false;
  std::u16string m_sCaption;
  std::u16string m_sCaptionMode1;
  std::u16string m_sCaptionOtherModes;
};

// A scaling fed by an analog input.
class CAnalogInputViewModel : public CScalingInputViewModel, public CParameterEntryCallback {
 public:
  ~CAnalogInputViewModel() override;
  bool Activate() override;
  bool Deactivate() override;
  bool ClearAssignment() override;
  bool SetFixed(bool fix) override;
  void CollectEntries(std::vector<CParameterEntry*>& entries) override;
  bool AssignSelection() override;
  bool Init(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, bool restrict) override;
  bool DetectUse() override;
  bool IsInUse() override { return m_bInUse; }
  bool FillInputCombo() override;
  bool SelectFreeInput() override;
  void LoadInputRange() override;
  void ResolveInputEntry() override;
  virtual void GetCandidateValues(std::vector<std::int64_t>& values) const;

  bool MemberValueChanged(CParameterEntry* entry, CParameterStructVariable* member) override;
  CParameterBatch& Batch() { return m_Batch; }
  const std::vector<CAnalogInput*>& Candidates() const { return m_Candidates; }

 private:
  bool CollectCandidates();
  CAnalogInput* InputAt(int item) const;
  CAnalogInput* SelectedInput() const;
  // `value` into the input's function selection with the batch quiet, loud again afterwards.
  bool WriteQuietly(CAnalogInput* input, std::int64_t value);

  std::vector<CAnalogInput*> m_Candidates;
  CParameterEntry* m_pConfiguration = nullptr;
  CParameterBatch m_Batch;
  CViewModelBatchItems m_Items;
  bool m_bInUse = false;
  std::vector<CAnalogInput*> m_AllInputs;
  bool m_bRestrict = false;
};

// A scaling fed by a digital pin read as PWM (pin function 7) or RC-servo signal (9).
class CPwmViewModel : public CScalingInputViewModel, public CParameterEntryCallback {
 public:
  ~CPwmViewModel() override;
  bool Deactivate() override;
  bool ClearAssignment() override;
  bool SetFixed(bool fix) override;
  void CollectEntries(std::vector<CParameterEntry*>& entries) override;
  bool AssignSelection() override;
  bool Apply() override;
  bool Init(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, bool restrict) override;
  bool DetectUse() override;
  bool IsInUse() override { return m_bInUse; }
  bool FillInputCombo() override;
  bool SelectFreeInput() override;
  void ResolveInputEntry() override;

  bool MemberValueChanged(CParameterEntry* entry, CParameterStructVariable* member) override;
  const std::u16string& MemberName() const { return m_sMemberName; }

 private:
  CDigitalInputOutput* PinAt(int item) const;
  CDigitalInputOutput* SelectedPin() const;
  bool WriteMember(std::int64_t value);
  bool WritePinQuietly(CDigitalInputOutput* pin, std::int64_t value);

  std::vector<CDigitalInputOutput*> m_Pins;
  CParameterEntry* m_pAssignment = nullptr;
  CParameterEntry* m_pConfiguration = nullptr;
  std::u16string m_sMemberName;
  CParameterBatch m_Batch;
  CViewModelBatchItems m_Items;
  bool m_bInUse = false;
};

// Rows of digital pins, each giving its pin one function, with the pin's active level.
class CDigitalInputViewModel : public CInputsOutputsViewModelBase {
 public:
  CDigitalInputViewModel(int rows, bool ownControls);
  ~CDigitalInputViewModel() override;

  bool Activate() override;
  bool Deactivate() override;
  bool ClearAssignment() override;
  bool SetFixed(bool fix) override;
  bool ReleaseFixedMarks() override;
  bool ResolveEntries() override { return true; }

  virtual bool Reset() { return Deactivate(); }
  virtual bool GetCandidateValues(std::vector<std::int64_t>& values) = 0;
  virtual bool GetRowFunctionValues(std::vector<std::int64_t>& values) = 0;
  virtual void OnAssignmentChanged(CParameterEntry* entry, CParameterStructVariable* member);
  virtual void RefreshHints() {}
  // The caption of a row for its function: the description's text of the value.
  virtual std::u16string RowText(std::int64_t value);

  bool SetRowCombo(int row, CComboBox* combo);
  bool SetRowStateCombo(int row, CComboBox* combo);
  bool SetRowLabel(int row, CWnd* label);
  bool SetRowControls(CComboBox* inputCombo, CComboBox* stateCombo);
  bool Bind(std::vector<CDigitalInputOutput*> pins, bool restrict);
  bool OnRowInputChanged(int row);
  bool ApplyRowState(int row);
  bool ApplyRows();
  int GetCandidateCount() const { return static_cast<int>(m_Candidates.size()); }
  // The pin selected in a row; null without one.
  CDigitalInputOutput* RowPin(int row) const;
  CComboBox* RowCombo(int row) const { return m_InputCombos[static_cast<std::size_t>(row)]; }
  const std::vector<std::u16string>& FunctionTexts() const { return m_FunctionTexts; }

  // The entries the pages need; set before Bind.
  void SetEntries(CParameterEntry* assignment, CParameterEntry* configuration) {
    m_pAssignment = assignment;
    m_pConfiguration = configuration;
  }
  bool IsActive() const { return m_bActive; }

 protected:
  bool CollectCandidates();
  bool ActivateRow(int row);
  bool SetupRow(int row, std::int64_t value);
  bool SelectRowInput(int row, std::int64_t value);
  void ReleaseRow(int row);
  void FillStateCombo(int row);
  bool ApplyRow(int row);
  // `value` into the pin's input function, with the batch quiet.
  bool WriteQuietly(CDigitalInputOutput* pin, std::int64_t value);
  // The row's combo item whose pin is `pin`; -1 without.
  int ItemOf(int row, const CDigitalInputOutput* pin) const;
  // A pin from the device for a row's function (for 3 or 4 the pin of the other direction function first).
  CDigitalInputOutput* PinForFunction(std::int64_t value);
  // A pin whose function on its working side is none, one that cannot take the PWM input first; null without.
  CDigitalInputOutput* FreePin();
  // The pins' entries (CollectPinEntries) of the pins the rows can take.
  void CollectRowPinEntries(std::vector<CParameterEntry*>& entries) const { CollectPinEntries(m_Candidates, entries); }
  static CDigitalInputOutput* PinOf(CParameterBatchItem* item);

  std::vector<CComboBox*> m_InputCombos;
  std::vector<CComboBox*> m_StateCombos;
  std::vector<CWnd*> m_RowLabels;
  std::vector<int> m_PreviousSelections;
  int m_nRows = 0;
  std::vector<std::u16string> m_FunctionTexts;
  std::vector<CDigitalInputOutput*> m_Pins;
  CParameterEntry* m_pAssignment = nullptr;
  CParameterEntry* m_pConfiguration = nullptr;
  CParameterBatch m_Batch;
  CViewModelBatchItems m_Items;
  std::vector<CParameterReference*> m_FixedMarks;
  bool m_bOwnControls = false;
  std::vector<std::unique_ptr<CWnd>> m_OwnedControls;
  CInputsOutputs* m_pInputsOutputs = nullptr;
  bool m_bActive = false;
  bool m_bRestrict = false;
  std::vector<CDigitalInputOutput*> m_Candidates;
};

// The labels and numeric edits of values a model edits directly, one binding per edit.
class CValueEdits {
 protected:
  bool AddValueLabel(CWnd* label);
  bool AddValueEdit(CWnd* edit);
  // The binding of `control` writes it into its entry; true when the control is none of them.
  bool StoreValueEdit(CWnd* control);
  // Every bound edit holds a valid value.
  bool ValueEditsValid() const;
  // Every binding without entry: its edit hidden.
  void DetachValueEdits();
  void ShowValueControls();

  std::vector<CWnd*> m_Labels;
  std::vector<CWnd*> m_Edits;
  std::vector<std::unique_ptr<CGuiParameterEdit>> m_EditBindings;
};

// Two fixed values, the one in force chosen by a digital input (inactive: the first, active: the second).
class C2FixedValuesViewModel : public CDigitalInputViewModel, public CParameterEntryCallback, private CValueEdits {
 public:
  C2FixedValuesViewModel() : CDigitalInputViewModel(1, false) {}
  ~C2FixedValuesViewModel() override;

  bool Activate() override;
  bool Deactivate() override;
  bool ClearAssignment() override;
  bool ResolveEntries() override;
  void CollectEntries(std::vector<CParameterEntry*>& entries) override;
  bool AssignSelection() override { return OnRowInputChanged(0); }
  bool OnControlChanged(CWnd* control) override;
  bool Apply() override;
  bool AddLabel(CWnd* label) override;
  bool AddEdit(CWnd* edit) override;
  bool Init(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, bool restrict) override;
  bool DetectUse() override;
  bool IsInUse() override { return m_bInUse; }
  bool IsValid() override;
  void SetEntryIdsMode1(const std::vector<EntryId>& ids) override { m_IdsMode1 = ids; }
  void SetEntryIdsOtherModes(const std::vector<EntryId>& ids) override { m_IdsOtherModes = ids; }
  void SetPinFunctionValue(std::int64_t value) override { m_nFunctionValue = value; }
  bool Reset() override { return Deactivate(); }
  bool GetCandidateValues(std::vector<std::int64_t>& values) override;
  bool GetRowFunctionValues(std::vector<std::int64_t>& values) override;

  bool MemberValueChanged(CParameterEntry* entry, CParameterStructVariable* member) override;
  const std::vector<CParameterEntry*>& ValueEntries() const { return m_ValueEntries; }

 private:
  CParameterDictionary* m_pDictionary = nullptr;
  CParameterEntry* m_pLineSetup = nullptr;
  std::vector<CParameterEntry*> m_ValueEntries;
  std::int64_t m_nFunctionValue = 0;
  bool m_bInUse = false;
  std::vector<EntryId> m_IdsMode1;
  std::vector<EntryId> m_IdsOtherModes;
};

// Values typed by the user, one label and edit each.
class CFixedValueViewModel : public CParameterEntryCallback, public CInputsOutputsViewModelBase, private CValueEdits {
 public:
  ~CFixedValueViewModel() override;

  bool Activate() override;
  bool Deactivate() override;
  bool ClearAssignment() override;
  bool SetFixed(bool /*fix*/) override { return true; }
  bool ReleaseFixedMarks() override { return true; }
  bool ResolveEntries() override;
  void CollectEntries(std::vector<CParameterEntry*>& entries) override;
  bool AssignSelection() override { return true; }
  bool OnControlChanged(CWnd* control) override;
  bool Apply() override;
  bool SetSelectionCombo(CWnd* /*combo*/) override { return true; }
  bool AddLabel(CWnd* label) override;
  bool AddEdit(CWnd* edit) override;
  bool Init(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, bool restrict) override;
  void SetCaption(const std::u16string& caption) override { m_sCaption = caption; }
  bool DetectUse() override { return true; }
  bool IsInUse() override { return false; }
  bool IsValid() override;
  void SetEntryIdsMode1(const std::vector<EntryId>& ids) override { m_IdsMode1 = ids; }
  void SetEntryIdsOtherModes(const std::vector<EntryId>& ids) override { m_IdsOtherModes = ids; }
  const std::vector<CParameterEntry*>& ValueEntries() const { return m_ValueEntries; }

 private:
  CParameterDictionary* m_pDictionary = nullptr;
  std::u16string m_sCaption;
  bool m_bActive = false;
  std::vector<EntryId> m_IdsMode1;
  std::vector<EntryId> m_IdsOtherModes;
  std::vector<CParameterEntry*> m_ValueEntries;
};

// What a pin is called in the input combos: its own label (the labels of the pins' input sides need not tell
// the pins apart), its input side's without one.
std::u16string PinText(CDigitalInputOutput& pin);
// Whether a pin's id names the first digital input ("DI1", without regard to case), which also reads PWM.
bool IsFirstDigitalInput(const std::u16string& id);

// The operating mode (0x4020/0x02) of a dictionary; -1 without it.
std::int64_t OperatingMode(CParameterDictionary* dictionary);

}  // namespace korvel::dtm_vantra
