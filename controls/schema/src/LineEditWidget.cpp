// The value field of the monitor pages.
#include "controls/schema/LineEditWidget.h"

#include <QEvent>
#include <QLineEdit>
#include <QObject>

#include <utility>

#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/monitor/MonitoredObject.h"
#include "controls/schema/DiagramItems.h"
#include "controls/schema/MonitorRequests.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaDocuments.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

using korvel::schema::Attribute;
using korvel::schema::Child;
using korvel::schema::SameKeyword;
using korvel::schema::Text;
using Node = XML_PARSER::Node;

namespace {

constexpr int kDecimal = CZubExtEdit::kDecimal, kHex = CZubExtEdit::kHexadecimal, kFloat = CZubExtEdit::kFloat,
              kTextKind = CZubExtEdit::kText;

// Constants count as readable; an entry that can only be written does not.
bool Readable(int access) {
  return access == korvel::parameters::kAccessConst || access == korvel::parameters::kAccessRead ||
         access == korvel::parameters::kAccessReadWrite;
}
bool Writable(int access) {
  return access == korvel::parameters::kAccessWrite || access == korvel::parameters::kAccessReadWrite;
}
int FormatOf(CParameterEntry& entry) {
  CParameterValue* value = entry.GetActualValue();
  return value != nullptr ? value->GetFormat() : 0;
}
// An entry without a number of places gives 0, and StoreNumber then treats its value as an
// integer.
int DecimalsOf(CParameterEntry& entry) {
  int decimals = 0;
  return entry.GetUnitDecimalPlaces(decimals) ? decimals : 0;
}

// Tests an element before its children, so the first match in document order wins; the depth limit
// bounds the recursion.
Node* FindEditBelow(Node* parent, std::u16string_view name, std::size_t depth) {
  if (parent == nullptr || depth > XML_PARSER::kMaxElementDepth) return nullptr;
  for (Node* child = parent->first_node("widget"); child != nullptr; child = child->next_sibling("widget")) {
    if (Attribute(child, "class") == u"QLineEdit" && Attribute(child, "name") == name) return child;
    if (Node* found = FindEditBelow(child, name, depth + 1)) return found;
  }
  return nullptr;
}

// The edit's focus loss as the window message the field handles (the layer reports focus changes to
// no window). A widget on its way out (no longer a line edit) reports nothing.
class FocusLossFilter : public QObject {
 public:
  // The parent is the edit itself (see HookSignals), so Qt deletes the filter together with it.
  FocusLossFilter(CQLineEditWidget* field, QObject* parent) : QObject(parent), m_pField(field) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(watched) != nullptr &&
        m_pField->m_hWnd != nullptr) {
      m_pField->SendMessage(WM_KILLFOCUS, 0, 0);
    }
    // The event is only observed; the edit still has to handle its own focus loss.
    return false;
  }

 private:
  CQLineEditWidget* m_pField;
};

}  // namespace

BEGIN_MESSAGE_MAP(CQLineEditWidget, CExtEditHelpContextMenuProvider)
ON_MESSAGE(kMonitorValueMessage, &CQLineEditWidget::OnMonitorValue)
ON_WM_TIMER()
ON_WM_KILLFOCUS()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CQLineEditWidget::CQLineEditWidget(CQTSchemaBody* schemaBody, XML_PARSER* layout, XML_PARSER* action,
                                   std::u16string name)
    : m_pSchemaBody(schemaBody), m_name(std::move(name)), m_pLayout(layout), m_pAction(action), m_bHasDocuments(true) {
  // Both document getters read members from the initializer list, so they may be called here in
  // the body but not before those members are set.
  m_pActions = std::make_unique<korvel::schema::CQLineEditActionsManager>(LayoutDocument(), ActionDocument(), m_name);
}

CQLineEditWidget::CQLineEditWidget() = default;

CQLineEditWidget::~CQLineEditWidget() {
  // Destroying the window here lets this class's OnDestroy run while m_pBound and a binding held
  // in m_pOwned still exist; it needs them to take the window out.
  if (m_hWnd != nullptr) DestroyWindow();
}

// A field without documents gets null, so the searches for its design node and its value list find
// nothing. Otherwise the body's document goes before the pointer from the constructor.
XML_PARSER* CQLineEditWidget::LayoutDocument() const {
  if (!m_bHasDocuments) return nullptr;
  return m_pSchemaBody != nullptr ? m_pSchemaBody->GetLayoutDocument() : m_pLayout;
}

XML_PARSER* CQLineEditWidget::ActionDocument() const {
  if (!m_bHasDocuments) return nullptr;
  return m_pSchemaBody != nullptr ? m_pSchemaBody->GetActionDocument() : m_pAction;
}

BOOL CQLineEditWidget::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CExtEditHelpContextMenuProvider::Create(style | ES_AUTOHSCROLL, rect, parent, id)) return FALSE;
  ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  const int frameHeight = m_pSchemaBody != nullptr ? m_pSchemaBody->GetHostFrameHeight() : m_hostFrameHeight;
  m_font.CreateFont(korvel::schema::IsLargeFrame(frameHeight) ? 12 : 10, 0, 0, 0, 600, FALSE, FALSE, FALSE,
                    1 /* DEFAULT_CHARSET */, 0, 0, 0, 0, u"MS Shell Dlg 2");
  SetFont(&m_font, TRUE);
  // The design properties: the layout's alignment.
  if (Node* design = FindDesignNode()) {
    for (Node* p = design->first_node("property"); p != nullptr; p = p->next_sibling("property")) {
      if (Attribute(p, "name") == u"alignment" && Child(p, "set") != nullptr) {
        m_alignment = Text(Child(p, "set"));
        break;
      }
    }
  }
  // The signals may be connected before the first ShowValue, because a text set by the program
  // does not raise textEdited and so does not count as a user's edit.
  HookSignals();
  ShowValue();
  // ShowValue has only put the members' initial contents into the edit. Were the field to count as
  // shown, the first Commit would take those contents for the user's input and store them in the
  // entry.
  m_bShown = false;
  return TRUE;
}

void CQLineEditWidget::HookSignals() {
  auto* edit = qobject_cast<QLineEdit*>(GetWidget());
  if (edit == nullptr) return;
  // A user's edit is the edit's change notification. Qt reports the edit before the change the edit base
  // reads the new text on, so the field handles it with the change, once the base has taken the number
  // (else a commit would store the number of the previous key). Enter is the key the field commits on.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { m_bUserEdit = true; });
  QObject::connect(edit, &QLineEdit::textChanged, edit, [this] {
    // The flag is cleared before the edit is handled, so a text change caused by the handling
    // itself does not start it again.
    if (std::exchange(m_bUserEdit, false)) OnTextEdited();
  });
  QObject::connect(edit, &QLineEdit::returnPressed, edit, [this] { Commit(); });
  edit->installEventFilter(new FocusLossFilter(this, edit));
}

// ---------------------------------------------------------------------------------------------------------
// Documents and bindings

Node* CQLineEditWidget::FindDesignNode() {
  // The node is kept together with its document and dropped when another one is in place. A miss
  // is not remembered, so the next call searches again.
  XML_PARSER* layout = LayoutDocument();
  if (layout != m_pDesignSeen) {
    m_pDesignSeen = layout;
    m_pDesignNode = nullptr;
  }
  if (m_pDesignNode == nullptr && layout != nullptr) {
    m_pDesignNode = FindEditBelow(layout->GetDocument().first_node("ui"), m_name, 0);
  }
  return m_pDesignNode;
}

// Unlike the design node, a miss is remembered until the document changes. A missing document does
// not count as a miss.
Node* CQLineEditWidget::FindValueListNode() {
  XML_PARSER* action = ActionDocument();
  if (action != m_pValueListSeen) {
    m_pValueListSeen = action;
    m_pValueList = nullptr;
    m_bNoValueList = false;
  }
  if (m_pValueList != nullptr || m_bNoValueList || action == nullptr) return m_pValueList;
  Node* ui = action->GetDocument().first_node("ui");
  for (Node* widget = ui != nullptr ? ui->first_node("widget") : nullptr; widget != nullptr;
       widget = widget->next_sibling("widget")) {
    if (Attribute(widget, "class") != u"QLineEdit" || Attribute(widget, "name") != m_name) continue;
    for (Node* p = widget->first_node("property"); p != nullptr; p = p->next_sibling("property")) {
      if (Attribute(p, "name") == u"valueList" && p->first_node("value") != nullptr) {
        m_pValueList = p->first_node("value");
        break;
      }
    }
    // Only the first line edit of this name is examined, whether or not it has a value list.
    break;
  }
  if (m_pValueList == nullptr) m_bNoValueList = true;
  return m_pValueList;
}

// Either source is enough: a "readOnly" property in the action document, or the style of the
// window. Without a window the document alone decides.
bool CQLineEditWidget::IsReadOnly() const {
  if (XML_PARSER* action = ActionDocument()) {
    Node* ui = action->GetDocument().first_node("ui");
    for (Node* widget = ui != nullptr ? ui->first_node("widget") : nullptr; widget != nullptr;
         widget = widget->next_sibling("widget")) {
      if (Attribute(widget, "class") != u"QLineEdit" || Attribute(widget, "name") != m_name) continue;
      for (Node* p = widget->first_node("property"); p != nullptr; p = p->next_sibling("property")) {
        if (Attribute(p, "name") == u"readOnly" && SameKeyword(Text(p), u"true")) return true;
      }
    }
  }
  return m_hWnd != nullptr && (GetStyle() & ES_READONLY) != 0;
}

bool CQLineEditWidget::IsEditable() const {
  return !IsReadOnly() && m_hWnd != nullptr && (GetStyle() & ES_READONLY) == 0;
}

// Can be called again and again: it builds a binding from the document and keeps it only if its
// key differs from the one in use. Nothing happens until there are an index, a sub-index and a
// thread.
void CQLineEditWidget::BindValueList() {
  Node* node = FindValueListNode();
  if (node == nullptr) return;
  const std::u16string defaultText = Text(Child(node, "default"));
  std::u16string index, subIndex;
  if (Node* bind = Child(node, "bind")) {
    for (Node* object = bind->first_node("object"); object != nullptr; object = object->next_sibling("object")) {
      if (SameKeyword(Attribute(object, "mode"), u"active") && Child(object, "index") != nullptr &&
          Child(object, "subIndex") != nullptr) {
        index = Text(Child(object, "index"));
        subIndex = Text(Child(object, "subIndex"));
        break;
      }
    }
  }
  if (index.empty() || subIndex.empty() || m_pThread == nullptr) return;
  // The candidate has to be registered before its key can be compared, since the key comes from
  // the thread.
  auto binding = std::make_unique<CDiagramValue>(defaultText);
  binding->AddObject(true, index, subIndex, defaultText, true, false, m_pThread);
  if (m_pBound != nullptr) {
    // Same object as before: the candidate is dropped, and the current binding keeps its window
    // and its state.
    if (m_pBound->GetActiveObjectKey() == binding->GetActiveObjectKey()) return;
    m_bShown = false;
    RebindValue(binding.get());
  } else {
    AttachValue(binding.get());
  }
  // This comes last because m_pOwned may hold the previous binding, which RebindValue still needs
  // for removing the window. Moving the new one in earlier would destroy it first.
  m_pOwned = std::move(binding);
}

// The field does not take ownership, so the value must outlive its use here. An alignment given by
// the value replaces the one from the layout.
void CQLineEditWidget::AttachValue(CDiagramValue* value) {
  if (value == nullptr) return;
  m_pBound = value;
  if (!value->GetAlignment().empty()) m_alignment = value->GetAlignment();
  if (m_hWnd != nullptr) value->AddWindow(m_hWnd);
  value->Refresh();
}

// Moves the field to another value, or to none with null, after which Commit and RefreshFromEntry
// do nothing.
void CQLineEditWidget::RebindValue(CDiagramValue* value) {
  if (m_pBound != nullptr && m_pBound != value && m_hWnd != nullptr) m_pBound->RemoveWindow(m_hWnd);
  m_pBound = value;
  if (value != nullptr) {
    if (m_hWnd != nullptr) value->AddWindow(m_hWnd);
    value->Refresh();
    if (value->GetActiveObjectKey() != m_boundKey) {
      m_boundKey = value->GetActiveObjectKey();
      // Another object is bound now. Resetting the flag makes Commit load its value into the field
      // instead of storing the old object's number in it.
      m_bShown = false;
      Commit();
    }
  }
  // While the flag is set, OnTextEdited and the retry timer leave the field alone, so the refresh
  // does not turn into a commit.
  m_bBusy = true;
  RefreshFromEntry();
  m_bBusy = false;
}

void CQLineEditWidget::Start() {
  if (m_pBound == nullptr) BindValueList();
  if (m_hWnd != nullptr) {
    // SetTimer gives 0 on failure; the old id is then kept, as OnTimer compares with it and
    // OnDestroy stops it.
    const UINT_PTR id = SetTimer(m_timerId, kRetryPeriod);
    if (id != 0) m_timerId = id;
  }
  if (m_pBound != nullptr) Commit();
}

// Starts the retry period afresh. Commit calls this when the entry is missing, also after OnTimer
// has stopped the timer.
void CQLineEditWidget::RestartTimer() {
  if (m_hWnd == nullptr) return;
  KillTimer(m_timerId);
  const UINT_PTR id = SetTimer(m_timerId, kRetryPeriod);
  if (id != 0) m_timerId = id;
}

// ---------------------------------------------------------------------------------------------------------
// Showing

void CQLineEditWidget::ApplyAlignment() {
  if (m_hWnd == nullptr) return;
  SetValueKind(m_nPendingKind, false);
  // Without a given alignment, texts stand left and numbers right. With one, anything that lacks
  // "Qt::AlignLeft" goes right, so "Qt::AlignHCenter" does too.
  const bool left =
      m_alignment.empty() ? m_nPendingKind == kTextKind : m_alignment.find(u"Qt::AlignLeft") != std::u16string::npos;
  ModifyStyle(left ? ES_RIGHT : 0, left ? 0 : ES_RIGHT);
  if (auto* edit = qobject_cast<QLineEdit*>(GetWidget())) {
    edit->setAlignment((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
  }
}

// Writes only into an edit of text kind, and only a different text, which spares a needless change
// notification. The result tells whether the edit was of text kind, not whether its text changed.
bool CQLineEditWidget::ShowText(const std::u16string& text, bool commit) {
  bool shown = false;
  int kind = -1;
  if (m_hWnd != nullptr && GetValueKind(kind) && kind == kTextKind) {
    if (GetWindowText() != text) SetWindowText(text);
    shown = true;
  }
  if (commit) Commit();
  return shown;
}

// Brings the stored members into the edit: first the kind, which ApplyAlignment sets, then range,
// unit and value. Each setter stands before "&& ok", so it runs even after an earlier one has
// failed.
bool CQLineEditWidget::ShowValue() {
  if (m_hWnd == nullptr) return false;
  const bool editable = IsEditable();
  ApplyAlignment();
  bool ok = true;
  switch (m_nPendingKind) {
    case kDecimal:
    case kHex:
      if (editable) ok = SetIntegerRange(m_nMin, m_nMax) && ok;
      ok = SetUnitText(m_unit) && ok;
      ok = SetIntegerValue(m_nValue) && ok;
      break;
    case kFloat: {
      if (editable) ok = SetFloatRange(m_dMin, m_dMax) && ok;
      int kind = -1;
      // The places are set only if the edit really took the float kind and at least one place is
      // wanted; otherwise the result is false, but unit and value are still set.
      if (GetValueKind(kind) && kind == kFloat && m_nDecimals > 0) {
        ok = SetDecimalPlaces(m_nDecimals) && ok;
      } else {
        ok = false;
      }
      ok = SetUnitText(m_unit) && ok;
      ok = SetFloatValue(m_dValue) && ok;
      break;
    }
    case kTextKind: ok = ShowText(m_text, false); break;
    default: break;
  }
  ApplyAlignment();
  // Set even if a setter failed. From here on Commit takes the contents of an editable field as
  // the user's input.
  m_bShown = true;
  return ok;
}

void CQLineEditWidget::ShowDesignText() {
  Node* design = FindDesignNode();
  if (design == nullptr) return;
  std::u16string text;
  for (Node* p = design->first_node("property"); p != nullptr; p = p->next_sibling("property")) {
    if (Attribute(p, "name") == u"text") {
      text = Text(Child(p, "string"));
      break;
    }
  }
  int kind = -1;
  // Touches only an edit of text kind; a numeric field does not show the design text.
  if (GetValueKind(kind) && kind == kTextKind && GetWindowText() != text) ShowText(text, false);
}

// ---------------------------------------------------------------------------------------------------------
// Committing and updating

int CQLineEditWidget::Commit() {
  // The result steers the retry timer: 0 means that the exchange did not succeed or was not
  // possible yet, another value that it is done.
  if (m_pBound == nullptr) return 0;
  CParameterEntry* entry = m_pBound->GetParameterEntry();
  if (entry == nullptr) {
    // The thread does not know the entry yet, so the timer tries again after a full period.
    RestartTimer();
    return 0;
  }
  // Nothing from the entry has been shown yet. What is read from the edit here cannot get into the
  // entry, because the update methods load the entry's value as long as m_bShown is false.
  if (!m_bShown) {
    switch (FormatOf(*entry)) {
      case korvel::parameters::kFormatDecimal:
      case korvel::parameters::kFormatHex:
        ApplyAlignment();
        CZubExtEdit::GetIntegerValue(m_nValue);
        break;
      case korvel::parameters::kFormatFixed:
        ApplyAlignment();
        GetFloatValue(m_dValue);
        break;
      case korvel::parameters::kFormatNamed:
        ApplyAlignment();
        GetTextValue(m_text);
        break;
      default: break;
    }
    return ProcessEntry(entry);
  }
  int kind = -1;
  if (!GetValueKind(kind)) return 0;
  bool valid = false;
  switch (kind) {
    case kDecimal:
    case kHex: valid = CZubExtEdit::GetIntegerValue(m_nValue); break;
    case kFloat: valid = GetFloatValue(m_dValue); break;
    case kTextKind: valid = GetTextValue(m_text); break;
    default: return 0;
  }
  // Contents the edit cannot read as its kind are not passed on, so a half-typed number does not
  // reach the entry.
  return valid ? ProcessEntry(entry) : 0;
}

// Exchanges with the entry first and then, if that went well, asks the monitor view to write.
// SendMessage waits for the view, and m_bBusy keeps the timer and further edits from starting a
// second exchange meanwhile.
int CQLineEditWidget::ProcessEntry(CParameterEntry* entry) {
  m_bBusy = true;
  int answer = OnParameterUpdate(entry);
  if (answer != 0) {
    // While the user is typing (m_bHandlingChange) only the entry is updated; the request to the
    // view waits for Enter, focus loss or another commit. Entry, binding and field must all allow
    // writing, and the window must be visible.
    const bool send = !m_bHandlingChange && m_hWnd != nullptr && IsWindowVisible() && Writable(entry->GetAccess()) &&
                      m_pBound->IsWritable() && !IsReadOnly();
    if (send) {
      CWnd* view = korvel::schema::FindMonitorView(this);
      answer = view != nullptr ? static_cast<int>(view->SendMessage(korvel::schema::WM_MONITOR_WRITE_VALUE, 0,
                                                                    reinterpret_cast<LPARAM>(entry)))
                               : 0;
    } else {
      // Nothing has to be sent, which counts as done.
      answer = 1;
    }
  }
  m_bBusy = false;
  return answer;
}

// Only fills the members; the edit changes with a later setter or ShowValue. A kind other than
// decimal or hexadecimal is refused and leaves the members as they were.
bool CQLineEditWidget::StoreInteger(std::int64_t value, const std::u16string& unit, std::int64_t minimum,
                                    std::int64_t maximum, int kind) {
  if (kind != kDecimal && kind != kHex) return false;
  m_nPendingKind = kind;
  m_nMin = minimum;
  m_nMax = maximum;
  m_unit = unit;
  m_nValue = value;
  return true;
}

void CQLineEditWidget::StoreNumber(double value, const std::u16string& unit, double minimum, double maximum,
                                   int decimals) {
  // Without decimal places the number is kept as an integer, and the casts cut towards zero: 12.9
  // becomes 12. m_dValue is not set on this path, so later comparisons have to take m_nValue.
  if (decimals < 1) {
    StoreInteger(static_cast<std::int64_t>(value), unit, static_cast<std::int64_t>(minimum),
                 static_cast<std::int64_t>(maximum), kDecimal);
    return;
  }
  m_nPendingKind = kFloat;
  m_nDecimals = decimals;
  m_dMin = minimum;
  m_dMax = maximum;
  m_unit = unit;
  m_dValue = value;
}

namespace {
// Note the order of the arguments: the sub-index comes before the index. Null also covers a
// missing thread or manager.
CViewConnectedParameter* Connected(CControllerMonitorUpdateThread* thread, CParameterEntry& entry) {
  CParameterViewConnectionManager* manager = thread != nullptr ? thread->GetConnectionManager() : nullptr;
  return manager != nullptr ? manager->FindByObject(entry.GetSubIndex(), entry.GetIndex()) : nullptr;
}
// A field without its own thread uses that of the active object, so a value attached from outside
// works as well.
CControllerMonitorUpdateThread* ThreadOf(CDiagramValue* value, CControllerMonitorUpdateThread* own) {
  if (own != nullptr) return own;
  CDiagramObject* active = value != nullptr ? value->GetActiveObject() : nullptr;
  return active != nullptr ? active->GetUpdateThread() : nullptr;
}
}  // namespace

// Chooses the update by the entry's format. An entry that cannot be read or is not connected gives
// 1, as there is nothing to exchange; a data type or format that is not handled gives 0.
int CQLineEditWidget::OnParameterUpdate(CParameterEntry* entry) {
  if (m_pBound == nullptr || entry == nullptr || !Readable(entry->GetAccess())) return 1;
  if (Connected(ThreadOf(m_pBound, m_pThread), *entry) == nullptr) return 1;
  int type = 0;
  entry->GetDataTypeCode(type);
  if (!((type >= 1 && type <= 9) || type == 13)) return 0;
  switch (FormatOf(*entry)) {
    case korvel::parameters::kFormatDecimal: return UpdateInteger(*entry, kDecimal);
    case korvel::parameters::kFormatHex: return UpdateInteger(*entry, kHex);
    case korvel::parameters::kFormatFixed: return UpdateNumber(*entry);
    case korvel::parameters::kFormatNamed: return UpdateText(*entry);
    default: return 0;
  }
}

// Decides which side wins. In a read-only field it is the entry. In an editable one the entry wins
// until its value has been shown, and after that the number in the field.
int CQLineEditWidget::UpdateInteger(CParameterEntry& entry, int kind) {
  std::int64_t value = 0, minimum = 0, maximum = 0;
  std::u16string unit;
  if (!entry.ValueToInt64(*entry.GetActualValue(), value, unit)) return 0;
  CViewConnectedParameter* parameter = Connected(ThreadOf(m_pBound, m_pThread), entry);
  if (parameter == nullptr || !parameter->GetRangeInt64(u"", minimum, maximum)) return 0;
  int answer = 0;
  // Without a unit the number is read again through the connected parameter, and that reading
  // replaces the entry's value.
  if (unit.empty()) {
    ULONG error = 0;
    answer = parameter->ReadInt64(&error, value) ? 1 : 0;
  }
  if (IsReadOnly()) {
    if (value == m_nValue && unit == m_unit && m_bShown) return answer;
    StoreInteger(value, unit, minimum, maximum, kind);
    ShowValue();
    return answer;
  }
  if (value != m_nValue || unit != m_unit) {
    if (!m_bShown) {
      StoreInteger(value, unit, minimum, maximum, kind);
      ShowValue();
    } else {
      // Keeps the field's number and takes over unit and limits. Example: 5 is shown and the user
      // types 7. Commit has put 7 into m_nValue, the entry still gives 5, so 7 is stored in the
      // entry and the answer becomes 1, which lets ProcessEntry go on to the view.
      StoreInteger(m_nValue, unit, minimum, maximum, kind);
      if (m_pBound->IsWritable() && Writable(entry.GetAccess()) && entry.SetValue(m_nValue)) answer = 1;
    }
  } else if (!m_bShown) {
    StoreInteger(value, unit, minimum, maximum, kind);
    ShowValue();
  }
  return answer;
}

// The counterpart of UpdateInteger for fixed-point values, with the same rule for which side wins.
int CQLineEditWidget::UpdateNumber(CParameterEntry& entry) {
  const int decimals = DecimalsOf(entry);
  double value = 0.0, minimum = 0.0, maximum = 0.0;
  std::u16string unit;
  CViewConnectedParameter* parameter = Connected(ThreadOf(m_pBound, m_pThread), entry);
  bool answer = entry.ValueToDouble(*entry.GetActualValue(), value, unit);
  if (answer) {
    // The range is asked for only after a successful conversion. If there is no connected
    // parameter or no range, the answer turns false, but the value at hand can still be shown.
    answer = parameter != nullptr && parameter->GetRange(u"", minimum, maximum);
    if (answer && unit.empty()) {
      ULONG error = 0;
      answer = parameter->ReadDouble(&error, value);
    }
  }
  if (IsReadOnly()) {
    if (value == m_dValue && unit == m_unit && m_bShown) return answer ? 1 : 0;
    m_dValue = value;
    StoreNumber(value, unit, minimum, maximum, decimals);
    ShowValue();
    return answer ? 1 : 0;
  }
  // A value without decimal places is edited as an integer, so Commit has put the user's number
  // into m_nValue. Without this line the comparison would use an outdated m_dValue.
  if (m_nPendingKind == kDecimal) m_dValue = static_cast<double>(m_nValue);
  const double current = m_dValue;
  if (value != current || unit != m_unit) {
    if (!m_bShown) {
      StoreNumber(value, unit, minimum, maximum, decimals);
      ShowValue();
    } else {
      StoreNumber(current, unit, minimum, maximum, decimals);
      if (m_pBound->IsWritable() && Writable(entry.GetAccess()) && entry.SetValueDouble(current)) answer = true;
    }
  } else if (!m_bShown) {
    StoreNumber(value, unit, minimum, maximum, decimals);
    ShowValue();
  }
  return answer ? 1 : 0;
}

// Reads in one direction: the entry's text goes into m_text, and no text is stored in the entry
// here. The edit itself is filled only while nothing has been shown yet.
int CQLineEditWidget::UpdateText(CParameterEntry& entry) {
  std::u16string text, unit;
  if (!entry.GetValueText(text, unit, korvel::parameters::kFormatOwn)) return 0;
  int answer = 1;
  if (unit.empty()) {
    CViewConnectedParameter* parameter = Connected(ThreadOf(m_pBound, m_pThread), entry);
    ULONG error = 0;
    answer = parameter != nullptr && parameter->ReadValueText(&error, text, unit) ? 1 : 0;
  }
  m_nPendingKind = kTextKind;
  if (text != m_text || !m_bShown) {
    m_unit = unit;
    m_text = text;
    if (!m_bShown) ShowValue();
  }
  return answer;
}

// The way from the entry to the field, in which the entry's value wins; Commit goes the other way
// once a value is shown. The first showing is left to Commit, hence the check of m_bShown. A
// failed conversion or range query leaves the field as it is.
void CQLineEditWidget::RefreshFromEntry() {
  if (m_pBound == nullptr || !m_bShown) return;
  CParameterEntry* entry = m_pBound->GetParameterEntry();
  if (entry == nullptr) return;
  CViewConnectedParameter* parameter = Connected(ThreadOf(m_pBound, m_pThread), *entry);
  if (parameter == nullptr) return;
  const int decimals = DecimalsOf(*entry);
  switch (FormatOf(*entry)) {
    case korvel::parameters::kFormatDecimal:
    case korvel::parameters::kFormatHex: {
      std::int64_t value = 0, minimum = 0, maximum = 0;
      std::u16string unit;
      if (!entry->ValueToInt64(*entry->GetActualValue(), value, unit)) return;
      if (!parameter->GetRangeInt64(u"", minimum, maximum)) return;
      if (unit.empty()) {
        ULONG error = 0;
        parameter->ReadInt64(&error, value);
      }
      if (value != m_nValue || unit != m_unit) {
        // StoreInteger sets m_nPendingKind to decimal, so the kind the edit had is noted
        // beforehand.
        const int pending = m_nPendingKind;
        StoreInteger(value, unit, minimum, maximum, kDecimal);
        // The number goes into the edit in its current kind: a hexadecimal field stays hexadecimal.
        if (pending == kDecimal || pending == kHex) {
          m_nPendingKind = pending;
          SetIntegerValue(value);
        } else if (pending == kFloat) {
          SetFloatValue(static_cast<double>(value));
        }
      }
      break;
    }
    case korvel::parameters::kFormatFixed: {
      double value = 0.0, minimum = 0.0, maximum = 0.0;
      std::u16string unit;
      if (!entry->ValueToDouble(*entry->GetActualValue(), value, unit)) return;
      if (!parameter->GetRange(u"", minimum, maximum)) return;
      if (unit.empty()) {
        ULONG error = 0;
        parameter->ReadDouble(&error, value);
      }
      // As in UpdateNumber, a field edited as an integer holds its current number in m_nValue.
      const double current = m_nPendingKind == kDecimal ? static_cast<double>(m_nValue) : m_dValue;
      if (value != current || unit != m_unit) {
        StoreNumber(value, unit, minimum, maximum, decimals);
        // StoreNumber has just chosen the kind from the decimal places: with none, 12.9 is in
        // m_nValue as 12, and that is the number to show.
        if (m_nPendingKind == kFloat) {
          SetFloatValue(value);
        } else {
          SetIntegerValue(m_nValue);
        }
      }
      break;
    }
    case korvel::parameters::kFormatNamed: {
      std::u16string text, unit;
      if (!entry->GetValueText(text, unit, korvel::parameters::kFormatOwn)) return;
      if (unit.empty()) {
        ULONG error = 0;
        parameter->ReadValueText(&error, text, unit);
      }
      if (text != m_text) {
        m_unit = unit;
        m_text = text;
        m_nPendingKind = kTextKind;
        ShowText(m_text, false);
      }
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Messages

void CQLineEditWidget::OnTextEdited() {
  // While m_bBusy is set an exchange or a refresh is running, and a text change in that time must
  // not start another one.
  if (CControllerMonitorUpdateThread::IsSuspendedFor(m_pThread) || m_bBusy) return;
  // Tells ProcessEntry that this commit comes from typing, so the number goes into the entry but
  // no write request goes to the view.
  m_bHandlingChange = true;
  Commit();
  m_bHandlingChange = false;
}

LRESULT CQLineEditWidget::OnMonitorValue(WPARAM, LPARAM) {
  m_bBusy = true;
  RefreshFromEntry();
  m_bBusy = false;
  return 0;
}

void CQLineEditWidget::OnTimer(UINT_PTR id) {
  if (CControllerMonitorUpdateThread::IsSuspendedFor(m_pThread) || id != m_timerId) return;
  // For a read-only field the timer keeps running: each tick compares the binding with the
  // document, so another action document or object is picked up. Commit is needed only until the
  // first value is shown.
  if ((GetStyle() & ES_READONLY) != 0) {
    if (m_pBound == nullptr) ShowDesignText();
    BindValueList();
    if (m_pBound != nullptr && !m_bShown) Commit();
    return;
  }
  // An editable field retries until a commit succeeds and a value is shown, and then stops the
  // timer. m_bBusy is tested first, so a tick during a running exchange does not commit.
  if (!m_bBusy && Commit() != 0 && m_bShown) KillTimer(m_timerId);
}

void CQLineEditWidget::OnKillFocus(CWnd* next) {
  if ((GetStyle() & ES_READONLY) != 0) return;
  // Here m_bHandlingChange is normally not set, so unlike typing, leaving the field can send the
  // number to the view, as Enter does.
  Commit();
  CExtEditHelpContextMenuProvider::OnKillFocus(next);
}

void CQLineEditWidget::OnDestroy() {
  // Needs the window handle, so it comes before the base handler. The bound value may belong to
  // someone else and lives on without this window.
  if (m_pBound != nullptr) m_pBound->RemoveWindow(m_hWnd);
  KillTimer(m_timerId);
  CExtEditHelpContextMenuProvider::OnDestroy();
}
