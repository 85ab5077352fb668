/*
 * Runs the actions defined for one check box by showing or hiding other widgets of the schema
 * body. OnClicked looks up the check box by name in the body's current action document, so nothing
 * is cached between clicks. Properties whose condition fits the click go to RunShowWidgetActions,
 * which turns widget names into control ids and those into live windows. The null check on m_pBody
 * sits in OnClicked alone; the two helpers depend on it.
 */
#include "controls/schema/ActionManagers.h"

#include <exception>

#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaDocuments.h"

namespace korvel::schema {

CQCheckBoxActionsManager::CQCheckBoxActionsManager(CQTSchemaBody* body, CWnd* owner, std::u16string name)
    : m_pBody(body), m_pOwner(owner), m_name(std::move(name)) {}

void CQCheckBoxActionsManager::OnClicked(int stateBefore) {
  XML_PARSER* document = m_pBody != nullptr ? m_pBody->GetActionDocument() : nullptr;
  if (document == nullptr) return;
  XML_PARSER::Node* ui = document->GetDocument().first_node("ui");
  if (ui == nullptr) return;
  XML_PARSER::Node* widget = nullptr;
  for (XML_PARSER::Node* w = ui->first_node("widget"); w != nullptr; w = w->next_sibling("widget")) {
    if (Attribute(w, "class") == u"QCheckBox" && Attribute(w, "name") == m_name) {
      widget = w;
      break;
    }
  }
  if (widget == nullptr) return;
  try {
    for (XML_PARSER::Node* p = widget->first_node("property"); p != nullptr; p = p->next_sibling("property")) {
      if (Attribute(p, "name") != u"action") continue;
      XML_PARSER::Node* condition = Child(p, "condition");
      if (condition == nullptr) continue;
      XML_PARSER::Node* value = Child(condition, "value");
      if (value == nullptr) continue;
      const std::u16string when = Text(value);
      // The condition names the state the click leads to, while stateBefore is the one it leaves:
      // "true" fires when the box was BST_UNCHECKED.
      if ((when == u"true" && stateBefore == BST_UNCHECKED) || (when == u"false" && stateBefore == BST_CHECKED)) {
        RunShowWidgetActions(p);
      }
    }
  } catch (const std::exception&) {
    // A failed action leaves the page as far as it got; the click itself stands.
  }
}

void CQCheckBoxActionsManager::RunShowWidgetActions(XML_PARSER::Node* action) {
  for (XML_PARSER::Node* show = action->first_node("showWidget"); show != nullptr;
       show = show->next_sibling("showWidget")) {
    const auto& ids = m_pBody->GetControlIds();
    const auto id = ids.find(Attribute(show, "name"));
    // An unknown name or an id of 0 skips this entry only; later showWidget entries still run.
    if (id == ids.end() || id->second == 0) continue;
    CWnd* target = FindWindowByControlId(id->second);
    if (target == nullptr) continue;
    XML_PARSER::Node* flag = Child(show, "bool");
    if (flag == nullptr) continue;
    const std::u16string text = Text(flag);
    if (text != u"true" && text != u"false") continue;
    target->ShowWindow(text == u"true" ? SW_SHOW : SW_HIDE);
    m_pBody->Invalidate(TRUE);
  }
}

CWnd* CQCheckBoxActionsManager::FindWindowByControlId(UINT id) const {
  for (const auto& record : m_pBody->GetWidgetRecords()) {
    CWnd* window = record->window;
    // IsWindow comes first because a record can outlast its window, and GetDlgCtrlID needs a live
    // one.
    if (window != nullptr && ::IsWindow(window->GetSafeHwnd()) && static_cast<UINT>(window->GetDlgCtrlID()) == id) {
      return window;
    }
  }
  return nullptr;
}

}  // namespace korvel::schema
