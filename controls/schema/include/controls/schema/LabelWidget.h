#pragma once
// The window of a page's label: a picture, the layout document's fixed text, or the live value of a
// controller object with its unit when the label's action entry has a value list. A label may be anchored
// above the upper right corner of another widget and then takes its text's size; otherwise a text wider
// than the label is shortened with "..." and the whole text becomes its tooltip.
//
// A label with a value registers its window with the monitor's update thread, which posts
// kMonitorValueMessage when the value changed; the label then reloads its text. Two timers: the value
// timer registers again and reloads fixed texts, the anchor timer places an anchored label again after its
// text changed. Everything here runs in the user-interface thread.
#include <string>

#include "common/XmlParser.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

class CControllerMonitorUpdateThread;
class CQTSchemaBody;

class CQLabelWidget : public CStatic {
 public:
  using Node = XML_PARSER::Node;
  static constexpr UINT_PTR kValueTimer = 100;
  static constexpr UINT_PTR kAnchorTimer = 101;
  static constexpr UINT kMinimumPeriod = 250;

  CQLabelWidget(CQTSchemaBody* schemaBody, std::u16string name);
  ~CQLabelWidget() override;

  // The documents serve when there is no schema body (the schema body's current documents otherwise).
  // Binds, loads the first text, anchors once and starts both timers.
  BOOL Create(XML_PARSER* layout, XML_PARSER* action, const std::u16string& text, const CRect& rect, CWnd* parent,
              UINT id, bool picture);
  // Before Create; a thread handed over later restarts the timers at its period.
  void SetUpdateThread(CControllerMonitorUpdateThread* thread) { m_pThread = thread; }
  void AttachUpdateThread(CControllerMonitorUpdateThread* thread);

  // One tick of each timer (the suspend event first).
  void ValueTick();
  void AnchorTick();

  const std::u16string& GetText() const { return m_text; }
  // The text as shown: shortened to the width unless anchored.
  const std::u16string& GetShownText() const { return m_shown; }
  const std::u16string& GetToolTipText() const { return m_toolTip; }
  const std::u16string& GetKey() const { return m_key; }
  bool IsBold() const { return m_bBold; }
  bool HasNoValue() const { return m_bNoValue; }
  bool NeedsPlacement() const { return m_bPlace; }
  UINT GetPeriod() const { return m_period; }
  const std::u16string& GetAlignment() const { return m_alignment; }

  LRESULT OnMonitorValue(WPARAM, LPARAM);
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  void OnSize(UINT type, int cx, int cy);

 private:
  XML_PARSER* LayoutDocument() const;
  XML_PARSER* ActionDocument() const;
  Node* FindValueElement();
  Node* FindAnchor() const;
  void Bind();
  std::u16string ComputeText();
  void UpdateText();
  void Reload();
  void Anchor();
  // What the paint does: the paint font, the fitting, the alignment and the colours, on the label's text.
  void Show();
  void SelectPaintFont();
  void StartTimers();

  CQTSchemaBody* m_pSchemaBody;
  std::u16string m_name;
  XML_PARSER* m_pLayout = nullptr;
  XML_PARSER* m_pAction = nullptr;
  CControllerMonitorUpdateThread* m_pThread = nullptr;
  // The documents the cached nodes were found in: a document replaced under the label drops them.
  XML_PARSER* m_pLayoutSeen = nullptr;
  XML_PARSER* m_pActionSeen = nullptr;
  Node* m_pLayoutNode = nullptr;
  Node* m_pValueElement = nullptr;
  bool m_bNoValue = false;
  std::u16string m_key;
  std::u16string m_text;
  std::u16string m_shown;
  std::u16string m_toolTip;
  std::u16string m_alignment;
  bool m_bBold = false;
  bool m_bStyled = false;
  bool m_bLoaded = false;
  bool m_bPlace = false;
  bool m_bPicture = false;
  UINT m_period = 0;
  CFont m_creationFont;
  CFont m_paintFont;
  int m_paintHeight = 0;
  bool m_paintBold = false;

  DECLARE_MESSAGE_MAP()
};
