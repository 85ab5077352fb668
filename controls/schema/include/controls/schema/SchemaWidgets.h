#pragma once
// The drawn and the informative widgets of the monitor pages: the arrow line between blocks, and the
// tooltip a picture button builds from the configuration summary the device DTM publishes for this
// process.
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <memory>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/scrollview.h"
#include "platform/ui/wnd.h"

class CQTSchemaBody;

namespace korvel::schema {

class CQCheckBoxActionsManager;

// What an arrow line draws in its client rectangle: nothing, a line, or a line with a filled head.
struct ArrowShape {
  bool drawn = false;
  CPoint start;
  CPoint end;
  bool head = false;
  // The tip (the end point) and the two back corners, truncated toward zero.
  std::array<CPoint, 3> triangle{};
};

// The line of a "Line" element: vertical when taller than wide, along the right or the bottom edge. An
// empty direction gives a plain line, "Qt::RightArrow" and "Qt::LeftArrow" (exactly) one with a head at
// its end, any other text nothing.
ArrowShape ComputeArrow(const CRect& client, std::u16string_view direction);

class QArrowWidget : public CWnd {
 public:
  static constexpr COLORREF kLineColor = RGB(0x80, 0x80, 0x80);
  static constexpr COLORREF kHeadColor = RGB(0x68, 0x68, 0x68);
  static constexpr COLORREF kDisabledHeadColor = RGB(0x9C, 0x9C, 0x9C);

  explicit QArrowWidget(std::u16string direction) : m_direction(std::move(direction)) {}

  const std::u16string& GetDirection() const { return m_direction; }
  // Draws the line into `dc` as the window's paint does, for the window's current client rectangle.
  void Draw(CDC& dc);

  int OnCreate(LPCREATESTRUCT create);
  void OnPaint();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  std::u16string m_direction;
};

// A picture button of a page: its icon from the layout document, its link and tooltip key from its
// entry in the action document. A click has the monitor's view follow the link; the tooltip is built from
// the configuration summary whenever the pointer moves and the summary changed; while the entry is
// "active" "always" and "enabled" "false" the icon is shown greyed.
class QButtonWidget : public CButton {
 public:
  static constexpr UINT kTimerId = 1;
  static constexpr UINT kTickMs = 100;

  QButtonWidget(rapidxml::xml_node<char>* actionRoot, CQTSchemaBody* body, rapidxml::xml_node<char>* layoutNode);
  ~QButtonWidget() override;

  const std::u16string& GetLink() const { return m_link; }
  const std::u16string& GetTooltipKey() const { return m_tooltipKey; }
  bool IsFunctionalTooltip() const { return m_functional; }
  const std::u16string& GetTooltipText() const { return m_tooltipText; }
  const std::u16string& GetIconPath() const { return m_iconPath; }
  bool IsGreyed() const { return m_greyed; }
  // How often the icon was made grey.
  int GetGreyingCount() const { return m_greyings; }
  // The icon as shown (null without one).
  QImage GetShownIcon() const { return m_shown; }

  BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int OnCreate(LPCREATESTRUCT create);
  void OnTimer(UINT_PTR id);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void Tick();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // The bitmap for the layout's icon path: a new one when the path changed and loads, else the current.
  CBitmap* LoadIcon();
  void ShowIcon(const QImage& image);

  CQTSchemaBody* m_pBody;
  rapidxml::xml_node<char>* m_pLayoutNode;
  rapidxml::xml_node<char>* m_pActionNode = nullptr;
  std::u16string m_link;
  std::u16string m_tooltipKey;
  bool m_functional = false;
  std::u16string m_tooltipText;
  std::u16string m_summarySnapshot;
  std::u16string m_iconPath;
  std::unique_ptr<CBitmap> m_pIcon;
  CRect m_rect;
  CRect m_iconArea;
  QImage m_shown;
  bool m_greyed = false;
  int m_greyings = 0;
};

// A check box of a page: a click toggles it and runs the actions the action document gives it for the
// state it had before the click (shows or hides widgets of its own page).
class QCheckboxWidget : public CButton {
 public:
  QCheckboxWidget(CQTSchemaBody* body, rapidxml::xml_node<char>* layoutNode);
  ~QCheckboxWidget() override;

  const std::u16string& GetName() const { return m_name; }
  CQCheckBoxActionsManager* GetActionsManager() const { return m_pActions.get(); }

  void OnLButtonUp(UINT flags, CPoint point);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  std::u16string m_name;
  std::unique_ptr<CQCheckBoxActionsManager> m_pActions;
};

// A combo box of a page: a selection the user makes is shown with the widget's name.
class QComboBoxWidget : public CComboBox {
 public:
  explicit QComboBoxWidget(std::u16string name) : m_name(std::move(name)) {}

  const std::u16string& GetName() const { return m_name; }
  void OnSelChange();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  std::u16string m_name;
};

// A container of a page ("QDialog", "QWidget"): a child dialog without controls of its own whose
// background is its colour (the button face until the body makes it white).
class CQDialogWidget : public CDialog {
 public:
  explicit CQDialogWidget(UINT templateId);

  COLORREF GetBackgroundColor() const { return m_background; }
  // The colour the background is filled with from now on.
  void SetBackgroundColor(COLORREF color);

  BOOL Create(UINT templateId, CWnd* parent);

 private:
  COLORREF m_background;
};

// The scroll area of a page: a view whose background is its colour (the button face until the body makes
// it white). Its object goes with its window.
class CColorFormView : public CScrollView {
 public:
  CColorFormView();

  COLORREF GetBackgroundColor() const { return m_background; }
  void SetBackgroundColor(COLORREF color);

  BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context = nullptr) override;

 private:
  COLORREF m_background;
};

// The icon as a disabled picture shows it: luminance grey, lightened halfway to white.
QImage GreyAndLighten(const QImage& image);

// The tooltip of the summary's "tooltip" child whose "type" (functional) or "id" attribute is `key`: an
// HTML table of its lines, labels and texts held as text (markup characters in them are escaped, never
// interpreted). Empty when the summary does not parse, has no such tooltip, or the tooltip no usable line.
std::u16string BuildSummaryTooltip(std::u16string_view summary, std::u16string_view key, bool functional);

// The configuration summary of this process as the device DTM published it: the mapping's text up to
// its first zero unit; empty when there is no mapping (or one that is not ours).
std::u16string ReadConfigurationSummary();
// The same text taken from the mapping's bytes (UTF-16LE, at most the mapping's size).
std::u16string SummaryFromBytes(const unsigned char* data, std::size_t size);

}  // namespace korvel::schema
