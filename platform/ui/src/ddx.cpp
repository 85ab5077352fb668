// Data exchange between dialog members and controls. Numbers are read and written in the "C" locale;
// text that does not parse tells the user and leaves the member unchanged.
#include <QLineEdit>
#include <QString>
#include <limits>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgbox.h"
#include "window_impl.h"

using korvel::ui::FromQ;
using korvel::ui::ToQ;

namespace {

void Tell(CDataExchange* dx, const QString& text) {
  korvel::ui::MessageBoxRequest req;
  req.owner = dx->m_pDlgWnd ? dx->m_pDlgWnd->m_hWnd : nullptr;
  req.text = FromQ(text);
  req.style = MB_OK | MB_ICONEXCLAMATION;
  korvel::ui::PresentMessageBox(req);
}

CWnd* Control(CDataExchange* dx, int id) {
  HWND h = dx->PrepareCtrl(id);
  return h ? CWnd::FromHandle(h) : nullptr;
}

// Sets the text only when it differs, so an unchanged value sends no EN_CHANGE.
void SetTextIfChanged(CWnd* c, const QString& text) {
  std::u16string t = FromQ(text);
  if (c->GetWindowText() != t) c->SetWindowText(t);
}

template <class T>
void ExchangeInteger(CDataExchange* dx, int id, T& value) {
  CWnd* c = Control(dx, id);
  if (!c) return;
  dx->m_lastWasEdit = true;
  if (!dx->m_bSaveAndValidate) {
    SetTextIfChanged(c, QString::number(value));
    return;
  }
  QString text = ToQ(c->GetWindowText()).trimmed();
  bool ok = false;
  if constexpr (std::is_signed_v<T>) {
    qlonglong v = text.toLongLong(&ok);
    ok = ok && v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
    if (ok) value = static_cast<T>(v);
  } else {
    qulonglong v = text.startsWith(u'-') ? 0 : text.toULongLong(&ok);
    ok = ok && v <= std::numeric_limits<T>::max();
    if (ok) value = static_cast<T>(v);
  }
  if (!ok) {
    Tell(dx, QStringLiteral("Please enter an integer."));
    dx->Fail();
  }
}

template <class T>
void ExchangeReal(CDataExchange* dx, int id, T& value, int digits) {
  CWnd* c = Control(dx, id);
  if (!c) return;
  dx->m_lastWasEdit = true;
  if (!dx->m_bSaveAndValidate) {
    SetTextIfChanged(c, QString::number(static_cast<double>(value), 'g', digits));
    return;
  }
  bool ok = false;
  double v = ToQ(c->GetWindowText()).trimmed().toDouble(&ok);
  if (!ok) {
    Tell(dx, QStringLiteral("Please enter a number."));
    dx->Fail();
  }
  value = static_cast<T>(v);
}

template <class T>
void CheckRange(CDataExchange* dx, T value, T minVal, T maxVal, const QString& lo, const QString& hi) {
  if (!dx->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  Tell(dx, QStringLiteral("Please enter a value between %1 and %2.").arg(lo, hi));
  dx->Fail();
}

}  // namespace

HWND CDataExchange::PrepareCtrl(int id) {
  m_idLastControl = id;
  m_lastWasEdit = false;
  CWnd* c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  return c ? c->m_hWnd : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  m_lastWasEdit = true;
  return h;
}

void CDataExchange::Fail() {
  if (m_pDlgWnd && m_idLastControl) {
    if (CWnd* c = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
      c->SetFocus();
      if (auto* e = qobject_cast<QLineEdit*>(c->GetWidget()); e && m_lastWasEdit) e->selectAll();
    }
  }
  throw CUserException{};
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd) return;
  if (HWND h = dx->PrepareCtrl(id)) control.Attach(h);
}

void DDX_Text(CDataExchange* dx, int id, std::u16string& value) {
  CWnd* c = Control(dx, id);
  if (!c) return;
  dx->m_lastWasEdit = true;
  if (dx->m_bSaveAndValidate)
    value = c->GetWindowText();
  else
    SetTextIfChanged(c, ToQ(value));
}
void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, LONGLONG& value) { ExchangeInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, BYTE& value) { ExchangeInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, SHORT& value) { ExchangeInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, WORD& value) { ExchangeInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, double& value) { ExchangeReal(dx, id, value, 15); }
void DDX_Text(CDataExchange* dx, int id, float& value) { ExchangeReal(dx, id, value, 6); }

void DDX_Check(CDataExchange* dx, int id, int& value) {
  CWnd* c = Control(dx, id);
  if (!c) return;
  if (dx->m_bSaveAndValidate)
    value = static_cast<int>(c->SendMessage(BM_GETCHECK));
  else
    c->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  CWnd* first = Control(dx, id);
  if (!first || !dx->m_pDlgWnd) return;
  // The group: this button and the radio buttons after it up to the next WS_GROUP.
  std::vector<korvel::ui::WindowRecord*> group;
  bool inGroup = false;
  for (korvel::ui::WindowRecord* r : korvel::ui::RecordsUnder(dx->m_pDlgWnd->GetWidget())) {
    if (r->parent != dx->m_pDlgWnd->m_hWnd) continue;
    if (r->handle == first->m_hWnd) {
      inGroup = true;
    } else if (inGroup && (r->style & WS_GROUP)) {
      break;
    }
    if (!inGroup) continue;
    DWORD type = r->style & BS_TYPEMASK;
    if (r->kind == korvel::ui::WindowKind::Button && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON))
      group.push_back(r);
  }
  if (dx->m_bSaveAndValidate) value = -1;
  for (std::size_t i = 0; i < group.size(); ++i) {
    CWnd* b = CWnd::FromHandle(group[i]->handle);
    if (dx->m_bSaveAndValidate) {
      if (b->SendMessage(BM_GETCHECK) == BST_CHECKED) value = static_cast<int>(i);
    } else {
      b->SendMessage(BM_SETCHECK, static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}

template <class Box>
void ExchangeSelection(CDataExchange* dx, int id, int& index) {
  auto* c = static_cast<Box*>(Control(dx, id));
  if (!c) return;
  if (dx->m_bSaveAndValidate)
    index = c->GetCurSel();
  else
    c->SetCurSel(index);
}

// Loading selects the matching entry (by prefix, or exactly); an editable combo shows the text anyway.
void ExchangeComboString(CDataExchange* dx, int id, std::u16string& value, bool exact) {
  auto* c = static_cast<CComboBox*>(Control(dx, id));
  if (!c) return;
  if (dx->m_bSaveAndValidate) {
    value = c->GetWindowText();
    return;
  }
  int i = exact ? c->FindStringExact(-1, value.c_str()) : c->FindString(-1, value.c_str());
  if (i == CB_ERR)
    c->SetWindowText(value);
  else
    c->SetCurSel(i);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) { ExchangeSelection<CComboBox>(dx, id, index); }
void DDX_CBString(CDataExchange* dx, int id, std::u16string& value) { ExchangeComboString(dx, id, value, false); }
void DDX_CBStringExact(CDataExchange* dx, int id, std::u16string& value) { ExchangeComboString(dx, id, value, true); }
void DDX_LBIndex(CDataExchange* dx, int id, int& index) { ExchangeSelection<CListBox>(dx, id, index); }

void DDX_LBString(CDataExchange* dx, int id, std::u16string& value) {
  auto* l = static_cast<CListBox*>(Control(dx, id));
  if (!l) return;
  if (dx->m_bSaveAndValidate) {
    int i = l->GetCurSel();
    value.clear();
    if (i != LB_ERR) l->GetText(i, value);
  } else if (l->SelectString(-1, value.c_str()) == LB_ERR) {
    l->SetCurSel(-1);
  }
}

void DDX_Slider(CDataExchange* dx, int id, int& value) {
  auto* s = static_cast<CSliderCtrl*>(Control(dx, id));
  if (!s) return;
  if (dx->m_bSaveAndValidate)
    value = s->GetPos();
  else
    s->SetPos(value);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal) {
  CheckRange(dx, value, minVal, maxVal, QString::number(minVal), QString::number(maxVal));
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal) {
  CheckRange(dx, value, minVal, maxVal, QString::number(minVal), QString::number(maxVal));
}
void DDV_MinMaxLongLong(CDataExchange* dx, LONGLONG value, LONGLONG minVal, LONGLONG maxVal) {
  CheckRange(dx, value, minVal, maxVal, QString::number(minVal), QString::number(maxVal));
}
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minVal, BYTE maxVal) {
  CheckRange(dx, value, minVal, maxVal, QString::number(minVal), QString::number(maxVal));
}
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minVal, double maxVal) {
  CheckRange(dx, value, minVal, maxVal, QString::number(minVal, 'g', 15), QString::number(maxVal, 'g', 15));
}
void DDV_MaxChars(CDataExchange* dx, const std::u16string& value, int maxChars) {
  if (!dx->m_bSaveAndValidate) {
    if (CWnd* c = dx->m_pDlgWnd ? dx->m_pDlgWnd->GetDlgItem(dx->m_idLastControl) : nullptr) {
      if (auto* e = qobject_cast<QLineEdit*>(c->GetWidget())) e->setMaxLength(maxChars);
    }
    return;
  }
  if (static_cast<int>(value.size()) <= maxChars) return;
  Tell(dx, QStringLiteral("Enter no more than %1 characters.").arg(maxChars));
  dx->Fail();
}
