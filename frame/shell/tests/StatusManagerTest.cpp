// The status manager: the notice board's messages to every registered window and the project marked after
// additions and removals; the status list, republished only when a pass found other entries or status words.
#include "frame/shell/StatusManager.h"

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "testing/frame_fakes/HostingFakes.h"

namespace {

using korvel::testing::RecordingWindow;

class FakeProjectManager : public IProjectModification {
 public:
  bool MarkCurrentProjectModified() override {
    ++marks;
    return accepts;
  }
  int marks = 0;
  bool accepts = true;
};

// The private messages a window received, once the posted ones arrived.
std::vector<RecordingWindow::Message> Private(RecordingWindow& window, std::size_t expected) {
  std::vector<RecordingWindow::Message> found;
  korvel::ui::ProcessEventsUntil(
      [&] {
        found.clear();
        for (const auto& m : window.messages)
          if (m.message >= WM_USER) found.push_back(m);
        return found.size() >= expected;
      },
      2000);
  korvel::ui::ProcessEventsUntil([] { return false; }, 0);  // nothing more is on its way
  found.clear();
  for (const auto& m : window.messages)
    if (m.message >= WM_USER) found.push_back(m);
  return found;
}

TEST(StatusNoticeBoard, EveryWindowHearsEachChangeOnceAndAdditionsAndRemovalsMarkTheProject) {
  CStatusManager manager;
  EXPECT_FALSE(manager.MarkProjectModified());  // no project manager
  FakeProjectManager project;
  manager.SetProjectManager(&project);
  RecordingWindow first, second;
  CWnd withoutWindow;
  EXPECT_TRUE(manager.RegisterClient(&first));
  EXPECT_TRUE(manager.RegisterClient(&withoutWindow));  // skipped while it has no window
  EXPECT_TRUE(manager.RegisterClient(&second));
  EXPECT_TRUE(manager.RegisterClient(&first));  // once only
  EXPECT_FALSE(manager.RegisterClient(nullptr));

  auto* parent = reinterpret_cast<CNetworkItem*>(0x1000);
  auto* item = reinterpret_cast<CNetworkItem*>(0x2000);
  INetworkNoticeBoard& board = manager;
  board.ItemAdded(parent, item);
  board.ItemRemoved(nullptr, item);
  board.ControllerStateChanged(item, 3);
  board.ItemTextChanged(item);
  EXPECT_EQ(project.marks, 2);

  for (RecordingWindow* window : {&first, &second}) {
    const auto messages = Private(*window, 4);
    ASSERT_EQ(messages.size(), 4u);
    const struct {
      UINT message;
      WPARAM wParam;
      LPARAM lParam;
    } expected[] = {{WM_USER + 30, 0x1000, 0x2000},
                    {WM_USER + 31, 0, 0x2000},
                    {WM_USER + 32, 0x2000, 3},
                    {WM_USER + 34, 0x2000, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(messages[i].message, expected[i].message) << i;
      EXPECT_EQ(messages[i].wParam, expected[i].wParam) << i;
      EXPECT_EQ(messages[i].lParam, expected[i].lParam) << i;
    }
  }

  EXPECT_TRUE(manager.MarkProjectModified());
  project.accepts = false;  // no project, or one that does not track changes
  EXPECT_FALSE(manager.MarkProjectModified());
}

CEddDeviceError Error(std::int32_t code, const std::u16string& label, const std::u16string& description,
                      std::vector<std::u16string> solutions = {}) {
  CLabels labels;
  labels.SetLabel(u"en", label, false);
  labels.SetDescription(u"en", description, false);
  labels.SetDescription(u"de", description + u" (de)", false);
  CEddDeviceError error;
  error.Set(code, labels);
  for (const auto& solution : solutions) error.AddSolution(solution);
  return error;
}

// One pass: a device status of the language with its words, errors and warnings; true when published.
bool Pass(CStatusManager& manager, std::int32_t word1, std::int32_t word2, const std::vector<CEddDeviceError>& errors,
          const std::vector<CEddDeviceError>& warnings) {
  manager.ClearCollection();
  manager.BeginCollection(u"de", word1, word2);
  for (const auto& error : errors) manager.AddEntry(CStatusEntry::kError, error);
  for (const auto& warning : warnings) manager.AddEntry(CStatusEntry::kWarning, warning);
  if (manager.IsUnchanged()) return false;
  return manager.Publish();
}

// An entry the device description has no texts for is never an empty row: its code, and who reported it.
TEST(StatusList, AnEntryWithoutTextsShowsItsCodeAndItsSource) {
  CStatusManager manager;
  manager.ClearCollection();
  manager.BeginCollection(u"en", 0, 1);
  manager.AddEntry(CStatusEntry::kWarning, Error(1, u"", u""));
  manager.AddEntry(CStatusEntry::kWarning, Error(2, u"Undervoltage", u""));
  ASSERT_TRUE(manager.Publish());
  StatusEntries shown;
  ASSERT_TRUE(manager.CopyPublished(&shown));
  ASSERT_EQ(shown.size(), 2u);
  shown[0]->SetSource(u"VANTRA");
  EXPECT_EQ(shown[0]->GetLabel(), u"0x0001");
  EXPECT_EQ(shown[0]->GetDescription(),
            u"Status 0x0001, reported by VANTRA: the device description has no text for it.");
  EXPECT_EQ(shown[1]->GetLabel(), u"Undervoltage");
  EXPECT_EQ(shown[1]->GetDescription(), u"") << "a label of its own: the row has its text";
}

TEST(StatusList, OnlyAPassWithOtherEntriesOrWordsRepublishesAndTellsTheStatusWindow) {
  CStatusManager manager;
  RecordingWindow window;
  manager.SetStatusWindow(&window);
  const std::vector<CEddDeviceError> errors = {Error(9, u"Overcurrent", u"The current is too high"),
                                               Error(65535, u"Overvoltage", u"The voltage is too high")};
  const std::vector<CEddDeviceError> warnings = {Error(20, u"Temperature", u"The drive is warm", {u"tuning"})};

  // Two errors and one warning, in this order.
  ASSERT_TRUE(Pass(manager, 1, 2, errors, warnings));
  StatusEntries shown;
  ASSERT_TRUE(manager.CopyPublished(&shown));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0]->GetKind(), 1);
  EXPECT_EQ(shown[1]->GetKind(), 1);
  EXPECT_EQ(shown[2]->GetKind(), 2);
  EXPECT_EQ(shown[0]->GetKindText(), u"Error");
  EXPECT_EQ(shown[2]->GetKindText(), u"Warning");
  EXPECT_EQ(shown[0]->GetDescription(), u"The current is too high (de)");
  EXPECT_EQ(shown[0]->GetLabel(), u"Overcurrent");
  EXPECT_EQ(shown[0]->GetHelpNumber(), 10);
  EXPECT_EQ(shown[1]->GetHelpNumber(), 0);  // 65535 + 1 wraps
  EXPECT_EQ(shown[2]->GetSolutions(), std::vector<std::int32_t>{CEddDeviceError::kSolutionTuning});
  EXPECT_EQ(Private(window, 1).size(), 1u);

  struct Case {
    const char* what;
    std::int32_t word1, word2;
    std::vector<CEddDeviceError> errors, warnings;
    bool published;
  };
  const Case cases[] = {
      {"the same pass", 1, 2, errors, warnings, false},
      {"one status word changed", 1, 3, errors, warnings, true},
      {"another label and other solutions only",
       1,
       3,
       {Error(9, u"Current", u"The current is too high", {u"diagnostic"}), errors[1]},
       warnings,
       false},
      {"another description", 1, 3, {Error(9, u"Overcurrent", u"Too much current"), errors[1]}, warnings, true},
      {"a warning became an error", 1, 3, {errors[0], errors[1], warnings[0]}, {}, true},
  };
  std::size_t posts = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Pass(manager, c.word1, c.word2, c.errors, c.warnings), c.published);
    if (c.published) ++posts;
    EXPECT_EQ(Private(window, posts).size(), posts);
  }

  // No online DTM: the pass collects nothing, and the list empties.
  manager.ClearCollection();
  EXPECT_FALSE(manager.IsUnchanged());
  EXPECT_TRUE(manager.Publish());
  EXPECT_EQ(Private(window, posts + 1).size(), posts + 1);
  ASSERT_TRUE(manager.CopyPublished(&shown));
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(manager.IsUnchanged());

  // Clearing tells the window too; a manager without a window only changes its list.
  ASSERT_TRUE(Pass(manager, 5, 5, errors, {}));
  EXPECT_TRUE(manager.ClearPublished());
  ASSERT_TRUE(manager.CopyPublished(&shown));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(Private(window, posts + 3).size(), posts + 3);
  EXPECT_FALSE(manager.CopyPublished(nullptr));
  CStatusManager alone;
  EXPECT_TRUE(Pass(alone, 1, 1, errors, {}));
  EXPECT_TRUE(alone.ClearPublished());
}

}  // namespace
