#pragma once
// The properties view's "Motor" page: the motor type and six motor and system data of the working
// dictionary, each in a labelled edit bound to its entry. A change of the motor type goes to the view, which
// adds or removes the rotor position topic (it exists for motor type 0 only, whose analog inputs then give
// up the DC tacho function); the pole pairs row shows only while the motor type is not 1.
#include <array>
#include <cstdint>
#include <utility>

#include "dtm/vantra/views/properties/PageBase.h"

namespace korvel::dtm_vantra {

class CPageMotor : public CPageBase, public CParameterEntryCallback {
 public:
  static constexpr std::size_t kRows = 6;
  // The rows' entries from top to bottom (index, subindex); the third is the pole pairs'.
  static constexpr std::array<std::pair<std::uint16_t, std::uint8_t>, kRows> kEntries = {
      {{0x4001, 8}, {0x4001, 5}, {0x4001, 3}, {0x4001, 4}, {0x4001, 1}, {0x4001, 2}}};
  static constexpr std::uint16_t kMotorTypeIndex = 0x4000;

  explicit CPageMotor(CWnd* host);
  ~CPageMotor() override;

  int GetPageId() override { return kPageMotor; }
  bool CanLeave() override { return true; }
  // The controls refilled from the working dictionary.
  bool Refresh(bool full) override;
  // The motor type and the six rows into their entries, all seven registered with the host; nothing (true)
  // before the page was first filled.
  bool Apply(bool keepShown) override;
  // An entry shown changed elsewhere: its row shows it.
  bool ValueChanged(CParameterEntry* entry) override;
  bool IsFilled() const { return m_bFilled; }

 protected:
  BOOL OnInitDialog() override;
  void OnShowPage() override;
  void OnHidePage() override;
  void OnMotorTypeChange();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The rows bound anew: the pole pairs' only while the motor type is not 1, a missing entry's hidden.
  void Rebind();
  // The motor type as chosen into its entry; the view told; the rows bound anew.
  void MotorTypeChanged();
  // Once: the rows and prompts move up to where the motor type's prompt was.
  void Compact();

  bool m_bFilled = false;
  bool m_bCompacted = false;
  std::array<CStartupWizardEdit, kRows> m_Edits;
  std::array<CStatic, kRows> m_Labels;
  std::array<CGuiParameterEdit, kRows> m_Bindings;
  CExtComboBoxHelpContextMenuProvider m_Combo;
  CStatic m_TypePrompt;
  CStatic m_DataPrompt;
  CStatic m_SystemPrompt;
  CGuiParameterCombo m_ComboBinding;
};

}  // namespace korvel::dtm_vantra
