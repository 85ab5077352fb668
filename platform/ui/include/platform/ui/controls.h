#pragma once
// Controls. Each class works on the window it is attached to (by DDX_Control, SubclassDlgItem or as
// the object GetDlgItem gives). Controls notify their parent only for what the user does, with the
// Windows rules for changes the program makes: SetWindowText on an edit sends EN_CHANGE, while SetCheck,
// SetCurSel, SetPos and the like send nothing.
#include <string>

#include "platform/ui/wnd.h"

class QImage;

class CButton : public CWnd {
 public:
  BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetState() const;
  DWORD GetButtonStyle() const { return GetStyle() & 0xFFFF; }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  // Acts as a user click (BM_CLICK): toggles an automatic button and notifies BN_CLICKED.
  void Click();
  // The picture shown on the button at the icon's size (BM_SETIMAGE with an icon); answers the one it
  // replaces. A null icon removes it.
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
};

class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
  void SetReadOnly(BOOL readOnly = TRUE);
  void SetLimitText(UINT max);
  void LimitText(int max = 0) { SetLimitText(static_cast<UINT>(max)); }
  int GetLineCount() const;
  void Clear();
};

class CStatic : public CWnd {
 public:
  BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  // An image from PNG/BMP/ICO bytes (icon and bitmap statics).
  BOOL SetImageData(const BYTE* data, std::size_t size);
  // An image already decoded (FALSE for a null one); sized as SetImageData sizes it.
  BOOL SetImage(const QImage& image);
  // An icon (STM_SETICON), shown as SetImage shows its picture; answers the one it replaces.
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
};

class CComboBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCWSTR text);
  int InsertString(int index, LPCWSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetLBText(int index, LPWSTR buffer) const;
  void GetLBText(int index, std::u16string& text) const;
  std::u16string GetLBText(int index) const;
  int GetLBTextLen(int index) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  // Case-insensitive prefix search after `startAfter` (-1: from the start), wrapping round.
  int FindString(int startAfter, LPCWSTR text) const;
  int FindStringExact(int startAfter, LPCWSTR text) const;
  int SelectString(int startAfter, LPCWSTR text);
  BOOL GetDroppedState() const;
  void ShowDropDown(BOOL show = TRUE);
};

class CListBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCWSTR text);
  int InsertString(int index, LPCWSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetSel(int index) const;
  int SetSel(int index, BOOL select = TRUE);
  int GetSelCount() const;
  int GetText(int index, LPWSTR buffer) const;
  void GetText(int index, std::u16string& text) const;
  int GetTextLen(int index) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  int FindString(int startAfter, LPCWSTR text) const;
  int FindStringExact(int startAfter, LPCWSTR text) const;
  int SelectString(int startAfter, LPCWSTR text);
  int GetTopIndex() const;
  int SetTopIndex(int index);
  // Owner-drawn list boxes (LBS_OWNERDRAWFIXED/VARIABLE): the defaults ask the parent (WM_DRAWITEM,
  // WM_MEASUREITEM); a derived class may draw and measure its items itself.
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT item);
};

// Scroll bar controls (class "SCROLLBAR", SBS_VERT for a vertical one) with the Windows rules: a range
// from nMin to nMax, a page of nPage (at most the range's size) and a position from nMin to
// nMax - (nPage - 1); SIF_DISABLENOSCROLL disables the bar while there is nothing to scroll. The program's
// changes notify nothing.
inline constexpr DWORD SBS_HORZ = 0, SBS_VERT = 1;
inline constexpr UINT SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10,
                      SIF_ALL = 0x17;
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;

class CScrollBar : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
  // Answers the previous position.
  int SetScrollPos(int pos, BOOL redraw = TRUE);
  int GetScrollPos() const;
  void GetScrollRange(int* minPos, int* maxPos) const;
};

class CSliderCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetPos() const;
  void SetPos(int pos);
  void SetRange(int minVal, int maxVal, BOOL redraw = FALSE);
  void GetRange(int& minVal, int& maxVal) const;
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetTicFreq(int freq);
  int SetPageSize(int size);
  int SetLineSize(int size);
};

class CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper) { SetRange32(lower, upper); }
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);
  int StepIt();
};

// Up-down control: arrows that step a value and, with UDS_SETBUDDYINT, write it into the buddy edit.
class CSpinButtonCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  void SetRange32(int lower, int upper);
  void SetRange(short lower, short upper) { SetRange32(lower, upper); }
  void GetRange32(int& lower, int& upper) const;
  int SetPos32(int pos);
  int GetPos32(BOOL* error = nullptr) const;
  int SetPos(int pos) { return SetPos32(pos); }
  int GetPos() const { return GetPos32(); }
};

// Up-down notification (UDN_DELTAPOS): the handler may change iDelta or set *result to 1 to refuse.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

// Tab control (TCN_SELCHANGING may be refused by *result = TRUE).
class CTabCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int InsertItem(int index, LPCWSTR text);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  std::u16string GetItemText(int index) const;
  // The page area below the tabs, in client coordinates of the tab control.
  void AdjustRect(BOOL larger, LPRECT rect) const;
};

// A log of coloured lines (the rich-edit logs of the design).
class CRichEditCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void AppendLine(const std::u16string& text, COLORREF color = 0, bool bold = false);
  void SetReadOnly(BOOL readOnly = TRUE);
  int GetLineCount() const;
  // The line at the top of the view, and scrolling the view by whole lines (down for positive counts).
  int GetFirstVisibleLine() const;
  BOOL LineScroll(int lines);
  void Clear();
};

namespace korvel::ui {
// Selects the combo entry as the user does (CBN_SELENDOK and CBN_SELCHANGE to the parent).
void UserSelectComboItem(CWnd* combo, int index);
// Selects the list box entry as the user does (LBN_SELCHANGE with LBS_NOTIFY).
void UserSelectListItem(CWnd* listBox, int index);
// Types a text into an edit as the user does (EN_UPDATE and EN_CHANGE).
void UserTypeText(CWnd* edit, const std::u16string& text);
// Moves the keyboard focus away from a control as the user does (EN_KILLFOCUS, CBN_KILLFOCUS, ...).
void UserLeaveControl(CWnd* control);
// Moves a slider as the user does (WM_HSCROLL/WM_VSCROLL with TB_THUMBPOSITION and TB_ENDTRACK).
void UserMoveSlider(CWnd* slider, int pos);
// Presses an up-down arrow as the user does (UDN_DELTAPOS, then the buddy update and the scroll message).
void UserSpin(CWnd* spin, int delta);
// Chooses a tab as the user does (TCN_SELCHANGING, which may refuse, then TCN_SELCHANGE).
void UserSelectTab(CWnd* tab, int index);
}  // namespace korvel::ui
