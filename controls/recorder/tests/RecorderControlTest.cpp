// The data recorder control against the test device DTM serving the reference description's dictionary and
// recorder: binding, the three status connections and their notifications, the read of the recorded data,
// the two acquisition threads on the manual clock, the curves, and pushes from the DTM's thread while the
// user-interface thread loads a description and an acquisition thread reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "RecorderTestSupport.h"
#include "controls/recorder/DataRecorderControlImpl.h"
#include "controls/recorder/RecorderMessages.h"
#include "controls/recorder/RecorderViewModel.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"
#include "platform/system/clock.h"
#include "platform/text/codec.h"

using korvel::system::ManualClock;
using namespace korvel::recorder;

namespace {

using namespace recorder_test;

using Message = std::tuple<UINT, WPARAM, LPARAM>;

// The view without its window: what is posted waits in a queue until the test's user-interface thread
// pumps it.
class QueueView : public CRecorderViewModel {
 public:
  // The poster runs on whichever thread posts, so it queues under the lock. It answers true, so
  // the sender sees a message that was posted.
  QueueView() {
    SetPoster([this](UINT message, WPARAM w, LPARAM l) {
      std::lock_guard guard(lock);
      queue.emplace_back(message, w, l);
      return true;
    });
  }
  // Handles what is queued (and what that posts) and returns it in order.
  std::vector<Message> Pump() {
    // One message is taken per turn and the loop ends on an empty queue, so messages posted while
    // handling are handled in the same call.
    std::vector<Message> handled;
    for (;;) {
      Message next;
      {
        // The guard ends with this block, before HandleMessage runs. Handling may post again, and
        // the poster takes the same non-recursive mutex, so holding it would deadlock.
        std::lock_guard guard(lock);
        if (queue.empty()) return handled;
        next = queue.front();
        queue.pop_front();
      }
      handled.push_back(next);
      HandleMessage(std::get<0>(next), std::get<1>(next), std::get<2>(next));
    }
  }
  // Empties the queue without handling anything, so the view does not react. The single trigger
  // test uses it to look at the acquisition thread's messages alone.
  std::vector<Message> Taken() {
    std::lock_guard guard(lock);
    std::vector<Message> taken(queue.begin(), queue.end());
    queue.clear();
    return taken;
  }
  int loadedCount = 0;

 protected:
  void OnRecorderLoaded() override { ++loadedCount; }

 private:
  // Guards the queue, which the DTM's thread and the acquisition threads fill while the test's
  // thread empties it.
  std::mutex lock;
  std::deque<Message> queue;
};

class RecorderControl : public ::testing::Test {
 protected:
  // View and control are made known to each other, and both acquisition threads get the manual
  // clock before a test can start them.
  void SetUp() override {
    control.SetRecorderView(&view);
    view.SetRecorderControl(&control);
    control.GetContinuousThread().SetClock(&clock);
    control.GetSingleTriggerThread().SetClock(&clock);
  }
  // What can still post is ended first: the DTM's pushes, then the acquisition, then the
  // connections. The view lets go of the control last.
  void TearDown() override {
    Answer(u"PushThread", 0);
    control.StopAcquisition();
    control.GetConnectionManager()->DisconnectAll();
    view.SetRecorderControl(nullptr);
  }

  void Answer(const std::u16string& word, LONG value) { device.Answer(word, value); }
  void Text(const std::u16string& word, const std::u16string& text) { device.Text(word, text); }
  std::vector<std::u16string> LogOf(const std::u16string& prefix) { return device.LogOf(prefix); }
  // The control interface is set before Init runs. The string Init fills is not looked at; the
  // result is what the tests check.
  bool Init() {
    control.SetControlInterface(shell);
    CComBSTR call;
    return control.Init(u"recorder", &call, dtm);
  }
  // An ASSERT in this helper leaves the helper, not the test that called it. The closing Pump
  // handles what going online posted, so later checks start from an empty queue.
  void GoOnline() {
    ASSERT_TRUE(control.Connect());
    ASSERT_TRUE(control.StartRefresh());
    ASSERT_TRUE(control.SetOnline());
    view.Pump();
  }
  // A push of the DTM's thread for a connected status object.
  bool Push(WORD index, std::vector<BYTE> bytes) {
    // The update runs on the calling thread, with the byte count taken from the vector so that a
    // test can send a wrong length. An object without a connection gives false.
    CViewConnectedParameter* connection = control.GetConnectionManager()->FindByObject(0, index);
    return connection != nullptr &&
           connection->Update(static_cast<ULONG>(bytes.size()), bytes.data(), 1.0, 0.0, std::u16string());
  }
  // Counts since the log was last cleared, so a test clears it before the step it measures.
  int BufferReads() { return static_cast<int>(LogOf(u"Model.ReadValue 2400/0").size()); }

  // The order of these members matters: dtm and shell are copied from device, and control,
  // declared last, is destroyed first, while the view, clock and device it was given still exist.
  TestDevice device;
  IUnknown* dtm = device.dtm;
  CComObject<TestControl>* shell = device.shell;
  ManualClock clock{1000};
  QueueView view;
  CDataRecorderControlImpl control;
};

TEST_F(RecorderControl, InitWithoutTheDtmsRecorderFailsAndLoadsNothing) {
  Answer(u"NoDataRecorder", 1);
  EXPECT_FALSE(Init());
  EXPECT_TRUE(LogOf(u"GetDataRecorder").empty());
  EXPECT_TRUE(LogOf(u"ConnectParameter").empty());
  // The view's dictionary and recorder are looked at under its data lock, here and in the tests
  // below.
  korvel::CLockGuard guard(view.DataLock());
  EXPECT_EQ(view.GetCurrentDictionary()->FindEntry(0x2400, 0), nullptr);
  EXPECT_FALSE(view.IsRecorderLoaded());
}

TEST_F(RecorderControl, InitConnectsTheThreeStatusObjectsWithTheirPrioritiesAndLoadsTheRecorder) {
  ASSERT_TRUE(Init());
  // Each line ends with the priority: 1 for 0x5018, 5 for the other two.
  EXPECT_EQ(LogOf(u"Model.AddView"), (std::vector<std::u16string>{u"Model.AddView 2001/0 5", u"Model.AddView 5018/0 1",
                                                                  u"Model.AddView 5019/0 5"}));
  EXPECT_TRUE(view.IsRecorderLoaded());
  EXPECT_EQ(view.loadedCount, 1);
  EXPECT_EQ(BufferReads(), 1);
}

TEST_F(RecorderControl, DamagedImagesFromTheDtmLeaveTheEarlierData) {
  ASSERT_TRUE(Init());
  const std::string image = RecorderImage();
  struct Case {
    const char* what;
    const char16_t* word;
    std::u16string text;
  };
  const Case cases[] = {
      {"a recorder image cut short", u"DataRecorder", Chars(image.substr(0, image.size() / 2))},
      {"a dictionary image cut short", u"DictionaryImage", Chars(ReadFile(REFERENCE_DICTIONARY_IMAGE).substr(0, 100))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text(c.word, c.text);
    // The word is a plain pointer, so one side is made a string to compare the text and not the
    // addresses. It picks the load that belongs to the damaged image.
    EXPECT_FALSE(c.word == std::u16string(u"DataRecorder") ? control.LoadRecorderDescription()
                                                           : control.LoadParameterDictionary());
    korvel::CLockGuard guard(view.DataLock());
    // Two channels and entry 0x2400 are what Init loaded; a load that cleared the old data before
    // checking the new image would fail here.
    EXPECT_EQ(view.GetCurrentRecorder()->GetChannels().size(), 2U);
    EXPECT_NE(view.GetCurrentDictionary()->FindEntry(0x2400, 0), nullptr);
    EXPECT_TRUE(view.IsRecorderLoaded());
  }
  // The description still reaches the dictionary's entries: the data read as before.
  EXPECT_TRUE(view.ReadRecordedData());
}

TEST_F(RecorderControl, ReadsTheRecordedDataInItsOrderWithEntriesReadTwice) {
  ASSERT_TRUE(Init());
  // Init has already read the data once, and those reads must not count.
  fdt_test::ClearLog(dtm);
  ASSERT_TRUE(view.ReadRecordedData());
  std::vector<std::u16string> expected;
  for (WORD index : {0x2403, 0x2401, 0x2402, 0x2410, 0x2411, 0x2420, 0x2421, 0x2422, 0x2423, 0x2424, 0x2403, 0x2401,
                     0x2402, 0x2405, 0x2404, 0x2400, 0x4121}) {
    expected.push_back(u"Model.ReadValue " + Address(index));
  }
  std::vector<std::u16string> reads;
  // Cuts the last field off each log line, leaving the call and the address, so the order is
  // compared without the rest.
  for (const std::u16string& line : LogOf(u"Model.ReadValue")) reads.push_back(line.substr(0, line.rfind(u' ')));
  EXPECT_EQ(reads, expected);
}

TEST_F(RecorderControl, StatusNotificationsOnlyStoreAndPost) {
  ASSERT_TRUE(Init());
  GoOnline();
  view.Pump();
  fdt_test::ClearLog(dtm);
  struct Case {
    const char* what;
    WORD index;
    std::vector<BYTE> bytes;
    std::vector<Message> handled;  // in the order the view handles them
    int bufferReads;
  };
  // The cases build on one another through the connection's state: the repeated status is silent
  // because the case before sent it, and the end object triggers a read only on going from 1 to 0.
  // Reordering them changes what is expected.
  const Case cases[] = {
      {"a new status", kRecorderStatusObject, {0x01, 0x00}, {{kRecorderUpdate, 1, 0}}, 0},
      {"the same status again", kRecorderStatusObject, {0x01, 0x00}, {}, 0},
      {"a status of three bytes", kRecorderStatusObject, {0x03, 0x00, 0x00}, {}, 0},
      {"the end object set", kRecordingEndObject, {0x01, 0x00}, {}, 0},
      {"the end object cleared",
       kRecordingEndObject,
       {0x00, 0x00},
       {{kReadRecordedData, 0, 0}, {kRecordingEnded, 0, 0}, {kRecorderUpdate, 1, 1}},
       1},
      {"the end object cleared again", kRecordingEndObject, {0x00, 0x00}, {}, 0},
      {"the end object set to another value", kRecordingEndObject, {0x02, 0x00}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fdt_test::ClearLog(dtm);
    Push(c.index, c.bytes);
    // Nothing is read on the DTM's thread: the read waits for the view.
    EXPECT_EQ(BufferReads(), 0);
    // Pump comes before the second count, because the read happens while the view handles the
    // queued messages.
    EXPECT_EQ(view.Pump(), c.handled);
    EXPECT_EQ(BufferReads(), c.bufferReads);
  }
  // The bytes come low byte first, so 01 00 is 1. The three-byte status with 3 did not replace it.
  EXPECT_EQ(view.GetLastStatus(), 1U);
}

TEST_F(RecorderControl, AdjustmentWithoutAVersionDoesNothing) {
  ASSERT_TRUE(Init());
  GoOnline();
  fdt_test::ClearLog(dtm);
  // Version 0 is refused before the DTM is called at all. With 0x120 the three views are added
  // again and the recorder is fetched once.
  EXPECT_FALSE(control.DoAdjustment(0, 3, 1, 0x100, u"", u""));
  EXPECT_TRUE(fdt_test::LogLines(dtm).empty());
  EXPECT_TRUE(control.DoAdjustment(0x120, 3, 1, 0x100, u"", u""));
  EXPECT_EQ(LogOf(u"Model.AddView").size(), 3U);
  EXPECT_EQ(LogOf(u"GetDataRecorder").size(), 1U);
}

// Waits until the thread sits in its pause, then checks how long it waits.
void ExpectPause(ManualClock& clock, std::uint64_t milliseconds) {
  // Without this wait the test could advance the clock before the thread has set its deadline. The
  // difference is what is left of the pause: started at 1000 with a deadline of 1100, it is 100.
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_EQ(clock.NextDeadline() - clock.Current(), milliseconds);
}

TEST_F(RecorderControl, SingleTriggerPollsUntilTheRecorderStopsThenEnds) {
  ASSERT_TRUE(Init());
  GoOnline();
  view.Taken();
  // The status reads give 1, 1 and 0: two poll pauses of 100, then the closing pause of 500,
  // taking the clock from 1000 to 1700.
  Text(Word(u"Sequence.", kRecorderStatusObject), u"1,1,0");
  fdt_test::ClearLog(dtm);
  CSingleTriggerModeThread& thread = control.GetSingleTriggerThread();
  ASSERT_TRUE(thread.StartOnce());
  ExpectPause(clock, 100);
  clock.Advance(100);
  ExpectPause(clock, 100);
  clock.Advance(100);
  ExpectPause(clock, 500);
  // One millisecond short of the deadline the thread must still be running; the next Advance
  // completes the pause.
  clock.Advance(499);
  EXPECT_TRUE(thread.IsRunning());
  clock.Advance(1);
  thread.StopIfRunning();
  EXPECT_EQ(LogOf(u"Model.WriteValue"), (std::vector<std::u16string>{u"Model.WriteValue 5017/0 2"}));
  // One status read for each value of the sequence, and as many buffer reads. The view's queue is
  // not pumped here, so these reads are not the view's doing.
  EXPECT_EQ(LogOf(u"Model.ReadValue 5018/0").size(), 3U);
  EXPECT_EQ(BufferReads(), 3);
  const std::vector<Message> expected = {{kRecorderUpdate, 1, 0}, {kRecorderUpdate, 1, 1}, {kRecorderUpdate, 1, 1},
                                         {kRecorderUpdate, 1, 0}, {kRecorderUpdate, 1, 1}, {kRecorderUpdate, 1, 1}};
  EXPECT_EQ(view.Taken(), expected);
  EXPECT_EQ(view.GetStatusSlot(), 0U);
}

TEST_F(RecorderControl, ContinuousModeRestartsTheRecorderAfterTheFinishedPause) {
  ASSERT_TRUE(Init());
  GoOnline();
  // The status goes 1, 0, 1: a poll pause of 100, the finished pause of 500, then a new recording
  // with a poll pause of 100 again.
  Text(Word(u"Sequence.", kRecorderStatusObject), u"1,0,1");
  fdt_test::ClearLog(dtm);
  CContinuousModeThread& thread = control.GetContinuousThread();
  ASSERT_TRUE(thread.StartOnce());
  ExpectPause(clock, 100);
  clock.Advance(100);
  ExpectPause(clock, 500);
  // Counts the writes to 0x5017 since the log was cleared, whatever value they carry.
  const auto starts = [&] {
    int count = 0;
    for (const std::u16string& line : LogOf(u"Model.WriteValue 5017/0")) count += line.empty() ? 0 : 1;
    return count;
  };
  EXPECT_EQ(starts(), 1);
  clock.Advance(500);
  // Waiting for the next pause first makes sure the second start has been written before it is
  // counted.
  ExpectPause(clock, 100);
  EXPECT_EQ(starts(), 2);
  thread.StopIfRunning();
  // Stopping the continuous mode writes nothing itself.
  EXPECT_EQ(starts(), 2);
  // The trigger conditions and the preceding share were written back before the first start, and kept.
  EXPECT_EQ(control.GetParameterBackup().size(), 6U);
}

TEST_F(RecorderControl, ContinuousModePausesWhileOffline) {
  ASSERT_TRUE(Init());
  GoOnline();
  CContinuousModeThread& thread = control.GetContinuousThread();
  Text(Word(u"Sequence.", kRecorderStatusObject), u"1");
  ASSERT_TRUE(thread.StartOnce());
  ExpectPause(clock, 100);
  // The thread sits in its pause while the control goes offline and the log is cleared, so no
  // cycle can slip a line in between.
  ASSERT_TRUE(control.SetOffline());
  fdt_test::ClearLog(dtm);
  for (int cycle = 0; cycle < 3; ++cycle) {
    clock.Advance(100);
    ExpectPause(clock, 100);
  }
  // Offline: no start is written, no status is read, and each cycle waits its poll period.
  EXPECT_TRUE(LogOf(u"Model.WriteValue").empty());
  EXPECT_TRUE(LogOf(u"Model.ReadValue 5018/0").empty());
  thread.StopIfRunning();
}

// The selector value of a channel recording `entry`.
std::uint32_t Selector(const CParameterEntry& entry) {
  // The index fills the upper 16 bits and the subindex the lower ones: 0x2401/0 gives 0x24010000.
  return static_cast<std::uint32_t>(entry.GetIndex()) << 16 | entry.GetSubIndex();
}
void SetNumber(CParameterDictionary& dictionary, WORD index, std::uint32_t value) {
  CParameterEntry* entry = dictionary.FindEntry(index, 0);
  ASSERT_NE(entry, nullptr);
  const int size = entry->GetSize(korvel::parameters::kUnitBytes);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // Writes low byte first: 131072 becomes 00 00 02 00. A narrower entry drops the high bytes and a
  // wider one keeps zeros; stopping at four avoids shifting a 32-bit value by 32 or more.
  for (int i = 0; i < size && i < 4; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  ASSERT_TRUE(entry->SetValueFromData(bytes.data(), size));
}

TEST_F(RecorderControl, CurvesHoldEverySampleReadWithinTheBuffer) {
  ASSERT_TRUE(Init());
  struct Case {
    const char* what;
    std::uint32_t maximum, recorded, start;
    std::size_t bufferBytes;
    std::size_t expected;
  };
  // Two channels of 4-byte slots need maximum * 8 bytes: 131072 gives exactly 1 MiB and 512 gives
  // 4096. With 1000 bytes both curves stay empty, and 900 recorded samples are cut to the 512
  // slots.
  const Case cases[] = {
      // The largest value a parameter holds (1 MiB): two channels of 131072 samples.
      {"the largest recording", 131072, 131072, 7, 1024 * 1024, 131072},
      {"a ring that wrapped", 512, 512, 500, 4096, 512},
      {"more recorded than the buffer holds", 512, 900, 0, 4096, 512},
      {"a buffer shorter than announced", 512, 512, 0, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    korvel::CLockGuard guard(view.DataLock());
    CParameterDictionary& dictionary = *view.GetCurrentDictionary();
    CParameterEntry* velocity = dynamic_cast<CParameterEntry*>(dictionary.FindEntryByUniqueId(u"P_ProfileVelocity"));
    CParameterEntry* current = dynamic_cast<CParameterEntry*>(dictionary.FindEntryByUniqueId(u"P_MaxCurrent"));
    ASSERT_NE(velocity, nullptr);
    ASSERT_NE(current, nullptr);
    SetNumber(dictionary, 0x2410, Selector(*velocity));
    SetNumber(dictionary, 0x2411, Selector(*current));
    SetNumber(dictionary, 0x2403, c.maximum);
    SetNumber(dictionary, 0x2404, c.recorded);
    SetNumber(dictionary, 0x2405, c.start);
    // A sampling period of 2, which is why the times are checked against 2.0 * i.
    SetNumber(dictionary, 0x2401, 2);
    // Channel 1 a ramp, channel 2 a square wave, each in its block of slots.
    std::vector<std::uint8_t> buffer(c.bufferBytes);
    // Stops at the end of the buffer as well: 1000 bytes take 250 slots of channel 1.
    for (std::uint32_t slot = 0; slot < c.maximum && (slot + 1) * 4 <= buffer.size(); ++slot) {
      // Turns a slot back into its sample number. Adding the maximum keeps the unsigned difference
      // from going below zero: with 512 slots and start 500, slot 500 holds sample 0 and slot 0
      // holds sample 12.
      const std::uint32_t sample = (slot + c.maximum - c.start % c.maximum) % c.maximum;
      buffer[slot * 4] = static_cast<std::uint8_t>(sample);
      buffer[slot * 4 + 1] = static_cast<std::uint8_t>(sample >> 8);
      // Channel 2's block follows all of channel 1's slots, at byte 2048 for 512 slots. Its value
      // changes every 16 samples.
      const std::size_t second = (static_cast<std::size_t>(c.maximum) + slot) * 4;
      if (second + 4 <= buffer.size()) buffer[second] = (sample / 16) % 2 != 0 ? 100 : 0;
    }
    CParameterEntry* raw = dictionary.FindEntry(0x2400, 0);
    ASSERT_NE(raw, nullptr);
    // The bytes as they came from the controller, of whatever length.
    CParameterValue* value = raw->GetActualValue();
    ASSERT_TRUE(value->AllocateData(static_cast<int>(buffer.size())));
    ASSERT_TRUE(value->SetData(static_cast<int>(buffer.size()), buffer.data()));
    const std::vector<CRecorderViewModel::Curve> curves = view.CollectCurves();
    ASSERT_EQ(curves.size(), 2U);
    EXPECT_EQ(curves[0].values.size(), c.expected);
    EXPECT_EQ(curves[1].values.size(), c.expected);
    // The checks below index into the curves, which are empty in this case.
    if (c.expected == 0) continue;
    // One flag for the whole curve, so a fault does not report up to 131072 failures. The ramp has
    // two bytes, so sample 65536 is 0 again.
    bool ramp = true;
    for (std::size_t i = 0; i < curves[0].values.size() && ramp; ++i) {
      ramp = curves[0].values[i] == static_cast<double>(i % 65536) && curves[0].times[i] == 2.0 * i;
    }
    EXPECT_TRUE(ramp);
    EXPECT_EQ(curves[1].values[15], 0.0);
    EXPECT_EQ(curves[1].values[16], 100.0);
  }
}

TEST_F(RecorderControl, ConfigurationIsAppliedOnlyWhenTheDtmTakesIt) {
  ASSERT_TRUE(Init());
  GoOnline();
  std::vector<CParameterEntry*> entries;
  // The entries are pointers into the view's dictionary, so the lock is held over both passes.
  korvel::CLockGuard guard(view.DataLock());
  entries.push_back(view.GetCurrentDictionary()->FindEntry(0x2401, 0));
  // The value is written and the request made whether the DTM accepts (1) or refuses (0); only the
  // result differs.
  for (LONG answer : {1, 0}) {
    Answer(u"ParameterDictionary2", answer);
    fdt_test::ClearLog(dtm);
    EXPECT_EQ(control.ApplyRecorderConfiguration(entries), answer == 1);
    EXPECT_EQ(LogOf(u"Model.WriteValue 2401/0").size(), 1U);
    EXPECT_EQ(LogOf(u"ParameterDictionary2Request").size(), 1U);
  }
}

// The DTM pushes the end object from its own thread (its value passes through 0 again and again) while the
// user-interface thread loads the recorder description and an acquisition thread reads: nothing waits for
// anything that waits for it.
TEST_F(RecorderControl, PushesFromTheDtmsThreadWhileLoadingAndAcquiringEndWithoutAHang) {
  // No expectation names the hang: a deadlock would show as a test that does not end. How many
  // pushes arrive depends on timing, so they are not counted.
  ASSERT_TRUE(Init());
  GoOnline();
  Text(Word(u"Sequence.", kRecorderStatusObject), u"1");
  // The test does not advance the clock itself, so the thread's pauses rely on the clock stepping.
  clock.SetStepping(true, 1);
  ASSERT_TRUE(control.GetSingleTriggerThread().StartOnce());
  Answer(u"PushThread", 1);
  for (int round = 0; round < 20; ++round) {
    EXPECT_TRUE(control.LoadRecorderDescription());
    view.Pump();
  }
  // The pushes end first, then the acquisition, and the last Pump handles what both had still
  // queued.
  Answer(u"PushThread", 0);
  control.StopAcquisition();
  view.Pump();
  EXPECT_TRUE(view.IsRecorderLoaded());
}

}  // namespace
