#pragma once
// The actions the action document gives a page's widgets. A check box's "action" properties show or hide
// other widgets of its page when the box is checked ("true") or unchecked ("false"); the targets are looked
// up by name in the control-id map of the box's own schema body and searched among that body's widgets
// only, so that another page or control with the same numbers is never touched. A line edit's manager
// carries its documents and defines no action.
#include <string>

#include "common/XmlParser.h"
#include "platform/ui/wnd.h"

class CQTSchemaBody;

namespace korvel::schema {

class CActionsManager {
 public:
  virtual ~CActionsManager() = default;

 protected:
  CActionsManager() = default;
};

class CQCheckBoxActionsManager : public CActionsManager {
 public:
  // The box `owner` named `name` of `body`, whose current action document and control-id map it reads at
  // each click (a page rebuild replaces both).
  CQCheckBoxActionsManager(CQTSchemaBody* body, CWnd* owner, std::u16string name);

  // Runs the actions for a click on a box that was in `stateBefore` (BST_UNCHECKED, BST_CHECKED or
  // BST_INDETERMINATE, which runs none). Nothing that fails here reaches the click.
  void OnClicked(int stateBefore);

  const std::u16string& GetName() const { return m_name; }

 private:
  void RunShowWidgetActions(XML_PARSER::Node* action);
  // The body's widget window with that control id; null when none.
  CWnd* FindWindowByControlId(UINT id) const;

  CQTSchemaBody* m_pBody;
  CWnd* m_pOwner;
  std::u16string m_name;
};

// The line edit's documents and a text, kept for the edit's lifetime; nothing reads them.
class CQLineEditActionsManager : public CActionsManager {
 public:
  CQLineEditActionsManager(XML_PARSER* layout, XML_PARSER* action, std::u16string text)
      : m_pLayout(layout), m_pAction(action), m_text(std::move(text)) {}

  XML_PARSER* GetLayoutDocument() const { return m_pLayout; }
  XML_PARSER* GetActionDocument() const { return m_pAction; }
  const std::u16string& GetText() const { return m_text; }

 private:
  XML_PARSER* m_pLayout;
  XML_PARSER* m_pAction;
  std::u16string m_text;
};

}  // namespace korvel::schema
