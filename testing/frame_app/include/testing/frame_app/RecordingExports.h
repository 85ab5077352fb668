#pragma once
// The data recorder's export as the user makes it in a road: a right-click on the recorder's window,
// "Export Recorded Data", a file type and a name in the file dialog, and the message that tells it was saved;
// and the three files a recording gives (CSV, picture, archive of both) checked against the recording the
// simulation file holds. The test target links the archive reader (dtm_vantra_support).
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "dtm/vantra/support/ZipWriter.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/frame_app/FrameRoad.h"
#include "testing/support/TempFolder.h"

namespace korvel::testing::road {

// The text after a recording's first line, its date.
inline std::string AfterDateLine(const std::string& text) {
  const std::size_t end = text.find("\r\n");
  return end == std::string::npos ? std::string() : text.substr(end);
}

// One export from the window's context menu into `path` with the file dialog's filter `filter`; the user is
// told `told`.
inline void ExportRecording(korvel::uitest::UiScript& script, CWnd& recorderView, const std::string& path, int filter,
                            const std::u16string& told) {
  script.OnPopupMenuEntry(u"Export Recorded Data");
  script.OnFileDialog({korvel::text::Utf8ToUtf16(path)},
                      [filter](korvel::ui::FileDialogRequest& request) { request.filterIndex = filter; });
  script.OnMessageBox(IDOK, told);
  recorderView.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(recorderView.GetSafeHwnd()), MAKELPARAM(40, 40));
  EXPECT_EQ(script.Pending(), 0u) << path;
}

// The recording exported into `folder` as rec.csv (the fixture `fixtureCsv` but for its date line),
// picture.png (channel 1's gold ramp drawn) and archive.zip (both, the CSV the same); the picture read back.
inline QImage ExpectRecordingExports(korvel::uitest::UiScript& script, CWnd& recorderView, const TempFolder& folder,
                                     const std::string& fixtureCsv) {
  ExportRecording(script, recorderView, folder.File("rec"), 1, u"Recorded data saved to csv file.");
  const std::string csv = ReadText(folder.File("rec.csv"));
  EXPECT_EQ(csv.rfind("Date:;", 0), 0u);
  EXPECT_EQ(AfterDateLine(csv), AfterDateLine(ReadText(fixtureCsv)));

  ExportRecording(script, recorderView, folder.File("picture"), 2, u"Recorded data saved as picture (png file).");
  const QImage png(QString::fromStdString(folder.File("picture.png")));
  EXPECT_FALSE(png.isNull());
  EXPECT_GT(CountColour(png, 0x00D8FF), 200) << "channel 1's gold ramp";

  ExportRecording(script, recorderView, folder.File("archive"), 0, u"Recorded data and picture saved to zip file.");
  std::vector<ZipWriterEntry> entries;
  EXPECT_TRUE(ReadZipEntries(korvel::text::Utf8ToUtf16(folder.File("archive.zip")), entries));
  EXPECT_EQ(entries.size(), 2u);
  if (entries.size() == 2) {
    EXPECT_EQ(entries[0].name, u"archive\\archive.csv");
    EXPECT_EQ(AfterDateLine(entries[0].data), AfterDateLine(csv));
    EXPECT_EQ(entries[1].name, u"archive\\archive.png");
  }
  return png;
}

}  // namespace korvel::testing::road
