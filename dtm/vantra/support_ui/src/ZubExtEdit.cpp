#include "dtm/vantra/support_ui/ZubExtEdit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/ui/dc.h"

namespace {

std::u16string Widen(const char* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return out;
}

std::u16string FormatInt(std::int64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
  return Widen(buffer);
}

std::u16string FormatHex(std::int64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%0*" PRIX64, digits, static_cast<std::uint64_t>(value));
  return Widen(buffer);
}

std::u16string FormatFloat(double value, int decimals) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return Widen(buffer);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The leading decimal digits of `text` as a magnitude; false on overflow of `limit`.
bool ParseMagnitude(const std::u16string& text, std::uint64_t limit, std::uint64_t& magnitude, bool& any) {
  magnitude = 0;
  any = false;
  for (char16_t c : text) {
    if (!IsDigit(c)) break;
    any = true;
    const auto digit = static_cast<std::uint64_t>(c - u'0');
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  return true;
}

// The leading hexadecimal number of `text` ("0x" accepted); false when it needs more than 64 bits.
bool ParseHex(const std::u16string& text, std::uint64_t& value) {
  value = 0;
  std::size_t i = 0;
  if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) i = 2;
  for (; i < text.size(); ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) break;
    if (value >> 60) return false;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return true;
}

void StripSigns(std::u16string& text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u'-' && c != u'+') out.push_back(c);
  text.swap(out);
}

QLineEdit* LineEditOf(const CWnd* wnd) { return qobject_cast<QLineEdit*>(wnd->GetWidget()); }

std::int64_t Scaled(double value, int decimals) {
  return static_cast<std::int64_t>(std::floor(value * std::pow(10.0, decimals) + 0.5));
}

}  // namespace

// Sees the keys and the focus of the edit before the widget does.
class ZubExtEditFilter : public QObject {
 public:
  explicit ZubExtEditFilter(CZubExtEdit* edit) : edit_(edit) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      const bool ctrl = (k->modifiers() & Qt::ControlModifier) != 0;
      return !edit_->OnKey(k->key(), k->text().toStdU16String(), ctrl);
    }
    if (e->type() == QEvent::FocusIn) edit_->OnFocusIn();
    return false;
  }

 private:
  CZubExtEdit* edit_;
};

// ---------------------------------------------------------------------------------------------------------
// CPopupText

BEGIN_MESSAGE_MAP(CPopupText, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CPopupText::CPopupText() { m_Font.CreatePointFont(90, u"MS Shell Dlg 2"); }

CPopupText::~CPopupText() {
  if (m_hWnd) DestroyWindow();
}

BOOL CPopupText::Create(CWnd* owner) {
  if (m_hWnd) return TRUE;
  CRect empty;
  if (!CWnd::Create(nullptr, u"", WS_POPUP | WS_BORDER, empty, owner, 0)) return FALSE;
  if (QWidget* w = GetWidget()) w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  SetFont(&m_Font, FALSE);
  return TRUE;
}

void CPopupText::SetText(const std::u16string& text) {
  m_sText = text;
  if (!m_hWnd) return;
  SetWindowText(text);
  CClientDC dc(this);
  dc.SelectObject(&m_Font);
  CSize size = dc.GetTextExtent(text);
  CRect window;
  GetWindowRect(&window);
  SetWindowPos(nullptr, window.left, window.top, size.cx + 2 * 4, window.Height(), 0);
}

void CPopupText::ShowDelayed(UINT delayMs) {
  if (!m_hWnd) return;
  if (delayMs == 0) {
    Show();
    return;
  }
  SetTimer(1, delayMs);
}

void CPopupText::Show() {
  if (!m_hWnd) return;
  bool shown = false;
  if (m_bBalloon && m_pOwner) {
    // The balloon tip of the edit: a tooltip shown at the box while it is on screen.
    QWidget* edit = m_pOwner->GetWidget();
    if (edit && edit->isVisible()) {
      QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), QString::fromStdU16String(m_sText), edit,
                         QRect(), m_nDisplayTime ? static_cast<int>(m_nDisplayTime) : -1);
      shown = true;
    }
  }
  if (!shown) {
    ShowWindow(SW_SHOWNOACTIVATE);
    Invalidate();
  }
  m_bShowing = true;
  KillTimer(1);
  if (m_nDisplayTime) SetTimer(2, m_nDisplayTime);
}

void CPopupText::Hide() {
  if (!m_hWnd) return;
  KillTimer(1);
  KillTimer(2);
  if (m_bBalloon && m_pOwner && QToolTip::isVisible()) QToolTip::hideText();
  ShowWindow(SW_HIDE);
  m_bShowing = false;
}

void CPopupText::OnTimer(UINT_PTR id) {
  if (id == 1) Show();
  if (id == 2) Hide();
}

void CPopupText::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 225));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.SelectObject(&m_Font);
  dc.DrawText(m_sText, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---------------------------------------------------------------------------------------------------------
// CZubExtEdit

CZubExtEdit::CZubExtEdit() = default;

CZubExtEdit::~CZubExtEdit() {
  if (m_Popup.GetSafeHwnd()) m_Popup.DestroyWindow();
  if (QLineEdit* e = m_hWnd ? LineEditOf(this) : nullptr) {
    e->removeEventFilter(m_pFilter);
    QObject::disconnect(e, &QLineEdit::textChanged, m_pFilter, nullptr);
  }
  delete m_pFilter;
}

BOOL CZubExtEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  m_bOwnCreate = true;
  return CEdit::Create(style, rect, parent, id);
}

void CZubExtEdit::PreSubclassWindow() {
  CEdit::PreSubclassWindow();
  HookWidget();
  if (!m_bOwnCreate) ModifyStyle(0, ES_RIGHT);
  if (QLineEdit* e = LineEditOf(this); e && m_nKind != kText) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (!m_Popup.GetSafeHwnd()) m_Popup.Create(this);
  m_Popup.SetBalloonMode(true);
}

void CZubExtEdit::HookWidget() {
  QLineEdit* e = LineEditOf(this);
  if (!e || m_pFilter) return;
  m_pFilter = new ZubExtEditFilter(this);
  e->installEventFilter(m_pFilter);
  // The box itself decides which changes its parent hears of: its own writes are silent.
  QObject::disconnect(e, &QLineEdit::textChanged, nullptr, nullptr);
  QObject::connect(e, &QLineEdit::textChanged, m_pFilter, [this] { OnTextChanged(); });
}

bool CZubExtEdit::SetValueKind(int kind, bool setAlignment) {
  if (kind < kDecimal || kind > kText) return false;
  m_nKind = kind;
  if (setAlignment && m_hWnd) {
    if (kind == kText)
      ModifyStyle(ES_RIGHT, 0);
    else
      ModifyStyle(0, ES_RIGHT);
    if (QLineEdit* e = LineEditOf(this))
      e->setAlignment((kind == kText ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
  }
  return true;
}

bool CZubExtEdit::GetValueKind(int& kind) const {
  kind = m_nKind;
  return true;
}

bool CZubExtEdit::SetIntegerValue(std::int64_t value) {
  if (m_nKind != kDecimal && m_nKind != kHexadecimal) return false;
  m_nValue = value;
  const std::u16string text = m_nKind == kDecimal ? FormatInt(value) : FormatHex(value, GetHexDigits());
  WriteSilently(WithUnit(text));
  m_nSelStart = m_nSelEnd = static_cast<int>(text.size());
  m_nSavedHexDigits = GetHexDigits();
  Reformat();
  return m_bValid;
}

bool CZubExtEdit::SetFloatValue(double value) {
  if (m_nKind != kFloat) return false;
  m_dValue = value;
  const std::u16string text = FormatFloat(value, m_nDecimals);
  WriteSilently(WithUnit(text));
  m_nSelStart = m_nSelEnd = static_cast<int>(text.size());
  m_cLastChar = 0;
  Reformat();
  return m_bValid;
}

bool CZubExtEdit::SetTextValue(const std::u16string& value) {
  if (m_nKind != kText) return false;
  WriteSilently(value);
  return true;
}

bool CZubExtEdit::GetIntegerValue(std::int64_t& value) const {
  if (m_nKind != kDecimal && m_nKind != kHexadecimal) return false;
  value = m_nValue;
  return m_bValid;
}

bool CZubExtEdit::GetFloatValue(double& value) const {
  if (m_nKind != kFloat) return false;
  value = m_dValue;
  return m_bValid;
}

bool CZubExtEdit::GetTextValue(std::u16string& value) const {
  if (m_nKind != kText) return false;
  value = m_hWnd ? GetWindowText() : std::u16string();
  return true;
}

bool CZubExtEdit::SetIntegerRange(std::int64_t minimum, std::int64_t maximum) {
  if (m_nKind != kDecimal && m_nKind != kHexadecimal) return false;
  m_nMin = minimum;
  m_nMax = maximum;
  m_bRangeSet = true;
  if (m_bReformatOnChange) Reformat();
  return true;
}

bool CZubExtEdit::SetFloatRange(double minimum, double maximum) {
  if (m_nKind != kFloat) return false;
  m_dMin = minimum;
  m_dMax = maximum;
  m_bRangeSet = true;
  if (m_bReformatOnChange) Reformat();
  return true;
}

bool CZubExtEdit::ClearRange() {
  m_nMin = m_nMax = 0;
  m_dMin = m_dMax = 0;
  m_bRangeSet = false;
  m_bValid = true;
  Reformat();
  return true;
}

bool CZubExtEdit::SetDecimalPlaces(int count) {
  if (m_nKind != kFloat || count < 1) return false;
  m_nDecimals = count;
  Reformat();
  return true;
}

bool CZubExtEdit::SetUnitText(const std::u16string& unit) {
  if (m_nKind == kText) return false;
  // The old unit goes first, so that the number part is read without it.
  if (m_hWnd) {
    std::u16string text = GetWindowText();
    if (!m_sUnit.empty() && text.size() >= m_sUnit.size() + 1 &&
        text.compare(text.size() - m_sUnit.size(), m_sUnit.size(), m_sUnit) == 0)
      text.resize(text.size() - m_sUnit.size() - 1);
    m_sUnit = unit;
    WriteSilently(text);
  } else {
    m_sUnit = unit;
  }
  Reformat();
  return true;
}

int CZubExtEdit::GetHexDigits() const {
  if (m_nValue < 0 || m_nValue > 0xFFFFFFFFLL) return 16;
  if (m_nValue < 0x100) return 2;
  if (m_nValue < 0x10000) return 4;
  return 8;
}

std::u16string CZubExtEdit::WithUnit(const std::u16string& number) const {
  if (m_sUnit.empty() || m_nKind == kText) return number;
  return number + u" " + m_sUnit;
}

int CZubExtEdit::NumberLength() const { return m_nNumberLength; }

bool CZubExtEdit::OnKey(int qtKey, const std::u16string& text, bool ctrl) {
  // What the key press saw: the selection, and the digits shown.
  if (QLineEdit* e = LineEditOf(this)) {
    const int start = e->hasSelectedText() ? static_cast<int>(e->selectionStart()) : e->cursorPosition();
    const int end = e->hasSelectedText() ? static_cast<int>(e->selectionEnd()) : start;
    m_nSelStart = start;
    m_nSelEnd = end;
    m_bHadSelection = start != end;
  }
  m_nSavedHexDigits = GetHexDigits();
  if (m_nKind == kHexadecimal && qtKey == Qt::Key_Delete && !m_bHadSelection) ++m_nSelStart;
  if (ctrl) return true;  // copy, paste, cut and undo are the box's own
  char16_t c = 0;
  if (qtKey == Qt::Key_Backspace)
    c = u'\b';
  else if (text.size() == 1)
    c = text[0];
  // Keys without a character of their own (arrows, Home, Delete, Tab, Escape: some carry a control
  // character as their text) and line ends pass.
  if (c == 0 || c == 0x7F || (c < 0x20 && c != u'\b')) {
    if (c == u'\n' || c == u'\r') m_cLastChar = c;
    return true;
  }
  m_cLastChar = c;
  switch (m_nKind) {
    case kDecimal:
    case kFloat: {
      if (c == u'\b') {
        if (!m_bHadSelection && m_nSelStart > 0) --m_nSelStart;
        return true;
      }
      const bool accepted = m_nKind == kDecimal ? IsDigit(c) : (IsDigit(c) || c == u'.');
      if (accepted) {
        const int limit =
            m_nKind == kDecimal ? m_nNumberLength : static_cast<int>(FormatFloat(m_dValue, m_nDecimals).size());
        if (m_nSelStart > limit) return false;
        ++m_nSelStart;
        return true;
      }
      if (c == u'-') {
        m_bMakeNegative = true;
        return true;
      }
      if (c == u'+') {
        m_bMakePositive = true;
        return true;
      }
      return false;
    }
    case kHexadecimal: {
      if (c == u'\b') return true;
      if (c == u'!') {
        m_bComplement = true;
        Reformat();
        return false;
      }
      if (HexValue(c) >= 0) return m_nSelEnd > 1;
      if (c == u'-' || c == u'+') {
        (c == u'-' ? m_bMakeNegative : m_bMakePositive) = true;
        Reformat();
        return false;
      }
      return false;
    }
    default: return true;
  }
}

void CZubExtEdit::OnTextChanged() {
  if (!m_bReformatOnChange) return;
  Reformat();
  if (m_bNotifyParent) {
    if (CWnd* parent = GetParent()) {
      const auto id = static_cast<WORD>(GetDlgCtrlID());
      parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_UPDATE), reinterpret_cast<LPARAM>(m_hWnd));
      if (m_hWnd) parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(m_hWnd));
    }
  }
}

void CZubExtEdit::WriteSilently(const std::u16string& text) {
  if (!m_hWnd || GetWindowText() == text) return;
  const bool reformat = m_bReformatOnChange, notify = m_bNotifyParent;
  m_bReformatOnChange = false;
  m_bNotifyParent = false;
  SetWindowText(text);
  m_bReformatOnChange = reformat;
  m_bNotifyParent = notify;
}

void CZubExtEdit::PlaceCaret(int caret) {
  if (QLineEdit* e = LineEditOf(this)) {
    const int length = static_cast<int>(e->text().size());
    e->setCursorPosition(caret < 0 ? 0 : caret > length ? length : caret);
  }
}

void CZubExtEdit::Reformat() {
  if (!m_hWnd) return;
  switch (m_nKind) {
    case kDecimal: ReformatDecimal(); break;
    case kHexadecimal: ReformatHex(); break;
    case kFloat: ReformatFloat(); break;
    default: break;
  }
  m_bMakeNegative = m_bMakePositive = m_bComplement = false;
  UpdateColour();
}

void CZubExtEdit::ReformatDecimal() {
  std::u16string text = GetWindowText();
  if (!m_sUnit.empty() && text.size() > m_sUnit.size() &&
      text.compare(text.size() - m_sUnit.size(), m_sUnit.size(), m_sUnit) == 0)
    text.resize(text.size() - m_sUnit.size());
  const bool wasNegative = !text.empty() && text[0] == u'-';
  const bool hadMinus = text.find(u'-') != std::u16string::npos;
  StripSigns(text);
  int caret = m_nSelStart;
  bool negative;
  if (m_bMakePositive) {
    negative = false;
    if (hadMinus && caret > 0) --caret;
  } else {
    negative = m_bMakeNegative || wasNegative;
    if (negative && !wasNegative) ++caret;
  }
  std::uint64_t magnitude = 0;
  bool any = false;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  if (!ParseMagnitude(text, limit, magnitude, any)) {
    m_bValid = false;  // the typed text stays as it is
    ShowRangeHint();
    return;
  }
  const std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  m_nValue = value;
  if (any) m_bValid = !m_bRangeSet || (value >= m_nMin && value <= m_nMax);
  std::u16string number = FormatInt(value);
  if (value == 0 && negative) number = u"-0";
  m_nNumberLength = static_cast<int>(number.size());
  WriteSilently(WithUnit(number));
  if (m_nSelStart == 0 && negative && !m_bMakePositive && caret == 0) ++caret;
  if (value == 0) caret = m_nNumberLength;
  if (caret > m_nNumberLength) caret = m_nNumberLength;
  PlaceCaret(caret);
  if (!m_bValid) ShowRangeHint();
}

void CZubExtEdit::ReformatHex() {
  const std::u16string text = GetWindowText();
  std::uint64_t raw = 0;
  if (!ParseHex(text, raw)) {
    m_bValid = false;
    ShowRangeHint();
    return;
  }
  auto value = static_cast<std::int64_t>(raw);
  if (m_bMakeNegative && value >= 0) value = static_cast<std::int64_t>(0 - raw);
  if (m_bMakePositive && value < 0) value = static_cast<std::int64_t>(0 - raw);
  if (m_bComplement) value = static_cast<std::int64_t>(~static_cast<std::uint64_t>(value));
  m_nValue = value;
  if (!text.empty()) m_bValid = !m_bRangeSet || (value >= m_nMin && value <= m_nMax);
  const int digits = GetHexDigits();
  const std::u16string number = FormatHex(value, digits);
  m_nNumberLength = static_cast<int>(number.size());
  WriteSilently(WithUnit(number));
  int caret = m_nSelStart;
  if (digits != m_nSavedHexDigits) caret += digits - m_nSavedHexDigits;
  m_nSavedHexDigits = digits;
  if (caret < 2) caret = 2;
  if (caret > m_nNumberLength) caret = m_nNumberLength;
  PlaceCaret(caret);
  if (!m_bValid) ShowRangeHint();
}

void CZubExtEdit::ReformatFloat() {
  std::u16string text = GetWindowText();
  if (!m_sUnit.empty() && text.size() > m_sUnit.size() &&
      text.compare(text.size() - m_sUnit.size(), m_sUnit.size(), m_sUnit) == 0)
    text.resize(text.size() - m_sUnit.size());
  // A second point typed: the new one wins.
  const std::size_t first = text.find(u'.');
  if (first != std::u16string::npos && text.find(u'.', first + 1) != std::u16string::npos) {
    std::u16string without;
    for (char16_t c : text)
      if (c != u'.') without.push_back(c);
    std::size_t at = static_cast<std::size_t>(m_nSelEnd);
    if (first < at && at > 0) --at;
    if (at > without.size()) at = without.size();
    without.insert(at, 1, u'.');
    text = without;
  }
  const bool wasNegative = !text.empty() && text[0] == u'-';
  const bool hadMinus = text.find(u'-') != std::u16string::npos;
  StripSigns(text);
  int caret = m_nSelStart;
  bool negative;
  if (m_bMakePositive) {
    negative = false;
    if (hadMinus && caret > 0) --caret;
  } else {
    negative = m_bMakeNegative || wasNegative;
    if (negative && !wasNegative) ++caret;
  }
  // At most the configured decimals after the point.
  if (const std::size_t point = text.find(u'.'); point != std::u16string::npos) {
    std::size_t end = point + 1;
    while (end < text.size() && IsDigit(text[end])) ++end;
    const std::size_t keep = std::min(end, point + 1 + static_cast<std::size_t>(m_nDecimals));
    text.erase(keep, end - keep);
  }
  std::string narrow;
  for (char16_t c : text) {
    if (!IsDigit(c) && c != u'.') break;
    narrow.push_back(static_cast<char>(c));
  }
  const bool any = !narrow.empty() && narrow != ".";
  const double parsed = any ? std::strtod(narrow.c_str(), nullptr) : 0.0;
  const double scale = std::pow(10.0, m_nDecimals);
  double value = std::floor(parsed * scale + 0.5) / scale;
  if (!std::isfinite(value)) {
    m_bValid = false;
    ShowRangeHint();
    return;
  }
  if (negative) value = -value;
  m_dValue = value;
  if (any)
    m_bValid = !m_bRangeSet || (Scaled(value, m_nDecimals) >= Scaled(m_dMin, m_nDecimals) &&
                                Scaled(value, m_nDecimals) <= Scaled(m_dMax, m_nDecimals));
  std::u16string number = FormatFloat(value, m_nDecimals);
  if (negative && number[0] != u'-') number.insert(0, 1, u'-');
  m_nNumberLength = static_cast<int>(number.size());
  WriteSilently(WithUnit(number));
  const int signWidth = negative && !m_bMakePositive ? 1 : 0;
  if (m_cLastChar == u'.') {
    caret = static_cast<int>(number.find(u'.')) + 1;
  } else if (caret == 2 + signWidth && text.size() >= 2 && text[0] == u'0' && IsDigit(text[1])) {
    --caret;  // the leading 0 the user typed in front of is gone
  }
  if (caret > m_nNumberLength) caret = m_nNumberLength;
  PlaceCaret(caret);
  if (!m_bValid) ShowRangeHint();
}

void CZubExtEdit::UpdateColour() { SetControlColors(m_bValid ? RGB(0, 0, 0) : RGB(255, 0, 0), RGB(255, 255, 255)); }

void CZubExtEdit::ShowRangeHint() {
  UpdateColour();
  if (!m_Popup.GetSafeHwnd() || !IsWindowVisible()) return;
  std::u16string text;
  switch (m_nKind) {
    case kDecimal:
      text = m_nValue < m_nMin ? u">= " + FormatInt(m_nMin) + u" " : u"<= " + FormatInt(m_nMax) + u" ";
      break;
    case kHexadecimal: {
      const int digits = GetHexDigits();
      text = m_nValue < m_nMin ? u">= " + FormatHex(m_nMin, digits) + u" " : u"<= " + FormatHex(m_nMax, digits) + u" ";
      break;
    }
    case kFloat:
      text = m_dValue < m_dMin ? u">= " + FormatFloat(m_dMin, m_nDecimals) + u" "
                               : u"<= " + FormatFloat(m_dMax, m_nDecimals) + u" ";
      break;
    default: break;
  }
  text += m_sUnit;
  CRect rect;
  GetWindowRect(&rect);
  rect.OffsetRect(rect.Width() + 2, 0);
  m_Popup.MoveWindow(&rect, FALSE);
  m_Popup.SetText(text);
  m_Popup.SetOwnerEdit(this);
  m_Popup.SetDisplayTime(m_nHintTime);
  m_Popup.Show();
}

void CZubExtEdit::OnFocusIn() {
  if (!m_bValid) ShowRangeHint();
}
