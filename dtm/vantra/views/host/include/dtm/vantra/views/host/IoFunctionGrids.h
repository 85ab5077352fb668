#pragma once
// The grids that give the controller's inputs and outputs their functions: one row per analog input, analog
// output or digital pin of the working inputs/outputs model, its name and its function. The choices are the
// allowed values of the entry that selects the function, with their texts; functions another page owns are
// shown as plain text. A choice is written into the working dictionary at once and reported to the parent
// (posted WM_IO_FUNCTION_CHANGED); a row the user selects with the mouse or Up and Down is reported too
// (sent WM_IO_ROW_SELECTED). The grids do not own the objects they show.
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/description/InputsOutputs.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/views/host/HostResources.h"

namespace korvel::dtm_vantra {

// From an I/O grid to its page: a row's function changed (posted; wParam the row, lParam the changed
// reference or digital object) and a row was selected (sent; wParam the row). Their numbers are those a
// dialog's default handling takes for its default button (WM_USER + 1 sets it): every receiver maps both.
inline constexpr UINT WM_IO_FUNCTION_CHANGED = WM_USER + 1;
inline constexpr UINT WM_IO_ROW_SELECTED = WM_USER + 2;

// The grids' window class in the pages' templates (control IDC_IO_FUNCTION_GRID).
inline constexpr char16_t kIoGridClassName[] = u"ProfUIS-ScrollItemWindow";
// Registers the grids' window class once; the pages call it before their dialogs are made.
void RegisterIoGridClass();

// What the grids have in common: the two columns, the rows' objects, the selection report.
class CIoFunctionGridWnd : public CExtGridWndHelpProvider {
 public:
  // The column widths, in pixels.
  static constexpr int kNameWidth = 136;
  static constexpr int kFunctionWidth = 206;

  // Row `row` selected with its first cell focused and scrolled into view; nothing for a row that does not
  // exist.
  void FocusRow(int row);
  // The row's object (the input, output or pin), null for none.
  template <class T>
  T* RowObject(int row) const {
    HGRIDROW handle = GetRow(row);
    return handle != nullptr ? reinterpret_cast<T*>(GetRowData(handle)) : nullptr;
  }

 protected:
  // The grid emptied and given its header, its help id and one row per object with the row's name.
  void StartRows(UINT nameHeader, BYTE cellHelpTopic);
  HGRIDROW AddRow(void* object, const std::u16string& name);
  void OnUserCellChange(HGRIDROW row, int column) override;
  // The user chose `text` in the function cell of `row`.
  virtual void OnFunctionChosen(int row, const std::u16string& text) = 0;
  void PostFunctionChanged(int row, LPARAM changed);
  // Reports the selected row (or the focused cell's) to the parent.
  void ReportRow();
  void OnLButtonDown(UINT flags, CPoint point);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()

  BYTE m_nCellHelpTopic = 0;
  // While the grid builds a cell it writes choices itself: those are not the user's.
  bool m_bBuilding = false;
};

class CAnalogInGridWnd : public CIoFunctionGridWnd {
 public:
  // False (rows left as they were) without a list. `context` is kept and not used.
  bool Fill(CInputsOutputs::List<CAnalogInput>* inputs, void* context);

 protected:
  void OnFunctionChosen(int row, const std::u16string& text) override;
  void BuildFunctionCell(int row);
  // Typed characters go to the default processing: typing neither opens nor searches anything.
  LRESULT OnCharMessage(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CInputsOutputs::List<CAnalogInput>* m_pInputs = nullptr;
  void* m_pContext = nullptr;
};

class CAnalogOutGridWnd : public CIoFunctionGridWnd {
 public:
  bool Fill(CInputsOutputs::List<CAnalogOutput>* outputs, void* context);

 protected:
  void OnFunctionChosen(int row, const std::u16string& text) override;
  void BuildFunctionCell(int row);

 private:
  CInputsOutputs::List<CAnalogOutput>* m_pOutputs = nullptr;
  void* m_pContext = nullptr;
};

class CDigitalInOutGridWnd : public CIoFunctionGridWnd {
 public:
  // `selections` is the structured entry whose members name what a PWM or RC-servo pin drives (0x4130/0);
  // false without it or without a list.
  bool Fill(CInputsOutputs::List<CDigitalInputOutput>* pins, CParameterEntry* selections);
  // The row's name by the pin's direction and functions.
  static std::u16string RowName(CDigitalInputOutput& pin);

 protected:
  void OnFunctionChosen(int row, const std::u16string& text) override;
  void BuildFunctionCell(int row);

 private:
  CInputsOutputs::List<CDigitalInputOutput>* m_pPins = nullptr;
  CParameterEntry* m_pSelections = nullptr;
};

// The choices a function reference offers an input or output: its allowed values and their texts, taken
// with the reference at 0 (what is open to an element without a function). The reference keeps its value
// when that is still allowed (fixed again when it was), else stays 0 and unfixed.
struct FunctionChoices {
  std::vector<std::int64_t> values;
  std::vector<std::u16string> texts;
};
FunctionChoices ChoicesFor(CParameterReference& reference);

}  // namespace korvel::dtm_vantra
