#pragma once
// The window that shows one page of the controller monitor: it reads the page's layout and action
// documents, builds a tree of child windows from the layout document with the visibility and enabling the
// action document gives, centres the page area under its header band in its client area, and builds the
// tree again whenever page logic has changed a document. It answers the page logic's questions about the
// widgets: the windows of a group, the action element of a widget, the window of a class and name.
//
// Widgets are numbered from 4 upward (the root dialog takes no number); names map to their numbers for the
// widgets' actions. Everything here runs in the user-interface thread.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/XmlParser.h"
#include "controls/schema/SchemaDocuments.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "platform/ui/dc.h"

class CControllerMonitorUpdateThread;

class CQTSchemaBody : public CExtStandaloneResizableDialogHelpProvider {
 public:
  using Node = XML_PARSER::Node;
  static constexpr UINT_PTR kLayoutTimer = 1;
  static constexpr UINT kLayoutPeriod = 500;
  static constexpr UINT kFirstControlId = 4;
  // A picture is stretched into rectangles up to this size on each side (the pages' pictures are a small
  // part of a page); a larger one gets none.
  static constexpr int kMaxPictureSide = 1024;

  // One built widget.
  struct WidgetRecord {
    CWnd* window = nullptr;
    // The body deletes the object with the tree; a scroll area's object goes with its window.
    bool owned = true;
    bool initialTaken = false;
    CRect initial{0, 0, 0, 0};
    std::u16string className;
    std::u16string name;
  };
  struct GroupMember {
    CWnd* window;
    Node* layoutWidget;
    Node* actionWidget;
  };

  explicit CQTSchemaBody(CWnd* parent = nullptr);
  ~CQTSchemaBody() override;

  BOOL OnInitDialog() override;

  // The thread of the page's widgets, handed to the widgets already built.
  // Every widget goes, and with them their hold on the update thread (its owner is going).
  void ReleaseWidgets();
  void SetUpdateThread(CControllerMonitorUpdateThread* thread);
  CControllerMonitorUpdateThread* GetUpdateThread() const { return m_pUpdateThread; }
  // The height that chooses the documents' variants and the fonts; without a source, the work area's height
  // of the screen the body is on.
  void SetHostFrameHeightSource(std::function<int()> source) { m_hostFrameHeight = std::move(source); }
  int GetHostFrameHeight() const;
  // Where the documents' texts come from, by name and host frame height: the module's resources, localised
  // (GetResourceText), unless a test gives its own.
  using TextSource = std::function<std::string(std::u16string_view name, int hostFrameHeight)>;
  void SetDocumentTextSource(TextSource source) { m_textSource = std::move(source); }

  // Shows the named page: both documents are reloaded when the name changes or `force` is set, and the
  // tree is built again when either document changed. A text that does not parse changes nothing.
  void SetDocument(const std::u16string& pageName, bool force);
  void LayoutToSize(int width, int height, bool force);
  bool IsReady() const { return m_bReady; }
  const std::u16string& GetPageName() const { return m_pageName; }

  std::vector<GroupMember> GetGroupMembers(std::u16string_view group) const;
  Node* FindGroupMember(std::u16string_view group, std::u16string_view name) const;
  std::u16string GetWidgetType(std::u16string_view className, std::u16string_view name) const;
  CWnd* FindWidgetWindow(std::u16string_view className, std::u16string_view name) const;
  Node* FindLayoutWidget(std::u16string_view className, std::u16string_view name) const;
  // The property's text of the last top-level action widget of that class and name that has it.
  std::u16string GetActionPropertyText(std::u16string_view className, std::u16string_view name,
                                       std::string_view property) const;
  std::u16string GetLineDirection(std::u16string_view className, std::u16string_view name) const;
  // The property of the last top-level action widget of that class and name; null when that one has none.
  Node* GetActionProperty(std::u16string_view className, std::u16string_view name, std::string_view property) const;

  // The named picture at its natural size (null for a name without picture or one that does not decode);
  // each name is decoded once for the body's life.
  std::unique_ptr<CBitmap> LoadSchemaImage(std::u16string_view imageName);
  // How often a picture was decoded (each name once).
  int GetPictureDecodeCount() const { return m_nPictureDecodes; }

  XML_PARSER* GetLayoutDocument() const { return m_pLayoutDocument.get(); }
  XML_PARSER* GetActionDocument() const { return m_pActionDocument.get(); }
  const std::map<std::u16string, UINT>& GetControlIds() const { return m_controlIds; }
  const std::vector<std::unique_ptr<WidgetRecord>>& GetWidgetRecords() const { return m_records; }
  CWnd* GetRootWindow() const { return m_pRoot ? m_pRoot->window : nullptr; }
  CSize GetAppliedRootSize() const { return m_appliedRoot; }
  CSize GetAppliedHeaderSize() const { return m_appliedHeader; }
  CRect GetAppliedPageRect() const { return m_appliedPage; }

  void OnSize(UINT type, int cx, int cy);
  void OnDestroy();
  void OnTimer(UINT_PTR id);
  // The layout check of the timer: a drifted layout is laid out again for the size last asked for.
  void CheckLayout();

 private:
  bool LoadDocument(std::unique_ptr<XML_PARSER>& document, std::string& lastText, const std::u16string& name,
                    bool force);
  void BuildWidgets();
  CWnd* BuildWidget(Node* element, CWnd* parent, bool& owned);
  void BuildChildren(Node* element, CWnd* parent);
  void DestroyWidgets();
  void ApplyLayout(int width, int height);
  // The scroll areas marked as the header band, each with the page area laid out below it.
  std::vector<std::pair<WidgetRecord*, WidgetRecord*>> HeaderAndPageAreas();
  std::vector<Node*> ActionWidgets(std::u16string_view className, std::u16string_view name) const;
  UINT NextControlId(const std::u16string& name);

  std::unique_ptr<WidgetRecord> m_pRoot;
  std::vector<std::unique_ptr<WidgetRecord>> m_records;
  std::vector<std::unique_ptr<CWnd>> m_ownedWidgets;
  std::map<std::u16string, UINT> m_controlIds;
  CControllerMonitorUpdateThread* m_pUpdateThread = nullptr;
  std::unique_ptr<XML_PARSER> m_pLayoutDocument;
  std::unique_ptr<XML_PARSER> m_pActionDocument;
  std::u16string m_pageName;
  bool m_bReady = false;
  std::string m_lastLayoutText;
  std::string m_lastActionText;
  CSize m_appliedRoot{0, 0};
  CSize m_appliedHeader{0, 0};
  CRect m_appliedPage{0, 0, 0, 0};
  CSize m_lastRequested{0, 0};
  UINT m_nNextControlId = kFirstControlId - 1;
  std::map<std::u16string, QImage> m_pictures;
  int m_nPictureDecodes = 0;
  std::function<int()> m_hostFrameHeight;
  TextSource m_textSource;

  DECLARE_MESSAGE_MAP()
};

// A bitmap of the rectangle's size with `source` stretched into it; null without a window or source, or
// for an empty rectangle or one larger than the body stretches pictures into.
std::unique_ptr<CBitmap> StretchSchemaBitmap(CWnd* window, CBitmap* source, const CRect& rect);
// The schema's text font (bold or regular, its size by the host frame height) selected into `dc`, the text
// colour black for an active text and grey otherwise; answers the font selected before.
CFont* SelectSchemaFont(CWnd* window, CDC* dc, CFont& font, bool bold, bool active, int hostFrameHeight);
