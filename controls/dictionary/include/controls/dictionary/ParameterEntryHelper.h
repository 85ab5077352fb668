#pragma once
// Single rows of the parameter dictionary's grid: reading one parameter on request, saving the value of a
// Domain parameter into a parameter value file and loading such a file into it, editing or writing one
// value through the edit dialogs, and the error report these operations share. Each operation connects the
// row's entry through the control's connection manager, works on that connection and lets it go at its end,
// also when it fails or the user cancels.
//
// A parameter value file ("*.mem") holds the raw bytes of one Domain value as the controller delivers them:
// no header, no trailer, no encoding. At most kMaxValueFileBytes are used in either direction.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/framework/ParameterViewConnections.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid.h"

class CParameterDictionaryView;

inline constexpr std::size_t kMaxValueFileBytes = 1048576;

// "Edit Value" for numbers: the parameter's name over an edit that takes a decimal (mode 0) or hexadecimal
// (mode 1) integer or a floating value (mode 2) within a range, with the unit.
class CEditDlg : public CExtStandaloneResizableDialogHelpProvider {
 public:
  enum Mode { kDecimal = 0, kHexadecimal = 1, kFloating = 2 };
  explicit CEditDlg(CWnd* parent = nullptr);

  // Integer modes only; another mode is refused.
  bool SetUpInteger(const std::u16string& name, std::int64_t value, std::int64_t minimum, std::int64_t maximum,
                    const std::u16string& unit, int mode);
  // With at least one decimal place the floating mode; with none the decimal integer mode, the numbers
  // truncated to integers and held within the 64-bit range; refused when one of them is not finite.
  bool SetUpFloating(int decimals, const std::u16string& name, double value, double minimum, double maximum,
                     const std::u16string& unit);
  int GetMode() const { return m_nMode; }
  // The value taken on OK: as an integer (integer modes only) or as a double (any mode).
  bool GetInt64(std::int64_t& value) const;
  double GetDouble() const;
  CZubExtEdit& GetEdit() { return m_Edit; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CExtEditHelpContextMenuProvider m_Edit;
  int m_nMode = kDecimal;
  std::int64_t m_nValue = 0;
  std::int64_t m_nMinimum = 0;
  std::int64_t m_nMaximum = 0;
  double m_fValue = 0.0;
  double m_fMinimum = 0.0;
  double m_fMaximum = 0.0;
  int m_nDecimals = 0;
  std::u16string m_sName;
  std::u16string m_sUnit;
};

// "Edit Value" for enumerations: a sorted drop-down list of the value texts, the current one selected.
class CEditEnumDlg : public CExtStandaloneResizableDialogHelpProvider {
 public:
  explicit CEditEnumDlg(CWnd* parent = nullptr);
  void SetUp(const std::u16string& name, const std::u16string& current, std::vector<std::u16string> texts,
             const std::u16string& unit);
  const std::u16string& GetText() const { return m_sText; }
  CComboBox& GetCombo() { return m_Combo; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CExtComboBoxHelpContextMenuProvider m_Combo;
  std::u16string m_sName;
  std::u16string m_sText;
  std::vector<std::u16string> m_Texts;
  std::u16string m_sUnit;
};

class CParameterEntryListCtrlHelper {
 public:
  explicit CParameterEntryListCtrlHelper(CParameterDictionaryView& view) : m_View(view) {}

  // Reads the entry from the controller and rewrites the row's value cell (" " when the read failed). A
  // Domain is saved into a file chosen by the user when `saveDomainToFile` is set, else not read.
  bool ReadValue(CParameterEntry* entry, HGRIDROW row, bool saveDomainToFile, bool showMessages);
  bool SaveDomainValue(CViewConnectedParameter& connection, bool showMessages);
  bool LoadDomainValue(CViewConnectedParameter& connection);
  // The error report of a failed operation (its text resource) with the connection's error code.
  void ReportError(CViewConnectedParameter& connection, UINT operation, ULONG errorCode);

  // Edit Value starts from the value just read; Write Value starts without reading. True when a value was
  // written.
  bool EditValue(CParameterEntry* entry, HGRIDROW row);
  bool WriteValue(CParameterEntry* entry, HGRIDROW row);

  void UpdateValueCell(CParameterEntry& entry, HGRIDROW row);
  void BlankValueCell(HGRIDROW row);

 private:
  enum class Flow { kNone, kDecimal, kHexadecimal, kFloating, kEnumeration, kDomain };
  // How Edit Value (`writing` false) or Write Value asks for the entry's value; kNone (the user told why
  // where there is a reason) when it cannot.
  static Flow FlowOf(CParameterEntry& entry, bool writing);
  CViewConnectedParameter* Connect(const CParameterEntry& entry);
  void Disconnect(CViewConnectedParameter* connection);
  // The dialogs of both flows; `read` for Edit Value. True when a value was written.
  bool RunNumberDialog(CViewConnectedParameter& connection, CParameterEntry& entry, Flow flow, bool read);
  bool RunEnumerationDialog(CViewConnectedParameter& connection, CParameterEntry& entry, bool read);
  // The connection's value into the view's entry.
  static void TakeValue(CViewConnectedParameter& connection, CParameterEntry& entry);

  CParameterDictionaryView& m_View;
};
