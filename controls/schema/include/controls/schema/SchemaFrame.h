#pragma once
// The strips around the monitor's pages: the header across the top of a control's view (a title on the
// left and, at the right, a label with the product, a state icon and a state text), the footer with the
// page buttons below the pages, and the memory device context the diagrams paint through, so that a
// picture reaches the screen in one piece.
#include <map>
#include <memory>
#include <string>

#include "dtm/vantra/support_ui/HelpProviders.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

// Posted by the footer to its parent: wParam the page chosen (0 Overview, 1 Controller), lParam 0.
inline constexpr UINT WM_MONITOR_SHOW_PAGE = WM_USER + 1;

// What the footer's "Properties" asks of the view it sits in: the properties opened at a link (empty: at
// their start).
class CMonitorPropertiesOpener {
 public:
  virtual void OpenPropertiesAtLink(const std::u16string& link) = 0;

 protected:
  ~CMonitorPropertiesOpener() = default;
};

// Drawing of one paint handler into an off-screen bitmap of the target's clip box, copied to the target
// when it goes. On a printer the drawing goes to the target directly.
class CZubMemDC : public CDC {
 public:
  explicit CZubMemDC(CDC* target);
  ~CZubMemDC() override;
  bool IsMemory() const { return m_bMemDC; }
  const CRect& ClipBox() const { return m_rect; }

 private:
  CDC* m_pDC;
  CBitmap* m_pOldBitmap = nullptr;
  CRect m_rect;
  CBitmap m_bitmap;
  bool m_bMemDC;
};

// The label of the controller's state at the header's right: states 0 to 7 (7 the state at creation,
// never shown by SetState), blinking between the idle and the running lamp while the state is 3.
class CQTHeaderLabel : public CExtStandaloneResizableDialogHelpProvider {
 public:
  static constexpr UINT_PTR kBlinkTimer = 100;
  static constexpr int kInitialState = 7;

  explicit CQTHeaderLabel(CWnd* parent = nullptr);
  ~CQTHeaderLabel() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void SetState(int state);
  int GetState() const { return m_nState; }
  bool IsBlinking() const { return m_nBlinkTimer != 0; }
  // The pictures, as the state table names them: the small lamps and the large icons.
  HICON SmallImage(WORD id) const;
  HICON LargeIcon(WORD id) const;

  void OnPaint();
  void OnDestroy();
  void OnTimer(UINT_PTR id);

 private:
  struct StateEntry {
    std::u16string text;
    HICON smallImage;
    HICON largeIcon;
  };
  CStatic m_product;
  CStatic m_stateIcon;
  CStatic m_stateText;
  HICON m_idle = nullptr, m_running = nullptr, m_runningAgain = nullptr, m_fault = nullptr;
  HICON m_online = nullptr, m_disconnected = nullptr, m_paused = nullptr, m_offline = nullptr, m_band = nullptr;
  std::map<int, std::unique_ptr<StateEntry>> m_states;
  int m_nState = kInitialState;
  UINT m_nBlinkPeriod = 500;
  UINT_PTR m_nBlinkTimer = 0;
  bool m_bBlinkPhase = false;
  CFont m_titleFont;

  DECLARE_MESSAGE_MAP()
};

// The header strip: the title (control 439) and the state label placed at its right.
class CQTSchemaHeader : public CExtStandaloneResizableDialogHelpProvider {
 public:
  explicit CQTSchemaHeader(CWnd* parent = nullptr);
  ~CQTSchemaHeader() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  CQTHeaderLabel* GetHeaderLabel() { return m_pHeaderLabel.get(); }
  void OnSize(UINT type, int cx, int cy);

 private:
  void PlaceHeaderLabel();
  CStatic m_title;
  std::unique_ptr<CQTHeaderLabel> m_pHeaderLabel;
  CFont m_titleFont;

  DECLARE_MESSAGE_MAP()
};

// The footer strip: "Overview" and "Controller" choose the page shown (posted to the parent as
// WM_MONITOR_SHOW_PAGE), "Properties" opens the properties and leaves the page as it is.
class CQTSchemaFooter : public CExtStandaloneResizableDialogHelpProvider {
 public:
  enum Page { kOverview = 0, kController = 1, kProperties = 2 };

  explicit CQTSchemaFooter(CWnd* parent = nullptr);
  ~CQTSchemaFooter() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_bEnabled; }
  int GetPage() const { return m_nPage; }
  void SetPage(int page) { m_nPage = page; }
  void UncheckCurrentPage();

  void OnOverview();
  void OnController();
  void OnProperties();

 private:
  void ChoosePage(int page);
  CButton m_overview;
  CButton m_controller;
  CButton m_properties;
  int m_nPage = kOverview;
  bool m_bEnabled = false;

  DECLARE_MESSAGE_MAP()
};
