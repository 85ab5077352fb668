// The wiring overview: the mapping rules of the filling (on a small page, mapping file and description),
// the band's page and links, the viewer's save, print and close, the template search over fixture trees,
// the browser emulation value, and the model's description of the reference controller's inputs and outputs
// compared as XML; with pictures of the filled viewer and the band for review.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTextBrowser>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "ViewsTestRig.h"
#include "dtm/vantra/core/DtmVantraApplicationAdjustment.h"
#include "dtm/vantra/description/InputsOutputs.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "dtm/vantra/views/device/WiringOverviewFill.h"
#include "dtm/vantra/views/device/WiringOverviewModel.h"
#include "dtm/vantra/views/device/WiringOverviewViewer.h"
#include "platform/registry/registry.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

using korvel::testing::FirmwarePackageVariant;
using korvel::testing::ReadFile;
using korvel::testing::TempFolder;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using korvel::uitest::WaitFor;

namespace views_tests {
namespace {

namespace fs = std::filesystem;

// Does nothing unless KORVEL_UI_REVIEW_DIR holds a folder name, so the comparisons in these tests
// do not depend on pictures.
void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  const std::string folder = std::string(dir) + "/dtm-views";
  fs::create_directories(folder);
  korvel::uitest::GrabToPng(window, folder + "/" + name + ".png");
}

std::string Utf8(const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); }

// The text of every element of a filled page whose id attribute is given, by id.
std::map<std::string, std::string> TextsById(const std::string& page) {
  pugi::xml_document document;
  // The printed page is HTML; the test pages are written so that it also reads as XML.
  document.load_string(page.c_str(), pugi::parse_default);
  std::map<std::string, std::string> texts;
  for (const pugi::xpath_node& node : document.select_nodes("//*[@id]")) {
    texts[node.node().attribute("id").value()] = node.node().text().get();
    std::string all;
    // Joins the text nodes at every depth below the element. That is why a cell around a span
    // reports the span's text: "outer" and "inner" both read "outer filled" once the placeholder
    // in the span is replaced.
    for (const pugi::xpath_node& text : node.node().select_nodes(".//text()")) all += text.node().value();
    texts[node.node().attribute("id").value()] = all;
  }
  return texts;
}

// The data behind the mapping cases: DI1 has a purpose, DI2 an empty one to force the next
// candidate, the third signal is escaped markup, and motor type 1 makes one label condition true
// and the other false.
constexpr char kDescription[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<sockets>\n"
    "  <socket id=\"j5\" description=\"Digital I/Os Socket\">\n"
    "    <pin><signal>DI1</signal><configuredPurpose>Enable</configuredPurpose></pin>\n"
    "    <pin><signal>DI2</signal><configuredPurpose/></pin>\n"
    "    <pin><signal>&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;</signal><configuredPurpose/></pin>\n"
    "  </socket>\n"
    "  <motor type=\"1\" description=\"DC motor\"/>\n"
    "</sockets>\n";

// The page: one placeholder element per case, each in a cell with the case's id.
constexpr char kPage[] =
    "<html><head><title>t</title></head><body><table><tr>"
    "<td id=\"first\">FIRST</td>"
    "<td id=\"skipped\">SKIPPED</td>"
    "<td id=\"noid\">NOID</td>"
    "<td id=\"xpath\">XPATH</td>"
    "<td id=\"emptyxpath\">EMPTYXPATH</td>"
    "<td id=\"falsecondition\">FALSECONDITION</td>"
    "<td id=\"resource\">RESOURCE</td>"
    "<td id=\"second\">SECOND</td>"
    "<td id=\"nothing\">NOTHING</td>"
    "<td id=\"twice\">TWICE</td>"
    "<td id=\"markup\">MARKUP</td>"
    "<td id=\"outer\"><span id=\"inner\">OUTER</span></td>"
    "</tr></table></body></html>";

// One entry per rule, named like the cell it fills. The root may have any name, and so may its
// first child, but the later "other" entry is ignored and its cell keeps SKIPPED. Candidates are
// tried in order until one gives text: FALSECONDITION passes over DI2's empty purpose and the
// label for motor type 0, and ends at the resource label, which yields "-". The resource attribute
// is accepted as TRUE and as True.
constexpr char kMapping[] =
    "<?xml version=\"1.0\"?>\n"
    "<anything>\n"
    "  <placeholder id=\"FIRST\"><label>first child of any name</label></placeholder>\n"
    "  <other id=\"SKIPPED\"><label>later ones only element</label></other>\n"
    "  <element><label>no id</label></element>\n"
    "  <element id=\"XPATH\"><xpath>socket[@id='j5']/pin[1]/configuredPurpose</xpath></element>\n"
    "  <element id=\"EMPTYXPATH\"><xpath>socket[@id='j5']/pin[2]/configuredPurpose</xpath>"
    "<label condition=\"motor/@type='1'\">empty value, condition true</label></element>\n"
    "  <element id=\"FALSECONDITION\"><xpath>socket[@id='j5']/pin[2]/configuredPurpose</xpath>"
    "<label condition=\"motor/@type='0'\">not shown</label>"
    "<label resource=\"TRUE\">IDS_LBL_DC_MOTOR_DISCONNECTED</label></element>\n"
    "  <element id=\"RESOURCE\"><label resource=\"True\">IDS_LBL_MOTOR_SHIELD</label></element>\n"
    "  <element id=\"SECOND\"><label>first</label><label condition=\"false()\">second, never conditioned</label>"
    "</element>\n"
    "  <element id=\"NOTHING\"></element>\n"
    "  <element id=\"TWICE\"><label>earlier</label></element>\n"
    "  <element id=\"TWICE\"><label>later</label></element>\n"
    "  <element id=\"MARKUP\"><xpath>string(socket[@id='j5']/pin[3]/signal)</xpath></element>\n"
    "  <element id=\"OUTER\"><label>outer filled</label></element>\n"
    "</anything>\n";

std::u16string Wide16(const char* text) { return korvel::text::Utf8ToUtf16(text); }

// Runs the fill in its working order, description first, then mapping, then page, and compares
// every cell by its id.
TEST(WiringOverviewFill, TheMappingRulesFillEachPlaceholderOnce) {
  CWiringOverviewFill fill;
  ASSERT_TRUE(fill.SetDescription(Wide16(kDescription)));
  ASSERT_TRUE(fill.LoadMapping(kMapping));
  const std::string page = fill.ApplyMapping(kPage);
  const std::map<std::string, std::string> texts = TextsById(page);
  // The UTF-8 bytes of a no-break space, which fills a cell whose mapping entry has no candidate
  // with text.
  const std::string nbsp = "\xC2\xA0";
  const std::map<std::string, std::string> expected{
      {"first", "first child of any name"},
      {"skipped", "SKIPPED"},
      {"noid", "NOID"},
      {"xpath", "Enable"},
      {"emptyxpath", "empty value, condition true"},
      {"falsecondition", "-"},
      {"resource", "Cabel shield"},
      {"second", "first"},
      {"nothing", nbsp},
      {"twice", "later"},
      // The description's escapes reach the page, which shows them as text.
      {"markup", "<b>Tom & \"Jerry\"</b>"},
      {"outer", "outer filled"},
      {"inner", "outer filled"},
  };
  // A cell that vanished from the page is reported as "<missing>" with its id, instead of at()
  // throwing and ending the test at the first one.
  for (const auto& [id, text] : expected) EXPECT_EQ(texts.count(id) ? texts.at(id) : "<missing>", text) << id;
  // The parsed text alone cannot tell how the page was written, so the raw page is searched too:
  // the signal's brackets must have stayed escaped and not become a bold element.
  EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
  // The second label's condition is never evaluated; its text is the second candidate.
  EXPECT_EQ(fill.GetPlaceholders().at(u"SECOND"),
            (std::vector<std::u16string>{u"first", u"second, never conditioned"}));
}

TEST(WiringOverviewFill, AMissingOrMalformedMappingReplacesNothing) {
  // Each row must be refused as a whole at loading time, also where the XML is well formed and
  // just an XPath or a condition in it cannot be compiled.
  const struct {
    const char* name;
    const char* mapping;
  } rows[] = {
      {"empty file", ""},
      {"malformed XML", "<anything><placeholder id=\"FIRST\"><label>x</label></anything>"},
      {"malformed XPath", "<anything><placeholder id=\"FIRST\"><xpath>socket[[</xpath></placeholder></anything>"},
      {"malformed condition",
       "<anything><placeholder id=\"FIRST\"><label condition=\"(\">x</label></placeholder></anything>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CWiringOverviewFill fill;
    fill.SetDescription(Wide16(kDescription));
    EXPECT_FALSE(fill.LoadMapping(row.mapping));
    EXPECT_TRUE(fill.GetPlaceholders().empty());
    // With no placeholders left, applying the mapping has to hand back the cell's own text.
    EXPECT_EQ(TextsById(fill.ApplyMapping(kPage)).at("first"), "FIRST");
  }
  CWiringOverviewFill fill;
  EXPECT_FALSE(fill.LoadMappingFile("/nonexistent/mapping.xml"));
  // An id that no element's whole text equals changes nothing; a description that does not parse leaves
  // the XPath candidates empty.
  ASSERT_TRUE(fill.SetDescription(u"<sockets><unclosed>"));
  // The mapping is valid here, so XPATH is a known placeholder even though there is no description
  // to query. Its cell therefore becomes a no-break space, unlike the refused mappings above,
  // which leave the cell's text standing.
  ASSERT_TRUE(fill.LoadMapping("<m><e id=\"XPATH\"><xpath>socket</xpath></e></m>"));
  EXPECT_EQ(TextsById(fill.ApplyMapping(kPage)).at("xpath"), "\xC2\xA0");
}

// --- the band -----------------------------------------------------------------------------------------------

// A window that records the band's messages.
class RecordingParent : public CDialog {
 public:
  // Borrows the viewer's dialog resource just to have a real window that can receive posted
  // messages.
  RecordingParent() : CDialog(IDD_WIRING_OVERVIEW_VIEWER) {}
  std::vector<UINT> received;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // The test relies on the print message lying between save and close, so that one range check
    // catches all three links.
    if (message >= WM_WIRING_SAVE && message <= WM_WIRING_CLOSE) {
      received.push_back(message);
      *result = 0;
      // Reporting the message as handled keeps it from CDialog; other messages take the normal way
      // below.
      return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
  }
};

void Settle() {
  // Several rounds, because handling one event may queue another. This gives a surplus message or
  // a page change time to show before a test claims that there was none.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(WiringOverviewTopMenu, EachLinkPostsOneMessageToTheParentAndTheBandStays) {
  // The application object must exist before the first window or widget is made.
  korvel::uitest::EnsureApplication();
  RecordingParent parent;
  ASSERT_TRUE(parent.Create(IDD_WIRING_OVERVIEW_VIEWER));
  CWiringOverviewTopMenu band;
  ASSERT_TRUE(band.Create(IDD_WIRING_OVERVIEW_TOP_MENU, &parent));
  korvel::ui::HtmlView& view = band.GetView();
  // Kept as the reference for the later comparisons: neither a reload nor a click may change the
  // band's page.
  const std::u16string page = view.GetHtml();
  // Built on the empty page: the style sheet in its head, the banner and the three links in its body.
  for (const char16_t* part : {u"<style type=\"text/css\">A{text-decoration:none;", u"data:image/jpeg;base64,/9j/",
                               u"ID=\"ButtonPrint\" target=\"\">Print</a>", u"ID=\"ButtonSave\" >Save</a>",
                               u"ID=\"ButtonCancel\" target=\"\">Close</a>"}) {
    EXPECT_NE(page.find(part), std::u16string::npos) << Utf8(part);
  }
  // Every load builds it anew (once, not on top of the last one).
  ASSERT_TRUE(band.LoadBand());
  // Equality also rules out doubling, since a band built on top of the old page would hold the
  // style sheet and the links twice.
  EXPECT_EQ(view.GetHtml(), page);
  const struct {
    const char16_t* id;
    UINT message;
  } links[] = {{u"ButtonPrint", WM_WIRING_PRINT}, {u"ButtonSave", WM_WIRING_SAVE}, {u"ButtonCancel", WM_WIRING_CLOSE}};
  for (const auto& link : links) {
    SCOPED_TRACE(Utf8(link.id));
    // The parent is shared by all three links, so messages of the previous one must be dropped
    // first.
    parent.received.clear();
    const int index = korvel::ui::FindHtmlLink(view, link.id);
    // A link that is not found gives a negative index, which would turn into a huge number in the
    // conversion to size_t below.
    ASSERT_GE(index, 0);
    view.ActivateLink(static_cast<std::size_t>(index));
    // First waits until something arrives, then settles, so that a second message from the same
    // click would be seen in the comparison.
    ASSERT_TRUE(WaitFor([&] { return !parent.received.empty(); }));
    Settle();
    EXPECT_EQ(parent.received, std::vector<UINT>{link.message});
    // The link's target must not be loaded into the band; otherwise the three links would be gone
    // after the first click.
    EXPECT_EQ(view.GetHtml(), page);
  }
  // No context menu, no selection and so no dragging in the band.
  auto* browser = qobject_cast<QTextBrowser*>(view.GetWidget());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_FALSE(browser->textInteractionFlags() & Qt::TextSelectableByMouse);
  GrabForReview(band, "wiring-top-menu");
  // The child window goes before the parent it was created in.
  band.DestroyWindow();
  parent.DestroyWindow();
}

TEST(WiringOverviewTopMenu, WithoutALiveParentAClickPostsNothing) {
  korvel::uitest::EnsureApplication();
  auto parent = std::make_unique<RecordingParent>();
  ASSERT_TRUE(parent->Create(IDD_WIRING_OVERVIEW_VIEWER));
  CWiringOverviewTopMenu band;
  ASSERT_TRUE(band.Create(IDD_WIRING_OVERVIEW_TOP_MENU, parent.get()));
  // The band lives on while its parent's window is gone.
  korvel::ui::HtmlView& view = band.GetView();
  const std::u16string page = view.GetHtml();
  // Detaching the band gives it no parent to post to. The former parent's window still exists, so
  // a message sent to it by mistake would be recorded.
  band.SetParent(nullptr);
  view.ActivateLink(static_cast<std::size_t>(korvel::ui::FindHtmlLink(view, u"ButtonSave")));
  // There is no message to wait for, so the events are run a few rounds before the absence is
  // checked.
  Settle();
  EXPECT_TRUE(parent->received.empty());
  EXPECT_EQ(view.GetHtml(), page);
  band.DestroyWindow();
  parent->DestroyWindow();
}

// --- the viewer -----------------------------------------------------------------------------------------------

// The sample template set as the build places it.
std::string SampleTemplateFolder() {
  // Goes up from the program file to its folder and to the folder above: a program at
  // root/bin/test finds the sample below root.
  return fs::path(korvel::system::ProgramPath()).parent_path().parent_path().string() +
         "/VANTRA Controller/_en/Templates/Wiring Overview";
}

// A template folder of the test's own: the sample's page and mapping, a sub-folder, a page the copy skips.
class WiringViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    folder = temp.File("templates");
    // Tests save into the folder, add links and pages to it, so they work on a copy and leave the
    // built sample as it is.
    fs::copy(SampleTemplateFolder(), folder, fs::copy_options::recursive);
    page = folder + "/Vantra_6010h.htm";
    ASSERT_TRUE(fs::exists(page));
    // The pair checks that the filter compares the whole extension: ".htm" is left out of the copy
    // while ".html" goes along.
    temp.Write("templates/other.htm", "<html>skipped</html>");
    temp.Write("templates/notes.html", "<html>copied</html>");
  }
  // Runs the viewer on the page with `description`; `action` drives it and must end it.
  int Run(const std::function<void(CWiringOverviewViewer&, Driver&)>& action,
          const std::u16string& description = Wide16(kDescription), const std::string& shown = {}) {
    CWiringOverviewViewer viewer;
    // The default page is used unless `shown` names another. Template and description are set
    // before DoModal, which fills the page from them.
    EXPECT_TRUE(viewer.SetTemplate(Wide(shown.empty() ? page : shown)));
    viewer.SetDescription(description);
    UiScript script;
    // DoModal does not return until the dialog ends, so the test's action is queued beforehand and
    // runs while the dialog is open.
    script.OnDialog([&](Driver& d) { action(viewer, d); });
    return static_cast<int>(viewer.DoModal());
  }
  TempFolder temp;
  std::string folder;
  std::string page;
};

TEST_F(WiringViewerTest, ClosesByItsMessageTheCloseBoxAndEscapeLeavingTheCurrentFolder) {
  // The current folder belongs to the whole process; a viewer that changed it would alter how
  // relative paths work elsewhere.
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  for (const char* way : {"message", "close box", "Escape"}) {
    SCOPED_TRACE(way);
    const int result = Run([&](CWiringOverviewViewer& viewer, Driver& d) {
      EXPECT_NE(viewer.GetView().GetHtml().find(u"Enable"), std::u16string::npos);
      // The mapping is the file beside the page with the same stem and the extension xml.
      EXPECT_EQ(viewer.GetMappingFilePath(), Wide(folder + "/Vantra_6010h.xml"));
      if (std::string(way) == "message") {
        d.Window().PostMessage(WM_WIRING_CLOSE);
      } else if (std::string(way) == "close box") {
        d.Window().SendMessage(WM_CLOSE, 0, 0);
      } else {
        d.Key(Qt::Key_Escape);
      }
      // The close message is posted and arrives later, so the script lets the events run until the
      // dialog has begun to end.
      ASSERT_TRUE(WaitFor([&] { return viewer.IsEnding(); }));
    });
    // All three ways must end with the same result, so a caller cannot tell them apart.
    EXPECT_EQ(result, IDCANCEL);
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);
  }
}

TEST_F(WiringViewerTest, SaveWritesThePageAndCopiesTheFolderExceptPages) {
  const std::string target = temp.File("saved/overview.html");
  fs::create_directories(temp.File("saved"));
  // The target already exists and is made far larger than the page. If saving overwrote it without
  // cutting it off, a long run of x would remain at the end.
  temp.Write("saved/overview.html", std::string(200000, 'x'));
  Run([&](CWiringOverviewViewer& viewer, Driver& d) {
    UiScript save;
    save.OnFileDialog({Wide(target)}, [](const korvel::ui::FileDialogRequest& request) {
      EXPECT_FALSE(request.open);
      EXPECT_EQ(request.defaultExtension, u"html");
    });
    // Sent, not posted: when the call returns, the file dialog has been answered and the saved
    // file can be read.
    d.Window().SendMessage(WM_WIRING_SAVE);
    EXPECT_EQ(save.Pending(), 0u);
    const std::string saved = ReadFile(target);
    // Looks for 101 letters x in a row, which the page itself does not contain but a remainder of
    // the old file would.
    EXPECT_EQ(saved.find('x' + std::string(100, 'x')), std::string::npos);
    EXPECT_NE(saved.find("<html"), std::string::npos) << saved.substr(0, 40);
    EXPECT_NE(saved.find("Enable"), std::string::npos);
    // The page is saved as UTF-8 without a byte order mark, and decoding it must give exactly the
    // text the viewer shows.
    EXPECT_NE(saved.compare(0, 3, "\xEF\xBB\xBF"), 0);
    EXPECT_EQ(korvel::text::Utf8ToUtf16(saved), viewer.GetView().GetHtml());
    d.Window().PostMessage(WM_WIRING_CLOSE);
    WaitFor([&] { return viewer.IsEnding(); });
  });
  // Everything beside the template goes along, including sub-folders and the mapping, so that the
  // saved page finds its style sheet and pictures. Files ending in .htm stay behind, the template
  // among them.
  const fs::path saved = temp.File("saved");
  EXPECT_TRUE(fs::exists(saved / "wiring.css"));
  EXPECT_TRUE(fs::exists(saved / "pictures" / "j5.png"));
  EXPECT_TRUE(fs::exists(saved / "notes.html"));
  EXPECT_TRUE(fs::exists(saved / "Vantra_6010h.xml"));
  EXPECT_FALSE(fs::exists(saved / "other.htm"));
  EXPECT_FALSE(fs::exists(saved / "Vantra_6010h.htm"));
}

TEST_F(WiringViewerTest, SavingIntoTheTemplateFolderOrBelowCopiesNothing) {
  const std::string templateBytes = ReadFile(page);
  const std::string pictureBytes = ReadFile(folder + "/pictures/j5.png");
  // Two targets: the template folder itself, where each file would be copied onto itself, and a
  // folder inside it, where the copy would run into its own source.
  for (const std::string& target : {folder + "/saved.html", folder + "/pictures/saved.html"}) {
    SCOPED_TRACE(target);
    Run([&](CWiringOverviewViewer& viewer, Driver&) {
      // Calls the saving directly with a path, so no file dialog has to be scripted.
      EXPECT_TRUE(viewer.SavePage(Wide(target)));
      viewer.EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(ReadFile(page), templateBytes);
    EXPECT_EQ(ReadFile(folder + "/pictures/j5.png"), pictureBytes);
    // This nested folder would appear if the template's tree were copied into its own pictures
    // folder.
    EXPECT_FALSE(fs::exists(folder + "/pictures/pictures"));
  }
}

TEST_F(WiringViewerTest, LinksInTheTemplateFolderAreNeitherFollowedNorCopied) {
  TempFolder outside;
  outside.Write("secret.txt", "outside");
  // A link back to the folder that holds it: following it would descend without end. The next two
  // lead to a folder and a file outside the template.
  fs::create_directory_symlink(folder, folder + "/loop");
  fs::create_directory_symlink(outside.Path(), folder + "/elsewhere");
  fs::create_symlink(outside.File("secret.txt"), folder + "/secret.txt");
  TempFolder target;
  EXPECT_TRUE(CopyWiringFolder(folder, target.Path(), ".htm"));
  EXPECT_TRUE(fs::exists(target.File("wiring.css")));
  // The copy still has to succeed as a whole; the links are left out and the ordinary files
  // arrive.
  for (const char* name : {"loop", "elsewhere", "secret.txt"}) EXPECT_FALSE(fs::exists(target.File(name))) << name;
}

// The filled page printed with the date, time and page numbers above and the footer below each page.
TEST_F(WiringViewerTest, PrintsEveryPageWithHeaderAndFooter) {
  // The printed text can be read back only with this tool, so the test is skipped where it is not
  // installed.
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is missing";
  const std::string pdf = temp.File("printed.pdf");
  // The sample page with enough rows for several printed pages.
  std::string long_page = ReadFile(page);
  std::string rows;
  // The 150 paragraphs go in before the closing body tag, enough to break the print into at least
  // two pages.
  for (int i = 0; i < 150; ++i) rows += "<p>Row " + std::to_string(i) + "</p>\n";
  long_page.insert(long_page.find("</body>"), rows);
  const std::string shown = temp.Write("templates/long.htm", long_page);
  // The viewer looks for the mapping by the page's stem, so long.htm needs long.xml; without it
  // the printed text would lack the filled-in "Enable".
  fs::copy_file(folder + "/Vantra_6010h.xml", folder + "/long.xml");
  Run(
      [&](CWiringOverviewViewer& viewer, Driver&) {
        EXPECT_TRUE(viewer.PrintPage(pdf));
        viewer.EndDialog(IDCANCEL);
      },
      Wide16(kDescription), shown);
  const std::string text = temp.File("printed.txt");
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + text + "'").c_str()), 0);
  std::string printed = ReadFile(text);
  std::vector<std::string> pages;
  // The extracted text separates pages by form feeds. Each turn takes the part up to the next one,
  // or to the end of the text for the last part.
  for (std::size_t start = 0, end; start < printed.size(); start = end + 1) {
    end = printed.find('\f', start);
    if (end == std::string::npos) end = printed.size();
    // Parts with nothing but blanks and line ends are dropped, such as what follows the last form
    // feed, so they do not count as pages.
    if (printed.find_first_not_of(" \n", start) < end) pages.push_back(printed.substr(start, end - start));
  }
  ASSERT_GE(pages.size(), 2u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    // The text extraction drops the narrow blanks around the slash.
    std::string compact = pages[i];
    compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());
    // With three pages, for example, the first must contain "1/3" and the last "3/3", so the total
    // has to be known before the first header is printed.
    EXPECT_NE(compact.find(std::to_string(i + 1) + "/" + std::to_string(pages.size())), std::string::npos) << pages[i];
    EXPECT_NE(pages[i].find("Vantra Controller - Wiring Overview"), std::string::npos);
  }
  EXPECT_NE(printed.find("Enable"), std::string::npos);
}

// --- the template search ------------------------------------------------------------------------------------

class TemplateSearch : public ::testing::Test {
 protected:
  // A tree with the program in root/bin and the given files below root.
  std::string Tree(std::initializer_list<const char*> files) {
    // Replaces the fixture's earlier tree, so the returned path and `tree` stay valid until the
    // next call.
    tree = std::make_unique<TempFolder>();
    // An empty file is enough for the program: the search uses its path to find root, two levels
    // up, and does not run it.
    tree->Write("bin/program", "");
    for (const char* file : files) tree->Write(file, "<html></html>");
    return tree->File("bin/program");
  }
  std::string Found(const std::string& program, WORD software, WORD hardware) {
    std::string pattern;
    const auto candidates = wiring_templates::ListTemplates(program, u"en", pattern);
    // The combined name is passed first and the hardware-only name second; that order is the order
    // of preference.
    const std::string found = wiring_templates::Choose(candidates, wiring_templates::FileName(true, software, hardware),
                                                       wiring_templates::FileName(false, 0, hardware));
    // Cuts off the tree's path and the slash after it, so a result can be compared with the
    // relative names used to create the files.
    return found.empty() ? std::string() : found.substr(tree->Path().size() + 1);
  }
  std::unique_ptr<TempFolder> tree;
};

// The names for software 0x2110 and hardware 0x2100. The second constant lacks the software word
// and serves as the fallback for other software versions.
constexpr char kCombined[] = "VANTRA A/_en/Templates/Wiring Overview/vantra_2110h_2100h.htm";
constexpr char kHardware[] = "VANTRA A/_en/Templates/Wiring Overview/vantra_2100h.htm";

TEST_F(TemplateSearch, TheCombinedNameWinsOverTheHardwareOnlyOne) {
  // The rows also fix how names are compared: a file name matches in any letter case, while the
  // product folder must begin with VANTRA in capitals. In the row with two product folders the
  // later name is created first, so the result cannot come from the order of creation.
  const struct {
    const char* name;
    std::vector<const char*> files;
    WORD software, hardware;
    const char* expected;
  } rows[] = {
      {"both names, the combined one's versions", {kHardware, kCombined}, 0x2110, 0x2100, kCombined},
      {"both names, another software version", {kHardware, kCombined}, 0x2111, 0x2100, kHardware},
      {"a name in upper case",
       {"VANTRA A/_en/Templates/Wiring Overview/VANTRA_2100H.HTM"},
       0x2111,
       0x2100,
       "VANTRA A/_en/Templates/Wiring Overview/VANTRA_2100H.HTM"},
      {"two product folders: the first by name",
       {"VANTRA b/_en/Templates/Wiring Overview/vantra_2100h.htm", kHardware},
       0x2111,
       0x2100,
       kHardware},
      {"another language only", {"VANTRA A/_de/Templates/Wiring Overview/vantra_2100h.htm"}, 0x2111, 0x2100, ""},
      {"a folder not named VANTRA", {"Vantra A/_en/Templates/Wiring Overview/vantra_2100h.htm"}, 0x2111, 0x2100, ""},
      {"no product folder", {}, 0x2111, 0x2100, ""},
      {"other hardware", {kHardware}, 0x2110, 0x2200, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a new tree, so templates of an earlier row cannot be found by a later one.
    std::string program = Tree({});
    for (const char* file : row.files) tree->Write(file, "<html></html>");
    EXPECT_EQ(Found(program, row.software, row.hardware), row.expected);
  }
  // Without a version there is no name, and no template is taken.
  const std::string program = Tree({kHardware});
  std::string pattern;
  // Empty names must match nothing, although the list does hold a template.
  EXPECT_EQ(wiring_templates::Choose(wiring_templates::ListTemplates(program, u"en", pattern), u"", u""), "");
  EXPECT_EQ(pattern, tree->Path() + "/VANTRA A/_en/Templates/Wiring Overview/*.htm");
  EXPECT_EQ(wiring_templates::FileName(true, 0x2110, 0x2100), u"vantra_2110h_2100h.htm");
  // The words are written as four lower-case hex digits, and the software word given here is
  // ignored because the first argument asks for the hardware-only name.
  EXPECT_EQ(wiring_templates::FileName(false, 0x2110, 0xABCD), u"vantra_abcdh.htm");
}

TEST_F(TemplateSearch, ALongProgramPathWorks) {
  std::string deep = "VANTRA A/";
  tree = std::make_unique<TempFolder>();
  std::string root;
  // Thirty folders of 28 or 29 characters with their slashes add 860 characters to the path, well
  // beyond the classic Windows limit of 260, while each single name stays short enough for the
  // file system.
  for (int i = 0; i < 30; ++i) root += "a-rather-long-folder-name-" + std::to_string(i) + "/";
  tree->Write(root + "bin/program", "");
  tree->Write(root + deep + "_en/Templates/Wiring Overview/vantra_2100h.htm", "<html></html>");
  std::string pattern;
  const auto candidates = wiring_templates::ListTemplates(tree->File(root + "bin/program"), u"en", pattern);
  ASSERT_EQ(candidates.size(), 1u);
  // The template must come back with its full path, not cut off at 260 characters.
  EXPECT_GT(candidates[0].size(), 260u);
}

// The search as a program runs it, from the program's own executable: a copy placed in a temporary tree
// finds the templates of that tree and nothing of the tree it was built in; where it was built, it finds the
// sample template of the simulated controller's hardware.
TEST(TemplateSearchProgram, SearchesBesideItsOwnExecutable) {
  TempFolder tree;
  // The copy lies in a bin folder, as the search expects, so its own location leads to the
  // temporary tree.
  const std::string copy = tree.File("bin/wiring_template_search");
  fs::create_directories(tree.File("bin"));
  ASSERT_TRUE(fs::copy_file(WIRING_TEMPLATE_SEARCH, copy));
  TempFolder empty;
  // A second copy in a tree without templates. A search that used the build's location instead of
  // its own would find something here.
  const std::string lonely = empty.File("bin/wiring_template_search");
  fs::create_directories(empty.File("bin"));
  ASSERT_TRUE(fs::copy_file(WIRING_TEMPLATE_SEARCH, lonely));
  tree.Write(kCombined, "<html></html>");
  tree.Write(kHardware, "<html></html>");
  const std::string built = fs::path(WIRING_TEMPLATE_SEARCH).parent_path().parent_path().string();
  const struct {
    const char* name;
    std::vector<std::string> argv;
    // The rows expect 0 when a template was found, 1 when none was, and 2 with no output for an
    // argument that cannot be read as a version.
    int exitCode;
    std::string output;
  } rows[] = {
      {"the combined name",
       {copy, "en", "2110", "2100"},
       0,
       "pattern " + tree.Path() + "/VANTRA A/_en/Templates/Wiring Overview/*.htm\nfound " + tree.File(kCombined) +
           "\n"},
      {"the hardware-only name",
       {copy, "en", "2111", "2100"},
       0,
       "pattern " + tree.Path() + "/VANTRA A/_en/Templates/Wiring Overview/*.htm\nfound " + tree.File(kHardware) +
           "\n"},
      {"another language",
       {copy, "de", "2110", "2100"},
       1,
       "pattern " + tree.Path() + "/VANTRA A/_de/Templates/Wiring Overview/*.htm\n"},
      {"a tree without product folders", {lonely, "en", "0102", "0003"}, 1, "pattern " + empty.Path() + "/VANTRA*\n"},
      {"a version that is no number", {copy, "en", "21x0", "2100"}, 2, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The output is compared in full. Without a product folder the pattern stops at "/VANTRA*",
    // because there is no folder below which the search could go on.
    const korvel::testing::ChildResult result = korvel::testing::RunChild(row.argv);
    EXPECT_EQ(result.exitCode, row.exitCode) << result.errors;
    EXPECT_EQ(result.output, row.output);
  }
  // Where it was built the tree holds other product folders too (the pattern names the last one searched).
  const korvel::testing::ChildResult sample = korvel::testing::RunChild({WIRING_TEMPLATE_SEARCH, "en", "0102", "0003"});
  EXPECT_EQ(sample.exitCode, 0) << sample.errors;
  const std::string found = "\nfound " + built + "/VANTRA Controller/_en/Templates/Wiring Overview/Vantra_0003h.htm\n";
  // Only the end is compared, since the pattern line before it depends on which product folders
  // the build tree holds.
  EXPECT_TRUE(sample.output.ends_with(found)) << sample.output;
}

TEST(WiringBrowserEmulation, WritesTheProgramsValueIntoTheUsersRegistry) {
  // The value must be written before the key is opened for reading below.
  ASSERT_TRUE(SetBrowserEmulation());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                          u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  // The value is named after the program file alone, without its folder, so each program has its
  // own entry under this key.
  const std::u16string name = Wide(fs::path(korvel::system::ProgramPath()).filename().string());
  DWORD type = 0;
  DWORD value = 0;
  // In and out: the query reads the buffer's size from it and stores the size of the data there.
  DWORD size = sizeof value;
  EXPECT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 8888u);
  RegCloseKey(key);
}

// --- the model ----------------------------------------------------------------------------------------------

// The elements, attributes and texts of a document as lines, whatever its whitespace.
std::vector<std::string> Outline(const std::string& xml) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
  std::vector<std::string> lines;
  // A std::function, because the lambda has to call itself for the child elements.
  std::function<void(const pugi::xml_node&, const std::string&)> walk = [&](const pugi::xml_node& node,
                                                                            const std::string& indent) {
    std::string line = indent + node.name();
    for (const pugi::xml_attribute& attribute : node.attributes()) {
      line += std::string(" ") + attribute.name() + "=" + attribute.value();
    }
    bool elements = false;
    for (const pugi::xml_node& child : node.children()) elements = elements || child.type() == pugi::node_element;
    // Text is added just for elements without child elements, and the colon comes even when the
    // text is empty. An empty motor element with attributes therefore ends in ": ", which the
    // expected lines below include.
    if (!elements) line += std::string(": ") + node.text().get();
    lines.push_back(line);
    for (const pugi::xml_node& child : node.children()) {
      // Two more blanks for each level, so a line's indentation shows its depth: sockets at none,
      // pins at four.
      if (child.type() == pugi::node_element) walk(child, indent + "  ");
    }
  };
  walk(document.document_element(), "");
  return lines;
}

std::vector<std::string> Pin(const std::string& signal, const std::string& purpose) {
  // Gives the outline of one pin at its depth inside a socket. An empty purpose leaves
  // "configuredPurpose: " with the trailing blank, as Outline writes it.
  return {"    pin", "      signal: " + signal, "      configuredPurpose: " + purpose};
}

// The reference controller adjusted through the device type; the model is given copies of its dictionary
// and inputs/outputs (the wizard's way) or reads them itself.
class WiringModelTest : public ViewsRig {
 protected:
  void SetUp() override {
    Start("5002/01=2:0150\n5002/02=2:6010\n5002/03=2:0000\n5002/04=2:0001\n");
    if (HasFatalFailure()) return;
    CDtmVantraApplicationAdjustment* adjustment = Device().GetVantraApplicationAdjustment();
    const std::string path = temp_.File("package.bin");
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, FirmwarePackageVariant::Reference));
    ASSERT_TRUE(adjustment->AddVersionFile(0x0150, 0x6010, 0x0000, 0x0001, Wide(path)));
    ASSERT_TRUE(adjustment->SetDeviceVersion(0x0150, 0x6010, 0x0000, 0x0001));
    ASSERT_TRUE(adjustment->DoAdjustment(false));
    // Copied after the adjustment, which is what fills the manager's objects. Tests change the
    // copies and leave the device's own ones as they are.
    dictionary = *Device().GetConfigurationManager()->GetParameterDictionary();
    inputsOutputs = *Device().GetConfigurationManager()->GetInputsOutputs();
    // The inputs and outputs are resolved against the copied dictionary, so this has to follow the
    // copying of both.
    inputsOutputs.Resolve(&dictionary);
    VARIANT language;
    VariantInit(&language);
    language.vt = VT_BSTR;
    // The string is allocated here and released by VariantClear, which must come after SetValue
    // has used it.
    language.bstrVal = SysAllocString(u"en");
    Device().GetPrivateParameters()->SetValue(u"ActiveLanguage", language);
    VariantClear(&language);
  }
  void Set(WORD index, BYTE subIndex, std::int64_t value) {
    // Checks both that the entry exists and that it accepts the value, so a wrong index is
    // reported here in hex and not as a strange description later.
    CParameterEntry* entry = dictionary.FindEntry(index, subIndex);
    ASSERT_NE(entry, nullptr) << std::hex << index;
    ASSERT_TRUE(entry->SetValue(value)) << std::hex << index << " " << value;
  }
  CParameterReference& Function(std::size_t pin, bool output = false) {
    // Pins count from 0: Function(0) is DI1's input half and Function(2, true) is DI3's output
    // half.
    CDigitalInputOutput& io = *inputsOutputs.GetDigitalInputOutputs()[pin];
    return (output ? io.GetOutputDirection() : io.GetInputDirection()).GetParameter();
  }
  std::vector<std::string> Describe(bool withDictionary = true) {
    // A new model for each call, so it describes the values as the test has just set them.
    CWiringOverviewModel model(&Device(), withDictionary ? &dictionary : nullptr, &inputsOutputs);
    EXPECT_TRUE(model.IsValid());
    return Outline(Utf8(model.BuildDescription()));
  }
  CParameterDictionary dictionary;
  CInputsOutputs inputsOutputs;
};

TEST_F(WiringModelTest, TheSocketsListThePinsWithTheirConfiguredFunctions) {
  // Function values: DI1 the PWM input, DI2 none, DI3 an output by its direction, the rest as configured.
  ASSERT_TRUE(Function(0).SetValue(7));
  ASSERT_TRUE(Function(1).SetValue(0));
  // DI3's two halves hold other values, so its direction visibly picks the side.
  CDigitalInputOutput& third = *inputsOutputs.GetDigitalInputOutputs()[2];
  ASSERT_TRUE(Function(5).SetValue(1));
  ASSERT_TRUE(Function(2).SetValue(2));
  // Input half 2, output half 1, and then direction 1, which selects the output: DI3 must show
  // "1". With equal halves a wrong choice would go unnoticed.
  ASSERT_TRUE(Function(2, true).SetValue(1));
  ASSERT_TRUE(third.GetDirection().SetValue(1));
  // Motor type 1 leads to the DC motor line, and the 1 in 0x4010/2 to the encoder socket j4, the
  // last two lines of the expected outline.
  Set(0x4000, 0, 1);
  Set(0x4010, 2, 1);

  // DI1's text names the third member of 0x4130/0 (the functionality of the PWM input, "None" here).
  ASSERT_NE(dictionary.FindEntry(0x4130, 0), nullptr);
  std::vector<std::string> expected{"sockets", "  socket id=j6 description=Analog I/Os Socket"};
  // Adds the three lines of a pin to the expected outline, which is compared whole, so the order
  // of sockets and pins counts too.
  auto append = [&](const std::vector<std::string>& lines) {
    expected.insert(expected.end(), lines.begin(), lines.end());
  };
  for (const char* signal : {"A1", "A2", "AO1", "AO2"}) append(Pin(signal, ""));
  expected.push_back("  socket id=j5 description=Digital I/Os Socket");
  // The function's number comes first and then the text of the entry it refers to; DI2, whose
  // function is 0, has an empty purpose.
  append(Pin("DI1", "7 - None"));
  append(Pin("DI2", ""));
  // DI3 works as an output and shows its output half; the others, inputs, their input halves.
  append(Pin("DI3", "1"));
  for (const char* signal : {"DI4", "DI5"}) append(Pin(signal, ""));
  append(Pin("DI6", "1"));
  expected.push_back("  socket id=j7 description=Potentiometer Socket");
  for (const char* signal : {"P1", "P2", "P3", "P4"}) append(Pin(signal, ""));
  expected.push_back("  motor type=1 description=DC: ");
  expected.push_back("  socket id=j4 description=Encoder Speed sensor configuration: ");
  EXPECT_EQ(Describe(), expected);
  // With its direction back at 0 DI3 shows its input half.
  ASSERT_TRUE(third.GetDirection().SetValue(0));
  const std::vector<std::string> inputs = Describe();
  const std::vector<std::string> third_pin = Pin("DI3", "2");
  // Searches for the pin's three lines in a row, because a purpose on its own would not show which
  // pin it belongs to.
  EXPECT_NE(std::search(inputs.begin(), inputs.end(), third_pin.begin(), third_pin.end()), inputs.end());
  const std::vector<std::string> sixth = Pin("DI6", "1");
  // DI6 still shows its input half: changing the direction of DI3 must not touch another pin.
  EXPECT_NE(std::search(inputs.begin(), inputs.end(), sixth.begin(), sixth.end()), inputs.end());
}

TEST_F(WiringModelTest, TheMotorAndSensorSocketsFollowTheirRules) {
  // Keeps the lines of the motor and the sensor sockets j3 and j4 and drops the rest, so the cases
  // below compare just what their settings decide.
  auto sockets = [](const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
      if (line.rfind("  motor", 0) == 0 || line.rfind("  socket id=j3", 0) == 0 ||
          line.rfind("  socket id=j4", 0) == 0) {
        found.push_back(line);
      }
    }
    return found;
  };
  std::u16string ec, unit;
  Set(0x4000, 0, 0);
  // The text of motor type 0 is read from the dictionary, and the expected lines are built from
  // it, so the test does not depend on its wording.
  dictionary.FindEntry(0x4000, 0)->GetValueText(ec, unit, 6);
  Set(0x4010, 1, 0);
  // With 0 in 0x4010/1 and 2 in 0x4010/2 the Hall sensor socket j3 appears and the encoder socket
  // j4 does not.
  Set(0x4010, 2, 2);
  EXPECT_EQ(sockets(Describe()),
            (std::vector<std::string>{"  motor type=0 description=" + Utf8(ec) + ": ",
                                      "  socket id=j3 description=Hall-Sensor " + Utf8(ec) + " configuration: "}));
  // Without a motor type entry the insertion is empty; sensorless detection writes no j3.
  dictionary.RemoveEntry(dictionary.FindEntry(0x4000, 0));
  // The motor line is gone with its entry, and the two blanks in a row mark the place where the
  // motor's text would stand.
  EXPECT_EQ(sockets(Describe()), std::vector<std::string>{"  socket id=j3 description=Hall-Sensor  configuration: "});
  Set(0x4010, 1, 1);
  // With 1 in 0x4010/1 the j3 socket goes as well, so neither motor nor sensor lines remain.
  EXPECT_TRUE(sockets(Describe()).empty());
  // The wizard's caller without a dictionary: the three sockets only.
  std::vector<std::string> names;
  for (const std::string& line : Describe(false)) {
    // Exactly two leading blanks select the direct children of the root. The first 14 characters
    // reach to the end of the id, as in "  socket id=j6", and leave the description out.
    if (line.rfind("  ", 0) == 0 && line.rfind("   ", 0) != 0) names.push_back(line.substr(0, 14));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"  socket id=j6", "  socket id=j5", "  socket id=j7"}));
}

TEST_F(WiringModelTest, ShowFindsTheSampleTemplateOrTellsThatThereIsNone) {
  // Collects the message boxes, so the test can prove both that none came up and which text one
  // had.
  vantra_core_tests::Boxes boxes;
  {
    CWiringOverviewModel model(&Device(), &dictionary, &inputsOutputs);
    std::u16string pattern;
    // The adjusted words 0x0150 and 0x6010 form the combined name, which is chosen although the
    // sample folder also holds the hardware-only Vantra_6010h.htm.
    EXPECT_EQ(fs::path(Utf8(model.FindTemplate(pattern))).filename(), "Vantra_0150h_6010h.htm");
    UiScript script;
    script.OnDialog([&](Driver& d) {
      auto& viewer = dynamic_cast<CWiringOverviewViewer&>(d.Window());
      // A signal name in the page shows that the template was found and also filled from the
      // model's description.
      ASSERT_TRUE(WaitFor([&] { return viewer.GetView().GetHtml().find(u"DI1") != std::u16string::npos; }));
      GrabForReview(viewer, "wiring-overview-viewer");
      viewer.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(model.Show(), 1);
  }
  EXPECT_TRUE(boxes.texts.empty());
  // A controller of other hardware: no template, the message.
  CFirmwareInfo other = CFirmwareInfo::OfVersions(0x0150, 0x6999, 0, 1);
  // Hardware 0x6999 matches neither form of template name, so Show returns 0 and reports it in one
  // message box.
  Device().GetVantraApplicationAdjustment()->SetAdjustedFirmwareInfo(other);
  CWiringOverviewModel model(&Device(), &dictionary, &inputsOutputs);
  EXPECT_EQ(model.Show(), 0);
  EXPECT_EQ(boxes.texts, std::vector<std::u16string>{u"No Wiring Overview available."});
  // Without a device type the model is invalid and says nothing.
  CWiringOverviewModel none(nullptr, &dictionary, &inputsOutputs);
  EXPECT_EQ(none.Show(), 0);
  // The count is still the one from before, so the invalid model returned 0 without a box of its
  // own.
  EXPECT_EQ(boxes.texts.size(), 1u);
}

}  // namespace
}  // namespace views_tests
