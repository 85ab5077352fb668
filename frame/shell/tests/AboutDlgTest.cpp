#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "Review.h"
#include "frame/shell/AboutDlg.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "resource.h"

namespace {

// The desktop as the hyperlink sees it: records what it opens.
struct RecordingOpener {
  RecordingOpener() {
    previous = CStaticLink::SetOpener([this](const std::u16string& target) {
      opened.push_back(target);
      return true;
    });
  }
  ~RecordingOpener() { CStaticLink::SetOpener(std::move(previous)); }
  std::vector<std::u16string> opened;
  CStaticLink::Opener previous;
};

void Click(CWnd* control) {
  ASSERT_NE(control, nullptr);
  QWidget* widget = control->GetWidget();
  const QPointF inside(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, inside, widget->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

TEST(AboutDlg, ShowsTheVersionTheLegalLineAndTheProductLink) {
  korvel::uitest::EnsureApplication();
  struct Row {
    const char* module;
    std::u16string version, legal;
  };
  const Row rows[] = {
      {FRAME_ABOUT_MODULE_1000, u"Vantra Plandek 1.0 Revision 0", u"(c) 2026 Korvel"},
      {FRAME_ABOUT_MODULE_2A30, u"Vantra Plandek 2.10 Revision 3", u"(c) 2026 Korvel"},
      {FRAME_ABOUT_MODULE_2241, u"Vantra Plandek 2.2.4.1", u"(c) 2026 Korvel"},
      {FRAME_ABOUT_MODULE_NONAME, u" 3.1 Revision 0", u"(c) 2026 Korvel"},
      // A legal text that names the company already: the company is not said twice.
      {FRAME_ABOUT_MODULE_NAMED, u"Vantra Plandek 1.0 Revision 0", u"Copyright (C) 2026 Korvel"},
      {FRAME_ABOUT_MODULE_NONE, u"Vantra Plandek", u" "},  // no block: the plain name and a lone blank
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.module);
    RecordingOpener opener;
    korvel::uitest::UiScript script;
    script.OnDialog([&](korvel::uitest::Driver& driver) {
      EXPECT_EQ(driver.Text(IDC_VERSION_TEXT), row.version);
      EXPECT_EQ(driver.Text(IDC_LEGAL_TEXT), row.legal);
      EXPECT_EQ(driver.Window().GetWindowText(), u"About Vantra Plandek");
      Click(driver.Control(IDC_HOMEPAGE_LINK));
      if (std::string(row.module) == FRAME_ABOUT_MODULE_1000) GrabForReview(driver.Window(), "about-box");
      driver.Click(IDOK);
    });
    CAboutDlg about;
    about.SetProgramFile(korvel::text::Utf8ToUtf16(row.module));
    about.SetLinkAddress(reinterpret_cast<LPCWSTR>(PlandekProductPageUrl()));
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_EQ(opener.opened, std::vector<std::u16string>{PlandekProductPageUrl()});
  }
}

TEST(AboutDlg, WithoutAddressTheLinkOpensItsOwnText) {
  korvel::uitest::EnsureApplication();
  RecordingOpener opener;
  korvel::uitest::UiScript script;
  script.OnDialog([&](korvel::uitest::Driver& driver) {
    Click(driver.Control(IDC_HOMEPAGE_LINK));
    driver.Click(IDOK);
  });
  CAboutDlg about;
  about.SetLinkAddress(nullptr);
  EXPECT_EQ(about.GetLinkAddress(), u"");
  about.DoModal();
  // The link's own text is no address: nothing reaches the desktop.
  EXPECT_TRUE(opener.opened.empty());
}

}  // namespace
