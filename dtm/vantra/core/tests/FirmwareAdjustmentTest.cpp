// What the adjustment run gains with the firmware file browse dialog and the frame's firmware folder: the
// question on a controller whose words match no package (OK keeps the package, Cancel leaves the DTM
// unadjusted and tells the frame), a package that needs a newer DTM, a controller without versions, and a
// device description that fails to read leaving nothing a caller could take for a whole one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "AdjustmentFakes.h"
#include "VantraAdjustmentFixture.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/core/DtmVantraApplicationAdjustment.h"
#include "dtm/vantra/firmware/VantraApplicationAdjustment.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"
#include "platform/archive/archive.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::common::ScriptedMessagePresenter;
using korvel::testing::FirmwarePackageVariant;
using korvel::testing::TempFolder;
using vantra_adjustment_fakes::Content;
using vantra_adjustment_fakes::FakeClient;
using vantra_adjustment_fakes::FakeServices;
using vantra_adjustment_fakes::RecordingStep;
using vantra_adjustment_fakes::VersionFileOf;
using vantra_adjustment_fakes::Wide;
using vantra_adjustment_fakes::Words;
using vantra_adjustment_fakes::WordsText;

class FirmwareAdjustmentTest : public vantra_adjustment_fakes::VantraAdjustmentFixture {
 protected:
  FirmwareAdjustmentTest() { services.displayName = u"Axis 1"; }
};

// On a miss the user is asked under the DTM's name, the file dialog starting in the frame's firmware folder
// (none without a frame); the folder the user ended in goes back to the frame whatever the answer.
TEST_F(FirmwareAdjustmentTest, AMissAsksForThePackageInTheFramesFirmwareFolder) {
  const std::string path = Package("chosen.bin", FirmwarePackageVariant::SimulationIdentity);
  const struct {
    const char* what;
    bool frame, ok;
  } cases[] = {{"OK with a frame", true, true},
               {"Cancel with a frame", true, false},
               {"OK without a frame", false, true},
               {"Cancel without a frame", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServices caseServices;
    caseServices.displayName = u"Axis 1";
    if (c.frame) caseServices.frameFolder = u"/firmware/start";
    caseServices.endFolder = u"/firmware/ended";
    caseServices.browsed = c.ok ? Wide(path) : u"";
    RecordingStep caseStep;
    CDtmVantraApplicationAdjustment caseAdjustment;
    caseAdjustment.SetServices(&caseServices);
    caseAdjustment.RegisterAdjustableClass(&caseStep);
    caseServices.controller = controller;
    ASSERT_TRUE(caseAdjustment.SetDeviceVersion(0x0102, 3, 1, 0x100));
    caseServices.calls.clear();

    EXPECT_TRUE(caseAdjustment.DoAdjustment(false));
    EXPECT_EQ(caseServices.browses, std::vector<std::string>{c.frame ? "Axis 1|/firmware/start" : "Axis 1|-"});
    EXPECT_EQ(caseServices.folderWrites, std::vector<std::string>{"/firmware/ended"});
    EXPECT_FALSE(caseAdjustment.IsRunning());
    WORD w[4] = {};
    caseAdjustment.GetVersion(&w[0], &w[1], &w[2], &w[3]);
    if (c.ok) {
      // The chosen package is kept for the controller's words and the parts reload from it.
      EXPECT_EQ(VersionFileOf(caseAdjustment, controller), path + " VantraFirmware1");
      EXPECT_EQ(caseStep.runs, std::vector<std::string>{"0102/0003/0001/0100 " + path});
      EXPECT_EQ(caseAdjustment.GetState(), Adjusted);
      EXPECT_EQ(WordsText(Words(w[0], w[1], w[2], w[3])), "0102/0003/0001/0100");
      EXPECT_TRUE(caseAdjustment.IsAdjustmentEnabled());
    } else {
      // Declined: no automatic adjustment, no adjusted firmware, the frame told to stop and act on the item.
      EXPECT_EQ(VersionFileOf(caseAdjustment, controller), "none");
      EXPECT_TRUE(caseStep.runs.empty());
      EXPECT_EQ(WordsText(Words(w[0], w[1], w[2], w[3])), "0000/0000/0000/0000");
      EXPECT_FALSE(caseAdjustment.IsAdjustmentEnabled());
      EXPECT_EQ(caseServices.calls, (std::vector<std::string>{"stop refresh", "item action"}));
    }
  }
  // Asked for a description by words alone, the dialog names no device and starts where it would.
  services.browsed.clear();
  services.frameFolder = u"/firmware/start";
  CMemFile sink;
  EXPECT_FALSE(adjustment.ReadDeviceDescription(0x0160, 0x6010, 0, 1, sink));
  EXPECT_EQ(services.browses, std::vector<std::string>{"|-"});
  EXPECT_TRUE(services.folderWrites.empty());
  EXPECT_TRUE(boxes.Requests().empty());
}

// A package whose firmware asks for a newer DTM: the parts and clients ran, but the DTM cannot serve the
// controller; it says so, keeps no adjusted firmware and tells the frame.
TEST_F(FirmwareAdjustmentTest, APackageThatNeedsANewerDtmLeavesTheDtmIncompatible) {
  const std::string path = Package("newer.bin", FirmwarePackageVariant::GuiTooNew);
  ASSERT_TRUE(adjustment.AddVersionFile(0x0102, 3, 1, 0x100, Wide(path)));
  ASSERT_TRUE(Report(controller));
  FakeClient client;
  ASSERT_TRUE(adjustment.RegisterAdjustmentClient(&client));
  services.calls.clear();

  EXPECT_TRUE(adjustment.DoAdjustment(false));
  EXPECT_EQ(adjustment.GetState(), SoftwareIncompatible);
  EXPECT_EQ(client.calls.size(), 1u);
  EXPECT_FALSE(adjustment.IsAdjustmentEnabled());
  EXPECT_EQ(AdjustedWords(), "0000/0000/0000/0000");
  EXPECT_EQ(services.calls, (std::vector<std::string>{"stop refresh", "item action", "adjusted"}));
  const auto shown = boxes.Requests();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find(u"GUI version is not compatible with connected hardware."), std::u16string::npos);
  adjustment.UnregisterAdjustmentClient(&client);
}

// A controller without versions (all words 0) asks nobody and runs the parts with the empty firmware; a
// part that fails on the empty package path has the frame forget the words 0/0/0/0 and nothing else.
TEST_F(FirmwareAdjustmentTest, AControllerWithoutVersionsRunsThePartsWithTheEmptyFirmware) {
  struct EmptyPathFails : CAdjustableClass {
    bool Adjust(const CFirmwareInfo& firmware, CProgressDlg*) override { return !firmware.GetPackagePath().empty(); }
  } refusing;
  adjustment.RegisterAdjustableClass(&refusing);
  const std::string other = Package("other.bin", FirmwarePackageVariant::Reference);
  ASSERT_TRUE(adjustment.AddVersionFile(0x0150, 0x6010, 0, 1, Wide(other)));
  services.controller = Words(0, 0, 0, 0);
  adjustment.SetDeviceVersion(0, 0, 0, 0);
  services.calls.clear();

  EXPECT_FALSE(adjustment.DoAdjustment(false));
  EXPECT_TRUE(services.browses.empty());
  EXPECT_EQ(step.runs, std::vector<std::string>{"0000/0000/0000/0000 "});
  EXPECT_EQ(services.calls,
            (std::vector<std::string>{"pool delete 0000/0000/0000/0000", "stop refresh", "item action"}));
  EXPECT_EQ(VersionFileOf(adjustment, Words(0x0150, 0x6010, 0, 1)), other + " VantraFirmware1");
  EXPECT_FALSE(adjustment.IsRunning());
}

// Package paths come from any holder of the adjustment interface, from the frame's pool and from the user:
// a FIFO (whose open would wait for a writer for ever) or a folder is refused as an unreadable package.
TEST_F(FirmwareAdjustmentTest, AFifoOrAFolderGivenAsPackageIsRefusedWithoutWaiting) {
  const std::string fifo = temp.File("pipe.bin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = temp.File("folder.bin");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string good = Package("good.bin", FirmwarePackageVariant::SimulationIdentity);
  ASSERT_TRUE(adjustment.AddVersionFile(0x0102, 3, 1, 0x100, Wide(good)));
  ASSERT_TRUE(Report(controller));
  ASSERT_TRUE(adjustment.DoAdjustment(false));
  for (const std::string& path : {fifo, folder}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(adjustment.AddVersionFile(0x0200, 1, 2, 3, Wide(path)));
    EXPECT_FALSE(adjustment.UpdateVersionFile(0x0102, 3, 1, 0x100, Wide(path)));
    EXPECT_FALSE(adjustment.GetPackageVersion(Wide(path), nullptr, nullptr, nullptr, nullptr));
    CMemFile sink;
    EXPECT_FALSE(adjustment.ReadDeviceDescriptionFile(Wide(path), sink));
    CFirmwareInfo record = Words(0x0300, 1, 2, 3);
    record.SetPackagePath(Wide(path));
    adjustment.StoreVersionFile(record);
    EXPECT_FALSE(adjustment.ReadDeviceDescription(0x0300, 1, 2, 3, sink));
    EXPECT_EQ(sink.GetLength(), 0u);
    adjustment.RemoveVersionFile(record);
  }
  EXPECT_EQ(VersionFileOf(adjustment, controller), good + " VantraFirmware1");
  EXPECT_TRUE(boxes.Requests().empty());
}

// A sink that takes `room` bytes and then fails as a full disk does.
class FullSink : public CMemFile {
 public:
  explicit FullSink(std::size_t room) : m_nRoom(room) {}
  void Write(const void* buffer, UINT count) override {
    const UINT fits = static_cast<UINT>(std::min<std::size_t>(count, m_nRoom - std::min(m_nRoom, m_nWritten)));
    CMemFile::Write(buffer, fits);
    m_nWritten += fits;
    if (fits < count) throw CFileException(CFileException::diskFull);
  }

 private:
  std::size_t m_nRoom;
  std::size_t m_nWritten = 0;
};

// A copy that fails part-way leaves an empty sink, never the first part of a description.
TEST_F(FirmwareAdjustmentTest, AFailingCopyOfTheDescriptionLeavesNoPartOfIt) {
  const std::string path = Package("reference.bin", FirmwarePackageVariant::Reference);
  const std::string description = korvel::testing::ReferenceDeviceDescription();
  ASSERT_GT(description.size(), 300u);
  CVantraFirmwareFile package;
  ASSERT_TRUE(package.Open(Wide(path)));
  const std::u16string storage = package.FindStorage(kVantraFirmwareEntry);
  for (const std::size_t room : {std::size_t{0}, std::size_t{100}, std::size_t{250}, description.size() - 1}) {
    SCOPED_TRACE(room);
    FullSink sink(room);
    EXPECT_FALSE(CopyDeviceDescription(package, storage, sink));
    EXPECT_EQ(sink.GetLength(), 0u);
  }
  FullSink roomy(description.size());
  EXPECT_TRUE(CopyDeviceDescription(package, storage, roomy));
  EXPECT_EQ(Content(roomy), description);
  package.Close();
}

}  // namespace
