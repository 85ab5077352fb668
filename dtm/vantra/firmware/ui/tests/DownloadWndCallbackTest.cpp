// The window callback of the download: posted messages in the order the worker sent them, from the
// worker's thread, and nothing without a window.
#include "dtm/vantra/firmware/ui/DownloadWndCallback.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/uitest/harness.h"

namespace {

// A window that records the download messages it receives.
class Recorder : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_FIRMWARE_DOWNLOAD_START && message <= WM_FIRMWARE_DOWNLOAD_HISTORY_TEXT) {
      std::lock_guard<std::mutex> lock(mutex);
      received.push_back({message, wParam});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return received.size();
  }
  std::mutex mutex;
  std::vector<std::pair<UINT, WPARAM>> received;
};

TEST(DownloadWndCallback, PostsEveryNotificationFromTheWorkerAndNothingWithoutAWindow) {
  CDownloadWndCallback callback;
  EXPECT_EQ(callback.DownloadStart(), 0);
  EXPECT_EQ(callback.DownloadEnd(1), 0);
  EXPECT_EQ(callback.UpdateDownloadProgress(10), 0);

  Recorder window;
  ASSERT_TRUE(window.Create(nullptr, u"download", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  callback.SetWindow(window.GetSafeHwnd());
  std::vector<int> results;
  std::thread worker([&] {
    results = {callback.DownloadStart(),
               callback.CriticalDownloadSequenceStart(),
               callback.UpdateDownloadProcessText(3),
               callback.UpdateDownloadProgress(1002),
               callback.UpdateDownloadHistoryText(4),
               callback.CriticalDownloadSequenceStop(),
               callback.DownloadEnd(0)};
  });
  worker.join();
  EXPECT_EQ(results, std::vector<int>(7, 1));
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return window.Count() == 7; }));
  const std::vector<std::pair<UINT, WPARAM>> expected = {{1124, 0}, {1134, 0}, {1145, 3}, {1144, 1002},
                                                         {1146, 4}, {1135, 0}, {1125, 0}};
  EXPECT_EQ(window.received, expected);

  // The window is gone: the post fails quietly.
  window.DestroyWindow();
  EXPECT_EQ(callback.DownloadEnd(1), 0);
}

}  // namespace
