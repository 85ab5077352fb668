#pragma once
// Dialogs built from the dialog templates of a module's resources, and the data exchange between a
// dialog's members and its controls.
#include <functional>
#include <string>

#include "platform/resources/resources.h"
#include "platform/ui/wnd.h"

class CDataExchange;

namespace korvel::ui {
// The modal state of a dialog or property sheet: what EndDialog leaves and how it stops the loop.
struct ModalState {
  int result = 0;
  bool ended = false;
  bool inModal = false;
  std::function<void()> quitLoop;
  void Begin() {
    result = 0;
    ended = false;
    inModal = true;
  }
  // Ends the modal loop, or hides a modeless window (whose owner destroys it).
  void End(int value, CWnd& window);
  // Shows the built window modally, lets the test harness act, runs the loop until End, then destroys
  // the window and gives the result.
  int Run(CWnd& window, CWnd* owner);
};
}  // namespace korvel::ui

class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally and gives the value passed to EndDialog, -1 when it could not be built.
  // A dialog ended during OnInitDialog returns at once without being shown.
  virtual INT_PTR DoModal();
  // Builds the dialog modeless (a pop-up, or a child page when the template has WS_CHILD).
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(LPCWSTR templateName, CWnd* parent = nullptr);
  BOOL CreateIndirect(const korvel::resources::DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
  // A template built in memory, for DoModal.
  BOOL InitModalIndirect(const korvel::resources::DialogTemplate* dialogTemplate, CWnd* parent = nullptr);
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  void GotoDlgCtrl(CWnd* control);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void SetDefID(UINT id);
  DWORD GetDefID() const;

  // The module whose resources hold the template (the current module at construction by default).
  void SetResourceModule(HINSTANCE module) { m_module = module; }
  UINT GetTemplateId() const { return m_templateId; }
  bool IsModal() const { return m_modal.inModal; }
  // True once EndDialog has been called (the modal loop is ending).
  bool IsEnding() const { return m_modal.ended; }

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The dialog keyboard for a key offered before its delivery (a dialog living as a child window inside
  // another program's window, whose own loop would otherwise take the key): Tab and Shift+Tab move among
  // the dialog's tab stops, the arrow keys along the group of the focused button. TRUE when it moved.
  BOOL PreTranslateMessage(MSG* message) override;

 protected:
  // Builds the window and its controls from the template and runs OnInitDialog; false when the template
  // is missing or a control class is unknown.
  BOOL BuildFromTemplate(const korvel::resources::DialogTemplate& dialogTemplate, CWnd* parent, bool modal);
  const korvel::resources::DialogTemplate* FindTemplate() const;

  UINT m_templateId = 0;
  korvel::resources::ResId m_templateName;
  CWnd* m_pParentWnd = nullptr;
  HINSTANCE m_module = nullptr;
  const korvel::resources::DialogTemplate* m_indirect = nullptr;
  UINT m_nIDHelp = 0;
  bool m_asChild = false;  // built as a child window whatever the template says (property pages)

 private:
  korvel::ui::ModalState m_modal;
};

// What DDX_ and DDV_ functions are given: the direction and the dialog. A failed validation throws
// CUserException after telling the user; UpdateData catches it and returns FALSE.
class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  [[noreturn]] void Fail();
  int m_idLastControl = 0;
  bool m_lastWasEdit = false;
};

struct CUserException {};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, std::u16string& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, LONGLONG& value);
void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_Text(CDataExchange* dx, int id, SHORT& value);
void DDX_Text(CDataExchange* dx, int id, WORD& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button in the group that starts at `id` (-1 for none).
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, std::u16string& value);
void DDX_CBStringExact(CDataExchange* dx, int id, std::u16string& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, std::u16string& value);
void DDX_Slider(CDataExchange* dx, int id, int& value);

void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLongLong(CDataExchange* dx, LONGLONG value, LONGLONG minVal, LONGLONG maxVal);
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minVal, BYTE maxVal);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minVal, double maxVal);
void DDV_MaxChars(CDataExchange* dx, const std::u16string& value, int maxChars);

namespace korvel::ui {

// Called for every modal dialog (and property sheet) once it is shown, before its loop runs: the test
// harness answers dialogs through it. Returns the hook it replaces.
using ModalHook = std::function<void(CWnd& dialog)>;
ModalHook SetModalHook(ModalHook hook);

// Cancels every modal dialog, property sheet and message box that is open, innermost first, as its Cancel
// button (or Escape) would, and from then on each one that opens, as soon as it shows: the end of a session
// answers what the program asks. A window whose Cancel is refused (a question without an escape) stays.
// With false, the windows that open from then on are left alone again.
void CancelModalWindows(bool cancel = true);
// Whether a modal window's loop runs.
bool IsModalWindowOpen();
// Keeps a top-level window usable while the innermost modal window that is open runs: the window becomes
// that one's companion, shown above it and taking the user's clicks and close outside its modality. Nothing
// while no modal window is open.
void ExemptFromModality(CWnd& window);

// Custom control classes that templates name by class name: the factory makes the widget.
using ControlFactory = std::function<QWidget*(QWidget* parent, DWORD style)>;
void RegisterControlClass(std::u16string_view className, ControlFactory factory);

}  // namespace korvel::ui
