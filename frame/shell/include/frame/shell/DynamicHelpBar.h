#pragma once
// The dynamic help pane: a bar of the main window showing the page the help manager builds for what the
// user works with. A click on one of the page's navigation elements goes to the pane's own help manager,
// which opens the topic, contents, keywords or search in the help window; other links are the view's.
#include "frame/shell/FrameHelpProviders.h"
#include "frame/shell/HelpManager.h"
#include "platform/ui/htmlview.h"

class CDynamicHelpControlBar : public CExtControlBarHelpProvider {
 public:
  // Help id of the bar itself.
  static constexpr DWORD kHelpId = korvel::frame::kDynamicHelpBarHelpId;

  CDynamicHelpControlBar();
  // The view pages are shown in (created with the bar's window).
  korvel::ui::HtmlView& Browser() { return m_Browser; }
  // The help manager of the page's links; its help folders are the frame's.
  korvel::frame::CPlandekHelpManager& LinkHelpManager() { return m_LinkHelp; }

  int OnCreate(LPCREATESTRUCT create);
  void OnSize(UINT type, int cx, int cy);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  korvel::ui::HtmlView m_Browser;
  korvel::frame::CPlandekHelpManager m_LinkHelp;
};
