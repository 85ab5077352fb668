// The file viewers: bytes shown as text, UTF-16LE HTML read without running past the file, captions,
// the HTML viewer's layout and its URL.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "Review.h"
#include "dtm/vantra/support_ui/FileViewers.h"
#include "dtm/vantra/support_ui/SupportUiIds.h"
#include "platform/uitest/harness.h"
#include "testing/support/TempFolder.h"

using korvel::uitest::Driver;
using korvel::uitest::UiScript;

namespace {

// Drives the two viewer dialogs as a user would see them. Each test gives a dialog its document,
// queues a script and then calls DoModal, which returns only after the script has clicked IDOK.
// The script therefore has to be queued first, and checks on windows and controls belong inside
// its callback, while the window exists. State kept in the dialog object, such as the decoded
// HTML, can still be read after DoModal.
TEST(FileViewers, TextViewerShowsEachByteAsOneCharacterUnderItsCaption) {
  CMemFile file(std::vector<BYTE>{0xE4, 0x0A, 'o', 'k'}.data(), 4);
  struct Case {
    const char16_t* name;
    const char16_t* caption;
    const char16_t* expected;
  } cases[] = {{u"readme.txt", u"", u"Content of readme.txt"},
               {nullptr, u"", u"Content of Unknown File"},
               {u"readme.txt", u"Release notes", u"Release notes"}};
  for (const Case& c : cases) {
    CShowFileContentDlg dialog;
    // The first and third case share one file object, so the third shows its text only if reading
    // begins at the start again. Without a name the dialog keeps its initial state and has no
    // content to compare.
    if (c.name) dialog.SetDocument(c.name, &file, c.caption);
    UiScript script;
    script.OnDialog([&](Driver& d) {
      EXPECT_EQ(d.Window().GetWindowText(), c.expected);
      if (c.name) {
        // Four bytes give four characters: 0xE4 becomes U+00E4 by value, although it would not be
        // valid UTF-8 on its own.
        EXPECT_EQ(d.Text(IDC_FILE_CONTENT), u"\u00e4\nok");
      }
      GrabForReview(d.Window(), "text_viewer");
      d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
}

// A file whose reads stop short of its length.
class ShortFile : public CMemFile {
 public:
  using CMemFile::CMemFile;
  // With two bytes of data this reports 5, so a reader that asks for the full length gets 2 and
  // sees the mismatch.
  ULONGLONG GetLength() const override { return CMemFile::GetLength() + 3; }
};

TEST(FileViewers, TextViewerLeavesTheBoxEmptyAfterAShortRead) {
  const BYTE bytes[] = {'a', 'b'};
  ShortFile file(bytes, sizeof bytes);
  CShowFileContentDlg dialog;
  dialog.SetDocumentFile(u"short.txt", &file);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(dialog.GetContent(), u"ab");  // read so far, but not shown
    EXPECT_EQ(d.Text(IDC_FILE_CONTENT), u"");
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

// Units are taken low byte first: 0x3B 0x26 is U+263B. A last byte without its partner is dropped,
// so five bytes give two characters and one byte gives none.
TEST(FileViewers, HtmlIsReadAsUtf16LittleEndianUpToTheFileOrTheFirstZero) {
  struct Case {
    std::vector<BYTE> bytes;
    const char16_t* text;
  } cases[] = {{{0x3C, 0x00, 0x62, 0x00, 0x3E, 0x00}, u"<b>"},
               {{0x3C, 0x00, 0x62, 0x00, 0x3E}, u"<b"},  // odd length, no zero unit
               {{0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, u"A"},
               {{0xE4, 0x00, 0x3B, 0x26}, u"\u00e4\u263b"},
               {{0x41}, u""},
               {{}, u""}};
  for (const Case& c : cases) {
    // Checking the decoder alone first shows whether a failure lies in decoding or in the dialog's
    // reading of the file.
    EXPECT_EQ(DecodeUtf16Document(c.bytes.data(), c.bytes.size()), c.text);
    // The same through the viewer, with the file's exact bytes on the heap.
    auto* heap = new BYTE[c.bytes.size() + 1];
    std::copy(c.bytes.begin(), c.bytes.end(), heap);
    CMemFile file(heap, c.bytes.size());
    delete[] heap;
    CShowHtmlFileContentDlg dialog;
    dialog.SetDocument(u"readme.htm", &file, u"");
    UiScript script;
    script.OnDialog([&](Driver& d) { d.Click(IDOK); });
    dialog.DoModal();
    EXPECT_EQ(dialog.GetHtml(), c.text);
  }
}

TEST(FileViewers, HtmlViewerKeepsItsLayoutWhenResizedAndShowsAUrlWithoutFiles) {
  korvel::testing::TempFolder folder;
  const std::string path = folder.Path() + "/notes.html";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the browser opens it.
  std::ofstream(path) << "<html><body><p>Local notes</p></body></html>";
  CShowHtmlFileContentDlg dialog;
  dialog.SetDocumentUrl(u"notes.html", std::u16string(path.begin(), path.end()), u"");
  dialog.SetSize(600, 400);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    CWnd& window = d.Window();
    EXPECT_EQ(window.GetWindowText(), u"Content of notes.html");
    ASSERT_NE(dialog.GetBrowser().GetDocument(), nullptr);
    EXPECT_EQ(dialog.GetBrowser().GetDocument()->GetUrl(), std::u16string(path.begin(), path.end()));
    // The second size differs from the one set before DoModal, so it passes only if the layout is
    // worked out again on resizing.
    for (CSize size : {CSize(600, 400), CSize(520, 380)}) {
      window.MoveWindow(10, 10, size.cx, size.cy);
      CRect client, browser, exit;
      window.GetClientRect(&client);
      dialog.GetBrowser().GetWindowRect(&browser);
      window.ScreenToClient(&browser);
      d.Control(IDOK)->GetWindowRect(&exit);
      window.ScreenToClient(&exit);
      // For a client area of 500 x 340 the browser spans 10,10 to 490,290, leaving a strip of 50
      // below it for the button.
      EXPECT_EQ(browser, CRect(10, 10, client.right - 10, client.bottom - 50));
      // The button is 75 x 22 and centred: a client area of 500 x 340 gives 213 to 288 across and
      // 304 to 326 down, with 14 free above and below it in the strip.
      EXPECT_EQ(exit, CRect(client.right / 2 - 37, client.bottom - 36, client.right / 2 + 38, client.bottom - 14));
    }
    GrabForReview(window, "html_viewer");
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

}  // namespace
