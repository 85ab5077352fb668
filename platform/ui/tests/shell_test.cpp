// Filter strings and file dialogs, the clipboard, drops of registered formats.
#include <gtest/gtest.h>

#include "platform/ui/shell.h"
#include "platform/uitest/harness.h"

using korvel::ui::FileFilter;

namespace {

// Descriptions and pattern lists alternate between the bars, and a semicolon splits one list into
// several patterns. "Logs|*.log; *.txt|" gives one filter with two patterns, the blank after the
// semicolon dropped, and ends well with a single bar. A description followed by an empty pattern
// list gives no filter at all.
TEST(FileFilters, ClassLibraryFilterStringsParse) {
  struct Case {
    std::u16string filter;
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> expected;
  };
  const Case cases[] = {
      {u"Text Files (*.txt)|*.txt|All Files (*.*)|*.*||",
       {{u"Text Files (*.txt)", {u"*.txt"}}, {u"All Files (*.*)", {u"*.*"}}}},
      {u"Logs|*.log; *.txt|", {{u"Logs", {u"*.log", u"*.txt"}}}},
      {u"No pattern|", {}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    std::vector<FileFilter> got = korvel::ui::ParseFilterString(c.filter);
    // Must stop the test on a mismatch, because the loop below indexes the expected filters with
    // the parsed count.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].description, c.expected[i].first);
      EXPECT_EQ(got[i].patterns, c.expected[i].second);
    }
  }
}

TEST(FileDialogs, SaveAddsTheDefaultExtensionAndCancelChoosesNothing) {
  // Answers are used in the order the dialogs open: the save dialog gets a path without an
  // extension, the open dialog gets an empty list, which ends it with IDCANCEL.
  korvel::uitest::UiScript script;
  script
      .OnFileDialog({u"/data/report"},
                    [](const korvel::ui::FileDialogRequest& r) {
                      EXPECT_FALSE(r.open);
                      ASSERT_EQ(r.filters.size(), 2u);
                      EXPECT_EQ(r.filterIndex, 1);
                      EXPECT_EQ(r.initialPath, u"trace.csv");
                    })
      .OnFileDialog({});
  CFileDialog save(FALSE, u"csv", u"trace.csv", OFN_OVERWRITEPROMPT, u"CSV (*.csv)|*.csv|All (*.*)|*.*||");
  // The class library counts filters from 1 and the request from 0, so 2 here arrives as
  // filterIndex 1 in the check above.
  save.m_ofn.nFilterIndex = 2;
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), u"/data/report.csv");
  EXPECT_EQ(save.GetFileName(), u"report.csv");
  EXPECT_EQ(save.GetFileTitle(), u"report");
  EXPECT_EQ(save.GetFileExt(), u"csv");
  EXPECT_EQ(save.GetFolderPath(), u"/data");

  CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, u"All (*.*)|*.*||");
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  EXPECT_TRUE(open.GetPathName().empty());
}

TEST(Clipboard, TextAndRegisteredFormatsRoundTrip) {
  UINT format = RegisterClipboardFormat(u"Korvel Parameter");
  EXPECT_GE(format, 0xC000u);
  // Names are compared without regard to case, so the second spelling yields the number already
  // given.
  EXPECT_EQ(RegisterClipboardFormat(u"KORVEL PARAMETER"), format);
  EXPECT_NE(RegisterClipboardFormat(u"Other"), format);

  EXPECT_TRUE(korvel::ui::SetClipboardText(u"Axis \u00e4"));
  EXPECT_EQ(korvel::ui::GetClipboardText(), u"Axis \u00e4");
  // The zero in the middle shows that the length travels with the data and nothing ends at a null
  // byte.
  const std::vector<BYTE> bytes = {1, 2, 0, 255};
  EXPECT_TRUE(korvel::ui::SetClipboardBytes(format, bytes));
  std::vector<BYTE> back;
  EXPECT_TRUE(korvel::ui::GetClipboardBytes(format, back));
  EXPECT_EQ(back, bytes);
  // Registering a name gives a number only; with no data stored under it, reading fails.
  EXPECT_FALSE(korvel::ui::GetClipboardBytes(RegisterClipboardFormat(u"Other"), back));
  EXPECT_FALSE(korvel::ui::SetClipboardBytes(0x1234, bytes));  // never registered
}

TEST(DragAndDrop, TargetTakesItsRegisteredFormatOnly) {
  UINT format = RegisterClipboardFormat(u"Korvel Node");
  UINT other = RegisterClipboardFormat(u"Korvel Something Else");
  CWnd target;
  ASSERT_TRUE(target.Create(nullptr, u"target", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  std::vector<BYTE> received;
  CPoint where;
  // The handler writes to locals by reference, so both must outlive the target's use. Its answer
  // becomes the result of Drop, which has run it by the time it returns.
  ASSERT_TRUE(korvel::ui::RegisterDropTarget(&target, format, [&](const std::vector<BYTE>& data, CPoint p) {
    received = data;
    where = p;
    return true;
  }));
  EXPECT_TRUE(korvel::uitest::Drop(target, format, {7, 8, 9}, CPoint(10, 20)));
  EXPECT_EQ(received, (std::vector<BYTE>{7, 8, 9}));
  EXPECT_EQ(where, CPoint(10, 20));
  EXPECT_FALSE(korvel::uitest::Drop(target, other, {1}, CPoint(1, 1)));
}

}  // namespace
