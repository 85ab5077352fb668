// The HTML view: documents from text and files, completion and link notifications, saving, printing.
#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>
#include <fstream>

#include "platform/ui/htmlview.h"
#include "platform/uitest/harness.h"
#include "testing/support/TempFolder.h"

using korvel::ui::HtmlView;

namespace {

constexpr UINT kViewId = 77;

class HtmlHost : public CWnd {
 public:
  std::vector<std::u16string> completed;
  struct Activation {
    std::u16string href, cls, id;
  };
  std::vector<Activation> links;
  bool keep = true;
  void OnComplete(NMHDR* nm, LRESULT*) { completed.emplace_back(reinterpret_cast<NMHTMLDOCUMENT*>(nm)->url); }
  void OnLink(NMHDR* nm, LRESULT* result) {
    auto* l = reinterpret_cast<NMHTMLLINK*>(nm);
    links.push_back({l->href, l->elementClass, l->elementId});
    *result = keep ? 1 : 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HtmlHost, CWnd)
ON_NOTIFY(HTMLN_DOCUMENTCOMPLETE, kViewId, &HtmlHost::OnComplete)
ON_NOTIFY(HTMLN_LINKACTIVATED, kViewId, &HtmlHost::OnLink)
END_MESSAGE_MAP()

class HtmlViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.Path().empty());
    dir = temp.Path();
    ASSERT_TRUE(host.Create(nullptr, u"host", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(view.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, kViewId));
  }
  korvel::testing::TempFolder temp;
  std::filesystem::path dir;
  HtmlHost host;
  HtmlView view;
};

TEST_F(HtmlViewTest, LinksReportTheirElementAndDocumentsComplete) {
  view.SetHtml(
      u"<html><body><p>Start</p><a class='step' id='next' href=\"page2.html\">Next</a>"
      u"<a id=\"help\" href='#top'>Help</a></body></html>");
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return host.completed.size() == 1; }));
  ASSERT_EQ(view.GetLinks().size(), 2u);
  int next = korvel::ui::FindHtmlLink(view, u"next");
  ASSERT_EQ(next, 0);
  view.ActivateLink(static_cast<std::size_t>(next));
  ASSERT_EQ(host.links.size(), 1u);
  EXPECT_EQ(host.links[0].href, u"page2.html");
  EXPECT_EQ(host.links[0].cls, u"step");
  EXPECT_EQ(host.links[0].id, u"next");
  EXPECT_EQ(korvel::ui::FindHtmlLink(view, u"missing"), -1);
}

TEST_F(HtmlViewTest, UnhandledLinkNavigatesRelativeToTheDocument) {
  std::ofstream((dir / "one.html").string()) << "<html><body><a id='go' href='two.html'>Two</a></body></html>";
  std::ofstream((dir / "two.html").string()) << "<html><body>Second \xC3\xA4</body></html>";
  ASSERT_TRUE(view.Navigate((dir / "one.html").u16string()));
  host.keep = false;
  view.ActivateLink(0);
  EXPECT_EQ(view.GetUrl(), (dir / "two.html").u16string());
  EXPECT_NE(view.GetHtml().find(u"Second \u00e4"), std::u16string::npos);
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return host.completed.size() == 2; }));
  EXPECT_EQ(host.completed[1], (dir / "two.html").u16string());
  EXPECT_FALSE(view.Navigate((dir / "missing.html").u16string()));
}

TEST_F(HtmlViewTest, SavesTheDocumentAndPrintsToPdf) {
  view.SetHtml(u"<html><body><h1>Report</h1></body></html>");
  std::string html = (dir / "saved.html").string(), pdf = (dir / "printed.pdf").string();
  ASSERT_TRUE(view.SaveAs(html));
  std::ifstream in(html);
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, "<html><body><h1>Report</h1></body></html>");
  ASSERT_TRUE(view.PrintToPdf(pdf));
  std::ifstream p(pdf, std::ios::binary);
  char magic[5] = {};
  p.read(magic, 4);
  EXPECT_STREQ(magic, "%PDF");
  EXPECT_FALSE(view.SaveAs((dir / "no-such-folder" / "x.html").string()));
}

}  // namespace
