#pragma once
// Property sheets and wizards of our own: a tab row (or, for a wizard, none) over the page area and the
// standard buttons with their standard ids, so pages and callers can press and enable them by id.
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

inline constexpr UINT ID_APPLY_NOW = 0x3021, ID_WIZBACK = 0x3023, ID_WIZNEXT = 0x3024, ID_WIZFINISH = 0x3025,
                      ID_WIZSEPARATOR = 0x3026;  // the line above a wizard's buttons
inline constexpr DWORD PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4, PSWIZB_DISABLEDFINISH = 8;
inline constexpr UINT PSM_SETCURSEL = WM_USER + 101, PSM_SETWIZBUTTONS = WM_USER + 112, PSM_PRESSBUTTON = WM_USER + 113;
inline constexpr int PSBTN_BACK = 0, PSBTN_NEXT = 1, PSBTN_FINISH = 2, PSBTN_OK = 3, PSBTN_APPLYNOW = 4,
                     PSBTN_CANCEL = 5, PSBTN_HELP = 6;
inline constexpr DWORD PSH_WIZARDHASFINISH = 0x10, PSH_WIZARD = 0x20, PSH_NOAPPLYNOW = 0x80, PSH_HASHELP = 0x200;

class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);

  // Called when the page becomes the active one; FALSE skips it (in the direction of travel).
  virtual BOOL OnSetActive();
  // Called before another page becomes active or the sheet closes with OK; FALSE keeps the page.
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  // 0: the next (previous) page; -1: stay; otherwise the template id of the page to go to.
  virtual LRESULT OnWizardNext();
  virtual LRESULT OnWizardBack();
  virtual BOOL OnWizardFinish();
  void OnOK() override;
  void OnCancel() override;

  void SetModified(BOOL changed = TRUE);
  bool IsModified() const { return m_modified; }
  std::u16string GetTitle() const;
  CPropertySheet* GetSheet() const { return m_sheet; }

 private:
  friend class CPropertySheet;
  BOOL CreatePage(CPropertySheet* sheet);
  CPropertySheet* m_sheet = nullptr;
  UINT m_captionId = 0;
  bool m_modified = false;
  bool m_firstSetActive = true;
};

struct PROPSHEETHEADER_FLAGS {
  DWORD dwFlags = 0;
};

class CPropertySheet : public CWnd {
 public:
  explicit CPropertySheet(UINT captionId = 0, CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  void RemovePage(int index);
  void RemovePage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(const CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return m_active; }
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page);

  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  bool IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
  void SetWizardButtons(DWORD flags);
  void SetFinishText(LPCWSTR text);
  void SetTitle(LPCWSTR title, UINT style = 0);
  // Presses a button as the user does (PSBTN_*); a disabled or hidden button is not pressed.
  void PressButton(int button);

  virtual INT_PTR DoModal();
  // A modeless sheet (a child of `parent` with WS_CHILD in `style`).
  BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);
  void EndDialog(int result);
  bool IsEnding() const { return m_modal.ended; }
  virtual BOOL OnInitDialog() { return TRUE; }

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  PROPSHEETHEADER_FLAGS m_psh;

 private:
  BOOL Build(CWnd* parent, bool child);
  // Moves to `index` going in `step` direction past pages that refuse activation.
  BOOL Activate(int index, int step, bool askCurrent);
  void Layout();
  // Gives the focus to the active page's first tab stop, or else to the default button or tab strip.
  void FocusInPage();
  void Cancel();
  void Finish(int result);
  CWnd* Button(UINT id) const { return GetDlgItem(static_cast<int>(id)); }

  std::u16string m_caption;
  UINT m_captionId = 0;
  CWnd* m_pParentWnd = nullptr;
  std::vector<CPropertyPage*> m_pages;
  int m_active = -1;
  UINT m_startPage = 0;
  DWORD m_wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
  HWND m_tabs = nullptr;
  RECT m_pageArea{};
  korvel::ui::ModalState m_modal;
};
