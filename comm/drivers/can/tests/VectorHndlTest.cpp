#include <gtest/gtest.h>

#include <chrono>

#include "CanTestSupport.h"
#include "comm/drivers/can/ZubVectorHndl.h"
#include "platform/system/clock.h"

namespace korvel::comm::test {
namespace {

using namespace korvel::testing;

// Vector reports remote frames with the flag 0x10.
class VectorPort : public CHandlePort<CZubVectorHndl> {
 public:
  explicit VectorPort(CZubVectorHndl& handle) : CHandlePort<CZubVectorHndl>(handle, XL_CAN_MSG_FLAG_REMOTE_FRAME) {}
};

// The first channel with a transceiver, switched to the rate after the open (Open takes the driver's).
const CanChannelSteps<CZubVectorHndl> kVectorSteps{[](CZubVectorHndl& handle, DWORD rate) {
                                                     std::vector<std::unique_ptr<CVectorDeviceInfo>> list;
                                                     return handle.EnumerateBoards(list) && !list.empty() &&
                                                            handle.SelectBoard(list[0].get()) && handle.Open(u"") &&
                                                            handle.SetBaudRate(rate, 0);
                                                   },
                                                   [](CZubVectorHndl& handle) {
                                                     if (handle.IsOpen()) handle.Close();
                                                   }};

class VectorHndlTest : public ::testing::Test {
 protected:
  std::vector<std::unique_ptr<CVectorDeviceInfo>> Enumerate(CZubVectorHndl& handle) {
    std::vector<std::unique_ptr<CVectorDeviceInfo>> list;
    EXPECT_TRUE(handle.EnumerateBoards(list));
    return list;
  }

  void OpenChannel(CZubVectorHndl& handle, std::size_t index = 0) {
    const auto list = Enumerate(handle);
    ASSERT_GT(list.size(), index);
    ASSERT_TRUE(handle.SelectBoard(list[index].get()));
    ASSERT_TRUE(handle.Open(u"ignored"));
  }

  ProviderPath m_path{Providers::Complete};
  CFakeCanControl m_fake{CZubVectorHndl::kLibraryName};
};

TEST_F(VectorHndlTest, CanOpenTrafficAtEverySwitchableRate) {
  const std::vector<DWORD> rates(std::begin(kCanSwitchableRates), std::end(kCanSwitchableRates));
  RunScenarioAtRates<CZubVectorHndl, VectorPort>(m_fake, rates, kVectorSteps);
}

TEST_F(VectorHndlTest, ChannelsWithoutTransceiverAreNotOffered) {
  CZubVectorHndl handle;
  const auto list = Enumerate(handle);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->GetName(), CStdStr<WCHAR>(u"Vector_Loop Channel 1"));
  EXPECT_EQ(list[0]->GetChannelNames(), (CDeviceChannelNames{u"CAN0"}));
  EXPECT_EQ(list[1]->GetChannelName(), CStdStr<WCHAR>(u"Bench Channel 3"));
  EXPECT_EQ(list[1]->GetChannelNames(), (CDeviceChannelNames{u"CAN1"}));
}

TEST_F(VectorHndlTest, OpenTakesTheDriversRateAndRefusedRatesKeepIt) {
  m_fake.SetOption("nodeBitRate", 500000);
  CZubVectorHndl handle;
  OpenChannel(handle);
  EXPECT_EQ(handle.GetBaudRate(), 500000u);
  VectorPort port(handle);
  korvel::testing::CCanOpenTestClient client(port, korvel::testing::kFakeNodeId, 50);
  std::vector<std::uint8_t> value;
  for (DWORD refused : {DWORD{100000}, DWORD{10000}}) {
    EXPECT_FALSE(handle.SetBaudRate(refused, 0));
    EXPECT_EQ(m_fake.ChannelBitRate(), 500000u);
    EXPECT_TRUE(client.Upload(0x1000, 0, value));  // still running at the previous rate
  }
}

TEST_F(VectorHndlTest, RemoteFramesNeedNoDataButDataFramesDo) {
  CZubVectorHndl handle;
  EXPECT_FALSE(handle.Write(0x181, FALSE, 1, nullptr, 0));
  EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorNotOpen);
  OpenChannel(handle);
  EXPECT_FALSE(handle.Write(0x605, FALSE, 8, nullptr, 0));
  ASSERT_TRUE(handle.Write(0x705, TRUE, 1, nullptr, 0));
  EXPECT_TRUE(m_fake.Sent().back().rtr);
  CanReadOut guard;  // the guarding answer
  ASSERT_TRUE(handle.ReadFiltered(0x705, 0, 100, &guard.id, &guard.remote, &guard.dlc, &guard.data, &guard.length));
  EXPECT_EQ(guard.remote, 0);
  EXPECT_EQ(guard.length, 1u);
  m_fake.Inject(CanFrame{0x705, true, 0, {}});
  CanReadOut request;
  ASSERT_TRUE(handle.ReadFiltered(0x705, XL_CAN_MSG_FLAG_REMOTE_FRAME, 100, &request.id, &request.remote, &request.dlc,
                                  &request.data, &request.length));
  EXPECT_EQ(request.remote, 16);
  EXPECT_EQ(request.data, nullptr);
}

// A read of an empty queue looks again every millisecond of the handle's clock until its time-out: five
// seconds pass on the clock, none in real time.
TEST_F(VectorHndlTest, AReadOfAnEmptyQueueEndsAtItsTimeOutOnTheHandlesClock) {
  CZubVectorHndl handle;
  OpenChannel(handle);
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  handle.SetClock(&clock);
  const auto start = std::chrono::steady_clock::now();
  CanReadOut out;
  EXPECT_FALSE(handle.ReadFiltered(0x181, 0, 5000, &out.id, &out.remote, &out.dlc, &out.data, &out.length));
  EXPECT_EQ(clock.Current(), 5000u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(VectorHndlTest, CloseForgetsThePortUnlessOnlyTheDriverStaysOpen) {
  CZubVectorHndl handle;
  OpenChannel(handle);
  m_fake.SetOption("deactivateFails", 1);
  EXPECT_TRUE(handle.Close());
  EXPECT_FALSE(handle.IsOpen());
  m_fake.SetOption("deactivateFails", 0);
  OpenChannel(handle);
  m_fake.SetOption("closeDriverFails", 1);
  EXPECT_FALSE(handle.Close());
  EXPECT_TRUE(handle.IsOpen());
}

TEST_F(VectorHndlTest, RecoverRestartsABusOffChannelAndPurgeFlushes) {
  CZubVectorHndl handle;
  OpenChannel(handle);
  m_fake.Inject(CanFrame{0x181, false, 1, {1}});
  m_fake.SetOption("busStatus", XL_CHIPSTAT_BUSOFF);
  const long activations = m_fake.Option("activations");
  ASSERT_TRUE(handle.Purge());
  EXPECT_EQ(m_fake.Option("activations"), activations + 1);
  EXPECT_EQ(m_fake.Option("flushes"), 1);

  // A channel of hardware type 57 is flushed without asking for the chip state first.
  CZubVectorHndl other;
  OpenChannel(other, 1);
  const long requests = m_fake.Option("chipStateEvents");
  ASSERT_TRUE(other.Purge());
  EXPECT_EQ(m_fake.Option("chipStateEvents"), requests);
}

TEST_F(VectorHndlTest, EveryFailedLibraryCallIsReportedAndTheHandleStaysUsable) {
  ForEveryFailingCall<CZubVectorHndl, VectorPort>(m_fake, kVectorSteps);
}

class VectorHndlWithoutLibraryTest : public ::testing::TestWithParam<Providers> {};

TEST_P(VectorHndlWithoutLibraryTest, ReportsNotLoadedAndKeepsItsLibraryFreeOperations) {
  UseProviders(GetParam());
  CZubVectorHndl handle;
  EXPECT_FALSE(handle.IsLibraryAvailable());
  std::vector<std::unique_ptr<CVectorDeviceInfo>> list;
  EXPECT_FALSE(handle.EnumerateBoards(list));
  EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorNotAvailable);
  CVectorDeviceInfo record;
  record.SetVectorNames(u"Vector_A", u"A");
  EXPECT_TRUE(handle.SelectBoard(&record));
  EXPECT_EQ(handle.GetChannelName(), CStdStr<WCHAR>(u"A"));
  EXPECT_TRUE(handle.ReleaseBoard());
  EXPECT_FALSE(handle.Open(u""));
}

INSTANTIATE_TEST_SUITE_P(AbsentOrIncomplete, VectorHndlWithoutLibraryTest,
                         ::testing::Values(Providers::None, Providers::Incomplete), ProvidersName);

}  // namespace
}  // namespace korvel::comm::test
