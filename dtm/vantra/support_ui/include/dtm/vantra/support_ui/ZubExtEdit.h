#pragma once
// The edit box for typed values: a 64-bit integer in decimal or hexadecimal, a floating value with a
// fixed number of decimals, or free text. It filters the keys a kind accepts, re-formats its text after
// each change with the caret kept at its logical place, shows an optional unit, checks an optional
// range (an invalid value is drawn red with a range hint beside the box) and tells its parent of the
// user's changes only.
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

class QObject;
class CZubExtEdit;

// The hint beside an edit: offered to the edit as a balloon tip, else shown as a small frameless window
// in the tooltip colours; it hides itself after the display time.
class CPopupText : public CWnd {
 public:
  CPopupText();
  ~CPopupText() override;

  BOOL Create(CWnd* owner);
  // Sets the text and fits the window's width to it (the height and position stay).
  void SetText(const std::u16string& text);
  const std::u16string& GetText() const { return m_sText; }
  void SetOwnerEdit(CZubExtEdit* edit) { m_pOwner = edit; }
  void SetDisplayTime(UINT ms) { m_nDisplayTime = ms; }
  void SetBalloonMode(bool balloon) { m_bBalloon = balloon; }
  void ShowDelayed(UINT delayMs);
  void Show();
  void Hide();
  // True while the hint is up (as a balloon tip or as the window).
  bool IsShowing() const { return m_bShowing; }

  void OnPaint();
  void OnTimer(UINT_PTR id);

 private:
  std::u16string m_sText;
  CZubExtEdit* m_pOwner = nullptr;
  UINT m_nDisplayTime = 0;
  bool m_bBalloon = true;
  bool m_bShowing = false;
  CFont m_Font;

  DECLARE_MESSAGE_MAP()
};

class CZubExtEdit : public CEdit {
 public:
  enum ValueKind { kDecimal = 0, kHexadecimal = 1, kFloat = 2, kText = 3 };

  CZubExtEdit();
  ~CZubExtEdit() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  bool SetValueKind(int kind, bool setAlignment = true);
  bool GetValueKind(int& kind) const;
  bool GetKind(int& kind) const { return GetValueKind(kind); }
  bool SetIntegerValue(std::int64_t value);
  bool SetFloatValue(double value);
  bool SetTextValue(const std::u16string& value);
  bool GetIntegerValue(std::int64_t& value) const;
  bool GetFloatValue(double& value) const;
  bool GetTextValue(std::u16string& value) const;
  bool IsValueValid() const { return m_bValid; }
  bool IsValid() const { return m_bValid; }
  bool SetIntegerRange(std::int64_t minimum, std::int64_t maximum);
  bool SetFloatRange(double minimum, double maximum);
  bool ClearRange();
  bool SetDecimalPlaces(int count);
  bool SetUnitText(const std::u16string& unit);
  int GetHexDigits() const;
  void SetHintDisplayTime(UINT ms) { m_nHintTime = ms; }

  // The range hint beside the box (for tests and the help provider).
  const CPopupText& GetHint() const { return m_Popup; }
  // Shows the hint when the value is invalid (the edit took the focus).
  void OnFocusIn();

 protected:
  void PreSubclassWindow() override;

 private:
  friend class ZubExtEditFilter;
  void HookWidget();
  // Key filter: false drops the key.
  bool OnKey(int qtKey, const std::u16string& text, bool ctrl);
  void OnTextChanged();
  void Reformat();
  void ReformatDecimal();
  void ReformatHex();
  void ReformatFloat();
  void WriteSilently(const std::u16string& text);
  void PlaceCaret(int caret);
  void UpdateColour();
  void ShowRangeHint();
  std::u16string WithUnit(const std::u16string& number) const;
  int NumberLength() const;

  int m_nKind = kDecimal;
  std::int64_t m_nValue = 0, m_nMin = 0, m_nMax = 0;
  double m_dValue = 0, m_dMin = 0, m_dMax = 0;
  int m_nDecimals = 2;
  bool m_bRangeSet = false;
  bool m_bValid = true;
  bool m_bReformatOnChange = true;
  bool m_bNotifyParent = true;
  std::u16string m_sUnit;
  // Kept from the key press to the re-formatting that follows it.
  int m_nSelStart = 0, m_nSelEnd = 0;
  bool m_bHadSelection = false;
  int m_nSavedHexDigits = 2;
  char16_t m_cLastChar = 0;
  int m_nNumberLength = 0;
  bool m_bMakeNegative = false, m_bMakePositive = false, m_bComplement = false;
  CPopupText m_Popup;
  UINT m_nHintTime = 3000;
  bool m_bOwnCreate = false;
  QObject* m_pFilter = nullptr;
};
