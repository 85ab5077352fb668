// The parameter devices of every family against the strict fake controller: read and write passes with
// counts and progress, the deferred writes after the ordinary pass, errors with kinds and texts, remote
// networks, store, reset and restore; and a write pass whose Nth command fails, for every N.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/ParameterExceptions.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "testing/exchange/ControllerImages.h"
#include "testing/exchange/DictionaryPrinter.h"
#include "testing/exchange/ExchangeFakes.h"
#include "testing/parameter_fixture/ParameterFixture.h"
#include "testing/support/FastClock.h"

using namespace korvel::exchange;
using namespace korvel::testing;

namespace {

using TestExport = StubFileProcess<CParameterExport>;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() {
    model.Controller().nodeId = 5;
    wrapper.SetCommunicationModel(&model);
    process.SetCallback(&callback);
  }

  // The controller holds `image`; its dictionary.
  std::unique_ptr<CObjectDictionary> OnTheController(const std::vector<ImageObject>& image, bool structured = false) {
    LoadController(model, image);
    return MakeDictionary(image, structured);
  }
  // The controller holds the Lirak2 image of firmware 0x2121; its dictionary.
  std::unique_ptr<CObjectDictionary> Lirak2OnTheController() { return OnTheController(Lirak2Image(0x2121), true); }

  template <class Device>
  std::unique_ptr<Device> Make() {
    auto device = std::make_unique<Device>();
    device->SetCommunicationWrapper(&wrapper);
    device->SetReportHandling(&report);
    device->SetPause([this](std::uint32_t ms) { pauses.push_back(ms); });
    return device;
  }

  std::vector<std::string> ErrorLines() {
    std::vector<std::string> lines;
    for (const auto& network : report.GetNetworks()) {
      for (const auto& e : network->objectErrors) {
        char head[64];
        std::snprintf(head, sizeof(head), "%d 0x%04X/0x%02X 0x%08X ", e->kind, e->index, e->subIndex,
                      static_cast<unsigned>(e->errorCode));
        lines.push_back(head + Narrow(e->parameterName) + " '" + Narrow(e->value) + "' " + Narrow(e->errorDescription));
      }
    }
    return lines;
  }

  FakeCommunicationModel model;
  CExportImportCommunicationWrapper wrapper;
  CParameterExportImportReportHandling report;
  RecordingCallback callback;
  TestExport process;
  std::vector<std::uint32_t> pauses;
  RunningFlag running{TRUE};
};

// The writes of a Lirak2 download over the serial V2 protocol: the ordinary pass, then the PDO
// procedure, the communication objects, the regulation and sensor order, the input and output
// configurations and the configuration date and time.
const std::vector<std::string> kLirak2Download = {
    "0x2210/0x01=F4010000", "0x60FB/0x01=6400",     "0x60FB/0x02=6400",     "0x60FB/0x03=6400",
    "0x60FB/0x04=6400",     "0x60FB/0x05=6400",     "0x60F9/0x01=2003",     "0x60F9/0x02=C800",
    "0x60F9/0x04=4000",     "0x60F9/0x05=4000",     "0x6060/0x00=FF",       "0x1A00/0x00=00",
    "0x1A00/0x01=10004160", "0x1A00/0x02=20006460", "0x1A00/0x00=02",       "0x2001/0x00=0100",
    "0x2002/0x00=0100",     "0x2005/0x00=0100",     "0x2220/0x00=0100",     "0x6410/0x03=04",
    "0x6402/0x00=0A00",     "0x2210/0x02=0100",     "0x2230/0x01=0100",     "0x2230/0x02=0100",
    "0x6410/0x04=6400",     "0x2230/0x03=0100",     "0x607F/0x00=A8610000", "0x6081/0x00=E8030000",
    "0x2070/0x01=0500",     "0x2070/0x02=0600",     "0x2070/0x03=0400",     "0x2071/0x01=0700",
    "0x207D/0x01=0300",     "0x1020/0x01=78563412", "0x1020/0x02=03020100"};

}  // namespace

TEST_F(DeviceTest, ClassTextsAndFamilies) {
  const std::pair<const char16_t*, const char*> families[] = {
      {u"LIRAK", "-CLirakParameterDevice-CCANopenParameterDevice-CParameterDevice-"},
      {u"lirak p", "-CTovixParameterDevice-CCANopenParameterDevice-CParameterDevice-"},
      {u"LIRAK2", "-CLirak2ParameterDevice-CCANopenParameterDevice-CParameterDevice-"},
      {u"LIRAK3", "-CLirak3ParameterDevice-CCANopenParameterDevice-CParameterDevice-"},
      {u"LIRAK2 P", "-CTovix2ParameterDevice-CCANopenParameterDevice-CParameterDevice-"},
      {u"VANTRA", "-CVantraParameterDevice-CParameterDevice-"},
      {u"BRONTAL", "-CBrontalParameterDevice-CParameterDevice-"},
      {u"OTHER", "-CCANopenParameterDevice-CParameterDevice-"}};
  for (const auto& [family, text] : families) {
    auto device = CreateParameterDevice(family);
    EXPECT_EQ(Narrow(device->GetClassText()), text);
  }
  auto lirak2 = CreateParameterDevice(u"LIRAK2");
  EXPECT_TRUE(CParameterDevice::IsKindOf(lirak2.get(), u"CCANopenParameterDevice"));
  EXPECT_FALSE(CParameterDevice::IsKindOf(lirak2.get(), u"CCANopen"));
  EXPECT_EQ(lirak2->GetExceptions().size(), 5u);
  EXPECT_EQ(lirak2->GetConverters().size(), 3u);
  EXPECT_EQ(CreateParameterDevice(u"LIRAK")->GetExceptions().size(), 6u);
  EXPECT_EQ(CreateParameterDevice(u"OTHER")->GetExceptions().size(), 0u);
}

TEST_F(DeviceTest, ReadPassFillsTheDictionaryWithCountsAndProgress) {
  const auto image = Lirak2Image(0x2121);
  LoadController(model, image);
  model.SetObject(0x60FB, 2, {0x39, 0x30});
  auto dictionary = MakeDictionary(image, true);
  dictionary->FindEntry(0x60FB, 2)->SetValueFromText(u"1");
  auto writeOnly = MakeEntry({0x2500, 0, kTypeUInt16, kAccessWO, "", "Command"});
  dictionary->AddEntry(writeOnly.get());
  auto domain = MakeEntry({0x2501, 0, kTypeDomain, kAccessRW, "", "Blob"});
  dictionary->AddEntry(domain.get());
  auto device = Make<CLirak2ParameterDevice>();
  ASSERT_TRUE(device->ReadObjectDictionary(*dictionary, &process, &running));
  std::uint16_t gain = 0;
  dictionary->FindEntry(0x60FB, 2)->GetValueData(2, &gain);
  EXPECT_EQ(gain, 12345);
  // Every readable entry one step (the domain too, never transferred); the write-only one never read.
  const std::size_t readable = image.size() + 1;
  EXPECT_EQ(process.GetProgressTotal(), readable);
  EXPECT_EQ(process.GetProgressOffset(), readable);
  const auto progress = callback.Progress();
  ASSERT_EQ(progress.size(), readable);
  EXPECT_EQ(progress.back(), 1000u);
  EXPECT_EQ(pauses, std::vector<std::uint32_t>(readable, 1));
  CStdStr<WCHAR> text;
  process.GetProcessText(1, text);
  EXPECT_EQ(text, CStdStr<WCHAR>(u"Reading ObjectDictionary from Device"));
  for (const LoggedCommand& c : model.Log()) {
    EXPECT_NE(c.parameters[0].second, (std::vector<std::uint8_t>{0x00, 0x25}));
    EXPECT_NE(c.parameters[0].second, (std::vector<std::uint8_t>{0x01, 0x25}));
  }
  // A failed read is recorded and still counts its step.
  model.Object(0x6060, 0).readError = kAbortNoObject;
  EXPECT_FALSE(device->ReadObjectDictionary(*dictionary, &process, &running));
  EXPECT_EQ(ErrorLines(),
            std::vector<std::string>{"2 0x6060/0x00 0x06020000 Modes of Operation '' Object does not exist"});
  EXPECT_EQ(callback.Progress().back(), 1000u);
  // A cleared running flag ends the pass.
  running.store(FALSE);
  model.ClearLog();
  EXPECT_FALSE(device->ReadObjectDictionary(*dictionary, &process, &running));
  EXPECT_TRUE(model.Log().empty());
}

TEST_F(DeviceTest, Lirak2WritePassDefersItsExceptions) {
  auto dictionary = Lirak2OnTheController();
  auto device = Make<CLirak2ParameterDevice>();
  ASSERT_TRUE(device->WriteObjectDictionary(*dictionary, &process, &running));
  EXPECT_EQ(model.Writes(), kLirak2Download);
  EXPECT_EQ(process.GetProgressTotal(), kLirak2Download.size());
  EXPECT_EQ(callback.Progress().back(), 1000u);
  EXPECT_TRUE(ErrorLines().empty());
  // Each input configuration ends in the safe state.
  EXPECT_EQ(model.Controller().safeStates, 1);
  for (const auto& exception : device->GetExceptions()) EXPECT_EQ(exception->GetClaimedCount(), 0u);
  // The same pass over the stack of the serial RS232 protocol keeps 0x2002 and 0x2005, over CANopen 0x2001.
  for (const auto& [stack, kept] : {std::pair{u"KORVEL_RS232", "0x2001"}, std::pair{u"CANopen", "0x2002"}}) {
    model.SetNames(u"DRIVE 2", u"LIRAK2", stack, u"RS232");
    model.ClearLog();
    ASSERT_TRUE(device->WriteObjectDictionary(*dictionary, &process, &running));
    std::vector<std::string> communication;
    for (const std::string& w : model.Writes()) {
      if (w.rfind("0x2001", 0) == 0 || w.rfind("0x2002", 0) == 0 || w.rfind("0x2005", 0) == 0)
        communication.push_back(w.substr(0, 6));
    }
    if (std::string(kept) == "0x2001") {
      EXPECT_EQ(communication, std::vector<std::string>{"0x2001"});
    } else {
      EXPECT_EQ(communication, (std::vector<std::string>{"0x2002", "0x2005"}));
    }
  }
}

// A write pass whose Nth command fails, for every N: a failed write is recorded with the injected code
// and fails the pass; a failed read of a current value or of the safe state is not; the device then
// serves the next pass as before.
TEST_F(DeviceTest, EveryFailingCommandOfAWritePass) {
  const auto image = Lirak2Image(0x2121);
  LoadController(model, image);
  auto device = Make<CLirak2ParameterDevice>();
  {
    auto dictionary = MakeDictionary(image, true);
    ASSERT_TRUE(device->WriteObjectDictionary(*dictionary, &process, &running));
  }
  const std::vector<LoggedCommand> clean = model.Log();
  ASSERT_GT(clean.size(), kLirak2Download.size());
  for (std::size_t n = 1; n <= clean.size(); ++n) {
    SCOPED_TRACE(n);
    model.ClearLog();
    report.Reset();
    auto dictionary = MakeDictionary(image, true);
    model.FailCommand(static_cast<int>(n));
    const bool result = device->WriteObjectDictionary(*dictionary, &process, &running);
    const LoggedCommand& failed = clean[n - 1];
    if (failed.name == u"SetObject") {
      EXPECT_FALSE(result);
      const auto lines = ErrorLines();
      ASSERT_FALSE(lines.empty());
      std::uint16_t index = 0;
      std::memcpy(&index, failed.parameters[0].second.data(), 2);
      char head[32];
      std::snprintf(head, sizeof(head), "1 0x%04X/0x%02X 0x10000099", index, failed.parameters[1].second[0]);
      bool found = false;
      for (const std::string& line : lines) found = found || line.rfind(head, 0) == 0;
      EXPECT_TRUE(found) << head;
    } else {
      EXPECT_TRUE(result);
      EXPECT_TRUE(ErrorLines().empty());
    }
    model.ClearLog();
    auto again = MakeDictionary(image, true);
    EXPECT_TRUE(device->WriteObjectDictionary(*again, &process, &running));
    EXPECT_EQ(model.Writes(), kLirak2Download);
  }
}

TEST_F(DeviceTest, ReadOnlyDictionaryWritesNothingAndReportsNoStep) {
  std::vector<ImageObject> image = {{0x6041, 0, kTypeUInt16, kAccessRO, "1", "Status"},
                                    {0x1000, 0, kTypeUInt32, kAccessConst, "2", "Type"}};
  auto dictionary = OnTheController(image);
  auto device = Make<CLirak2ParameterDevice>();
  ASSERT_TRUE(device->WriteObjectDictionary(*dictionary, &process, &running));
  EXPECT_TRUE(model.Writes().empty());
  EXPECT_EQ(process.GetProgressTotal(), 0u);
  // The deferred writes still report their (empty) end: 0 per mille, never a division by nothing.
  const auto progress = callback.Progress();
  ASSERT_FALSE(progress.empty());
  for (unsigned p : progress) EXPECT_EQ(p, 0u);
}

TEST_F(DeviceTest, WriteErrorsWithKindsValuesAndTexts) {
  const std::vector<ImageObject> image = {{0x2000, 0, kTypeUInt16, kAccessRW, "3", "Mode"},
                                          {0x2001, 0, kTypeString, kAccessRW, "abc", "Name"},
                                          {0x2002, 0, kTypeUInt8, kAccessRW, "1", "Flag"},
                                          {0x2003, 0, kTypeOctetString, kAccessRW, "", "Blob"}};
  LoadController(model, image);
  model.Object(0x2000, 0).writeError = kAbortReadOnly;
  auto dictionary = MakeDictionary(image);
  auto device = Make<CCANopenParameterDevice>();
  EXPECT_FALSE(device->WriteObjectDictionary(*dictionary, &process, &running));
  EXPECT_EQ(ErrorLines(),
            (std::vector<std::string>{"1 0x2000/0x00 0x06010002 Mode '0x0003' Attempt to write a read only object",
                                      "1 0x2001/0x00 0x00000000 Name 'abc' Unknown Error"}));
  EXPECT_EQ(model.Writes(), std::vector<std::string>{"0x2002/0x00=01"});
  // Two steps of four: the failed ones count none; the octet string counts one, never sent.
  EXPECT_EQ(callback.Progress().back(), 500u);
}

TEST_F(DeviceTest, PdoMappingWithoutItsCountIsNotWritten) {
  const std::vector<ImageObject> image = {{0x1600, 1, kTypeUInt32, kAccessRW, "0x60400010", "Mapped 1"},
                                          {0x1600, 2, kTypeUInt32, kAccessRW, "0x60600008", "Mapped 2"},
                                          {0x1A00, 0, kTypeUInt8, kAccessRW, "1", "Count"},
                                          {0x1A00, 1, kTypeUInt32, kAccessRW, "0x60410010", "Mapped"}};
  auto dictionary = OnTheController(image);
  auto device = Make<CTovixParameterDevice>();
  EXPECT_FALSE(device->WriteObjectDictionary(*dictionary, &process, &running));
  EXPECT_EQ(model.Writes(), (std::vector<std::string>{"0x1A00/0x00=00", "0x1A00/0x01=10004160", "0x1A00/0x00=01"}));
  EXPECT_TRUE(ErrorLines().empty());
  // A plain CANopen device has no exceptions: the mapping goes out in the ordinary pass.
  model.ClearLog();
  auto plain = Make<CCANopenParameterDevice>();
  EXPECT_TRUE(plain->WriteObjectDictionary(*dictionary, &process, &running));
  EXPECT_EQ(model.Writes().size(), 4u);
}

TEST_F(DeviceTest, OtherFamiliesWriteTheirExceptionsInTheirOrder) {
  {
    const auto image = LirakImage(0x2110, 0x2000);
    auto dictionary = OnTheController(image);
    model.SetNames(u"DRIVE", u"LIRAK", u"CANopen", u"CAN");
    auto device = Make<CLirakParameterDevice>();
    ASSERT_TRUE(device->WriteObjectDictionary(*dictionary, &process, &running));
    const auto writes = model.Writes();
    std::vector<std::string> heads;
    for (const auto& w : writes) heads.push_back(w.substr(0, 11));
    // Skipped objects never, the store command never, 0x2000 never; 0x2001 not over CANopen; block
    // commutation below hardware 0x2020; the configuration date and time last.
    const std::vector<std::string> expected = {
        "0x60FB/0x01", "0x60FB/0x02", "0x60FB/0x03", "0x60FB/0x04", "0x60FB/0x05", "0x60F9/0x01", "0x60F9/0x02",
        "0x3000/0x00", "0x1600/0x00", "0x1600/0x01", "0x1600/0x02", "0x1600/0x00", "0x2002/0x00", "0x2005/0x00",
        "0x2070/0x01", "0x2070/0x02", "0x2070/0x03", "0x2071/0x01", "0x6402/0x00", "0x2210/0x02", "0x6410/0x03",
        "0x2210/0x01", "0x607F/0x00", "0x6410/0x04", "0x6081/0x00", "0x1020/0x01", "0x1020/0x02"};
    EXPECT_EQ(heads, expected);
  }
  {
    // From hardware 0x2020 the sensor type is first set to 1, and with sensor type 3 the pulses stay.
    FakeCommunicationModel fresh;
    fresh.Controller().nodeId = 5;
    fresh.Controller().versions[1] = 0x2020;
    wrapper.SetCommunicationModel(&fresh);
    auto image = LirakImage(0x2110, 0x2020);
    for (auto& o : image) {
      if (o.index == 0x2210 && o.subIndex == 2) o.value = "3";
    }
    LoadController(fresh, image);
    auto dictionary = MakeDictionary(image);
    auto device = Make<CLirakParameterDevice>();
    ASSERT_TRUE(device->WriteObjectDictionary(*dictionary, &process, &running));
    std::vector<std::string> block;
    for (const auto& w : fresh.Writes()) {
      const std::string head = w.substr(0, 6);
      if (head == "0x2210" || head == "0x6410" || head == "0x6402" || head == "0x607F" || head == "0x6081")
        block.push_back(w);
    }
    EXPECT_EQ(block,
              (std::vector<std::string>{"0x2210/0x02=0100", "0x6410/0x03=04", "0x6402/0x00=0A00", "0x2210/0x02=0300",
                                        "0x607F/0x00=A8610000", "0x6410/0x04=6400", "0x6081/0x00=E8030000"}));
    wrapper.SetCommunicationModel(&model);
  }
}

TEST_F(DeviceTest, Tovix2AndLirak3Exceptions) {
  const auto image = Tovix2Image();
  LoadController(model, image);
  model.SetNames(u"PLC 2", u"LIRAK2 P", u"KORVEL SERIAL V2", u"USB");
  auto dictionary = MakeDictionary(image);
  auto device = Make<CTovix2ParameterDevice>();
  ASSERT_TRUE(device->WriteObjectDictionary(*dictionary, &process, &running));
  EXPECT_EQ(model.Writes(),
            (std::vector<std::string>{"0x6065/0x00=D0070000", "0x1A01/0x00=00", "0x1A01/0x01=10004160",
                                      "0x1A01/0x02=20006460", "0x1A01/0x00=02", "0x5280/0x01=0000", "0x5281/0x01=0000",
                                      "0x5280/0x01=0C00", "0x5281/0x01=2200", "0x2001/0x00=0100", "0x2007/0x00=0100",
                                      "0x2002/0x00=0100", "0x2005/0x00=0100"}));
  EXPECT_EQ(callback.Progress().back(), 1000u);
  // The CAN object switch off: 0x2001 and 0x2007 never go out.
  for (const auto& exception : device->GetExceptions()) exception->SetCanObjectWrite(false);
  model.ClearLog();
  ASSERT_TRUE(device->WriteObjectDictionary(*dictionary, &process, &running));
  for (const auto& w : model.Writes()) {
    EXPECT_NE(w.substr(0, 6), "0x2001");
    EXPECT_NE(w.substr(0, 6), "0x2007");
  }

  FakeCommunicationModel ethercat;
  ethercat.Controller().nodeId = 5;
  wrapper.SetCommunicationModel(&ethercat);
  const auto lirak3 = Lirak3Image();
  LoadController(ethercat, lirak3);
  auto dictionary3 = MakeDictionary(lirak3);
  auto device3 = Make<CLirak3ParameterDevice>();
  ASSERT_TRUE(device3->WriteObjectDictionary(*dictionary3, &process, &running));
  EXPECT_EQ(ethercat.Writes(),
            (std::vector<std::string>{"0x6065/0x00=D0070000", "0x2220/0x00=0000", "0x2F20/0x01=78563412",
                                      "0x2F20/0x02=03020100", "0x1C12/0x00=00", "0x1C12/0x01=0016", "0x1C12/0x00=01"}));
  CStdStr<WCHAR> name = u"x";
  device3->GetNetworkName(name);
  EXPECT_TRUE(name.empty());
  wrapper.SetCommunicationModel(&model);
}

TEST_F(DeviceTest, StoppingSkipsTheDeferredWrites) {
  auto dictionary = Lirak2OnTheController();
  auto device = Make<CLirak2ParameterDevice>();
  // The user stops at the tenth progress notice of the ordinary pass.
  int notices = 0;
  std::function<void()> stopAtTen = [&] {
    if (++notices == 10) {
      running.store(FALSE);
    } else {
      callback.OnFirst(Notice::Progress, stopAtTen);
    }
  };
  callback.OnFirst(Notice::Progress, stopAtTen);
  EXPECT_FALSE(device->WriteObjectDictionary(*dictionary, &process, &running));
  EXPECT_EQ(model.Writes().size(), 10u);
  for (const auto& exception : device->GetExceptions()) EXPECT_EQ(exception->GetClaimedCount(), 0u);
}

TEST_F(DeviceTest, StoreResetAndRestore) {
  auto device = Make<CLirak2ParameterDevice>();
  ASSERT_TRUE(device->StoreAndResetDevice());
  EXPECT_EQ(pauses, std::vector<std::uint32_t>{333});
  std::vector<std::u16string> names;
  for (const auto& c : model.Log()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Store", u"ResetDevice", u"GotoSafeState", u"ClearDeviceErrors"}));
  // A failed reset after a good store is a saving error; a store that fails does not reset.
  model.Controller().resetError = kAbortNoObject;
  EXPECT_FALSE(device->StoreAndResetDevice());
  ASSERT_NE(report.GetDeviceError(), nullptr);
  EXPECT_EQ(report.GetDeviceError()->kind, 1);
  EXPECT_EQ(report.GetDeviceError()->description, CStdStr<WCHAR>(u"Object does not exist"));
  report.Reset();
  model.Controller().storeError = kAbortReadOnly;
  const int resets = model.Controller().resets;
  EXPECT_FALSE(device->StoreAndResetDevice());
  EXPECT_EQ(model.Controller().resets, resets);
  EXPECT_EQ(report.GetDeviceError()->GetTitle(), CStdStr<WCHAR>(u"Error Saving Parameters"));
  report.Reset();
  EXPECT_FALSE(device->ResetDevice());
  EXPECT_EQ(report.GetDeviceError()->kind, 2);
  EXPECT_FALSE(device->StoreParameters());

  auto brontal = Make<CBrontalParameterDevice>();
  model.ClearLog();
  EXPECT_TRUE(brontal->ResetDevice());
  ASSERT_EQ(model.Log().size(), 1u);
  EXPECT_EQ(model.Log()[0].name, u"ClearDeviceErrors");
  CBrontalParameterDevice alone;
  EXPECT_TRUE(alone.ResetDevice());
  EXPECT_FALSE(alone.StoreAndResetDevice());
}

TEST_F(DeviceTest, PausesPassOnTheClockOfTheProcessTheDeviceWasMadeIn) {
  auto dictionary = Lirak2OnTheController();
  korvel::system::ManualClock clock;
  std::unique_ptr<CLirak2ParameterDevice> device;
  {
    ProcessClockScope scope(clock);
    device = std::make_unique<CLirak2ParameterDevice>();
  }
  device->SetCommunicationWrapper(&wrapper);
  device->SetReportHandling(&report);
  // The reset waits its 333 ms before the controller is reset, however long that takes in real time.
  bool reset = false;
  std::thread worker([&] { reset = device->ResetDevice(); });
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_EQ(clock.NextDeadline(), 333u);
  EXPECT_EQ(model.Controller().resets, 0);
  clock.Advance(333);
  worker.join();
  EXPECT_TRUE(reset);
  EXPECT_EQ(model.Controller().resets, 1);
  // A read pass pauses 1 ms after each object it reads.
  clock.SetStepping(true);
  ASSERT_TRUE(device->ReadObjectDictionary(*dictionary, &process, &running));
  EXPECT_EQ(clock.Current(), 333u + process.GetProgressTotal());
}

TEST_F(DeviceTest, RestoreDefaultsWithAndWithoutReset) {
  korvel::common::ScriptedMessagePresenter presenter;
  auto lirak2 = Make<CLirak2ParameterDevice>();
  ASSERT_TRUE(lirak2->RestoreDefaultParameters(&process, true));
  EXPECT_EQ(model.Controller().restores, 1);
  EXPECT_EQ(model.Controller().resets, 1);
  CStdStr<WCHAR> text;
  process.GetProcessText(1, text);
  EXPECT_EQ(text, CStdStr<WCHAR>(u"Restoring Default Parameters"));
  auto vantra = Make<CVantraParameterDevice>();
  ASSERT_TRUE(vantra->RestoreDefaultParameters(&process, true));
  EXPECT_EQ(model.Controller().restores, 2);
  EXPECT_EQ(model.Controller().resets, 1);
  model.Controller().resetError = kAbortReadOnly;
  EXPECT_FALSE(lirak2->RestoreDefaultParameters(&process, true));
  model.Controller().restoreError = kAbortReadOnly;
  EXPECT_FALSE(vantra->RestoreDefaultParameters(&process, true));
  EXPECT_FALSE(vantra->RestoreDefaultParameters(&process, false));
  const auto requests = presenter.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].text, CStdStr<WCHAR>(u"Failed resetting controller."));
  EXPECT_EQ(requests[1].text, CStdStr<WCHAR>(u"Failed restoring default parameters."));
  EXPECT_FALSE(report.HasReport());
}

TEST_F(DeviceTest, RemoteNetworksAndNames) {
  model.SetObject(0x1F2C, 0, {0x00, 0x09, 0x02, 0x00});  // network 2, node 9
  FakeNode& remote = model.SubNode(2, 9);
  remote.objects[{0x6065, 0}].bytes = {1, 2, 3, 4};
  auto device = Make<CTovix2ParameterDevice>();
  ASSERT_TRUE(device->SelectRemoteNetwork(255));
  EXPECT_EQ(model.Log()[0].parameters[1].second, std::vector<std::uint8_t>{0});
  std::uint32_t value = 0;
  ASSERT_TRUE(wrapper.ReadObjectData(0x6065, 0, &value, 4, nullptr));
  EXPECT_EQ(value, 0x04030201u);
  CStdStr<WCHAR> name;
  device->GetNetworkName(name);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"Slave Network"));
  model.SetObject(0x1F2C, 1, {0x00, 0x09, 0x03, 0x00});
  model.SubNode(3, 9);
  ASSERT_TRUE(device->SelectRemoteNetwork(0));
  device->GetNetworkName(name);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"Slave Network 2"));
  auto lirak2 = Make<CLirak2ParameterDevice>();
  lirak2->GetNetworkName(name);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"Network 3"));
  EXPECT_FALSE(device->SelectRemoteNetwork(7));  // no such subindex
  wrapper.ClearRoutingParameters();
  model.SetNames(u"DRIVE 2", u"LIRAK2", u"CANopen", u"CAN");
  lirak2->GetDeviceText(name);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"LIRAK2 [Node 5]"));
  model.Controller().nodeId = 0;
  model.SetAddressing(false);
  lirak2->GetDeviceText(name);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"LIRAK2"));
  wrapper.SetDisplayText(u"My Drive");
  lirak2->GetDeviceText(name);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"My Drive"));
}

TEST_F(DeviceTest, VersionsFromTheFamilyObject) {
  auto dictionary = MakeDictionary(LirakImage(0x2110, 0x2020));
  auto lirak = Make<CLirakParameterDevice>();
  std::uint16_t words[4] = {9, 9, 9, 9};
  ASSERT_TRUE(lirak->ExtractVersionFromDictionary(*dictionary, words));
  EXPECT_EQ(std::vector<int>(words, words + 4), (std::vector<int>{0x2110, 0x2020, 0, 0}));
  auto tovix = Make<CTovixParameterDevice>();
  std::uint16_t none[4] = {9, 9, 9, 9};
  EXPECT_FALSE(tovix->ExtractVersionFromDictionary(*dictionary, none));
  EXPECT_EQ(none[0], 9);
}

TEST_F(DeviceTest, VantraParameterDictionaryPasses) {
  CParameterDictionary dictionary;
  parameter_fixture::BuildPlain(dictionary, 4);
  CParameterEntry tuning = parameter_fixture::Plain(u"Tuning", 0x3302, 1, parameter_fixture::Simple(u"UINT"), u"5");
  dictionary.AddEntryCopy(&tuning);
  CParameterEntryIterator iterator(dictionary);
  int n = 0;
  for (iterator.First(); !iterator.IsDone(); iterator.Next(), ++n) iterator.Current()->SetPersistent(n != 1);
  // The controller: four plain entries of 2 or 4 bytes and the tuning output.
  model.SetObject(0x3000, 0, {7, 0});
  model.SetObject(0x3001, 0, {0, 0, 0, 0});
  model.SetObject(0x3002, 0, {9, 0});
  model.SetObject(0x3003, 0, {0, 0, 0, 0});
  model.SetObject(0x3302, 1, {5, 0});
  model.Object(0x3003, 0).readError = kAbortNoObject;
  auto device = Make<CVantraParameterDevice>();
  EXPECT_FALSE(device->ReadParameterDictionary(dictionary, &process, &running));
  EXPECT_EQ(process.GetProgressTotal(), 4u);
  std::int64_t value = 0;
  dictionary.FindEntry(0x3002, 0)->GetValue(value);
  EXPECT_EQ(value, 9);
  ASSERT_EQ(ErrorLines().size(), 1u);
  EXPECT_EQ(ErrorLines()[0].substr(0, 24), "2 0x3003/0x00 0x06020000");
  CStdStr<WCHAR> text;
  process.GetProcessText(1, text);
  EXPECT_EQ(text, CStdStr<WCHAR>(u"Reading Parameters from Device"));
  // Writing: the tuning output after the ordinary pass; the entry that is not persistent never.
  model.Object(0x3003, 0).readError = 0;
  model.ClearLog();
  ASSERT_TRUE(device->WriteParameterDictionary(dictionary, &process, &running));
  EXPECT_EQ(model.Writes(), (std::vector<std::string>{"0x3000/0x00=0700", "0x3002/0x00=0900", "0x3003/0x00=03000000",
                                                      "0x3302/0x01=0500"}));
  for (const auto& c : model.Log()) EXPECT_EQ(c.name, u"SetObject");
}
