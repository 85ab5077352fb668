/*
 * Checks how a kind number and a few texts become a MessageBoxRequest, and how ShowMessageDialog
 * hands such a request to a presenter. The first tests build dialogs directly and show nothing.
 * The later ones call ShowMessageDialog, once with a ScriptedMessagePresenter that supplies
 * answers and records requests, and once with none, which gives -1.
 */
#include "common/MessageDialog.h"

#include <gtest/gtest.h>

namespace {

using korvel::common::IDCANCEL;
using korvel::common::IDNO;
using korvel::common::IDOK;
using korvel::common::IDYES;
using korvel::common::MessageBoxRequest;
using korvel::common::ScriptedMessagePresenter;
using W = CStdStr<WCHAR>;

std::vector<int> ButtonIds(const MessageBoxRequest& request) {
  std::vector<int> ids;
  for (const auto& button : request.buttons) ids.push_back(button.id);
  return ids;
}

TEST(MessageDialog, KindsGiveCaptionIconAndButtons) {
  struct Case {
    int kind;
    bool question;
    const char16_t* caption;
    unsigned style;
    std::vector<int> buttons;
    int escape;
  };
  // The style adds icon bits and button bits: 0x34 is 0x30 for the warning icon plus 4 for Yes and
  // No, while 0x31 has the same icon with OK and Cancel. A question text changes the buttons of
  // kinds 1, 3 and 4 but not of kind 0. A box with only Yes and No has no answer for Escape, hence
  // 0. The unknown kind 9 gives no caption, no icon and a lone OK.
  const Case cases[] = {
      {0, false, u"Error", 0x10, {IDOK}, IDOK},
      {0, true, u"Error", 0x10, {IDOK}, IDOK},
      {1, false, u"Warning", 0x31, {IDOK, IDCANCEL}, IDCANCEL},
      {1, true, u"Warning", 0x34, {IDYES, IDNO}, 0},
      {2, false, u"Warning", 0x33, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
      {3, false, u"Information", 0x40, {IDOK}, IDOK},
      {3, true, u"Information", 0x44, {IDYES, IDNO}, 0},
      {4, false, u"Question", 0x21, {IDOK, IDCANCEL}, IDCANCEL},
      {4, true, u"Question", 0x24, {IDYES, IDNO}, 0},
      {5, true, u"Question", 0x23, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
      {9, false, u"", 0x00, {IDOK}, IDOK},
  };
  for (const Case& c : cases) {
    // The last argument stays empty so that the caption comes from the kind; a text there wins, as
    // the check after the loop shows.
    const CMessageDialog dialog(c.kind, u"t", W(), W(), c.question ? W(u"q?") : W(), W());
    const MessageBoxRequest request = dialog.BuildRequest();
    EXPECT_EQ(request.caption, c.caption) << c.kind;
    EXPECT_EQ(request.style, c.style) << c.kind;
    EXPECT_EQ(ButtonIds(request), c.buttons) << c.kind;
    EXPECT_EQ(request.EscapeAnswer(), c.escape) << c.kind;
  }
  EXPECT_EQ(CMessageDialog(0, u"t", W(), W(), W(), u"Mine").GetCaption(), u"Mine");
}

TEST(MessageDialog, MessageJoinsTheNonEmptyTexts) {
  // One line break joins the first two texts and a blank line precedes each later one. A separator
  // appears only between texts that are present, so B alone gets none.
  EXPECT_EQ(CMessageDialog(0, u"A", u"B", u"C", u"D", W()).GetMessageText(), u"A\nB\n\nC\n\nD");
  EXPECT_EQ(CMessageDialog(0, W(), u"B", W(), W(), W()).GetMessageText(), u"B");
  EXPECT_EQ(CMessageDialog(0, W(), W(), u"C", u"D", W()).GetMessageText(), u"C\n\nD");
}

TEST(MessageDialog, ShowGoesThroughThePresenterWithStringTableButtons) {
  ScriptedMessagePresenter presenter;
  presenter.Answer(IDNO);
  EXPECT_EQ(ShowMessageDialog(1, u"Overwrite?", W(), W(), u"Continue?"), IDNO);
  EXPECT_EQ(ShowMessageDialog(3, u"Value is too small."), IDOK);  // empty script: the default button
  const auto requests = presenter.Requests();
  // The size checks are fatal because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_EQ(requests[0].buttons.size(), 2u);
  EXPECT_EQ(requests[0].buttons[0].caption, u"&Yes");
  EXPECT_EQ(requests[0].buttons[1].caption, u"&No");
  EXPECT_EQ(requests[1].text, u"Value is too small.");
  EXPECT_EQ(requests[1].caption, u"Information");
  EXPECT_EQ(requests[1].Icon(), korvel::common::MB_ICONASTERISK);
  EXPECT_EQ(requests[1].ClipboardText(),
            u"---------------------------\r\nInformation\r\n---------------------------\r\nValue is too small.\r\n"
            u"---------------------------\r\nOK   \r\n---------------------------\r\n");
}

TEST(MessageDialog, WithoutAPresenterNoBoxCanBeShown) { EXPECT_EQ(ShowMessageDialog(0, u"Nobody sees this box."), -1); }

}  // namespace
