#pragma once
// The value field of the monitor pages: shows one controller parameter in its current unit, read-only or
// editable, follows it while it changes (kMonitorValueMessage) and hands an accepted entry to the monitor's
// view, which writes it to the controller (WM_MONITOR_WRITE_VALUE).
//
// As a page widget it binds itself to the object its action entry's value list names (the first active
// object); as the value field of a block it is handed one of the block's bindings. Everything here runs in
// the user-interface thread.
#include <cstdint>
#include <memory>
#include <string>

#include "common/XmlParser.h"
#include "controls/schema/ActionManagers.h"
#include "dtm/vantra/support_ui/HelpProviders.h"

class CControllerMonitorUpdateThread;
class CDiagramValue;
class CParameterEntry;
class CQTSchemaBody;

class CQLineEditWidget : public CExtEditHelpContextMenuProvider {
 public:
  using Node = XML_PARSER::Node;
  static constexpr UINT_PTR kFirstTimerId = 101;
  static constexpr UINT kRetryPeriod = 300;

  // A page widget: its documents and name (the schema body's current documents when `schemaBody` is set).
  CQLineEditWidget(CQTSchemaBody* schemaBody, XML_PARSER* layout, XML_PARSER* action, std::u16string name);
  // A block's value field.
  CQLineEditWidget();
  ~CQLineEditWidget() override;

  // Creates the edit and applies its design alignment, shows its value and clears the shown flag.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetUpdateThread(CControllerMonitorUpdateThread* thread) { m_pThread = thread; }
  void SetHostFrameHeight(int height) { m_hostFrameHeight = height; }

  void Start();
  void AttachValue(CDiagramValue* value);
  void RebindValue(CDiagramValue* value);
  void BindValueList();
  bool IsReadOnly() const;
  bool ShowValue();
  void ApplyAlignment();
  bool ShowText(const std::u16string& text, bool commit);
  int Commit();
  // What kMonitorValueMessage does: the bound parameter's value taken into the field.
  void RefreshFromEntry();

  CDiagramValue* GetBoundValue() const { return m_pBound; }
  bool IsShown() const { return m_bShown; }
  bool IsBusy() const { return m_bBusy; }
  int GetPendingKind() const { return m_nPendingKind; }
  std::int64_t GetStoredInteger() const { return m_nValue; }
  double GetStoredFloating() const { return m_dValue; }
  const std::u16string& GetUnit() const { return m_unit; }
  UINT_PTR GetTimerId() const { return m_timerId; }
  // A user's edit of the text (what the edit's change notification does).
  void OnTextEdited();

  LRESULT OnMonitorValue(WPARAM, LPARAM);
  void OnTimer(UINT_PTR id);
  void OnKillFocus(CWnd* next);
  void OnDestroy();

 private:
  XML_PARSER* LayoutDocument() const;
  XML_PARSER* ActionDocument() const;
  Node* FindDesignNode();
  Node* FindValueListNode();
  void ShowDesignText();
  int ProcessEntry(CParameterEntry* entry);
  int OnParameterUpdate(CParameterEntry* entry);
  int UpdateInteger(CParameterEntry& entry, int kind);
  int UpdateNumber(CParameterEntry& entry);
  int UpdateText(CParameterEntry& entry);
  bool StoreInteger(std::int64_t value, const std::u16string& unit, std::int64_t minimum, std::int64_t maximum,
                    int kind);
  void StoreNumber(double value, const std::u16string& unit, double minimum, double maximum, int decimals);
  bool IsEditable() const;
  void RestartTimer();
  void HookSignals();

  CQTSchemaBody* m_pSchemaBody = nullptr;
  std::u16string m_name;
  XML_PARSER* m_pLayout = nullptr;
  XML_PARSER* m_pAction = nullptr;
  bool m_bHasDocuments = false;
  // A page widget's documents and name; nothing reads them.
  std::unique_ptr<korvel::schema::CQLineEditActionsManager> m_pActions;
  CDiagramValue* m_pBound = nullptr;
  std::unique_ptr<CDiagramValue> m_pOwned;
  bool m_bBusy = false;
  bool m_bShown = false;
  bool m_bHandlingChange = false;
  // The user edited the text; the change that follows is handled as the edit's change notification.
  bool m_bUserEdit = false;
  CFont m_font;
  Node* m_pDesignNode = nullptr;
  XML_PARSER* m_pDesignSeen = nullptr;
  Node* m_pValueList = nullptr;
  XML_PARSER* m_pValueListSeen = nullptr;
  bool m_bNoValueList = false;
  CControllerMonitorUpdateThread* m_pThread = nullptr;
  std::u16string m_alignment;
  int m_nPendingKind = 3;
  std::int64_t m_nValue = 0, m_nMin = 0, m_nMax = 0;
  std::u16string m_text;
  double m_dValue = 0, m_dMin = 0, m_dMax = 0;
  int m_nDecimals = 0;
  std::u16string m_boundKey;
  UINT_PTR m_timerId = kFirstTimerId;
  std::u16string m_unit;
  int m_hostFrameHeight = 0;

  DECLARE_MESSAGE_MAP()
};
