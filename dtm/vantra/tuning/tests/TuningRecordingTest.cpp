// The verification's recording: ring wrap, sample types, time truncation, and controller numbers that would
// reach outside the buffer.
#include <cfloat>
#include <vector>

#include "TuningTestSupport.h"

namespace tuning_test {
namespace {

using korvel::tuning::CVerification;
using korvel::tuning::CVerificationDataSet;

// Works on the verification of the current regulator, step 0 of list type 1. The pointer is
// borrowed from the manager's list, so a test that rebuilds the list must fetch it again.
class RecordingTest : public TuningTest {
 protected:
  // The base SetUp has to run first, since it provides the manager and controller used here. A
  // failed ASSERT in SetUp keeps the test body from running, so the tests may use the pointer
  // without checking it.
  void SetUp() override {
    TuningTest::SetUp();
    controller->ScriptQuery(0x0213, 0x0C00);
    ASSERT_TRUE(manager->BuildStepList(1));
    verification = manager->GetSteps()[0]->GetVerification();
    ASSERT_NE(verification, nullptr);
  }
  // Samples n + base for the words of a ring.
  static std::vector<std::uint32_t> Ramp(std::size_t count, std::uint32_t base) {
    std::vector<std::uint32_t> words(count);
    for (std::size_t n = 0; n < count; ++n) words[n] = base + static_cast<std::uint32_t>(n);
    return words;
  }
  CVerification* verification = nullptr;
};

// Ring of 100 words, 20 samples, start index 90. Samples 0 to 9 come from words 90 to 99 and
// samples 10 to 19 from words 0 to 9, so the word is (90 + j) % 100. The bases 1000 and 5000 show
// at once if the two channels are mixed up.
TEST_F(RecordingTest, ARingReadFromItsStartWrapsToItsFirstWord) {
  controller->SetRecording(Ramp(100, 1000), Ramp(100, 5000), 0.001, 100, 20, 90, {0x3020, 2}, {0x3003, 0});
  ASSERT_TRUE(verification->ReadRecording());
  const CVerificationDataSet& data = verification->GetDataSet();
  ASSERT_EQ(data.GetChannel(0).size(), 20u);
  ASSERT_EQ(data.GetChannel(1).size(), 20u);
  for (std::size_t j = 0; j < 20; ++j) {
    const double word = static_cast<double>(j < 10 ? 90 + j : j - 10);
    EXPECT_EQ(data.GetChannel(0)[j].value, 1000 + word) << j;
    EXPECT_EQ(data.GetChannel(1)[j].value, 5000 + word) << j;
    EXPECT_EQ(data.GetChannel(0)[j].time, j) << j;
  }
  // Minimum and maximum span both channels: 1000 is word 0 of the first and 5099 word 99 of the
  // second. The peak of 1099 is the largest value of the first channel only.
  EXPECT_EQ(data.GetMinimum(), 1000);
  EXPECT_EQ(data.GetMaximum(), 5099);
  EXPECT_EQ(data.GetPeak(), 1099);
  EXPECT_EQ(data.GetEarliestTime(), 0u);
  EXPECT_EQ(data.GetLatestTime(), 19u);
  EXPECT_EQ(data.GetChannelName(0), u"Current demand");
  EXPECT_EQ(data.GetChannelName(1), u"Current actual");
  EXPECT_EQ(verification->GetName(), u"Step");
}

// The two signed rows expect the same number, so it is the unsigned row that proves the upper half
// is dropped: the low word 0x8001 is 32769. A source of unusable type or without an entry is no
// failure; the read succeeds and yields zeros.
TEST_F(RecordingTest, SamplesAreTakenByTheTypeOfTheRecordedObject) {
  struct Case {
    const char* name;
    tuning_controller::Address source;
    double expected;
  };
  // 0xFFFF8001: -32767 as a 16-bit signed, 32769 unsigned, -32767 as 32-bit signed.
  const Case cases[] = {
      {"signed 16-bit", {0x3020, 2}, -32767.0},
      {"signed 32-bit", {0x3021, 2}, static_cast<double>(static_cast<std::int32_t>(0xFFFF8001u))},
      {"unsigned 16-bit", {0x3032, 1}, 32769.0},
      {"a real gives zeros", {0x5011, 0}, 0.0},
      {"a missing object gives zeros", {0x6000, 0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller->SetRecording({0xFFFF8001u}, {0xFFFF8001u}, 0.001, 10, 1, 0, c.source, c.source);
    ASSERT_TRUE(verification->ReadRecording());
    ASSERT_EQ(verification->GetDataSet().GetChannel(0).size(), 1u);
    EXPECT_EQ(verification->GetDataSet().GetChannel(0)[0].value, c.expected);
    EXPECT_EQ(verification->GetDataSet().GetChannel(1)[0].value, c.expected);
  }
}

TEST_F(RecordingTest, TimesAreTruncatedMilliseconds) {
  struct Case {
    double period;
    std::vector<std::uint32_t> times;
  };
  const Case cases[] = {
      {0.0001, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
      {0.001, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {0.0025, {0, 2, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 30, 32, 35, 37, 40, 42, 45, 47, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    controller->SetRecording(Ramp(21, 0), Ramp(21, 0), c.period, 21, 21, 0, {0x3020, 2}, {0x3000, 0});
    ASSERT_TRUE(verification->ReadRecording());
    std::vector<std::uint32_t> times;
    for (const auto& point : verification->GetDataSet().GetChannel(0)) times.push_back(point.time);
    EXPECT_EQ(times, c.times);
  }
}

// The numbers come from the controller and are checked before any sample is taken. Two rings of
// 512 words of four bytes fill 4096 bytes exactly, which is why 512 passes and 513 does not. The
// start index must lie below the ring length, so 99 is the last one allowed for a ring of 100.
TEST_F(RecordingTest, NumbersThatReachOutsideTheBufferAreRefusedAndLeaveNoPoints) {
  struct Case {
    const char* name;
    std::uint16_t ring, count, start;
    double period;
    bool accepted;
  };
  const Case cases[] = {
      {"start index at the ring length", 100, 10, 100, 0.001, false},
      {"start index far beyond", 10, 5, 65535, 0.001, false},
      {"count above the ring length", 10, 11, 0, 0.001, false},
      {"huge count", 512, 65535, 0, 0.001, false},
      {"two rings beyond the buffer", 513, 1, 0, 0.001, false},
      {"no ring", 0, 1, 0, 0.001, false},
      {"two rings filling the buffer", 512, 512, 511, 0.001, true},
      {"nothing recorded", 100, 0, 0, 0.001, true},
      {"a period without finite times", 512, 512, 0, DBL_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller->SetRecording(Ramp(c.ring, 1), Ramp(c.ring, 1), c.period, c.ring, c.count, c.start, {0x3020, 2},
                             {0x3000, 0});
    EXPECT_EQ(verification->ReadRecording(), c.accepted);
    const CVerificationDataSet& data = verification->GetDataSet();
    EXPECT_EQ(data.GetChannel(0).size(), c.accepted ? c.count : 0u);
    EXPECT_EQ(data.GetChannel(1).size(), c.accepted ? c.count : 0u);
    // With no points the extremes keep their starting values, minimum above maximum. Code that
    // draws an axis from them has to test for an empty set first.
    if (!c.accepted || c.count == 0) {
      EXPECT_EQ(data.GetMinimum(), DBL_MAX);
      EXPECT_EQ(data.GetMaximum(), -DBL_MAX);
    }
  }
}

// The first read fills the set so that the second has something to clear; otherwise old points
// could pass for the result of a failed read.
TEST_F(RecordingTest, AFailedReadLeavesTheDataSetEmptyAndFailsTheVerification) {
  controller->SetRecording(Ramp(10, 1), Ramp(10, 1), 0.001, 10, 10, 0, {0x3020, 2}, {0x3000, 0});
  ASSERT_TRUE(verification->ReadRecording());
  controller->FailAccess(3);  // the ring length
  EXPECT_FALSE(verification->ReadRecording());
  EXPECT_TRUE(verification->GetDataSet().IsEmpty());
  ASSERT_EQ(BoxTexts().size(), 1u);
  // rfind with position 0 tests only whether the text begins this way, which leaves the reason
  // after the colon open.
  EXPECT_EQ(BoxTexts()[0].rfind(u"Failed reading parameters!\nRecorder ring length: ", 0), 0u);
}

// Fills the set directly, without a controller. The sample 150 fits in the first byte of the
// buffer, and 150 * 0.01 with two decimals reads 1.50 A. The scaling is set after the fill, so it
// must act when the text is made and not when samples are stored.
TEST_F(RecordingTest, ThePeakTextUsesTheScalingOfTheUnit) {
  CVerificationDataSet data;
  CVerificationDataSet::Recording recording;
  recording.buffer.assign(4096, 0);
  recording.buffer[0] = 150;
  recording.ringLength = 2;
  recording.count = 1;
  recording.sampleType[0] = recording.sampleType[1] = korvel::parameters::kTypeInteger16;
  ASSERT_TRUE(data.Fill(recording));
  data.SetScaling(u"A", 0.01, 2);
  EXPECT_EQ(data.GetPeakText(), u"1.50 A");
  // Too few bytes for the second ring: refused.
  recording.buffer.resize(8);
  // Two rings of two words need 16 bytes, and 8 hold only the first. The refusal must also drop
  // the sample from the earlier fill.
  EXPECT_FALSE(data.Fill(recording));
  EXPECT_TRUE(data.IsEmpty());
}

}  // namespace
}  // namespace tuning_test
