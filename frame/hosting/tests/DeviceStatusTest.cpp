// The device status image of the device DTM's online diagnosis (golden bytes, cut at every byte, hostile
// counts) and the frame's calls of the device DTM's own interfaces through a wrapper: the status, the user
// levels and the remote-controlled wizard.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostingTestSupport.h"
#include "frame/hosting/DeviceDtmCalls.h"
#include "frame/hosting/DtmDeviceStatus.h"

using namespace hosting_test;
using fdt_test::SetAnswer;
using fdt_test::SetBytes;

namespace {

// The record the golden image holds.
CStatusInformation GoldenRecord() {
  // This record and device_status.hex describe the same content, so a change to one needs the same
  // change to the other and to ExpectGoldenRecord.
  CStatusInformation record;
  record.SetLanguage(u"de");
  // The second word is -1, all bits set, so a load that loses the sign or some of the upper bits
  // would show.
  record.SetStatusWords(0x00010002, -1);
  CLabels labels;
  labels.SetLanguage(u"de");
  labels.SetLabel(u"de", u"\u00DCberstrom", false);
  labels.SetLabel(u"en", u"Overcurrent", false);
  // The labels' language is "de", but the description exists in English only. ExpectGoldenRecord
  // relies on GetDescription() falling back to it.
  labels.SetDescription(u"en", u"Current too high", false);
  CEddDeviceError error;
  error.Set(4660, labels);
  // The solutions go in as texts and are read back as numbers: "diagnostic" as 0 and "tuning" as
  // 1.
  error.AddSolution(u"diagnostic");
  error.AddSolution(u"tuning");
  record.AddError(error);
  CLabels hot;
  // No language is set here, yet GetLabel() has to return the single English text.
  hot.SetLabel(u"en", u"Hot", false);
  CEddDeviceError warning;
  warning.Set(7, hot);
  record.AddWarning(warning);
  return record;
}

// An ASSERT in here ends only this function, not the calling test. The size checks come first
// because the lines after them index element 0.
void ExpectGoldenRecord(const CStatusInformation& status) {
  EXPECT_EQ(status.GetLanguage(), u"de");
  EXPECT_EQ(status.GetStatusWord1(), 0x00010002);
  EXPECT_EQ(status.GetStatusWord2(), -1);
  ASSERT_EQ(status.GetErrors().size(), 1u);
  const CEddDeviceError& error = *status.GetErrors()[0];
  EXPECT_EQ(error.GetCode(), 4660);
  EXPECT_EQ(error.GetLabels().GetLabel(), u"\u00DCberstrom");
  EXPECT_EQ(error.GetLabels().GetLabelForLanguage(u"en"), u"Overcurrent");
  EXPECT_EQ(error.GetLabels().GetDescription(), u"Current too high");
  EXPECT_EQ(error.GetSolutions(), (std::vector<std::int32_t>{0, 1}));
  ASSERT_EQ(status.GetWarnings().size(), 1u);
  EXPECT_EQ(status.GetWarnings()[0]->GetCode(), 7);
  EXPECT_EQ(status.GetWarnings()[0]->GetLabels().GetLabel(), u"Hot");
  EXPECT_TRUE(status.GetWarnings()[0]->GetSolutions().empty());
}

TEST(DeviceStatusImage, GoldenBytesBothWays) {
  const std::vector<BYTE> golden = HexFile("device_status.hex");
  ASSERT_FALSE(golden.empty());
  CStatusInformation record = GoldenRecord();
  // The stored bytes are compared with the file, and the load below starts from the file too, so
  // matching errors in storing and loading cannot cancel out.
  EXPECT_EQ(korvel::archive::StoreToBytes([&](CArchive& ar) { record.Serialize(ar); }), golden);
  CDtmDeviceStatus status;
  ASSERT_TRUE(status.LoadArchive(golden.data(), golden.size()));
  ExpectGoldenRecord(status.GetEntries());
  // Copies are deep.
  CDtmDeviceStatus copy;
  // The target already exists, so this runs the assignment and not the copy constructor.
  copy = status;
  ExpectGoldenRecord(copy.GetEntries());
  EXPECT_NE(copy.GetEntries().GetErrors()[0].get(), status.GetEntries().GetErrors()[0].get());
}

TEST(DeviceStatusImage, EveryCutAndHostileCountFailsAndKeepsTheStatus) {
  const std::vector<BYTE> golden = HexFile("device_status.hex");
  CDtmDeviceStatus status;
  // This good load supplies the content that each failed load below has to leave in place.
  ASSERT_TRUE(status.LoadArchive(golden.data(), golden.size()));
  // The loop starts at zero bytes and stops one byte short, since the full image loads.
  for (std::size_t size = 0; size < golden.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(status.LoadArchive(golden.data(), size));
    ExpectGoldenRecord(status.GetEntries());
  }
  // Counts far beyond the bytes (and negative ones) are refused before anything is made for them.
  const std::size_t errorCount = 8 + 4 + 4;  // after the language and both words
  const std::size_t solutionCount = 148;     // the first error's solution count
  // The first error has two solutions, so the low byte of its count is 2. If a new image moves the
  // count, the test stops here instead of overwriting some other field.
  ASSERT_EQ(golden[solutionCount], 0x02);
  for (const std::size_t offset : {errorCount, solutionCount}) {
    // Read as signed 32-bit numbers these are the largest positive value, the smallest negative
    // one, -1, and 1,048,576 as a less extreme count.
    for (const std::uint32_t count : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x00100000u}) {
      SCOPED_TRACE(std::to_string(offset) + " " + std::to_string(count));
      std::vector<BYTE> hostile = golden;
      // The count is written low byte first: 0x00100000 becomes 00 00 10 00.
      for (int i = 0; i < 4; ++i) hostile[offset + i] = static_cast<BYTE>(count >> (8 * i));
      EXPECT_FALSE(status.LoadArchive(hostile.data(), hostile.size()));
      ExpectGoldenRecord(status.GetEntries());
    }
  }
  EXPECT_FALSE(status.LoadArchive(static_cast<BSTR>(nullptr)));
  EXPECT_FALSE(status.ReadFromDtm(nullptr));
}

TEST(DeviceDtmCalls, TheStatusIsReadOnlyFromAnOnlineDtm) {
  const std::vector<BYTE> golden = HexFile("device_status.hex");
  HostingFrame frame;
  auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
  ASSERT_TRUE(wrapper->Create());
  IUnknown* dtm = wrapper->GetDtm();
  // The image is in place before the loop, so a refusal there comes from the state and not from a
  // missing image.
  SetBytes(dtm, u"StatusImage", golden);
  CDtmDeviceStatus status;
  for (const LONG state : {kDtmCreated, kDtmInitialised, kDtmRunning, kDtmOnline, kDtmPreparedToDelete}) {
    wrapper->SetState(state);
    EXPECT_FALSE(ReadDeviceStatus(*wrapper, status)) << state;
  }
  // The log is still empty, so the five refusals were made without a logged call to the DTM.
  EXPECT_EQ(fdt_test::Log(dtm), u"");
  wrapper->SetState(kDtmOnlineReported);
  ASSERT_TRUE(ReadDeviceStatus(*wrapper, status));
  ExpectGoldenRecord(status.GetEntries());
  // A damaged image keeps what was read; a DTM without the diagnosis offers none.
  SetBytes(dtm, u"StatusImage", std::vector<BYTE>(golden.begin(), golden.begin() + 20));
  // Twenty bytes end right after the error count at offset 16, which promises one error that has
  // no bytes.
  EXPECT_FALSE(ReadDeviceStatus(*wrapper, status));
  ExpectGoldenRecord(status.GetEntries());
  SetAnswer(dtm, u"NoDiagnosis", 1);
  EXPECT_FALSE(ReadDeviceStatus(*wrapper, status));
  // The DTM never went through these states, they were only set on the wrapper. The state is put
  // back before the wrapper and the frame are destroyed.
  wrapper->SetState(kDtmCreated);
}

TEST(DeviceDtmCalls, UserLevelsAndTheRemoteControlledWizard) {
  HostingFrame frame;
  auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
  CUserLevels levels;
  EXPECT_FALSE(GetUserLevels(*wrapper, levels));  // no DTM yet
  ASSERT_TRUE(wrapper->Create());
  IUnknown* dtm = wrapper->GetDtm();
  EXPECT_FALSE(GetUserLevels(*wrapper, levels));  // the DTM has no image
  const auto image = korvel::testing::MakeUserLevelsImage(
      {{u"USR_Standard", u"Standard", u"operator"}, {u"USR_Expert", u"Expert", u"engineer", "secret", true}});
  SetBytes(dtm, u"UserLevels", image);
  ASSERT_TRUE(GetUserLevels(*wrapper, levels));
  std::vector<std::u16string> names;
  levels.GetLevelNames(names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"USR_Standard", u"USR_Expert"}));
  EXPECT_TRUE(levels.HasPassword(u"USR_Expert"));
  // A cut image or a hostile count leaves the levels as they were.
  for (const std::size_t size : {std::size_t{0}, std::size_t{3}, image.size() / 2, image.size() - 1}) {
    SetBytes(dtm, u"UserLevels", std::vector<BYTE>(image.begin(), image.begin() + size));
    EXPECT_FALSE(GetUserLevels(*wrapper, levels)) << size;
  }
  std::vector<BYTE> hostile = image;
  // Together with the next line the first four bytes become FF FF FF 7F, which is 0x7FFFFFFF with
  // the low byte first.
  hostile[0] = hostile[1] = hostile[2] = 0xFF;
  hostile[3] = 0x7F;
  SetBytes(dtm, u"UserLevels", hostile);
  EXPECT_FALSE(GetUserLevels(*wrapper, levels));
  names.clear();
  levels.GetLevelNames(names);
  // Both names survive the four cut images and the hostile count.
  EXPECT_EQ(names.size(), 2u);

  SRemoteWizardRun run;
  LONG result = -1;
  LONG rectangle[4] = {10, 20, 110, 220};
  run.runId = u"run-1";
  run.title = u"Start";
  run.nextPage = 3;
  run.currentPage = 2;
  // The run keeps pointers to result and rectangle, so both locals have to stay alive for every
  // call that uses it.
  run.result = &result;
  run.left = 10;
  run.top = 20;
  run.right = 110;
  run.bottom = 220;
  run.rectangle = rectangle;
  SetAnswer(dtm, u"WizardResult", 1);
  // The log is compared as a whole below, so entries of earlier calls have to go first.
  fdt_test::ClearLog(dtm);
  ASSERT_TRUE(RemoteControlWizard(*wrapper, run));
  EXPECT_EQ(fdt_test::Log(dtm), u"RemoteControlWizard run-1  Start  3 2 10,20,110,220 0\n");
  EXPECT_EQ(result, 1);
  // The right edge was 110 before the call, so the DTM's change came back through the pointer.
  EXPECT_EQ(rectangle[2], 120);  // the DTM may move the wizard's window
  SetAnswer(dtm, u"RemoteControlWizard", -1);
  // Here the DTM has the wizard but answers -1; below it has no wizard at all. Both end as false.
  EXPECT_FALSE(RemoteControlWizard(*wrapper, run));
  SetAnswer(dtm, u"NoWizard", 1);
  EXPECT_FALSE(RemoteControlWizard(*wrapper, run));
}

}  // namespace
