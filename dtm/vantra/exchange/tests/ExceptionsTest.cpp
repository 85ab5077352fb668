// The exceptions on their own (what each claims, what it writes in which order, its steps) and the
// version converters (the queue search, the value tables, the report records).
#include <gtest/gtest.h>

#include <memory>

#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/InputOutputParameterException.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterDataConverter.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/ParameterExceptions.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "testing/exchange/ControllerImages.h"
#include "testing/exchange/ExchangeFakes.h"
#include "testing/parameter_fixture/ParameterFixture.h"

using namespace korvel::exchange;
using namespace korvel::testing;

namespace {

using TestImport = StubFileProcess<CParameterImport>;

class ExceptionTest : public ::testing::Test {
 protected:
  ExceptionTest() {
    wrapper.SetCommunicationModel(&model);
    process.SetCallback(&callback);
    process.SetProgressTotal(100);
  }
  // Claims the entries of `dictionary` in walk order; the ones nobody claimed.
  int Offer(CParameterException& exception, CObjectDictionary& dictionary) {
    int unclaimed = 0;
    std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
    for (bool more = walker->First(); more; more = walker->Next()) {
      if (!exception.CatchObject(walker->Current())) ++unclaimed;
    }
    return unclaimed;
  }
  // The deferred writes of `exception`, counting the steps on from `first` into `steps`.
  bool WriteDeferred(CParameterException& exception, std::uint32_t first = 0) {
    steps = first;
    return exception.WriteDeferred(&process, steps, &running);
  }

  std::uint32_t steps = 0;
  RunningFlag running{TRUE};
  FakeCommunicationModel model;
  CExportImportCommunicationWrapper wrapper;
  CParameterExportImportReportHandling report;
  RecordingCallback callback;
  TestImport process;
};

std::vector<ImageObject> Configuration(std::initializer_list<const char*> values) {
  std::vector<ImageObject> objects;
  std::uint8_t sub = 1;
  for (const char* v : values) objects.push_back({0x2070, sub++, kTypeUInt16, kAccessRW, v, "Input Function"});
  return objects;
}

}  // namespace

// Before a subindex receives a value, the subindex that holds it in the controller moves to the
// smallest free value.
TEST_F(ExceptionTest, InputConfigurationConflictsAreMovedAside) {
  LoadController(model, Configuration({"4", "5", "6"}));
  auto dictionary = MakeDictionary(Configuration({"5", "5", "6"}));
  dictionary->FindEntry(0x2070, 2)->SetValueFromText(u"7");
  dictionary->FindEntry(0x2070, 3)->SetValueFromText(u"4");
  CLirak2InputOutputParameterException exception(&wrapper, &report);
  EXPECT_EQ(Offer(exception, *dictionary), 0);
  EXPECT_EQ(exception.GetClaimedCount(), 3u);
  ASSERT_TRUE(WriteDeferred(exception, 10));
  EXPECT_EQ(steps, 13u);
  EXPECT_EQ(model.Writes(),
            (std::vector<std::string>{"0x2070/0x02=0000", "0x2070/0x01=0500", "0x2070/0x02=0700", "0x2070/0x03=0400"}));
  EXPECT_EQ(model.Controller().safeStates, 1);
  EXPECT_EQ(callback.Progress(), (std::vector<unsigned>{110, 120, 130, 130}));
  EXPECT_EQ(exception.GetClaimedCount(), 0u);
}

TEST_F(ExceptionTest, InputConfigurationWithoutAFreeValueOrUnreadable) {
  // The controller's sixteen subindexes hold every value 0 to 15: subindex 1 cannot take the value of
  // subindex 2, the others are written.
  std::vector<ImageObject> held;
  std::vector<ImageObject> wanted;
  for (int v = 0; v < 16; ++v) {
    const auto sub = static_cast<std::uint8_t>(v + 1);
    held.push_back({0x2070, sub, kTypeUInt16, kAccessRW, std::to_string(v), "In"});
    wanted.push_back({0x2070, sub, kTypeUInt16, kAccessRW, std::to_string(v == 0 ? 1 : v), "In"});
  }
  LoadController(model, held);
  auto dictionary = MakeDictionary(wanted);
  CLirak2InputOutputParameterException exception(&wrapper, &report);
  Offer(exception, *dictionary);
  EXPECT_FALSE(WriteDeferred(exception));
  const auto writes = model.Writes();
  ASSERT_EQ(writes.size(), 15u);
  EXPECT_EQ(writes.front(), "0x2070/0x02=0100");
  EXPECT_EQ(steps, 16u);
  EXPECT_EQ(callback.Progress().size(), 15u + 1u);

  // A subindex whose value cannot be read takes no part in the check.
  FakeCommunicationModel other;
  wrapper.SetCommunicationModel(&other);
  LoadController(other, Configuration({"4", "5", "6"}));
  other.Object(0x2070, 2).readError = kAbortNoObject;
  auto second = MakeDictionary(Configuration({"5", "7", "6"}));
  Offer(exception, *second);
  EXPECT_TRUE(WriteDeferred(exception));
  EXPECT_EQ(other.Writes(), (std::vector<std::string>{"0x2070/0x01=0500", "0x2070/0x02=0700", "0x2070/0x03=0600"}));
  wrapper.SetCommunicationModel(&model);
}

TEST_F(ExceptionTest, PlainInputEntriesStopAtTheFirstFailureButCountEveryStep) {
  const std::vector<ImageObject> plain = {{0x2071, 1, kTypeUInt16, kAccessRW, "1", "A"},
                                          {0x2071, 2, kTypeUInt16, kAccessRW, "2", "B"},
                                          {0x2078, 0, kTypeUInt16, kAccessRW, "3", "C"}};
  LoadController(model, plain);
  model.Object(0x2071, 2).writeError = kAbortReadOnly;
  auto dictionary = MakeDictionary(plain);
  CLirakInputOutputParameterException exception(&wrapper, &report);
  Offer(exception, *dictionary);
  EXPECT_FALSE(WriteDeferred(exception));
  EXPECT_EQ(model.Writes(), std::vector<std::string>{"0x2071/0x01=0100"});
  EXPECT_EQ(steps, 3u);
  ASSERT_EQ(report.GetNetworks()[0]->objectErrors.size(), 1u);
  EXPECT_EQ(report.GetNetworks()[0]->objectErrors[0]->value, CStdStr<WCHAR>(u"0x0002"));
  // With the running flag cleared nothing is written, the steps still rise, the claim is gone.
  Offer(exception, *dictionary);
  running.store(FALSE);
  model.ClearLog();
  WriteDeferred(exception);
  EXPECT_TRUE(model.Log().empty());
  EXPECT_EQ(steps, 3u);
  EXPECT_EQ(exception.GetClaimedCount(), 0u);
}

TEST_F(ExceptionTest, ClaimsOfTheOrderedAndSkippedExceptions) {
  auto dictionary = MakeDictionary(LirakImage(0x2110, 0x2000));
  CSkippedParameterException skipped(&wrapper, &report);
  Offer(skipped, *dictionary);
  EXPECT_EQ(skipped.GetClaimedCount(), 2u);  // 0x1003/0 and 0x1010/1
  CConfigurationDateTimeException dateTime(&wrapper, &report, 0x1020);
  Offer(dateTime, *dictionary);
  EXPECT_EQ(dateTime.GetClaimedCount(), 2u);
  CLirak2RegAndSensorConfigurationException regulation(&wrapper, &report);
  Offer(regulation, *dictionary);
  EXPECT_EQ(regulation.GetClaimedCount(), 6u);  // 0x2210/2, 0x607F, 0x6081, 0x6402, 0x6410/3, 0x6410/4
  CLirakCommunicationParameterException communication(&wrapper, &report);
  Offer(communication, *dictionary);
  EXPECT_EQ(communication.GetClaimedCount(), 4u);
  // Without a wrapper only the skipped exception answers true.
  CLirak2RegAndSensorConfigurationException orphan(nullptr, &report);
  Offer(orphan, *dictionary);
  EXPECT_FALSE(WriteDeferred(orphan));
  EXPECT_EQ(steps, 6u);
  EXPECT_TRUE(WriteDeferred(skipped));
  EXPECT_EQ(steps, 2u);
  EXPECT_TRUE(model.Log().empty());
}

TEST_F(ExceptionTest, BrontalMotorAndSensorOrder) {
  CParameterDictionary dictionary;
  auto add = [&](std::uint16_t index, std::uint8_t sub, const char16_t* value) {
    const CParameterEntry entry = parameter_fixture::Plain(u"P", index, sub, parameter_fixture::Simple(u"DINT"), value);
    dictionary.AddEntryCopy(&entry);
  };
  add(0x3000, 1, u"0");
  add(0x3000, 2, u"3");
  add(0x3000, 3, u"7");
  add(0x3010, 1, u"11");
  add(0x6402, 0, u"12");
  add(0x6080, 0, u"13");
  add(0x6085, 0, u"14");
  for (const auto& [index, sub] :
       {std::pair{0x3000, 1}, {0x3000, 2}, {0x3000, 3}, {0x3010, 1}, {0x6402, 0}, {0x6080, 0}, {0x6085, 0}}) {
    model.SetObject(static_cast<std::uint16_t>(index), static_cast<std::uint8_t>(sub), {0, 0, 0, 0});
  }
  CBrontalMotorSensorParameterException exception(&wrapper, &report);
  CParameterEntryIterator iterator(dictionary);
  for (iterator.First(); !iterator.IsDone(); iterator.Next()) EXPECT_TRUE(exception.CatchParameter(iterator.Current()));
  ASSERT_TRUE(WriteDeferred(exception));
  // 0x3000/1 is already 0: not written first, but written back (0) after the motor data.
  EXPECT_EQ(model.Writes(),
            (std::vector<std::string>{"0x3000/0x02=01000000", "0x3000/0x03=00000000", "0x3010/0x01=0B000000",
                                      "0x6402/0x00=0C000000", "0x3000/0x01=00000000", "0x3000/0x02=03000000",
                                      "0x3000/0x03=07000000", "0x6080/0x00=0D000000", "0x6085/0x00=0E000000"}));
  EXPECT_EQ(steps, 7u);
}

TEST_F(ExceptionTest, AxisDataWrittenAsZeroThenWithItsValue) {
  const auto image = Tovix2Image();
  LoadController(model, image);
  auto dictionary = MakeDictionary(image);
  CAxisDataException exception(&wrapper, &report);
  Offer(exception, *dictionary);
  EXPECT_EQ(exception.GetClaimedCount(), 4u);
  ASSERT_TRUE(WriteDeferred(exception));
  EXPECT_EQ(model.Writes(),
            (std::vector<std::string>{"0x5280/0x01=0000", "0x5281/0x01=0000", "0x5280/0x01=0C00", "0x5281/0x01=2200"}));
  EXPECT_EQ(steps, 4u);
}

// ---- version converters ------------------------------------------------------------------------------

namespace {

std::vector<std::uint16_t> Steps(const CParameterDataConverterQueue& queue) {
  std::vector<std::uint16_t> starts;
  for (const auto* c : queue.converters) starts.push_back(c->GetOlderVersion());
  return starts;
}

}  // namespace

TEST(ConverterQueue, ShortestQueueBetweenVersions) {
  CLirak2ParameterDevice lirak2;
  std::vector<CParameterDataConverter*> converters;
  for (const auto& c : lirak2.GetConverters()) converters.push_back(c.get());
  const std::uint16_t v2033[4] = {0x2033}, v2121[4] = {0x2121}, v2110[4] = {0x2110};
  CParameterDataConverterQueue queue;
  ASSERT_TRUE(FindConverterQueue(converters, v2033, v2121, queue));
  EXPECT_EQ(Steps(queue), (std::vector<std::uint16_t>{0x2033, 0x2101, 0x2120}));
  EXPECT_EQ(queue.direction, kConvertUpgrade);
  ASSERT_TRUE(FindConverterQueue(converters, v2033, v2110, queue));
  EXPECT_EQ(Steps(queue), (std::vector<std::uint16_t>{0x2033, 0x2101}));
  ASSERT_TRUE(FindConverterQueue(converters, v2110, v2033, queue));
  EXPECT_EQ(Steps(queue), (std::vector<std::uint16_t>{0x2101, 0x2033}));
  EXPECT_EQ(queue.direction, kConvertDowngrade);
  ASSERT_TRUE(FindConverterQueue(converters, v2121, v2033, queue));
  EXPECT_EQ(Steps(queue), (std::vector<std::uint16_t>{0x2120, 0x2101, 0x2033}));
  EXPECT_FALSE(FindConverterQueue(converters, v2121, v2121, queue));
}

TEST(Converters, ValueTablesRoundingAndLimits) {
  CParameterExportImportReportHandling report;
  auto dictionary = MakeDictionary(Lirak2Image(0x2033));
  auto set = [&](std::uint16_t index, std::uint8_t sub, const char16_t* text) {
    dictionary->FindEntry(index, sub)->SetValueFromText(text);
  };
  auto get = [&](std::uint16_t index, std::uint8_t sub) {
    std::uint16_t value = 0;
    dictionary->FindEntry(index, sub)->GetValueData(2, &value);
    return value;
  };
  auto image = Lirak2Image(0x2033);
  image.push_back({0x60F6, 1, kTypeUInt16, kAccessRW, "1000", "Current Gain 1"});
  image.push_back({0x60F6, 2, kTypeUInt16, kAccessRW, "2", "Current Gain 2"});
  dictionary = MakeDictionary(image);
  set(0x2001, 0, u"7");
  set(0x60FB, 1, u"100");
  set(0x60FB, 2, u"1100");
  set(0x60FB, 4, u"32");
  CParameterDataConverter_2033hTo2100h first;
  first.SetReportHandling(&report);
  ASSERT_TRUE(first.Convert(*dictionary, kConvertUpgrade));
  EXPECT_EQ(get(0x2001, 0), 7);
  EXPECT_EQ(get(0x60F6, 1), 275);
  EXPECT_EQ(get(0x60F6, 2), 1);  // 0.55 rounds up
  EXPECT_EQ(get(0x60FB, 1), 200);
  EXPECT_EQ(get(0x60FB, 2), 32767);  // 35200 is limited
  EXPECT_EQ(get(0x60FB, 4), 1);      // 0.5 rounds up
  EXPECT_EQ(get(0x60F9, 2), 800);
  ASSERT_TRUE(first.Convert(*dictionary, kConvertDowngrade));
  EXPECT_EQ(get(0x2001, 0), 6);
  EXPECT_EQ(get(0x60F9, 1), 800);
  EXPECT_FALSE(first.Convert(*dictionary, 3));
  // Each changed value is one record; the downgrade back to the old text removes it.
  const auto& conversions = report.GetNetworks()[0]->objectConversions;
  bool found60FB2 = false;
  for (const auto& c : conversions) {
    if (c->index == 0x60FB && c->subIndex == 2) {
      found60FB2 = true;
      EXPECT_EQ(c->oldValue, CStdStr<WCHAR>(u"0x044C"));
      EXPECT_EQ(c->newVersion, 0x2033);
    }
    EXPECT_FALSE(c->index == 0x60F9 && c->subIndex == 1);
  }
  EXPECT_TRUE(found60FB2);

  // The resolution of sensor type 3 with 4 pole pairs is 24 (factor 1).
  CParameterDataConverter_2101hTo2110h second;
  set(0x2210, 2, u"3");
  set(0x60FB, 1, u"1000");
  ASSERT_TRUE(second.Convert(*dictionary, kConvertUpgrade));
  EXPECT_EQ(get(0x60FB, 1), 24);  // 1000 x 100.53 / (32000 pi / 24)
  std::uint32_t r = 0;
  set(0x2210, 2, u"9");  // above 3: the controller's own sensor type is asked, and there is none
  EXPECT_FALSE(second.Convert(*dictionary, kConvertUpgrade));

  // Regulation gains only with a regulation mode; the feed forwards always; the note every time.
  CParameterDataConverter_2120hTo2121h third;
  third.SetReportHandling(&report);
  set(0x2220, 0, u"0");
  set(0x60FB, 3, u"300");
  set(0x60FB, 5, u"2");
  ASSERT_TRUE(third.Convert(*dictionary, kConvertUpgrade));
  EXPECT_EQ(get(0x60FB, 3), 300);
  EXPECT_EQ(get(0x60FB, 5), 128);
  set(0x2220, 0, u"1");
  ASSERT_TRUE(third.Convert(*dictionary, kConvertUpgrade));
  EXPECT_EQ(get(0x60FB, 3), 100);
  EXPECT_EQ(report.GetNetworks()[0]->remarks.size(), 2u);
  (void)r;
  CObjectDictionary empty;
  EXPECT_FALSE(third.Convert(empty, kConvertUpgrade));
}

TEST(Converters, DeviceConvertsByTheControllersVersion) {
  FakeCommunicationModel model;
  CExportImportCommunicationWrapper wrapper;
  wrapper.SetCommunicationModel(&model);
  CParameterExportImportReportHandling report;
  CLirakParameterDevice device;
  device.SetCommunicationWrapper(&wrapper);
  device.SetReportHandling(&report);
  model.Controller().versions[0] = 0x2110;
  auto image = LirakImage(0x2033, 0x2000);
  auto dictionary = MakeDictionary(image);
  dictionary->FindEntry(0x60FB, 2)->SetValueFromText(u"100");
  const std::uint16_t file[4] = {0x2033, 0, 0, 0};
  ASSERT_TRUE(device.ConvertParameters(*dictionary, file));
  std::uint16_t value = 0;
  dictionary->FindEntry(0x60FB, 2)->GetValueData(2, &value);
  EXPECT_NE(value, 100);
  EXPECT_EQ(report.GetNetworks()[0]->oldVersion, 0x2033);
  EXPECT_EQ(report.GetNetworks()[0]->newVersion, 0x2110);
  EXPECT_TRUE(report.HasReport());
  // The controller's own version finds no queue: nothing is converted or recorded.
  CParameterExportImportReportHandling quiet;
  device.SetReportHandling(&quiet);
  const std::uint16_t same[4] = {0x2110, 0, 0, 0};
  EXPECT_TRUE(device.ConvertParameters(*dictionary, same));
  EXPECT_TRUE(quiet.GetNetworks().empty());
  // A dictionary without the first step's objects fails the conversion.
  CObjectDictionary empty;
  EXPECT_FALSE(device.ConvertParameters(empty, file));
  ASSERT_EQ(quiet.GetNetworks()[0]->objectErrors.size(), 1u);
  const auto& error = *quiet.GetNetworks()[0]->objectErrors[0];
  EXPECT_EQ(error.kind, 4);
  EXPECT_EQ(error.index, 0xFFFF);
  EXPECT_EQ(error.errorDescription, CStdStr<WCHAR>(u"Failed Converting  Parameters!"));
  // A controller that does not answer its version: the same failure.
  model.FailCommand(1);
  EXPECT_FALSE(device.ConvertParameters(*dictionary, file));
  EXPECT_EQ(quiet.GetNetworks()[0]->objectErrors.size(), 2u);
}
