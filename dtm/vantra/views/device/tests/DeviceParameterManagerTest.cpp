// The device parameter manager: the version words read as VT_I4 values, backups stacked and restored in
// reverse order, short reads refused without stacking anything, and the parameter file transfers through
// the real export and import manager against the simulator program.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ViewsTestRig.h"
#include "dtm/core/DtmImpl.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/exchange/ui/ExchangeDialogs.h"
#include "fdt/typelib/Fdt100.h"
#include "platform/uitest/harness.h"

using korvel::testing::FirmwarePackageVariant;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

namespace views_tests {
namespace {

VARIANT I4(LONG value) {
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = value;
  return number;
}

class DeviceParameterManagerTest : public ViewsRig {
 protected:
  DWORD Object(WORD index, BYTE subIndex, DWORD size) {
    BYTE data[4] = {};
    DWORD error = 0;
    EXPECT_TRUE(Device().ReadObjectChecked(index, subIndex, data, size, &error, 0)) << std::hex << error;
    return data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24;
  }
  void Write(WORD index, BYTE subIndex, DWORD value) {
    DWORD error = 0;
    ASSERT_TRUE(Device().WriteObjectChecked(index, subIndex, reinterpret_cast<const BYTE*>(&value), 4, &error, 0));
  }
};

TEST_F(DeviceParameterManagerTest, TheFourVersionWordsAreRegisteredAsVtI4Values) {
  Start("5002/01=2:0102\n", false);
  if (HasFatalFailure()) return;
  for (const auto& [name, subIndex] : {std::pair{u"SoftwareVersion", 1}, std::pair{u"hardwareversion", 2},
                                       std::pair{u"ApplicationNumber", 3}, std::pair{u"APPLICATIONVERSION", 4}}) {
    const CDeviceParameterEntry* entry = Parameters().FindEntry(name);
    ASSERT_NE(entry, nullptr) << Narrow(name);
    EXPECT_EQ(entry->GetIndex(), 0x5002);
    EXPECT_EQ(entry->GetSubIndex(), subIndex);
    EXPECT_EQ(entry->GetDataSize(), 4u);
  }
  VARIANT zero = I4(0);
  EXPECT_FALSE(Parameters().AddEntry(u"softwareVERSION", 0x5002, 1, zero));
  // The sizes by type: an entry of a type without size fails every operation on it.
  const struct {
    VARTYPE type;
    std::size_t size;
  } sizes[] = {{VT_I2, 2}, {VT_BOOL, 2}, {VT_I4, 4}, {VT_R4, 4}, {VT_R8, 8}, {VT_UI1, 1}, {VT_UI4, 0}, {VT_BSTR, 0}};
  for (const auto& row : sizes) EXPECT_EQ(CDeviceParameterEntry::DataSize(row.type), row.size) << row.type;
}

// The version words are 16-bit objects; the serial protocol pads the answers of reads up to four bytes, so
// they come as whole VT_I4 values. A read beyond that is a transfer of the object's own bytes: an 8-byte
// entry of a 2-byte object gets two and fails, and nothing is stacked.
TEST_F(DeviceParameterManagerTest, VersionWordsAreReadWholeAndAShortReadStacksNothing) {
  Start("5002/01=2:0102\n3000/00=2:1234\n");
  if (HasFatalFailure()) return;
  VARIANT value;
  VariantInit(&value);
  ASSERT_TRUE(Device().GetDeviceParameter(u"SoftwareVersion", &value));
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 0x0102);
  EXPECT_FALSE(Device().GetDeviceParameter(u"NoSuchParameter", &value));

  VARIANT wide;
  VariantInit(&wide);
  wide.vt = VT_R8;
  wide.dblVal = 0;
  ASSERT_TRUE(Parameters().AddEntry(u"Wide", 0x3000, 0, wide));
  BYTE data[8] = {};
  DWORD error = 0;
  EXPECT_FALSE(Device().ReadObjectChecked(0x3000, 0, data, 8, &error, 0));
  EXPECT_EQ(error, korvel::dtm_vantra::kErrorShortTransfer);
  EXPECT_FALSE(Device().SetDeviceParameter(u"Wide", wide, true));
  EXPECT_EQ(Parameters().FindEntry(u"Wide")->GetBackupCount(), 0u);
  EXPECT_FALSE(Device().GetDeviceParameter(u"Wide", &value));
}

TEST_F(DeviceParameterManagerTest, TheSimulatorCoreAnswersTheSoftwareVersionAsAVtI4Value) {
  Start("0\n", true, SIMULATOR_CORE_PROGRAM, "controller.sim");
  if (HasFatalFailure()) return;
  const DWORD word = Object(0x5002, 1, 2);
  VARIANT value;
  VariantInit(&value);
  ASSERT_TRUE(Device().GetDeviceParameter(u"SoftwareVersion", &value));
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(static_cast<DWORD>(value.lVal), word);
}

TEST_F(DeviceParameterManagerTest, BackupsAreRestoredInReverseOrder) {
  Start("5002/01=2:0102\n2000/00=4:00000005\n");
  if (HasFatalFailure()) return;
  VARIANT template4 = I4(0);
  ASSERT_TRUE(Parameters().AddEntry(u"Gain", 0x2000, 0, template4));
  VARIANT ignored = I4(99);
  ASSERT_TRUE(Device().SetDeviceParameter(u"Gain", ignored, true));
  Write(0x2000, 0, 6);
  ASSERT_TRUE(Device().SetDeviceParameter(u"Gain", ignored, true));
  Write(0x2000, 0, 7);
  EXPECT_EQ(Parameters().FindEntry(u"Gain")->GetBackupCount(), 2u);
  ASSERT_TRUE(Device().RestoreDeviceParameter(u"gain"));
  EXPECT_EQ(Object(0x2000, 0, 4), 6u);
  ASSERT_TRUE(Device().RestoreDeviceParameter(u"Gain"));
  EXPECT_EQ(Object(0x2000, 0, 4), 5u);
  EXPECT_FALSE(Device().RestoreDeviceParameter(u"Gain"));
  EXPECT_EQ(Object(0x2000, 0, 4), 5u);

  // Without backup nothing is read, written or stacked.
  const int commands = ParentCommands();
  EXPECT_TRUE(Device().SetDeviceParameter(u"Gain", ignored, false));
  EXPECT_EQ(ParentCommands(), commands);
  EXPECT_EQ(Parameters().FindEntry(u"Gain")->GetBackupCount(), 0u);
  // A backup of another size is dropped and nothing is written.
  const BYTE two[2] = {9, 0};
  ASSERT_TRUE(Parameters().FindEntry(u"Gain")->PushBackup(two, 2));
  EXPECT_FALSE(Device().RestoreDeviceParameter(u"Gain"));
  EXPECT_EQ(ParentCommands(), commands);
  EXPECT_EQ(Parameters().FindEntry(u"Gain")->GetBackupCount(), 0u);
  // Names without entry: set and restore answer true and do nothing.
  EXPECT_TRUE(Device().SetDeviceParameter(u"Unknown", ignored, true));
  EXPECT_TRUE(Device().RestoreDeviceParameter(u"Unknown"));
  EXPECT_EQ(ParentCommands(), commands);
  EXPECT_TRUE(Device().ActivateDeviceParameters());
}

// The transfers ask for the file in the folder of the frame's option Paths/"ParameterAbsolute", inside an
// exclusive operation that ends also when the user cancels; a chosen file's folder becomes the option.
TEST_F(DeviceParameterManagerTest, ATransferCancelledInTheFileDialogStillEndsTheExclusiveOperation) {
  Start("0\n", true, SIMULATOR_CORE_PROGRAM, "controller.sim");
  if (HasFatalFailure()) return;
  const std::u16string folder = Wide(temp_.Path() + "/parameters");
  project_.SetStringOption(u"Paths", u"ParameterAbsolute", folder);
  for (const bool upload : {true, false}) {
    SCOPED_TRACE(upload ? "upload" : "download");
    UiScript script;
    bool asked = false;
    script.OnFileDialog({}, [&](const korvel::ui::FileDialogRequest& request) {
      asked = true;
      EXPECT_EQ(request.open, !upload);
      EXPECT_EQ(request.initialPath.rfind(folder, 0), 0u) << Narrow(request.initialPath);
      // While the dialog is open the DTM's refresh is suspended.
      EXPECT_TRUE(Impl().IsSuspended());
    });
    project_.ClearCalls();
    EXPECT_FALSE(upload ? Parameters().UploadParameters() : Parameters().DownloadParameters());
    EXPECT_TRUE(asked);
    EXPECT_FALSE(Impl().IsSuspended());
    EXPECT_TRUE(project_.Calls(u"SetStringOption").empty());
  }

  // A file chosen elsewhere: its folder is kept for the next transfer.
  std::filesystem::create_directories(temp_.Path() + "/elsewhere");
  vantra_core_tests::Boxes boxes;
  UiScript script;
  script.OnFileDialog({Wide(temp_.Path() + "/elsewhere/axis.vtc")});
  project_.ClearCalls();
  Parameters().UploadParameters();
  EXPECT_FALSE(Impl().IsSuspended());
  const std::vector<std::u16string> stored = project_.Calls(u"SetStringOption Paths ParameterAbsolute");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored[0].find(Wide(temp_.Path() + "/elsewhere")), std::u16string::npos) << Narrow(stored[0]);
}

TEST(DeviceParameterEntry, ValuesAreTheObjectsLittleEndianBytes) {
  CDeviceParameterEntry entry;
  VARIANT value = I4(0x11223344);
  ASSERT_TRUE(entry.SetDefinition(u"Word", 0x3000, 2, value));
  std::vector<BYTE> data;
  ASSERT_TRUE(entry.GetObjectData(nullptr, nullptr, &data));
  EXPECT_EQ(data, (std::vector<BYTE>{0x44, 0x33, 0x22, 0x11}));
  const BYTE bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  VARIANT read;
  ASSERT_TRUE(entry.BytesToValue(&read, bytes, 2));
  EXPECT_EQ(read.lVal, 0x11220201);  // the first two bytes replaced
  ASSERT_TRUE(entry.BytesToValue(&read, bytes, 5));
  EXPECT_EQ(read.lVal, 0x04030201);  // no more than the width
  EXPECT_FALSE(entry.BytesToValue(&read, bytes, 0));
  EXPECT_FALSE(entry.BytesToValue(nullptr, bytes, 2));
  EXPECT_FALSE(entry.PushBackup(bytes, 0));
  BYTE out[4] = {};
  EXPECT_FALSE(entry.PopBackup(out, 4));  // empty stack
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = nullptr;
  ASSERT_TRUE(entry.SetDefinition(u"Text", 0x3000, 3, text));
  EXPECT_FALSE(entry.GetObjectData(nullptr, nullptr, &data));
  EXPECT_FALSE(entry.BytesToValue(&read, bytes, 2));
}

}  // namespace
}  // namespace views_tests
