/*
 * Drives the help manager against a temporary copy of a help tree, from the folder search to the
 * page on screen. The manager first collects the help folders and is told a language; from a
 * product it then derives an assembly name, looks up a help id in that assembly and resolves the
 * URL found to a folder and page. A window entry handed to its constructor shows the result, and a
 * null entry suffices for tests that stop before display. The same data also feeds a dynamic help
 * pane, whose page is generated and whose links lead back to the help window. The open help window
 * is reached through static functions, so the fixtures close it after each test.
 */
#include "frame/shell/HelpManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Review.h"
#include "frame/shell/AboutDlg.h"
#include "frame/shell/DynamicHelpBar.h"
#include "frame/shell/HelpWindow.h"
#include "platform/system/folders.h"
#include "platform/uitest/harness.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::frame::CHelpManager;
using korvel::frame::CHelpWindow;
using korvel::frame::HelpDisplay;
using korvel::frame::HelpProduct;
using W = CStdStr<WCHAR>;

// Paths and expected texts are kept as UTF-8 in std::string and converted here, because the
// manager's interface takes wide strings.
W Wide(const std::string& text) { return Utf8ToWide(CStdStr<char>(text)); }

// A copy of the help tree fixture: the program lives in VantraPlandek/ beside the other products.
class HelpTree {
 public:
  // `programImage`: a file copied as the program (its version block tells a test build); none: no file.
  explicit HelpTree(const char* programImage = nullptr) {
    // Works on a copy so that a test may add or delete files, such as the stylesheet in the
    // dynamic page test, without touching the fixture or another test.
    std::filesystem::copy(FRAME_SHELL_HELP_TREE, folder_.Path(), std::filesystem::copy_options::recursive);
    // With no image, Program() names a file that does not exist. The folder search still works,
    // and the manager then finds no version block and does not count as a test build.
    if (programImage != nullptr) std::filesystem::copy_file(programImage, folder_.File("VantraPlandek/VantraPlandek"));
  }
  W Program() const { return Wide(folder_.File("VantraPlandek/VantraPlandek")); }
  // Callers that name a folder end it with a slash, as the manager reports its folders that way
  // and the tests compare them as plain text.
  W Path(const std::string& relative) const { return Wide(folder_.File(relative)); }

 private:
  // The copied tree belongs to this object, so a HelpTree has to outlive the managers that are
  // still to read files from it.
  korvel::testing::TempFolder folder_;
};

// The help window's entry as the manager calls it, recorded; answers a window only for what it is told.
struct RecordedCall {
  HelpDisplay what;
  W folder, page;
};
// Global because the entry is a free function with no object to keep state in. It outlives a
// single test, so the fixture empties it in SetUp.
std::vector<RecordedCall> g_calls;
// Records before it forwards, so a call is noted even when the display fails. The real window's
// answer is passed back, so the manager behaves as it would with the window's own entry.
CWnd* RecordingEntry(HelpDisplay what, const W& folder, const W& page) {
  g_calls.push_back({what, folder, page});
  return CHelpWindow::Display(what, folder, page);
}

// The four words appear in the assembly name in this order, each as four hexadecimal digits and an
// "h": 0x0201, 0x0100 become "0201h_0100h". A default HelpProduct, with an empty name, stands for
// the frame's own help.
HelpProduct Product(const char16_t* name, const char16_t* version, WORD a, WORD b, WORD c, WORD d,
                    bool internal = false) {
  HelpProduct product;
  product.name = name;
  product.version = version;
  product.numbers[0] = a;
  product.numbers[1] = b;
  product.numbers[2] = c;
  product.numbers[3] = d;
  product.internal = internal;
  return product;
}

// The order of the list matters to later lookups: the dynamic help folder, for one, is the first
// match in it.
TEST(HelpManager, HelpFoldersAreFoundBelowTheProgramAndItsSiblingProductsInOrder) {
  const HelpTree tree;
  // No window entry is passed, since the search for folders and names shows nothing.
  CHelpManager manager(tree.Program(), nullptr);
  std::vector<W> searched;
  // The callback is told of each folder being searched, and its result decides whether the search
  // goes on. A search that ran to its end returns true.
  EXPECT_TRUE(manager.LoadHelpDirectories([&](const W& folder) {
    searched.push_back(folder);
    return true;
  }));
  // Below the program first (sub-folders before the folder's own), then "Lirak*", then "Vantra*"; the
  // program folder matches "Vantra*" too and adds nothing twice. "Other" is no product of the suite.
  std::vector<std::string> found;
  for (const W& folder : manager.GetHelpDirectories()) found.push_back(WideToUtf8(folder));
  EXPECT_EQ(found, (std::vector<std::string>{
                       WideToUtf8(tree.Path("VantraPlandek/Help/en/Help/")),
                       WideToUtf8(tree.Path("VantraPlandek/Tools/Help/")), WideToUtf8(tree.Path("VantraPlandek/Help/")),
                       WideToUtf8(tree.Path("LirakBus/Help/")), WideToUtf8(tree.Path("VantraDrive/Help/"))}));
  // The program's own folder is reported before its sub-folders, even though the help folders in
  // those sub-folders come first in the result.
  EXPECT_EQ(searched.front(), tree.Path("VantraPlandek/"));

  // The progress may stop the search: what was found until then stays.
  int budget = 2;
  // The post-decrement lets two calls pass (2, then 1) and stops the search at the third, when the
  // budget is 0. A size below 5 also shows that the second load starts a new list, because the
  // first one had left five folders in it.
  manager.LoadHelpDirectories([&](const W&) { return budget-- > 0; });
  EXPECT_LT(manager.GetHelpDirectories().size(), 5u);
}

// For a named product the manager tries the full version, then the first two numbers with the rest
// zero, then all zeros, and takes the first name that exists in a help folder. A test build stops
// at the second form instead.
TEST(HelpManager, AssemblyNamesFollowProductVersionLanguageAndTheTestBuild) {
  const HelpTree tree;
  const HelpTree testBuild(FRAME_ABOUT_MODULE_2241);  // file version 2.2.4.1
  const HelpTree release(FRAME_ABOUT_MODULE_1000);    // file version 1.0.0.0
  CHelpManager plain(tree.Program(), nullptr), tester(testBuild.Program(), nullptr),
      shipped(release.Program(), nullptr);
  EXPECT_FALSE(plain.IsTestBuild());  // no version block at all
  EXPECT_TRUE(tester.IsTestBuild());
  EXPECT_FALSE(shipped.IsTestBuild());

  struct Case {
    CHelpManager* manager;
    const HelpTree* tree;
    const char16_t* language;
    HelpProduct product;
    const char16_t* name;
    const char* folder;  // relative to the tree; empty: none holds it
  };
  // Traced for Axis V1 with 0x0201, 0x0100, 0x1234, 0x0001: "..._0201h_0100h_1234h_0001h_en" is
  // not there, "..._0201h_0100h_0000h_0000h_en" is, so that one is returned. If no form exists,
  // the all-zero name still comes back, with an empty folder as the sign that nothing was found.
  const Case cases[] = {
      {&plain, &tree, u"en", HelpProduct(), u"Plandek_en", "VantraPlandek/Help/"},
      {&plain, &tree, u"", HelpProduct(), u"Plandek", "VantraPlandek/Help/"},
      // The full name exists.
      {&plain, &tree, u"en", Product(u"Drive", u"V2", 0x0201, 0x0100, 0x1234, 0x0001),
       u"Drive_V2_0201h_0100h_1234h_0001h_en", "VantraDrive/Help/"},
      // Then the first two numbers alone, then none.
      {&plain, &tree, u"en", Product(u"Axis", u"V1", 0x0201, 0x0100, 0x1234, 0x0001),
       u"Axis_V1_0201h_0100h_0000h_0000h_en", "VantraDrive/Help/"},
      {&plain, &tree, u"en", Product(u"Axis", u"V1", 0x0301, 0x0100, 0x1234, 0x0001),
       u"Axis_V1_0000h_0000h_0000h_0000h_en", "VantraDrive/Help/"},
      // Third and fourth 0: the second try would repeat the first and is skipped.
      {&plain, &tree, u"en", Product(u"Axis", u"V1", 0x0301, 0x0100, 0, 0), u"Axis_V1_0000h_0000h_0000h_0000h_en",
       "VantraDrive/Help/"},
      {&plain, &tree, u"en", Product(u"Axis", u"V1", 0x0201, 0x0100, 0x1234, 0x0001, true),
       u"Axis_V1_0000h_0000h_0000h_0000h_Internal_en", ""},
      {&plain, &tree, u"en", Product(u"Nothing", u"V9", 0x0201, 0x0100, 0x1234, 0x0001),
       u"Nothing_V9_0000h_0000h_0000h_0000h_en", ""},
      // A test build takes the second form without asking whether it exists.
      {&tester, &testBuild, u"en", Product(u"Drive", u"V2", 0x0201, 0x0100, 0x1234, 0x0001),
       u"Drive_V2_0201h_0100h_0000h_0000h_en", ""},
      {&tester, &testBuild, u"en", Product(u"Axis", u"V1", 0x0301, 0x0100, 0x1234, 0x0001),
       u"Axis_V1_0301h_0100h_0000h_0000h_en", ""},
      {&shipped, &release, u"en", Product(u"Axis", u"V1", 0x0301, 0x0100, 0x1234, 0x0001),
       u"Axis_V1_0000h_0000h_0000h_0000h_en", "VantraDrive/Help/"},
  };
  // Has to come before the lookups, since a folder is found by searching the loaded list. The
  // language, in contrast, can change from row to row without another load.
  for (CHelpManager* manager : {&plain, &tester, &shipped}) manager->LoadHelpDirectories();
  for (const Case& row : cases) {
    SCOPED_TRACE(WideToUtf8(W(row.name)));
    row.manager->SetLanguage(row.language);
    // Declared inside the loop so that both start empty for each row; a folder left from the row
    // before could otherwise pass for a result.
    W name, folder;
    row.manager->BuildAssemblyName(row.product, name, folder);
    EXPECT_EQ(name, row.name);
    EXPECT_EQ(folder, *row.folder ? row.tree->Path(row.folder) : W());
  }
  // Only the low 16 bits are printed: 0x1ABCD loses its leading 1 and gives "ABCDh", which keeps
  // the field four digits wide.
  EXPECT_EQ(korvel::frame::FormatHelpNumber(0x1ABCD), u"ABCDh");
}

// The controller is asked only when the request has an id but no product name. The rows check the
// returned flag, the number of questions and the request afterwards, so a request that must stay
// unchanged is compared in full.
TEST(HelpManager, ARequestWithAnIdAndNoProductNamesTheOnlineControllersDevice) {
  const HelpProduct device = Product(u"Drive", u"V2", 0x0201, 0x0100, 0x1234, 0x0001);
  struct Case {
    const char* what;
    DWORD helpId;
    HelpProduct request;
    bool online;
    bool filled;
    HelpProduct sent;
    // How often the callback ran. It tells "not asked at all" (0) from "asked, but nothing online"
    // (1), which both return false.
    int asked;
  };
  const Case cases[] = {
      {"id, no product, online", 0x60000000, HelpProduct(), true, true, device, 1},
      {"internal flag kept", 0x60000000, Product(u"", u"", 0, 0, 0, 0, true), true, true,
       Product(u"Drive", u"V2", 0x0201, 0x0100, 0x1234, 0x0001, true), 1},
      {"nothing online", 0x60000000, HelpProduct(), false, false, HelpProduct(), 1},
      {"no id", 0, HelpProduct(), true, false, HelpProduct(), 0},
      {"a product of its own", 0x50000000, Product(u"Axis", u"V1", 1, 2, 3, 4), true, false,
       Product(u"Axis", u"V1", 1, 2, 3, 4), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int asked = 0;
    HelpProduct request = c.request;
    EXPECT_EQ(korvel::frame::FillProductOfOnlineController(c.helpId, request,
                                                           [&](W& name, W& version, WORD words[4]) {
                                                             ++asked;
                                                             // Returning false without writing the outputs stands
                                                             // for no controller being online; the request must
                                                             // then stay as it was.
                                                             if (!c.online) return false;
                                                             name = device.name;
                                                             version = device.version;
                                                             // The parameter declared as an array is a pointer
                                                             // here, so the four numbers are copied element by
                                                             // element into the caller's storage.
                                                             std::copy(std::begin(device.numbers),
                                                                       std::end(device.numbers), words);
                                                             return true;
                                                           }),
              c.filled);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(request.name, c.sent.name);
    EXPECT_EQ(request.version, c.sent.version);
    // Built-in arrays would be compared by address; the vectors make the test compare the four
    // values and print them on a mismatch.
    EXPECT_EQ(std::vector<WORD>(request.numbers, request.numbers + 4),
              std::vector<WORD>(c.sent.numbers, c.sent.numbers + 4));
    EXPECT_EQ(request.internal, c.sent.internal);
  }
  HelpProduct request;
  // A null callback is accepted and treated like a controller that is not online: the function
  // returns false and the request keeps its empty name.
  EXPECT_FALSE(korvel::frame::FillProductOfOnlineController(0x60000000, request, nullptr));
  EXPECT_TRUE(request.name.empty());

  // The filled request finds the device's own assembly.
  HelpTree tree;
  // A new manager knows no folders and no language, so both are set up before the name is built.
  CHelpManager manager(tree.Program(), &CHelpWindow::Display);
  manager.LoadHelpDirectories();
  manager.SetLanguage(u"en");
  W name, folder;
  manager.BuildAssemblyName(device, name, folder);
  EXPECT_EQ(name, u"Drive_V2_0201h_0100h_1234h_0001h_en");
  EXPECT_EQ(folder, tree.Path("VantraDrive/Help/"));
  // Answers yes or no for the product without handing out a name or folder, which lets a caller
  // fall back to the frame's help.
  EXPECT_TRUE(manager.HasAssembly(device));
  // A device without an assembly of its own (the frame's help answers for it then).
  EXPECT_FALSE(manager.HasAssembly(Product(u"Nothing", u"V9", 0x0201, 0x0100, 0x1234, 0x0001)));
  EXPECT_TRUE(manager.HasAssembly(HelpProduct()));  // the frame's
}

// The top byte of an id is the type. For some types the next 16 bits are the target and the last
// byte is the sub-target, so 0x12123456 reads as 0x12, 0x1234, 0x56; for others there are three
// single bytes, so 0x21020304 reads as 0x21, 2, 3, 4. The URL of the deepest known level wins.
TEST(HelpManager, TopicUrlsFollowTheLevelsOfTheAssembly) {
  const HelpTree tree;
  CHelpManager manager(tree.Program(), nullptr);
  // FindTopicUrl is given folder and assembly name directly, so this test needs neither
  // LoadHelpDirectories nor a language.
  const W folder = tree.Path("VantraPlandek/Tools/Help/");
  const W name = u"Rules_V1_0000h_0000h_0000h_0000h_en";
  struct Case {
    DWORD id;
    const char16_t* url;  // null: no URL
  };
  const Case cases[] = {
      {0x12123456, u"Rules.chm::/t1234_56.html"},  // 16-bit target and sub-target
      {0x12123400, u"Rules.chm::/t1234.html"},
      {0x12123499, u"Rules.chm::/t1234.html"},     // unknown sub-target: the target's URL
      {0x12999900, u"Rules.chm::/type12.html"},    // unknown target: the type's URL
      {0x21020304, u"Rules.chm::/t515_3_4.html"},  // target 2 missing: 2 * 256 + 3 = 515 tried
      {0x21020300, u"Rules.chm::/t515.html"},      // a level without URL keeps the one above
      {0x21070100, u"Rules.chm::/t7_1.html"},      // blanks around the URL go
      {0x21070000, u"Rules.chm::/type21.html"},
      {0x40010000, u"Rules.chm::/frame1.html"},  // a type without URL, a target with one
      {0x40020000, nullptr},
      {0x60010203, u"Rules.chm::/device_error_0102.html"},
      {0x22000000, u"/etc/passwd"},  // still below the assembly folder
      {0x30000000, nullptr},
      {0x00000000, nullptr},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.id);
    W url;
    // Stops here on a wrong answer, because the URL compared below has a meaning only when the
    // lookup succeeded.
    ASSERT_EQ(manager.FindTopicUrl(row.id, folder, name, url), row.url != nullptr);
    if (row.url != nullptr) {
      // The text from the table is put behind the assembly's folder as it stands. Even
      // "/etc/passwd" therefore becomes a path below that folder and not one from the root of the
      // file system.
      EXPECT_EQ(url, folder + W(row.url));
    }
  }
  W url;
  // An assembly that cannot be read and one that does not exist give the same answer, false, with
  // no message from this method.
  EXPECT_FALSE(
      manager.FindTopicUrl(0x50000000, tree.Path("VantraDrive/Help/"), u"Broken_V1_0000h_0000h_0000h_0000h_en", url));
  EXPECT_FALSE(manager.FindTopicUrl(0x50000000, tree.Path("VantraDrive/Help/"), u"Missing", url));
  // A deeply nested table fails like a malformed one.
  korvel::testing::TempFolder deep;
  std::string nested;
  for (int level = 0; level < 5000; ++level) nested += "<helpType value=\"0x50\">";
  // The file has the name the lookup asks for and lies in the folder passed to it, so the failure
  // comes from its content and not from a missing file.
  deep.Write("Deep.xml", "<helpAssembly>" + nested + "</helpAssembly>");
  EXPECT_FALSE(manager.FindTopicUrl(0x50000000, Wide(deep.Path() + "/"), u"Deep", url));
}

TEST(HelpManager, FileTestsWithoutAFolderLookBesideTheProgramNotInTheCurrentFolder) {
  const HelpTree tree;
  CHelpManager manager(tree.Program(), nullptr);
  korvel::testing::TempFolder current;
  current.Write("Stray.xml", "<helpAssembly/>");
  // The current folder belongs to the whole process. It is saved here and restored before the
  // other checks, so that later tests with relative paths are not affected.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(current.Path());
  // EXPECT rather than ASSERT: the test goes on after a failure and reaches the line that restores
  // the current folder.
  EXPECT_FALSE(manager.HelpFileExists(W(), u"Stray.xml"));
  std::filesystem::current_path(before);
  EXPECT_TRUE(manager.HelpFileExists(W(), u"Help/Plandek_en.xml"));  // relative: beside the program
  // A full path given as the name, with no folder, is taken as it is and not put behind the
  // program's folder.
  EXPECT_TRUE(manager.HelpFileExists(W(), tree.Path("VantraPlandek/Help/Plandek_en.xml")));
  EXPECT_TRUE(manager.HelpFileExists(tree.Path("VantraPlandek/Help/"), u"Plandek_en.xml"));
}

// Gives each test a loaded manager with language "en" whose display calls are recorded and also
// carried out in the real help window.
class HelpDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The help window is built on Qt widgets, which need an application object before the first of
    // them is created.
    korvel::uitest::EnsureApplication();
    // Drops what an earlier test recorded, since the tests count the calls from zero.
    g_calls.clear();
    manager_.LoadHelpDirectories();
    manager_.SetLanguage(u"en");
  }
  // The open window is shared by the whole process. Left open, it would break the checks in later
  // tests that no window exists.
  void TearDown() override { CHelpWindow::CloseAll(); }

  // Declared before manager_, whose initializer takes the program path from it; members are built
  // in order of declaration and destroyed in reverse.
  HelpTree tree_;
  CHelpManager manager_{tree_.Program(), &RecordingEntry};
};

TEST_F(HelpDisplayTest, CommandsReachTheOneHelpWindow) {
  // A page inside "Plandek.chm" is read from the folder "Plandek/" beside it, so the URL
  // "Plandek.chm::/x.html" ends up as "Plandek/x.html".
  const W folder = tree_.Path("VantraPlandek/Help/Plandek/");
  // 0: the topic with the contents beside it.
  ASSERT_TRUE(manager_.ShowHelp(0x40010000, HelpProduct(), 0));
  CHelpWindow* window = CHelpWindow::Current();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetFolder(), folder);
  EXPECT_EQ(window->TopicPane().GetUrl(), folder + u"file_new.html");
  EXPECT_EQ(window->ContentsPane().GetUrl(), folder + u"toc.html");
  GrabForReview(*window, "help-window");
  // One request makes two calls: first everything is closed, then the topic is shown. The closing
  // call comes even though no window was open yet.
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].what, HelpDisplay::kCloseAll);
  EXPECT_EQ(g_calls[1].what, HelpDisplay::kTopic);

  // A link of the contents opens its page in the topic pane; one leaving the folder is refused.
  auto follow = [&](const std::u16string& href) {
    // The loop goes on after a match and keeps reading this list, which relies on the contents
    // pane keeping its page while the link opens in the topic pane.
    const auto& links = window->ContentsPane().GetLinks();
    for (std::size_t index = 0; index < links.size(); ++index) {
      if (links[index].href == href) window->ContentsPane().ActivateLink(index);
    }
  };
  follow(u"status.html");
  EXPECT_EQ(window->TopicPane().GetUrl(), folder + u"status.html");
  // Three steps up from the page folder lead to the root of the tree, and from there into
  // "Other/Help/", which is not among the help folders. Both panes must keep their pages.
  follow(u"../../../Other/Help/away.html");
  EXPECT_EQ(window->TopicPane().GetUrl(), folder + u"status.html");
  EXPECT_EQ(window->ContentsPane().GetUrl(), folder + u"toc.html");

  // 1 contents, 2 keywords, 3 search: each closes the window before it opens the next, so one is open.
  struct Case {
    int command;
    const char16_t* contents;
  };
  for (const Case& row : {Case{1, u"toc.html"}, Case{2, u"keywords.html"}}) {
    ASSERT_TRUE(manager_.ShowHelp(0x60000000, HelpProduct(), row.command));
    // The window is fetched again after each command, because the earlier pointer refers to a
    // window that the command has closed.
    ASSERT_NE(CHelpWindow::Current(), nullptr);
    EXPECT_EQ(CHelpWindow::Current()->ContentsPane().GetUrl(), folder + row.contents);
  }
  ASSERT_TRUE(manager_.ShowHelp(0x60000000, HelpProduct(), 3));
  window = CHelpWindow::Current();
  // Before a query is entered the search page lists the pages of the help folder, while the
  // contents page itself is left out.
  const std::u16string all = window->ContentsPane().GetHtml();
  for (const char16_t* page : {u"frame.html", u"status.html", u"file_new.html"}) {
    EXPECT_NE(all.find(page), std::u16string::npos) << WideToUtf8(W(page));
  }
  EXPECT_EQ(all.find(u"toc.html"), std::u16string::npos);
  // The search page lists the pages whose text holds the query, whatever the case.
  ASSERT_TRUE(window->ShowSearch(u"state"));
  const std::u16string found = window->ContentsPane().GetHtml();
  EXPECT_NE(found.find(u"status.html"), std::u16string::npos);
  EXPECT_EQ(found.find(u"frame.html"), std::u16string::npos);
  EXPECT_EQ(found.find(u"file_new.html"), std::u16string::npos);

  // Command 5 shows nothing and fails; the window it closed stays closed.
  EXPECT_FALSE(manager_.ShowHelp(0x60000000, HelpProduct(), 5));
  EXPECT_EQ(CHelpWindow::Current(), nullptr);
}

// Help asked for while a modal dialog is open: the help window is not blocked by the dialog, lies above it,
// and its close request closes it while the dialog stays open.
TEST_F(HelpDisplayTest, HelpShownForAModalDialogIsUsableAndClosableWhileTheDialogIsOpen) {
  korvel::uitest::UiScript script;
  CAboutDlg dialog;
  // DoModal returns only after the dialog has ended, so the checks are registered beforehand and
  // run while the dialog is open.
  script.OnDialog([&](korvel::uitest::Driver& d) {
    ASSERT_TRUE(manager_.ShowHelp(0x40010000, HelpProduct(), 0));
    CHelpWindow* window = CHelpWindow::Current();
    ASSERT_NE(window, nullptr);
    // Pending events are handled first and the handle is checked next, because windowHandle()
    // gives null until a widget has a native window.
    QApplication::processEvents();
    ASSERT_NE(window->GetWidget()->windowHandle(), nullptr);
    // The transient parent ties the help window to the dialog and not to the main window. That is
    // what keeps it above the dialog and usable during its modal loop.
    EXPECT_EQ(window->GetWidget()->windowHandle()->transientParent(), dialog.GetWidget()->windowHandle())
        << "the dialog's companion, outside its modality (a window system blocks no window above the modal one)";
    window->SendMessage(WM_CLOSE);
    // Waits for the window to go and does not check at once, since closing may take effect only
    // when the event loop runs.
    EXPECT_TRUE(korvel::uitest::WaitFor([] { return CHelpWindow::Current() == nullptr; }));
    EXPECT_TRUE(dialog.GetWidget()->isVisible()) << "the dialog stays open";
    // Ends the dialog so that DoModal below can return; the click has to be the last step, as the
    // checks above need the dialog open.
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Shows that the scripted dialog step really ran. Had it not, none of the checks inside it would
  // have been made.
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(HelpDisplayTest, FailedRequestsAreSilentInReleasesAndExplainedInTestBuilds) {
  // Created before the requests, as it records the message boxes: the first half expects none at
  // all, the second half one for each request.
  korvel::uitest::UiScript script;
  // Unknown id, missing page, a page outside the help folders, an unknown assembly.
  EXPECT_FALSE(manager_.ShowHelp(0x30000000, HelpProduct(), 0));
  EXPECT_FALSE(manager_.ShowHelp(0x70000000, HelpProduct(), 0));
  EXPECT_FALSE(manager_.ShowHelp(0x23000000, HelpProduct(), 0));
  EXPECT_FALSE(manager_.ShowHelp(0x50000000, Product(u"Nothing", u"V1", 1, 2, 3, 4), 0));
  EXPECT_EQ(CHelpWindow::Current(), nullptr);
  EXPECT_TRUE(script.Boxes().empty());

  const HelpTree testTree(FRAME_ABOUT_MODULE_2241);
  CHelpManager tester(testTree.Program(), &RecordingEntry);
  tester.LoadHelpDirectories();
  tester.SetLanguage(u"en");
  // The boxes are expected in the order of the four requests. The last one names the assembly that
  // was tried: 1, 2, 3, 4 becomes "0001h_0002h_0000h_0000h", as a test build uses the form with
  // the last two numbers zeroed.
  script.OnMessageBox(IDOK, u"*** 0x30000000 ***\nURL for ID not found in Help Assembly:")
      .OnMessageBox(IDOK, u"Help entry for URL not found:")
      .OnMessageBox(IDOK, u"Help entry for URL not found:")
      .OnMessageBox(IDOK, u"Help Assembly not found:\n\tNothing_V1_0001h_0002h_0000h_0000h_en");
  EXPECT_FALSE(tester.ShowHelp(0x30000000, HelpProduct(), 0));
  EXPECT_FALSE(tester.ShowHelp(0x70000000, HelpProduct(), 0));
  EXPECT_FALSE(tester.ShowHelp(0x23000000, HelpProduct(), 0));
  EXPECT_FALSE(tester.ShowHelp(0x50000000, Product(u"Nothing", u"V1", 1, 2, 3, 4), 0));
  EXPECT_EQ(script.Pending(), 0u);
  // Pending() shows that no expected box was missing, and this count shows that no further one
  // appeared.
  ASSERT_EQ(script.Boxes().size(), 4u);
  EXPECT_EQ(script.Boxes()[0].caption, u"Information");
}

// Checks the resolver and the display separately, so that a refused path is also refused when it
// is given directly as a help file.
TEST_F(HelpDisplayTest, PathsOutsideTheHelpFoldersAreRefused) {
  const W help = tree_.Path("VantraPlandek/Help/");
  // The first two climb out of the help folder with "..", the third names a folder outside the
  // list, the fourth has no folder at all and the fifth has an ending other than ".chm".
  for (const W& url :
       {help + u"Plandek.chm::/../../../Other/Help/away.html", help + u"../../Other/Help/away.html",
        tree_.Path("Other/Help/away.html"), W(u"Plandek.chm::/frame.html"), help + u"Plandek.txt::/frame.html"}) {
    SCOPED_TRACE(WideToUtf8(url));
    W folder, page;
    EXPECT_FALSE(manager_.ResolveTopicUrl(url, folder, page));
    EXPECT_FALSE(manager_.ShowHelpFile(url, 0));
  }
  W folder, page;
  // The counterpart that must be accepted: "./" is removed from the path and "#top" is cut off, so
  // the page is a plain file path.
  ASSERT_TRUE(manager_.ResolveTopicUrl(help + u"Plandek.chm::/./frame.html#top", folder, page));
  EXPECT_EQ(folder, help + u"Plandek/");
  EXPECT_EQ(page, help + u"Plandek/frame.html");
  // Resolving just computes folder and page; it opens no window, and neither did the refused
  // display requests.
  EXPECT_EQ(CHelpWindow::Current(), nullptr);
}

// The manager needs an entry to display anything, and Close ends its use for good: a later request
// fails without reaching the entry.
TEST_F(HelpDisplayTest, NoDisplayWithoutHelpWindowOrAfterClose) {
  CHelpManager absent(tree_.Program(), nullptr);
  absent.LoadHelpDirectories();
  absent.SetLanguage(u"en");
  EXPECT_FALSE(absent.ShowHelp(0x40000000, HelpProduct(), 0));
  EXPECT_EQ(CHelpWindow::Current(), nullptr);

  // The same id has to work first; otherwise the failure after Close could have come from the id
  // and not from the closing.
  ASSERT_TRUE(manager_.ShowHelp(0x40000000, HelpProduct(), 0));
  ASSERT_NE(CHelpWindow::Current(), nullptr);
  manager_.Close();
  EXPECT_EQ(CHelpWindow::Current(), nullptr);
  // Forgets the calls up to and including Close, so an empty list below means that the later
  // request did not even ask for the old window to be closed.
  g_calls.clear();
  EXPECT_FALSE(manager_.ShowHelp(0x40000000, HelpProduct(), 0));
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(CHelpWindow::Current(), nullptr);
}

// The form depends on the type byte: 0x12 and 0x60 take a 16-bit target and one sub-target, 0x30
// and 0x4A take three single bytes and a further parameter. Names and values are compared in
// order, with the folder last.
TEST(DynamicHelp, ParametersFollowTheFormOfTheHelpType) {
  using Parameters = std::vector<std::pair<W, W>>;
  struct Case {
    DWORD id;
    Parameters expected;
  };
  const W folder = u"/opt/Help/";
  // Values are written at the width of their field, so leading zeros stay: 0x60010203 gives target
  // "0x0102" with four digits and sub-target "0x03" with two.
  const Case cases[] = {
      {0x60010203,
       {{u"helpType", u"0x60"}, {u"helpTarget", u"0x0102"}, {u"helpSubTarget", u"0x03"}, {u"helpPath", folder}}},
      {0x12ABCD0E,
       {{u"helpType", u"0x12"}, {u"helpTarget", u"0xABCD"}, {u"helpSubTarget", u"0x0E"}, {u"helpPath", folder}}},
      {0x30020100,
       {{u"helpType", u"0x30"},
        {u"helpTarget", u"0x02"},
        {u"helpSubTarget", u"0x01"},
        {u"helpSubSubTarget", u"0x00"},
        {u"helpPath", folder}}},
      {0x4A0B0C0D,
       {{u"helpType", u"0x4A"},
        {u"helpTarget", u"0x0B"},
        {u"helpSubTarget", u"0x0C"},
        {u"helpSubSubTarget", u"0x0D"},
        {u"helpPath", folder}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(korvel::frame::DynamicHelpParameters(row.id, folder), row.expected);
  }
}

TEST(DynamicHelp, TheDynamicHelpFolderIsTheFirstBelowTheProgramHoldingTheLanguage) {
  const HelpTree tree;
  CHelpManager manager(tree.Program(), nullptr);
  manager.LoadHelpDirectories();
  struct Case {
    const char16_t* language;
    const char* folder;  // empty: none
  };
  // The row "de" shows why the program folder itself must not take part in the match: its name
  // contains "de", so a search in the whole path would wrongly succeed. "Bus" occurs only in the
  // folder of a sibling product.
  const Case cases[] = {
      {u"en", "VantraPlandek/Help/en/Help/"},
      {u"", "VantraPlandek/Help/en/Help/"},   // every folder below the program matches
      {u"ool", "VantraPlandek/Tools/Help/"},  // a plain substring of the path after the program folder
      {u"de", ""},
      {u"Bus", ""},  // only folders below the program count
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(WideToUtf8(W(row.language)));
    manager.SetLanguage(row.language);
    // The loaded list is searched again at each call, so a change of language takes effect without
    // loading the folders anew.
    EXPECT_EQ(manager.FindDynamicHelpFolder(), *row.folder ? tree.Path(row.folder) : W());
  }
}

// Markup of a page without the blanks between tags, for comparing pages.
std::u16string Canonical(const std::u16string& html) {
  // Removes white space directly after ">" and directly before "<", so indentation between tags
  // does not count. Blanks inside a run of text stay and still have to match.
  QString text = QString::fromStdU16String(html);
  text.replace(QRegularExpression(QStringLiteral(">\\s+")), QStringLiteral(">"));
  text.replace(QRegularExpression(QStringLiteral("\\s+<")), QStringLiteral("<"));
  return text.trimmed().toStdU16String();
}

// Puts the dynamic help pane into a frame window, with manager_ to build its pages and the bar's
// own linked manager to follow its links.
class DynamicHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(host_.Create(reinterpret_cast<LPCWSTR>(u"Host"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 320, 480)));
    // The bar is a child window of the host, so the host has to be created first.
    ASSERT_TRUE(bar_.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 460), &host_, 32887));
    host_.SetView(&bar_);
    manager_.LoadHelpDirectories();
    manager_.SetLanguage(u"en");
    // The bar's manager is a separate object and receives the folder list from here; links are
    // checked against that list when they are followed.
    bar_.LinkHelpManager().SetHelpDirectories(manager_.GetHelpDirectories());
  }
  // Destroys the windows while the members that represent them still exist.
  void TearDown() override {
    CHelpWindow::CloseAll();
    host_.DestroyWindow();
  }

  HelpTree tree_;
  CHelpManager manager_{tree_.Program(), &CHelpWindow::Display};
  CFrameWnd host_;
  CDynamicHelpControlBar bar_;
};

TEST_F(DynamicHelpTest, ThePageIsBuiltFromTheAssemblyIntoTheRuntimeFolderOncePerChange) {
  korvel::ui::HtmlView& view = bar_.Browser();
  // Attaching the pane shows the frame's page.
  manager_.SetDynamicHelpBrowser(&view);
  ASSERT_FALSE(manager_.GetDynamicPagePath().empty());
  EXPECT_NE(view.GetHtml().find(u"0x40 0x00 0x00 0x00"), std::u16string::npos);

  ASSERT_TRUE(manager_.ShowHelpTopic(0x60010203, HelpProduct()));
  std::ifstream expectedFile(FRAME_SHELL_DYNAMIC_HELP_EXPECTED, std::ios::binary);
  std::string expected((std::istreambuf_iterator<char>(expectedFile)), std::istreambuf_iterator<char>());
  // The expected page holds "@HELP@" where the path of the temporary tree goes, as that path
  // differs from run to run. Each turn replaces the first mark left, six characters long, until
  // none is found.
  for (std::size_t at = expected.find("@HELP@"); at != std::string::npos; at = expected.find("@HELP@")) {
    expected.replace(at, 6, WideToUtf8(tree_.Path("VantraPlandek/Help/")));
  }
  // Compared without the white space between tags, so the layout of the expected file may differ
  // from that of the generated page.
  EXPECT_EQ(std::string(WideToUtf8(W(Canonical(manager_.GetDynamicPageText())))),
            std::string(WideToUtf8(W(Canonical(Utf8ToWide(CStdStr<char>(expected)))))));
  // The pane must show exactly the text the manager reports, this time with white space included.
  EXPECT_EQ(view.GetHtml(), manager_.GetDynamicPageText());
  // Seven navigation links, told apart by the ids the frame gave them.
  int navigation = 0;
  for (const auto& link : view.GetLinks()) navigation += korvel::frame::IsNavigationElementId(link.elementId) ? 1 : 0;
  EXPECT_EQ(navigation, 7);
  GrabForReview(host_, "dynamic-help");

  // Written into the user's runtime folder, not into the installation.
  std::string runtime;
  ASSERT_EQ(korvel::system::RuntimeFolder(runtime), korvel::system::Status::Ok);
  const W page = manager_.GetDynamicPagePath();
  EXPECT_EQ(page, Wide(runtime + "/DynamicHelp.html"));
  EXPECT_EQ(korvel::testing::ReadFile(WideToUtf8(page)), WideToUtf8(W(manager_.GetDynamicPageText())));
  // The folder that supplies the stylesheet must not receive the generated page.
  EXPECT_FALSE(std::filesystem::exists(WideToUtf8(tree_.Path("VantraPlandek/Help/en/Help/DynamicHelp.html"))));

  // A product's own assembly, except for help type 0x40, which always shows the frame's.
  const HelpProduct drive = Product(u"Drive", u"V2", 0x0201, 0x0100, 0x1234, 0x0001);
  ASSERT_TRUE(manager_.ShowHelpTopic(0x50000000, drive));
  EXPECT_NE(view.GetHtml().find(u"Drive_V2_0201h_0100h_1234h_0001h_en.html"), std::u16string::npos);
  // Given the same product as the request above, this one must still show the frame's links, since
  // the type decides before the product is looked at.
  ASSERT_TRUE(manager_.ShowHelpTopic(0x40010000, drive));
  EXPECT_NE(view.GetHtml().find(u"Plandek.chm::/status.html"), std::u16string::npos);
  // No assembly for the product: the frame's.
  ASSERT_TRUE(manager_.ShowHelpTopic(0x50000000, Product(u"Nothing", u"V1", 1, 2, 3, 4)));
  EXPECT_NE(view.GetHtml().find(u"Plandek.chm::/status.html"), std::u16string::npos);
  // Goes back to the first topic so that it is the last request; the repetition below then counts
  // as unchanged.
  ASSERT_TRUE(manager_.ShowHelpTopic(0x60010203, HelpProduct()));

  // The same request again builds nothing.
  std::filesystem::remove(WideToUtf8(page));
  EXPECT_FALSE(manager_.ShowHelpTopic(0x60010203, HelpProduct()));
  EXPECT_FALSE(std::filesystem::exists(WideToUtf8(page)));

  // A language without a dynamic help folder looks for the stylesheet beside the program, never in the
  // current folder.
  const std::u16string shown = view.GetHtml();
  // Supplies an assembly for "de", so that the request below can fail for the stylesheet alone and
  // not for a missing assembly.
  std::filesystem::copy_file(WideToUtf8(tree_.Path("VantraPlandek/Help/Plandek_en.xml")),
                             WideToUtf8(tree_.Path("VantraPlandek/Help/Plandek_de.xml")));
  const std::string stylesheet = WideToUtf8(tree_.Path("VantraPlandek/Help/en/Help/DynamicHelp.xsl"));
  manager_.SetLanguage(u"de");
  EXPECT_EQ(manager_.FindDynamicHelpFolder(), W());
  korvel::testing::TempFolder current;
  // A usable stylesheet is placed in the current folder on purpose; if it were picked up, the next
  // request would succeed.
  std::filesystem::copy_file(stylesheet, current.File("DynamicHelp.xsl"));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(current.Path());
  // Uses an id not requested before, because a repeated one would return false without any attempt
  // to build a page.
  EXPECT_FALSE(manager_.ShowHelpTopic(0x60000400, HelpProduct()));
  std::filesystem::current_path(before);
  EXPECT_EQ(view.GetHtml(), shown);
  std::filesystem::copy_file(stylesheet, WideToUtf8(tree_.Path("VantraPlandek/DynamicHelp.xsl")));
  // Once the stylesheet lies beside the program the page is built. The id 0x60000500 splits into
  // 0x60, 0x0005 and 0x00, the text looked for next.
  EXPECT_TRUE(manager_.ShowHelpTopic(0x60000500, HelpProduct()));
  EXPECT_NE(view.GetHtml().find(u"0x60 0x0005 0x00"), std::u16string::npos);
  manager_.SetLanguage(u"en");
  const std::u16string german = view.GetHtml();

  // Without the stylesheet no page is built and the pane keeps the one it has.
  std::filesystem::remove(stylesheet);
  EXPECT_FALSE(manager_.ShowHelpTopic(0x60000600, HelpProduct()));
  EXPECT_EQ(view.GetHtml(), german);
}

namespace {
// The rule of the navigation marks written as regular expressions: what the scanner must give.
std::u16string MarkedByExpressions(const std::u16string& html) {
  // A start tag needs a letter right after "<", which rules out end tags, and may hold neither "<"
  // nor ">" before its end.
  static const QRegularExpression startTag(QStringLiteral("<[A-Za-z][^<>]*>"));
  // The white space before "name" keeps out attributes such as "xname", and the back reference
  // requires the closing quote to be the same as the opening one.
  static const QRegularExpression named(QStringLiteral("\\sname\\s*=\\s*(\"|')(TopNavigation|StdNavigation)\\1"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression hasId(QStringLiteral("\\sid\\s*="), QRegularExpression::CaseInsensitiveOption);
  QString page = QString::fromStdU16String(html);
  // Counted by the name as spelled in the page: "StdNavigation" and "stdnavigation" both match but
  // are numbered separately, each from 0.
  std::map<QString, int> counts;
  qsizetype from = 0;
  for (QRegularExpressionMatch tag = startTag.match(page, from); tag.hasMatch(); tag = startTag.match(page, from)) {
    QString text = tag.captured(0);
    // Set before the checks below, so a tag that is skipped is also passed over and the loop
    // always moves forward.
    from = tag.capturedEnd(0);
    const QRegularExpressionMatch name = named.match(text);
    if (!name.hasMatch() || hasId.match(text).hasMatch()) continue;
    const QString kind = name.captured(2);
    // The id goes in front of the closing "/>" or ">", whichever the tag has, and leaves
    // everything before it unchanged.
    text.insert(text.endsWith(QStringLiteral("/>")) ? text.size() - 2 : text.size() - 1,
                QStringLiteral(" id=\"%1-%2\"").arg(kind).arg(counts[kind]++));
    page.replace(tag.capturedStart(0), tag.capturedLength(0), text);
    // The tag has grown by the inserted id, so the old end position no longer fits; the search
    // goes on behind the new text.
    from = tag.capturedStart(0) + text.size();
  }
  return page.toStdU16String();
}
}  // namespace

// Tests the scanner twice: on rows with known results and against the regular expressions on
// random pages. The rows also run through the expressions, which ties that reference to the known
// results before it is used alone.
TEST(DynamicHelp, NavigationElementsAreMarkedAsTheRuleOfTheirNamesSays) {
  const struct {
    std::u16string page, marked;
  } rows[] = {
      {u"<a name=\"TopNavigation\" href=\"x\">", u"<a name=\"TopNavigation\" href=\"x\" id=\"TopNavigation-0\">"},
      {u"<img name='StdNavigation'/><img\tNAME =\n'stdnavigation' >",
       u"<img name='StdNavigation' id=\"StdNavigation-0\"/><img\tNAME =\n'stdnavigation'  id=\"stdnavigation-0\">"},
      {u"<a name=\"TopNavigation\"><a name=\"TopNavigation\">",
       u"<a name=\"TopNavigation\" id=\"TopNavigation-0\"><a name=\"TopNavigation\" id=\"TopNavigation-1\">"},
      {u"<a id=x name=\"TopNavigation\">", u"<a id=x name=\"TopNavigation\">"},  // has an id
      {u"<a name=\"TopNavigation'>", u"<a name=\"TopNavigation'>"},              // quotes differ
      {u"<a xname=\"TopNavigation\">", u"<a xname=\"TopNavigation\">"},          // another attribute
      {u"<a name=\"TopNavigation\" <b>", u"<a name=\"TopNavigation\" <b>"},      // no end before '<'
      {u"</a name=\"TopNavigation\">", u"</a name=\"TopNavigation\">"},          // an end tag
      {u"<a name=\"\u017FtdNavigation\">", u"<a name=\"\u017FtdNavigation\" id=\"\u017FtdNavigation-0\">"},
      {u"", u""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(korvel::frame::MarkNavigationElements(row.page), row.marked)
        << QString::fromStdU16String(row.page).toStdString();
    EXPECT_EQ(MarkedByExpressions(row.page), row.marked) << QString::fromStdU16String(row.page).toStdString();
  }
  // Pages made of the pieces the rule looks at, in any order.
  const std::u16string pieces[] = {u"<",
                                   u">",
                                   u"/",
                                   u"a",
                                   u" ",
                                   u"\t",
                                   u"\n",
                                   u"name",
                                   u"NaMe",
                                   u"=",
                                   u"\"",
                                   u"'",
                                   u"TopNavigation",
                                   u"stdNAVIGATION",
                                   u"\u017FtdNavigation",
                                   u"id",
                                   u"x",
                                   u"/>",
                                   u"<b",
                                   u"\u0130d",
                                   u"\u0131D",
                                   u"\u212A",
                                   u"Navigat\u0131on"};
  // The fixed seed repeats the same pages on every run with the same library, so a mismatch can be
  // reproduced. Among the pieces are U+017F, U+0130, U+0131 and U+212A, letters related by case to
  // plain s, i and k, where the scanner must fold case just as the expressions do.
  std::mt19937 random(4711);
  // A page has 1 to 24 pieces, short enough that the page printed on a failure can be read.
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1), count(1, 24);
  for (int n = 0; n < 20000; ++n) {
    std::u16string page;
    for (std::size_t k = count(random); k > 0; --k) page += pieces[piece(random)];
    // Stops at the first page that differs and prints it, rather than reporting thousands of
    // failures with the same cause.
    ASSERT_EQ(korvel::frame::MarkNavigationElements(page), MarkedByExpressions(page))
        << QString::fromStdU16String(page).toStdString();
  }
}

// A link opens help only if its target starts with "its:" in lower case, after outer blanks are
// removed, and resolves into a help folder. The class name then picks the view: contents, index or
// search without a topic, otherwise the topic with the contents beside it.
TEST_F(DynamicHelpTest, NavigationLinksOpenTheHelpWindow) {
  const W help = tree_.Path("VantraPlandek/Help/");
  const W folder = help + u"Plandek/";
  const std::u16string topic = u"its:" + help + u"Plandek.chm::/status.html";
  struct Case {
    std::u16string target, className;
    bool shown;
    const char16_t* contents;  // the contents pane's page; null: a built search page
    const char16_t* topic;     // the topic pane's page; null: none
  };
  const Case cases[] = {
      {topic, u"", true, u"toc.html", u"status.html"},
      {u"  " + topic + u" ", u"StdNavigation", true, u"toc.html", u"status.html"},
      {topic, u"TopNavigation_Contents", true, u"toc.html", nullptr},
      {topic, u"TopNavigation_Index", true, u"keywords.html", nullptr},
      {topic, u"TopNavigation_Search", true, nullptr, nullptr},
      {help + u"Plandek.chm::/status.html", u"", false, nullptr, nullptr},  // no "its:"
      {help + u"Plandek.chm::/status.html", u"TopNavigation_Index", false, nullptr, nullptr},
      {u"ITS:" + help + u"Plandek.chm::/status.html", u"", false, nullptr, nullptr},
      {u"its:" + help + u"../../Other/Help/away.html", u"", false, nullptr, nullptr},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(WideToUtf8(W(row.target + u" " + row.className)));
    // Starts each row without a window, so that a window found afterwards was opened by this link.
    CHelpWindow::CloseAll();
    EXPECT_EQ(bar_.LinkHelpManager().OnHelpLink(row.target, row.className), row.shown);
    CHelpWindow* window = CHelpWindow::Current();
    ASSERT_EQ(window != nullptr, row.shown);
    if (!row.shown) continue;
    if (row.contents != nullptr) {
      EXPECT_EQ(window->ContentsPane().GetUrl(), folder + row.contents);
    } else {
      EXPECT_NE(window->ContentsPane().GetHtml().find(u"status.html"), std::u16string::npos);
    }
    // An empty URL means that the topic pane shows no page, as for the three TopNavigation
    // classes, even though their target names a topic.
    EXPECT_EQ(window->TopicPane().GetUrl(), row.topic != nullptr ? folder + row.topic : W());
  }

  // A click on the pane's navigation element goes the same way; the pane keeps its page.
  CHelpWindow::CloseAll();
  // Fills the pane with the frame's page, which supplies the navigation elements to click on.
  manager_.SetDynamicHelpBrowser(&bar_.Browser());
  const std::u16string page = bar_.Browser().GetHtml();
  // Ids are numbered from 0, so "TopNavigation-1" is the second such element of the page, the one
  // that leads to the keywords.
  const int index = korvel::ui::FindHtmlLink(bar_.Browser(), u"TopNavigation-1");
  ASSERT_GE(index, 0);
  bar_.Browser().ActivateLink(static_cast<std::size_t>(index));
  ASSERT_NE(CHelpWindow::Current(), nullptr);
  EXPECT_EQ(CHelpWindow::Current()->ContentsPane().GetUrl(), folder + u"keywords.html");
  EXPECT_EQ(bar_.Browser().GetHtml(), page);
}

// The help content shipped with the frame: every id of its assembly opens an existing page, and its
// dynamic help page links into the help window.
TEST(ShippedHelp, EveryIdOfTheFramesAssemblyOpensItsPageAndTheDynamicPageLinksThere) {
  korvel::uitest::EnsureApplication();
  // Points into the resource folder as if the program were installed there; its path is what the
  // search for help folders starts from.
  CHelpManager manager(Wide(FRAME_SHELL_PLANDEK_RESOURCES "/VantraPlandek"), &CHelpWindow::Display);
  manager.LoadHelpDirectories();
  manager.SetLanguage(u"en");
  const W help = Wide(FRAME_SHELL_PLANDEK_RESOURCES "/help/");
  std::vector<DWORD> ids = {0x20000000, 0x20010000, 0x20020000, 0x20030000, 0x30000000, 0x30010000,
                            0x30020000, 0x30030000, 0x30040000, 0x40000000, 0x40010000, 0x40030000,
                            0x40040000, 0x40050000, 0x40060000, 0x40070000, 0x50000000, 0x60000000};
  // Multiplying by 256 puts the error number into the 16-bit target and leaves the sub-target 0:
  // error 16 gives 0x60001000, that is target 0x0010.
  for (DWORD error = 1; error <= 16; ++error) ids.push_back(0x60000000 + error * 256);
  for (DWORD id : ids) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(manager.ShowHelp(id, HelpProduct(), 0));
    ASSERT_NE(CHelpWindow::Current(), nullptr);
    EXPECT_EQ(CHelpWindow::Current()->GetFolder(), help + u"Plandek/");
  }
  // Every page of the contents exists.
  ASSERT_TRUE(manager.ShowHelp(0x40000000, HelpProduct(), 1));
  CHelpWindow* window = CHelpWindow::Current();
  ASSERT_NE(window, nullptr);
  // A copy of the links, so the loop does not depend on the pane's own list while topics are
  // opened.
  const auto links = window->ContentsPane().GetLinks();
  // Makes sure the loop below has pages to check; with an empty contents page it would pass
  // without testing anything.
  EXPECT_GT(links.size(), 20u);
  for (std::size_t index = 0; index < links.size(); ++index) {
    SCOPED_TRACE(WideToUtf8(W(links[index].href)));
    // The links are relative to the page folder, so that folder is put in front to get the path
    // ShowTopic is given.
    EXPECT_TRUE(window->ShowTopic(help + u"Plandek/" + links[index].href));
  }

  // The dynamic help page of the frame, and its navigation links.
  CFrameWnd host;
  ASSERT_TRUE(host.Create(reinterpret_cast<LPCWSTR>(u"Host"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 400)));
  CDynamicHelpControlBar bar;
  ASSERT_TRUE(bar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 280, 380), &host, 32887));
  host.SetView(&bar);
  // Without the folder list the bar's manager would have no help folders to resolve the clicked
  // links against.
  bar.LinkHelpManager().SetHelpDirectories(manager.GetHelpDirectories());
  EXPECT_EQ(manager.FindDynamicHelpFolder(), help + u"en/Help/");
  manager.SetDynamicHelpBrowser(&bar.Browser());
  int navigation = 0;
  const auto pageLinks = bar.Browser().GetLinks();
  for (std::size_t index = 0; index < pageLinks.size(); ++index) {
    if (!korvel::frame::IsNavigationElementId(pageLinks[index].elementId)) continue;
    ++navigation;
    SCOPED_TRACE(WideToUtf8(W(pageLinks[index].href)));
    // Closed before each click; a window left by the previous link would hide one that opens
    // nothing.
    CHelpWindow::CloseAll();
    bar.Browser().ActivateLink(index);
    EXPECT_NE(CHelpWindow::Current(), nullptr);
  }
  EXPECT_GE(navigation, 4);
  // The other topics are named by their titles, never by their help-type numbers.
  const std::u16string page = bar.Browser().GetHtml();
  // The brackets tie the match to the complete text of an element, so a title inside a longer
  // sentence or an attribute does not count.
  for (const char16_t* title : {u">Tools window<", u">Configuration<", u">Status window<"})
    EXPECT_NE(page.find(title), std::u16string::npos) << WideToUtf8(W(title));
  for (const char16_t* number : {u">0x20<", u">0x30<", u">0x50<"})
    EXPECT_EQ(page.find(number), std::u16string::npos) << WideToUtf8(W(number));
  CHelpWindow::CloseAll();
  host.DestroyWindow();
}

}  // namespace
