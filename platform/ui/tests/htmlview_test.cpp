// The HTML view: documents from text and files, completion and link notifications, saving, printing.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/ui/htmlview.h"
#include "platform/uitest/harness.h"
#include "testing/support/TempFolder.h"

using korvel::ui::HtmlView;

namespace {

// The id links the view to its host: SetUp creates the view under it, and both message map entries
// match notifications by it. With a different id in one place, the host's lists would stay empty.
constexpr UINT kViewId = 77;

class HtmlHost : public CWnd {
 public:
  // Urls in the order the documents completed, so completed[1] is the second document loaded by a
  // test.
  std::vector<std::u16string> completed;
  struct Activation {
    std::u16string href, cls, id;
  };
  std::vector<Activation> links;
  // The host's answer to a link notification. OnLink returns 1 when this is true, and the view
  // then leaves the link to the host; with 0 the view follows the link itself.
  bool keep = true;
  void OnComplete(NMHDR* nm, LRESULT*) { completed.emplace_back(reinterpret_cast<NMHTMLDOCUMENT*>(nm)->url); }
  void OnLink(NMHDR* nm, LRESULT* result) {
    auto* l = reinterpret_cast<NMHTMLLINK*>(nm);
    // The three texts are stored as strings of the host's own, so a test can look at them after
    // the notification has returned.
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
  // A failed assertion here keeps the test body from running, so tests can use the folder, host
  // and view without checking them.
  void SetUp() override {
    ASSERT_FALSE(temp.Path().empty());
    dir = temp.Path();
    ASSERT_TRUE(host.Create(nullptr, u"host", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(view.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, kViewId));
  }
  // Members are destroyed in reverse order: the view goes before its parent window, and the folder
  // goes after both.
  korvel::testing::TempFolder temp;
  std::filesystem::path dir;
  HtmlHost host;
  HtmlView view;
};

TEST_F(HtmlViewTest, LinksReportTheirElementAndDocumentsComplete) {
  view.SetHtml(
      u"<html><body><p>Start</p><a class='step' id='next' href=\"page2.html\">Next</a>"
      u"<a id=\"help\" href='#top'>Help</a></body></html>");
  // The completion is waited for, so the test doesn't depend on it arriving before SetHtml
  // returns.
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return host.completed.size() == 1; }));
  ASSERT_EQ(view.GetLinks().size(), 2u);
  // FindHtmlLink looks an element id up and gives its index among the links, or -1 if there is
  // none. The index is therefore checked before it is cast to an unsigned type.
  int next = korvel::ui::FindHtmlLink(view, u"next");
  ASSERT_EQ(next, 0);
  view.ActivateLink(static_cast<std::size_t>(next));
  // There is no wait here: the host must have been notified by the time ActivateLink returns.
  ASSERT_EQ(host.links.size(), 1u);
  EXPECT_EQ(host.links[0].href, u"page2.html");
  EXPECT_EQ(host.links[0].cls, u"step");
  EXPECT_EQ(host.links[0].id, u"next");
  EXPECT_EQ(korvel::ui::FindHtmlLink(view, u"missing"), -1);
}

TEST_F(HtmlViewTest, UnhandledLinkNavigatesRelativeToTheDocument) {
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before Navigate reads it.
  std::ofstream((dir / "one.html").string()) << "<html><body><a id='go' href='two.html'>Two</a></body></html>";
  // The bytes C3 A4 are UTF-8 for U+00E4, the letter searched for below. The page names no
  // encoding, so the view has to read it as UTF-8 by itself.
  std::ofstream((dir / "two.html").string()) << "<html><body>Second \xC3\xA4</body></html>";
  ASSERT_TRUE(view.Navigate((dir / "one.html").u16string()));
  host.keep = false;
  view.ActivateLink(0);
  // The href "two.html" is resolved against the folder of one.html, and the new url holds as soon
  // as ActivateLink returns.
  EXPECT_EQ(view.GetUrl(), (dir / "two.html").u16string());
  EXPECT_NE(view.GetHtml().find(u"Second \u00e4"), std::u16string::npos);
  // Two completions are due, one.html first and two.html second.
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
  // Four bytes are read into five zeroed ones, so the text is terminated, and a file that is too
  // short fails the comparison.
  char magic[5] = {};
  p.read(magic, 4);
  EXPECT_STREQ(magic, "%PDF");
  // Saving into a folder that doesn't exist must report failure, not create the folder.
  EXPECT_FALSE(view.SaveAs((dir / "no-such-folder" / "x.html").string()));
}

}  // namespace

namespace {
// The rule of the link marks written as regular expressions: what the scanner must give.
std::u16string MarkedByExpressions(const std::u16string& html, std::vector<HtmlView::Link>& links) {
  // The word boundary rejects "<abbr" but accepts "<a-b", since a hyphen is no word character. The
  // tag ends at the first ">", even one inside quotes.
  static const QRegularExpression anchor(QStringLiteral("<a\\b([^>]*)>"), QRegularExpression::CaseInsensitiveOption);
  // Group 1 is the name; the value lands in group 3 (double quotes), 4 (single quotes) or 5
  // (bare). For HREF = 'y' that is "HREF" and group 4 "y".
  static const QRegularExpression pair(
      QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
  // Finds the first attribute of that name and reports where the whole name=value text lies, so
  // that the caller can replace it. Start becomes -1 if there is none.
  const auto attribute = [](const QString& attributes, const QString& name, qsizetype* start, qsizetype* length) {
    for (auto it = pair.globalMatch(attributes); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      // The whole name is compared, so "data-href" doesn't pass for "href".
      if (m.captured(1).compare(name, Qt::CaseInsensitive) != 0) continue;
      *start = m.capturedStart(0);
      *length = m.capturedLength(0);
      // The group that took part is recognised by its position, not by its text, because href=""
      // has a valid but empty value.
      for (int g : {3, 4, 5})
        if (m.capturedStart(g) >= 0) return m.captured(g);
      return QString();
    }
    *start = -1;
    return QString();
  };
  links.clear();
  const QString text = QString::fromStdU16String(html);
  QString marked;
  qsizetype last = 0, start = 0, length = 0;
  for (auto it = anchor.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    QString attributes = m.captured(1);
    HtmlView::Link link{attribute(attributes, QStringLiteral("href"), &start, &length).toStdU16String(),
                        attribute(attributes, QStringLiteral("class"), &length, &length).toStdU16String(),
                        attribute(attributes, QStringLiteral("id"), &length, &length).toStdU16String()};
    // The class and id lookups have overwritten length, so href is located again before its place
    // is used.
    attribute(attributes, QStringLiteral("href"), &start, &length);
    // The number is the link's index in the list, which holds only because the link is added after
    // this.
    const QString target = QStringLiteral("href=\"korvel-link:%1\"").arg(links.size());
    // An href is replaced where it stands: in ' href="x.html"' the 13 characters from position 1
    // go. A tag without one gets it appended after a space.
    if (start >= 0)
      attributes.replace(start, length, target);
    else
      attributes += u' ' + target;
    // The tag's start is written anew in lower case, so "<A CLASS=step" becomes "<a CLASS=step".
    marked += text.mid(last, m.capturedStart(0) - last) + QStringLiteral("<a") + attributes + u'>';
    last = m.capturedEnd(0);
    links.push_back(std::move(link));
  }
  // Without a match last is still 0 and the text comes back whole; an unclosed tag also passes
  // through here unchanged.
  marked += text.mid(last);
  return marked.toStdU16String();
}

// Given both ends of both ranges, std::equal also compares the lengths, so lists of different size
// are unequal and neither is read past its end.
bool SameLinks(const std::vector<HtmlView::Link>& a, const std::vector<HtmlView::Link>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const HtmlView::Link& x, const HtmlView::Link& y) {
    return x.href == y.href && x.elementClass == y.elementClass && x.elementId == y.elementId;
  });
}
}  // namespace

TEST(HtmlLinks, AnchorsArePointedAtTheirLinksAsTheTagRuleSays) {
  const struct {
    std::u16string html, marked;
    std::vector<std::u16string> hrefs;
  } rows[] = {
      {u"<p><a href=\"x.html\">X</a></p>", u"<p><a href=\"korvel-link:0\">X</a></p>", {u"x.html"}},
      {u"<A CLASS=step HREF = 'y' id=z>", u"<a CLASS=step href=\"korvel-link:0\" id=z>", {u"y"}},
      {u"<a name=top><a\thref=\"\">", u"<a name=top href=\"korvel-link:0\"><a\thref=\"korvel-link:1\">", {u"", u""}},
      {u"<abbr href=x><a-b href=y>", u"<abbr href=x><a-b href=\"korvel-link:0\">", {u"y"}},  // a word goes on
      {u"<a href=\"open", u"<a href=\"open", {}},                                            // no end of the tag
      {u"<a x.y z=1 href=\"q\" href=r>", u"<a x.y z=1 href=\"korvel-link:0\" href=r>", {u"q"}},
      {u"<a xhref=1 data-href=2>", u"<a xhref=1 data-href=2 href=\"korvel-link:0\">", {u""}},
      {u"<a\u00e9 href=1>", u"<a\u00e9 href=\"korvel-link:0\">", {u"1"}},
      {u"", u"", {}},
  };
  for (const auto& row : rows) {
    std::vector<HtmlView::Link> links, expected;
    EXPECT_EQ(korvel::ui::MarkHtmlLinks(row.html, links), row.marked)
        << QString::fromStdU16String(row.html).toStdString();
    EXPECT_EQ(MarkedByExpressions(row.html, expected), row.marked) << QString::fromStdU16String(row.html).toStdString();
    // The counts must agree before the loop indexes row.hrefs with the positions of links.
    ASSERT_EQ(links.size(), row.hrefs.size());
    for (std::size_t i = 0; i < links.size(); ++i) EXPECT_EQ(links[i].href, row.hrefs[i]);
    EXPECT_TRUE(SameLinks(links, expected));
  }
  // A tag with a long name that is no attribute is read once, not again from each of its letters.
  const std::u16string run(400000, u'x');
  std::vector<HtmlView::Link> found;
  EXPECT_EQ(korvel::ui::MarkHtmlLinks(u"<a " + run + u" href=y>", found), u"<a " + run + u" href=\"korvel-link:0\">");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].href, u"y");
  // Documents made of the pieces the rule looks at, in any order.
  const std::u16string pieces[] = {u"<",      u">",      u"a",      u"A",   u"b",    u" ",     u"\t",    u"\v",
                                   u"\n",     u"=",      u"\"",     u"'",   u"href", u"HrEf",  u"class", u"id",
                                   u"x",      u".",      u"-",      u":",   u"_",    u"9",     u"/",     u"\u00a0",
                                   u"\u0085", u"\u212A", u"\u00e9", u"<a ", u"</a>", u"<abbr", u"=\"",   u"='"};
  // The seed is fixed, so a failing document comes up again on the next run.
  std::mt19937 random(1931);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1), count(1, 30);
  for (int n = 0; n < 20000; ++n) {
    std::u16string html;
    for (std::size_t k = count(random); k > 0; --k) html += pieces[piece(random)];
    std::vector<HtmlView::Link> links, expected;
    // Both lists are filled by the calls inside this comparison, so they can be compared only
    // after it.
    ASSERT_EQ(korvel::ui::MarkHtmlLinks(html, links), MarkedByExpressions(html, expected))
        << QString::fromStdU16String(html).toStdString();
    ASSERT_TRUE(SameLinks(links, expected)) << QString::fromStdU16String(html).toStdString();
  }
}
