// A modal tool window of the device DTM (tuning, diagnostics, firmware update) holds the update loop: while
// one is open nothing of the loop reaches the controller behind the parent channel, a refresh the frame
// starts or stops meanwhile only decides what happens after it, and the loop resumes when the last one
// closes. On a manual clock: the loop's period passes without real waiting. A tool window takes the
// controller connection from the DTM object and gives it back.
#include "dtm/vantra/core/ParameterConnections.h"
#include "dtm/vantra/exchange/ExchangeCommunicationModel.h"
#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "platform/system/clock.h"
#include "platform/uitest/harness.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

namespace vantra_core_tests {
namespace {

const char kController[] =
    "5002/01=2:0102\n5002/02=2:0304\n5002/03=2:0506\n5002/04=2:0708\n"
    "2001/00=2:0037\n2003/01=1:05\n3000/00=2:1234\n";

class ModalTool : public CoreRig {
 protected:
  void StartLoop() {
    CParameterConnectionManager* connections = Device().GetParameterConnections();
    ASSERT_NE(connections, nullptr);
    connections->SetClock(&clock_);
    ASSERT_TRUE(Device().SetRefreshRate(1000));
    ASSERT_TRUE(Device().StartRefresh());
    connections->GetUpdateThread()->SetPause(0);
  }
  // The loop's requests arrive while the clock passes its periods.
  bool LoopSends() {
    const int before = ParentCommands();
    return korvel::uitest::WaitFor(
        [&] {
          clock_.Advance(1000);
          return ParentCommands() > before;
        },
        10000);
  }
  void TearDown() override {
    if (impl_ && impl_->GetVantraDeviceType() != nullptr) {
      Device().StopRefresh();
      if (Device().GetParameterConnections() != nullptr) Device().GetParameterConnections()->SetClock(nullptr);
    }
    CoreRig::TearDown();
  }
  korvel::system::ManualClock clock_{1000};
};

TEST_F(ModalTool, WhileAToolIsOpenTheUpdateLoopSendsNothingAndResumesWhenTheLastCloses) {
  Start(kController);
  if (HasFatalFailure()) return;
  StartLoop();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(LoopSends());

  // Two tools, one opened from the other; the frame restarts the refresh meanwhile.
  Device().OnModalToolOpened();
  Device().OnModalToolOpened();
  EXPECT_TRUE(Device().IsModalToolOpen());
  EXPECT_TRUE(Device().IsConnectionIdle());
  const int held = ParentCommands();
  EXPECT_TRUE(Device().StartRefresh());
  for (int period = 0; period < 20; ++period) clock_.Advance(1000);
  EXPECT_EQ(ParentCommands(), held) << "nothing of the loop while a tool is open";
  EXPECT_TRUE(Device().IsStoppedRefresh());
  Device().OnModalToolClosed();
  EXPECT_TRUE(Device().IsStoppedRefresh()) << "one tool is still open";
  for (int period = 0; period < 5; ++period) clock_.Advance(1000);
  EXPECT_EQ(ParentCommands(), held);

  Device().OnModalToolClosed();
  EXPECT_FALSE(Device().IsModalToolOpen());
  EXPECT_FALSE(Device().IsStoppedRefresh());
  EXPECT_TRUE(LoopSends());
  // A closing notification too many changes nothing.
  Device().OnModalToolClosed();
  EXPECT_FALSE(Device().IsModalToolOpen());
}

TEST_F(ModalTool, ARefreshStoppedWhileAToolIsOpenStaysStoppedAfterIt) {
  Start(kController);
  if (HasFatalFailure()) return;
  StartLoop();
  if (HasFatalFailure()) return;
  Device().OnModalToolOpened();
  EXPECT_TRUE(Device().StopRefresh());
  Device().OnModalToolClosed();
  EXPECT_TRUE(Device().IsStoppedRefresh());
  const int before = ParentCommands();
  for (int period = 0; period < 5; ++period) clock_.Advance(1000);
  EXPECT_EQ(ParentCommands(), before);
}

// A tool closes the connection it gave back only while the update loop is idle: not while the loop runs,
// again once it stopped (the stop waits for a cycle under way).
TEST_F(ModalTool, TheConnectionIsIdleOnlyWhileTheUpdateLoopIsStopped) {
  Start(kController);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Device().IsConnectionIdle()) << "no loop started yet";
  StartLoop();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(LoopSends());
  EXPECT_FALSE(Device().IsConnectionIdle());
  ASSERT_TRUE(Device().StopRefresh());
  EXPECT_TRUE(Device().IsConnectionIdle());
  const int stopped = ParentCommands();
  for (int period = 0; period < 5; ++period) clock_.Advance(1000);
  EXPECT_EQ(ParentCommands(), stopped);
  ASSERT_TRUE(Device().StartRefresh());
  EXPECT_FALSE(Device().IsConnectionIdle());
}

// The connection a tool takes: an open one is used as it is; one a suspension took away is given back for
// the tool and taken away again on a release that asks for it; the frame is told with `tellFrame`.
TEST_F(ModalTool, AToolTakesTheConnectionAndGivesBackOnlyTheOneItOpened) {
  Start(kController);
  if (HasFatalFailure()) return;
  const struct {
    const char* what;
    bool suspended, close, tellFrame;
    bool openAfterRelease;
  } cases[] = {
      {"connected, told", false, true, true, true},
      {"connected, not told", false, true, false, true},
      {"suspended, closed again", true, true, true, false},
      {"suspended, kept open", true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.suspended) ASSERT_TRUE(Impl().Suspend(true, false));
    ASSERT_EQ(Device().IsVirtualDeviceOpen(), !c.suspended);
    project_.ClearCalls();
    EXPECT_TRUE(Device().AcquireConnection(false, c.tellFrame));
    EXPECT_TRUE(Device().IsVirtualDeviceOpen());
    EXPECT_EQ(project_.Calls(u"RequestStopRefresh").size(), c.tellFrame ? 1u : 0u);
    EXPECT_TRUE(Device().ReleaseConnection(c.close, c.tellFrame));
    EXPECT_EQ(Device().IsVirtualDeviceOpen(), c.openAfterRelease);
    EXPECT_EQ(project_.Calls(u"RequestStartRefresh").size(), c.tellFrame ? 1u : 0u);
    if (!Device().IsVirtualDeviceOpen()) ASSERT_TRUE(Impl().Resume(false, false));
    // A second release closes nothing the acquire did not open.
    EXPECT_TRUE(Device().ReleaseConnection(true, false));
    EXPECT_TRUE(Device().IsVirtualDeviceOpen());
  }
}

// The communication a tool hands to its parameter processes is the device type's one, for as long as the
// device type lives: it reaches the controller while the connection is open, nothing while a suspension took
// it away, and the controller again once the connection is back.
TEST_F(ModalTool, TheParameterProcessesReachTheControllerThroughTheDeviceTypesCommunication) {
  Start(kController);
  if (HasFatalFailure()) return;
  IExportImportCommunicationModel* option = Device().GetDeviceOption();
  ASSERT_NE(option, nullptr);
  const auto reaches = [&] {
    ExchangeDeviceHandle handle = nullptr;
    CStdStr<WCHAR> name;
    return option->GetDeviceHandle(handle) && handle != nullptr && option->GetVirtualDeviceName(name) &&
           name == u"SERVO";
  };
  EXPECT_TRUE(reaches());
  ASSERT_TRUE(Impl().Suspend(true, false));
  EXPECT_FALSE(reaches());
  ASSERT_TRUE(Impl().Resume(false, false));
  EXPECT_EQ(Device().GetDeviceOption(), option);
  EXPECT_TRUE(reaches());
}

// The closing step after a release: it takes away the connection an acquire opened and a release kept
// open, nothing else, and nothing while a tool still holds the connection.
TEST_F(ModalTool, TheClosingStepTakesAwayOnlyATooledConnectionThatTheReleaseKeptOpen) {
  Start(kController);
  if (HasFatalFailure()) return;
  const struct {
    const char* what;
    bool suspended, releaseFirst, close;
    bool closes, openAfter;
  } cases[] = {
      {"opened for the tool, kept open by the release", true, true, false, true, false},
      {"opened for the tool, closed by the release", true, true, true, true, false},
      {"open before the tool", false, true, false, true, true},
      {"still held by the tool", true, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.suspended) ASSERT_TRUE(Impl().Suspend(true, false));
    ASSERT_TRUE(Device().AcquireConnection(false, false));
    if (c.releaseFirst) ASSERT_TRUE(Device().ReleaseConnection(c.close, false));
    EXPECT_EQ(Device().CloseConnection(), c.closes);
    EXPECT_EQ(Device().IsVirtualDeviceOpen(), c.openAfter);
    // A second closing step finds nothing left to close.
    if (c.closes) {
      EXPECT_TRUE(Device().CloseConnection());
      EXPECT_EQ(Device().IsVirtualDeviceOpen(), c.openAfter);
    } else {
      ASSERT_TRUE(Device().ReleaseConnection(true, false));
    }
    if (!Device().IsVirtualDeviceOpen()) ASSERT_TRUE(Impl().Resume(false, false));
  }
}

TEST_F(ModalTool, WithoutAConnectionToHaveOrWithoutADtmObjectTheAcquireFails) {
  Start(kController, false);
  if (HasFatalFailure()) return;
  EXPECT_FALSE(Device().IsVirtualDeviceOpen());
  project_.ClearCalls();
  EXPECT_FALSE(Device().AcquireConnection(false, true));
  EXPECT_TRUE(project_.Calls(u"RequestStopRefresh").empty());
  CDtmVantraDeviceTypeImpl alone;
  EXPECT_FALSE(alone.AcquireConnection(false, true));
  EXPECT_FALSE(alone.ReleaseConnection(true, true));
  EXPECT_FALSE(alone.CloseConnection());
}

}  // namespace
}  // namespace vantra_core_tests
