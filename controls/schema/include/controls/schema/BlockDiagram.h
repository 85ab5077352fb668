#pragma once
// A block of a monitor page ("Set Value", "Current Limit", ...): the element paints its border and owns the
// body, the white rounded area inside it that draws the block's labels, values with their units and icons,
// and status lines, with a small link button in its lower right corner when the block has a link.
//
// The element reads its content from its widget of the page's action document, and on every tick of its
// timer checks whether page logic changed that definition or whether a shown value changed, and repaints
// the body when one did. Everything here runs in the user-interface thread.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/XmlParser.h"
#include "controls/schema/DiagramItems.h"
#include "platform/ui/controls.h"
#include "platform/ui/wnd.h"

class CControllerMonitorUpdateThread;
class CQLineEditWidget;
class CQTSchemaBody;
class CBlockDiagramElement;

using DiagramLabels = std::vector<std::unique_ptr<CDiagramLabel>>;
using DiagramValues = std::vector<std::unique_ptr<CDiagramValue>>;
using DiagramStatuses = std::vector<std::unique_ptr<CDiagramStatus>>;

class CBlockDiagramBody : public CWnd {
 public:
  static constexpr UINT kLinkButtonId = 257;
  static constexpr int kOriginX = 5, kOriginY = 5;
  static constexpr COLORREF kBackground = 0xFFFFFF;

  CBlockDiagramBody(UINT id, int cornerWidth, int cornerHeight);
  ~CBlockDiagramBody() override;

  // Made at (0, 0, 300, 200) in the element, which then places it.
  BOOL Create(CBlockDiagramElement* element, DiagramLabels* labels, DiagramValues* values, DiagramStatuses* statuses,
              const std::u16string& link);
  // Invalidates the content (not the frame) and repaints the link button.
  void InvalidateContent();
  // After the element read its content again: each writable value's field takes its binding.
  void RefreshValueEdits();
  // Before the element releases its values: every field lets its binding go.
  void DetachValueEdits();

  static constexpr UINT kFirstEditId = 1000;
  static constexpr UINT kFirstSpinId = 2000;
  // The field and up-down control of a value (by the up-down control's id); null without one.
  CQLineEditWidget* GetValueEdit(UINT spinId) const;
  CSpinButtonCtrl* GetValueSpin(UINT spinId) const;

  // Draws the content into `dc` for a client of `client` size (the paint handler's work).
  void Draw(CDC& dc, const CRect& client);
  // Whether the host frame is of the large kind (the layout's gaps and line heights).
  bool IsLarge() const;
  CButton* GetLinkButton() const { return m_pLinkButton.get(); }
  const std::u16string& GetLink() const { return m_link; }
  // Where the last paint drew each value's text (empty rectangle: not drawn) and each status's text.
  const std::vector<CPoint>& GetValuePositions() const { return m_valuePositions; }
  const std::vector<std::u16string>& GetStatusTexts() const { return m_statusTexts; }
  const std::vector<CPoint>& GetStatusPositions() const { return m_statusPositions; }

  int OnCreate(LPCREATESTRUCT create);
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnLinkClicked();
  void OnDestroy();
  void OnDeltaPos(UINT id, NMHDR* header, LRESULT* result);

 private:
  void DrawLabels(CDC& dc, const CRect& client);
  void DrawValue(CDC& dc, const CRect& client, std::size_t index);
  void DrawStatuses(CDC& dc);
  CDiagramLabel* LabelOfValue(std::size_t index) const;
  void CreateValueEdit(std::size_t index);
  void PlaceValueEdits(int width);
  int Gap() const { return IsLarge() ? 4 : 2; }

  UINT m_id;
  int m_cornerWidth, m_cornerHeight;
  CBlockDiagramElement* m_pElement = nullptr;
  DiagramLabels* m_pLabels = nullptr;
  DiagramValues* m_pValues = nullptr;
  DiagramStatuses* m_pStatuses = nullptr;
  std::u16string m_link;
  CPoint m_draw{kOriginX, kOriginY};
  std::unique_ptr<CButton> m_pLinkButton;
  struct ValueEdit {
    std::unique_ptr<CSpinButtonCtrl> spin;
    std::unique_ptr<CQLineEditWidget> edit;
    std::size_t index;
  };
  std::map<UINT, ValueEdit> m_edits;
  CSize m_lastSize{0, 0};
  std::vector<CPoint> m_valuePositions;
  std::vector<std::u16string> m_statusTexts;
  std::vector<CPoint> m_statusPositions;

  DECLARE_MESSAGE_MAP()
};

class CBlockDiagramElement : public CWnd {
 public:
  using Node = XML_PARSER::Node;
  static constexpr COLORREF kDefaultBorder = 0xBABABA;
  static constexpr UINT kMinimumPeriod = 500;

  // `document` serves when there is no schema body (the schema body's current action document otherwise).
  CBlockDiagramElement(CQTSchemaBody* schemaBody, XML_PARSER* document, std::u16string name, UINT id);
  ~CBlockDiagramElement() override;

  // Reads the definition, then makes the window (named "Element_<name>") at (0, 0, 300, 200) in `parent`.
  BOOL Create(CWnd* parent);
  // Before Create; the timer starts with the window when there is a thread.
  void SetUpdateThread(CControllerMonitorUpdateThread* thread) { m_pThread = thread; }
  // A thread handed over later: the timer starts now when it did not run (and stops without a thread).
  void AttachUpdateThread(CControllerMonitorUpdateThread* thread);
  CControllerMonitorUpdateThread* GetUpdateThread() const { return m_pThread; }

  // Finds the definition and reads border, corner, labels, link, values and statuses; false without one.
  bool LoadDefinition();
  // The check of every tick: a changed definition is read again; an unchanged one is compared record by
  // record, a difference marking the element changed.
  void SyncDefinition();
  // One tick of the timer (the suspend event, the period, the check, the repaint).
  void Tick();

  CQTSchemaBody* GetSchemaBody() const { return m_pSchemaBody; }
  const std::u16string& GetName() const { return m_name; }
  COLORREF GetBorderColor() const { return m_border; }
  CSize GetCorner() const { return CSize(m_cornerWidth, m_cornerHeight); }
  UINT GetTimerPeriod() const { return m_period; }
  UINT_PTR GetTimerId() const { return m_id + 1000; }
  bool IsChanged() const { return m_bChanged; }
  bool HasDefinition() const { return m_pDefinition != nullptr; }
  const DiagramLabels& GetLabels() const { return m_labels; }
  const DiagramValues& GetValues() const { return m_values; }
  const DiagramStatuses& GetStatuses() const { return m_statuses; }
  const std::u16string& GetLink() const { return m_link; }
  CBlockDiagramBody* GetBody() const { return m_pBody.get(); }
  // How often the body was asked to repaint its content.
  int GetRepaintCount() const { return m_nRepaints; }

  int OnCreate(LPCREATESTRUCT create);
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnTimer(UINT_PTR id);
  void OnDestroy();

 private:
  XML_PARSER* ActionDocument() const;
  Node* FindDefinition() const;
  void ReadContent(Node* definition, DiagramLabels& labels, DiagramValues& values, DiagramStatuses& statuses) const;
  void ReleaseContent();
  void Repaint();
  void AdjustPeriod();
  void StartTimer();

  CQTSchemaBody* m_pSchemaBody;
  XML_PARSER* m_pDocument;
  std::u16string m_name;
  UINT m_id;
  CControllerMonitorUpdateThread* m_pThread = nullptr;
  COLORREF m_border = kDefaultBorder;
  int m_cornerWidth = 12, m_cornerHeight = 12;
  UINT m_period = kMinimumPeriod;
  bool m_bTimer = false;
  Node* m_pDefinition = nullptr;
  // The document the definition was found in: a document replaced under the element drops the node.
  XML_PARSER* m_pDefinitionDocument = nullptr;
  std::string m_definitionText;
  bool m_bChanged = false;
  DiagramLabels m_labels;
  DiagramValues m_values;
  DiagramStatuses m_statuses;
  std::u16string m_link;
  std::unique_ptr<CBlockDiagramBody> m_pBody;
  CSize m_lastSize{0, 0};
  int m_nRepaints = 0;

  DECLARE_MESSAGE_MAP()
};

namespace korvel::schema {
// A region of the rectangle with elliptic corners of the given size.
void SetRoundedRegion(CWnd& window, int width, int height, int cornerWidth, int cornerHeight, bool redraw);
}  // namespace korvel::schema
