// The frame's services the device type offers its tool windows and its adjustment: the firmware file pool,
// the firmware folder and the other text options, and the request to start the item's refresh again, with a
// frame, with a frame that offers none of them, and without a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/core/DtmVantraImpl.h"
#include "dtm/vantra/core/VantraAdjustmentServices.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "testing/fake_frame/FakeProject.h"

namespace {

using korvel::dtm_vantra::FillDeviceType;

// A device DTM in the fake project's environment, its device type made from the DTM's own type.
class FramedDtm {
 public:
  // Sets the DTM up in a fixed order: an empty data set, the project's container as its
  // environment, then the init XML that a separately filled device type produces. A constructor
  // can't use the ASSERT macros, so a failed step is only recorded and the tests check
  // DeviceType() for null themselves.
  explicit FramedDtm(fdt_test::CFakeProject& project) {
    EXPECT_TRUE(impl_.InitNewDataSet());
    EXPECT_TRUE(impl_.Environment(u"Dtm1", project.GetContainer()));
    CDtmDeviceType deviceType;
    FillDeviceType(deviceType);
    BSTR init = nullptr;
    EXPECT_TRUE(deviceType.GetInitXml(&init));
    EXPECT_TRUE(impl_.InitNew(init));
    SysFreeString(init);
  }
  // The pointer belongs to impl_, so it must not be used after this FramedDtm is gone.
  CDtmVantraDeviceTypeImpl* DeviceType() { return impl_.GetVantraDeviceType(); }

 private:
  CDtmVantraImpl impl_;
};

// The start values count as "not answered": a count still at -1 shows that a failed call left its
// output alone, which 0 could not tell from an empty pool.
struct Answers {
  bool countRead = false, firstRead = false, pastEndRead = false, folderRead = false, folderWritten = false;
  bool optionRead = false;
  LONG count = -1;
  std::u16string first, folder, option;
};

Answers Ask(CDtmVantraDeviceTypeImpl& deviceType) {
  Answers a;
  a.countRead = deviceType.GetFirmwareFileCount(0x6010, &a.count);
  a.firstRead = deviceType.GetFirmwareFile(0x6010, 0, &a.first);
  std::u16string beyond;
  // Indexes start at 0, so with two files for 0x6010 the index 2 is the first one past the end.
  a.pastEndRead = deviceType.GetFirmwareFile(0x6010, 2, &beyond);
  // Written before it is read, so that the read must give back the new folder and not one set
  // beforehand.
  a.folderWritten = deviceType.WriteFirmwareFolder(u"/firmware/new");
  a.folderRead = deviceType.ReadFirmwareFolder(&a.folder);
  // The adjustment reaches the options through the device type's services.
  CDtmApplicationAdjustment* adjustment = deviceType.GetApplicationAdjustment();
  // A device type without an adjustment counts as an option that could not be read.
  a.optionRead = adjustment != nullptr &&
                 adjustment->GetOption(OptionKeyTable::Paths::kGroup, OptionKeyTable::Paths::kProject, &a.option);
  // No result is kept here; the tests look for the request among the project's recorded calls.
  deviceType.RequestStartRefresh();
  return a;
}

TEST(DeviceTypeFrameServices, ThePoolsOptionsAndRefreshRequestReachTheFrameWhenItOffersThem) {
  fdt_test::CFakeProject project;
  project.AddFirmwareFile(0x6010, u"/pool/a.bin");
  // Stands between the two 0x6010 files to show that the pool is filtered by id: unfiltered, the
  // count would be 3 and index 2 would find b.bin.
  project.AddFirmwareFile(0x6020, u"/pool/other.bin");
  project.AddFirmwareFile(0x6010, u"/pool/b.bin");
  project.SetStringOption(OptionKeyTable::Paths::kGroup, OptionKeyTable::Paths::kFirmwareAbsolute, u"/firmware/old");
  project.SetStringOption(OptionKeyTable::Paths::kGroup, OptionKeyTable::Paths::kProject, u"/projects");
  FramedDtm dtm(project);
  ASSERT_NE(dtm.DeviceType(), nullptr);
  // Drops whatever the set-up recorded, since the call lists below are compared whole.
  project.ClearCalls();
  const Answers a = Ask(*dtm.DeviceType());
  EXPECT_TRUE(a.countRead);
  EXPECT_EQ(a.count, 2);
  EXPECT_TRUE(a.firstRead);
  EXPECT_EQ(a.first, u"/pool/a.bin");
  EXPECT_FALSE(a.pastEndRead);
  EXPECT_TRUE(a.folderWritten);
  EXPECT_TRUE(a.folderRead);
  EXPECT_EQ(a.folder, u"/firmware/new");
  EXPECT_TRUE(a.optionRead);
  EXPECT_EQ(a.option, u"/projects");
  EXPECT_EQ(project.Calls(u"SetStringOption"),
            std::vector<std::u16string>{u"SetStringOption Paths FirmwareAbsolute /firmware/new"});
  // Dtm1 is the name FramedDtm passed to Environment.
  EXPECT_EQ(project.Calls(u"RequestStartRefresh"), std::vector<std::u16string>{u"RequestStartRefresh Dtm1"});
}

TEST(DeviceTypeFrameServices, WithoutTheFramesInterfacesOrWithoutAFrameEveryCallAnswersFalse) {
  fdt_test::CFakeProject project;
  // With a file present, a false answer can't come from an empty pool.
  project.AddFirmwareFile(0x6010, u"/pool/a.bin");
  // The interfaces are withheld before the DTM is given the container, so its set-up already runs
  // without them.
  project.Withhold(KORVEL_IID_OF(IPrivateFirmwareFilePool));
  project.Withhold(KORVEL_IID_OF(IOptionsServer));
  project.Withhold(KORVEL_IID_OF(IPrivateDtmEvents2));
  FramedDtm withheld(project);
  // Never given an environment or a DTM, unlike the one inside FramedDtm.
  CDtmVantraDeviceTypeImpl alone;
  struct Case {
    const char* what;
    CDtmVantraDeviceTypeImpl* deviceType;
  };
  for (const Case& c : {Case{"a frame without them", withheld.DeviceType()}, Case{"no frame", &alone}}) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.deviceType, nullptr);
    project.ClearCalls();
    const Answers a = Ask(*c.deviceType);
    EXPECT_FALSE(a.countRead);
    EXPECT_EQ(a.count, -1);
    EXPECT_FALSE(a.firstRead);
    EXPECT_FALSE(a.folderWritten);
    EXPECT_FALSE(a.folderRead);
    EXPECT_FALSE(a.optionRead);
    EXPECT_TRUE(project.Calls(u"RequestStartRefresh").empty());
    EXPECT_TRUE(project.Calls(u"GetFirmwareFile").empty());
  }
}

}  // namespace
