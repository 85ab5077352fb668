// The recorder model over a resolved dictionary: what a channel may record and records, the number of
// samples per channel, and the addressing of samples in the controller's memory, hostile values
// included.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "RecorderFixture.h"

namespace {

using namespace recorder_test;

// The dictionary is declared before the recorder and therefore destroyed after it, so the entries
// the recorder resolved to outlive it. Keep this order.
struct Resolved {
  CParameterDictionary dictionary;
  CDataRecorder recorder;
  explicit Resolved(int bufferBytes = 4096) {
    BuildDictionary(dictionary, bufferBytes);
    recorder = MakeRecorder();
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and does not
    // compile in a constructor.
    EXPECT_TRUE(recorder.Resolve(&dictionary));
  }
  CParameterEntry* Entry(const std::u16string& id) { return dictionary.FindParameterEntry(id); }
  // Writes the selector entry directly, past the channel, so RecMax keeps its old value until
  // UpdateMaxNbOfSamples runs. The single digit limits it to channels 0 to 9.
  void Select(int channel, std::uint32_t value) {
    Entry(u"RecSel" + std::u16string(1, u'0' + channel))->SetValueUInt64(value);
  }
  // The -1 survives a failed read and so cannot be mistaken for a maximum of 0, which is a valid
  // result.
  std::int64_t Max() {
    std::int64_t value = -1;
    Entry(u"RecMax")->GetValue(value);
    return value;
  }
};

// Keeps the order of the entries, so the comparisons also check the order in which selections are
// offered.
std::vector<std::u16string> Ids(const std::vector<CParameterEntry*>& entries) {
  std::vector<std::u16string> ids;
  for (const CParameterEntry* entry : entries) ids.push_back(entry->GetUniqueId());
  return ids;
}

TEST(RecorderChannel, OffersSelectionsByUserLevel) {
  Resolved model;
  CRecorderChannel* channel = model.recorder.GetChannel(0);
  std::vector<CParameterEntry*> entries;
  // An empty user level lifts the restriction and offers the expert selection too. The same vector
  // serves all three calls, so the exact comparisons also show that each call replaces the former
  // content.
  channel->CollectSelectableEntries(u"", entries);
  EXPECT_EQ(Ids(entries), (std::vector<std::u16string>{u"SigA", u"SigB", u"SigExpert"}));
  channel->CollectSelectableEntries(u"ulOperator", entries);
  // The common selection lists no user level and is open to everyone; the expert one lists only
  // ulExpert.
  EXPECT_EQ(Ids(entries), (std::vector<std::u16string>{u"SigA", u"SigB"}));
  channel->CollectSelectableEntries(u"ulExpert", entries);
  EXPECT_EQ(Ids(entries), (std::vector<std::u16string>{u"SigA", u"SigB", u"SigExpert"}));
}

TEST(RecorderChannel, SelectedEntryFollowsTheSelectorValue) {
  Resolved model;
  CRecorderChannel* channel = model.recorder.GetChannel(0);
  CParameterEntry* entry = nullptr;
  EXPECT_FALSE(channel->GetSelectedEntry(entry));  // 0x0000/0 names nothing selectable

  model.Select(0, Selector(kSignalIndex, 1));
  ASSERT_TRUE(channel->GetSelectedEntry(entry));
  EXPECT_EQ(entry->GetUniqueId(), u"SigB");
  // Bits 8 to 15 are ignored.
  model.Select(0, Selector(kSignalIndex, 2) | 0xAB00);
  ASSERT_TRUE(channel->GetSelectedEntry(entry));
  EXPECT_EQ(entry->GetUniqueId(), u"SigExpert");
  // A value naming no selectable entry leaves the output alone.
  model.Select(0, Selector(kSignalIndex, 9));
  // Starts out as the SigExpert entry found before, so a refused call that cleared or replaced the
  // output would show.
  CParameterEntry* untouched = entry;
  EXPECT_FALSE(channel->GetSelectedEntry(untouched));
  EXPECT_EQ(untouched, entry);
  // The selector of channel 0 is not zero here, yet the channel does not count: being in use means
  // naming a selectable entry.
  EXPECT_EQ(model.recorder.CountSelectedChannels(), 0);

  // Selecting writes index x 65536 + subindex and refreshes the maximum.
  ASSERT_TRUE(channel->SetSelectedParameterText(u"2500", u"101"));
  std::uint64_t raw = 0;
  model.Entry(u"RecSel0")->GetValueUInt64(raw);
  // Both texts are read as hexadecimal, and only the low byte of the subindex is kept: 0x101
  // becomes 1, which gives 0x25000001.
  EXPECT_EQ(raw, Selector(kSignalIndex, 1));
  EXPECT_EQ(model.Max(), 1024);
}

TEST(RecorderChannel, MaximumSamplesShareTheMemoryBetweenChannelsInUse) {
  Resolved model;
  CRecorderChannel* channel = model.recorder.GetChannel(0);
  ASSERT_TRUE(channel->UpdateMaxNbOfSamples());
  // With no channel in use there is nothing to divide the memory by; the update still succeeds and
  // stores 0.
  EXPECT_EQ(model.Max(), 0);  // no channel in use
  model.Select(0, Selector(kSignalIndex, 0));
  ASSERT_TRUE(channel->UpdateMaxNbOfSamples());
  EXPECT_EQ(model.Max(), 1024);  // 4096 / (4 x 1)
  model.Select(1, Selector(kSignalIndex, 1));
  model.Select(2, Selector(kSignalIndex, 2));
  ASSERT_TRUE(channel->UpdateMaxNbOfSamples());
  // The division rounds down: 4096 / 12 is 341.33, so 4 bytes at the end stay unused. SigB is a
  // 16-bit value but still takes a full 4-byte slot.
  EXPECT_EQ(model.Max(), 341);  // 4096 / (4 x 3)

  CRecorderChannel unlinked;
  EXPECT_FALSE(unlinked.UpdateMaxNbOfSamples());
}

// The sample memory: M slots of 4 bytes per channel, the ring starting at S; N samples recorded.
struct Addressing {
  const char* name;
  std::int64_t maximum, recorded, start;
  std::int32_t channel, sample;
  int bufferBytes;
  bool ok;
  std::size_t offset;  // expected byte offset of the slot when ok
};

class SampleAddressing : public ::testing::TestWithParam<Addressing> {};

// Each case sets up the buffer parameters, reads one sample into SigA and writes another back
// through the same address. An accepted access must touch exactly the four bytes at the expected
// offset; a refused one must change neither the target nor the memory.
TEST_P(SampleAddressing, ReadsAndWritesOnlyTheSlotInsideTheMemory) {
  const Addressing& c = GetParam();
  Resolved model(c.bufferBytes);
  // Set by hand rather than through UpdateMaxNbOfSamples, so that a case can hold a maximum that
  // does not fit the memory.
  model.Entry(u"RecMax")->SetValue(c.maximum);
  model.Entry(u"RecCount")->SetValue(c.recorded);
  model.Entry(u"RecStart")->SetValue(c.start);
  // Fill the memory with a byte pattern so that the slot read is recognisable.
  std::vector<std::uint8_t> memory(static_cast<std::size_t>(c.bufferBytes));
  // Since 7 is odd, the pattern repeats only after 256 bytes, so a slot off by a few positions
  // gives another value. The first slot holds 1, 8, 15, 22, which reads as 0x160F0801.
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 7 + 1);
  model.Entry(u"RecBuffer")->SetValueFromData(memory.data(), static_cast<int>(memory.size()));

  CRecorderBuffer* buffer = model.recorder.GetBuffer();
  CParameterEntry* target = model.Entry(u"SigA");  // DINT: 4 bytes
  target->SetValue(-5);
  CParameterEntry* period = nullptr;
  const bool read = buffer->ReadSample(c.channel, c.sample, target, &period);
  EXPECT_EQ(read, c.ok) << c.name;
  std::int64_t value = 0;
  target->GetValue(value);
  if (!c.ok) {
    EXPECT_EQ(value, -5) << c.name;  // a refused read leaves the target alone
    target->SetValue(0x01020304);
    EXPECT_FALSE(buffer->PutSample(c.channel, c.sample, target)) << c.name;
    const std::uint8_t* data = nullptr;
    int size = 0;
    ASSERT_TRUE(model.Entry(u"RecBuffer")->GetValueData(data, size));
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), memory) << c.name;
    return;
  }
  ASSERT_EQ(period, model.Entry(u"RecPeriod"));
  std::uint32_t expected = 0;
  // Assembles the slot from its highest byte down, as the memory is little-endian. The comparison
  // is made in 32 bits because a DINT with the top bit set comes back negative.
  for (int i = 3; i >= 0; --i) expected = expected << 8 | memory[c.offset + static_cast<std::size_t>(i)];
  EXPECT_EQ(static_cast<std::uint32_t>(value), expected) << c.name;

  target->SetValue(0x0A0B0C0D);
  ASSERT_TRUE(buffer->PutSample(c.channel, c.sample, target)) << c.name;
  const std::uint8_t* data = nullptr;
  int size = 0;
  ASSERT_TRUE(model.Entry(u"RecBuffer")->GetValueData(data, size));
  std::vector<std::uint8_t> after(data, data + size);
  memory[c.offset] = 0x0D;
  memory[c.offset + 1] = 0x0C;
  memory[c.offset + 2] = 0x0B;
  memory[c.offset + 3] = 0x0A;
  // Compares the whole memory, so a write that spills into a neighbouring slot fails as well.
  EXPECT_EQ(after, memory) << c.name;
}

// Held in 64 bits so that kInt32Max + 1 in the cases below is 2147483648 and not a signed
// overflow.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// For M samples per channel the offset is channel x M x 4 + ((start + sample) mod M) x 4. With M
// 100, start 7, channel 2 and sample 5 the slot is 12, at byte 848. Channel 1 << 20 with M 1024
// gives 2^32 bytes, which 32 bits would turn into 0. The channel's whole block has to fit, not
// just the slot: in a memory of 20 bytes with M 3, channel 1 would start at byte 12 but end at 24,
// so even its first sample is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleAddressing,
    ::testing::Values(
        Addressing{"first sample", 1024, 10, 0, 0, 0, 4096, true, 0},
        Addressing{"second channel", 341, 10, 0, 1, 3, 4096, true, 341 * 4 + 12},
        Addressing{"ring wraps: S = M - 1, sample 1 is slot 0", 1024, 10, 1023, 0, 1, 4096, true, 0},
        Addressing{"ring start moves the slot", 100, 50, 7, 2, 5, 4096, true, 2 * 400 + 48},
        Addressing{"sample equal to the maximum", 10, 100, 0, 0, 10, 4096, false, 0},
        Addressing{"sample equal to the recorded count", 100, 10, 0, 0, 10, 4096, false, 0},
        Addressing{"negative sample", 1024, 10, 0, 0, -1, 4096, false, 0},
        Addressing{"most negative sample", 1024, 10, 0, 0, kInt32Min, 4096, false, 0},
        Addressing{"negative channel", 1024, 10, 0, -1, 0, 4096, false, 0},
        Addressing{"channel beyond the memory", 1024, 10, 0, 1, 0, 4096, false, 0},
        Addressing{"channel whose 32-bit offset wraps into the memory", 1024, 10, 0, 1 << 20, 0, 4096, false, 0},
        Addressing{"largest channel", 1024, 10, 0, std::numeric_limits<std::int32_t>::max(), 0, 4096, false, 0},
        Addressing{"maximum of 0 with a negative sample", 0, 10, 0, 0, -1, 4096, false, 0},
        Addressing{"maximum of 0", 0, 10, 0, 0, 0, 4096, false, 0},
        Addressing{"negative maximum", -4, 10, 0, 0, 0, 4096, false, 0},
        Addressing{"maximum larger than the memory", 2048, 10, 0, 0, 0, 4096, false, 0},
        Addressing{"maximum beyond 32 bits", kInt32Max + 1, 10, 0, 0, 0, 4096, false, 0},
        Addressing{"largest maximum", kInt32Max, kInt32Max, 0, 0, 0, 4096, false, 0},
        Addressing{"start offset near 2^32 wraps in 64 bits", 1024, 10, 0xFFFFFFFD, 0, 7, 4096, true,
                   static_cast<std::size_t>((0xFFFFFFFDLL + 7) % 1024) * 4},
        Addressing{"huge start offset wraps in 64 bits", 1024, 10, kInt32Max, 0, 5, 4096, true,
                   static_cast<std::size_t>((kInt32Max + 5) % 1024) * 4},
        Addressing{"nothing recorded", 1024, 0, 0, 0, 0, 4096, false, 0},
        Addressing{"block larger than the memory", 3, 3, 0, 0, 2, 10, false, 0},
        Addressing{"memory of exactly one block", 3, 3, 0, 0, 2, 12, true, 8},
        Addressing{"second block does not fit", 3, 3, 0, 1, 0, 20, false, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(RecorderBuffer, RefusesMissingPartsAndKeepsTextsThatOverflow) {
  Resolved model;
  CRecorderBuffer* buffer = model.recorder.GetBuffer();
  // Makes sample 0 valid, so that the refusal below comes from the null target and not from the
  // range check.
  model.Entry(u"RecMax")->SetValue(16);
  model.Entry(u"RecCount")->SetValue(16);
  EXPECT_FALSE(buffer->ReadSample(0, 0, nullptr, nullptr));
  CRecorderBuffer unresolved;
  EXPECT_FALSE(unresolved.ReadSample(0, 0, model.Entry(u"SigA"), nullptr));

  EXPECT_TRUE(buffer->SetNbOfRecordedSamplesText(u"12"));
  EXPECT_EQ(buffer->GetNbOfRecordedSamples(), 12);
  // Thirty digits exceed every integer type used here; the text is rejected as a whole and the 12
  // stays.
  EXPECT_FALSE(buffer->SetNbOfRecordedSamplesText(u"123456789012345678901234567890"));
  EXPECT_EQ(buffer->GetNbOfRecordedSamples(), 12);
  EXPECT_FALSE(buffer->SetSamplingPeriodText(u"1e999"));
  double period = 0;
  std::int32_t unit = -1;
  ASSERT_TRUE(buffer->GetSamplingPeriod(period, unit));
  // The rejected 1e999 is beyond the range of a double, so the period still has the 2 from the
  // dictionary.
  EXPECT_EQ(period, 2.0);
}

TEST(RecorderChannel, SampleTextsGoThroughTheValueHolder) {
  Resolved model;
  model.Select(0, Selector(kSignalIndex, 0));  // SigA, DINT
  CRecorderChannel* channel = model.recorder.GetChannel(0);
  ASSERT_TRUE(channel->UpdateMaxNbOfSamples());
  EXPECT_EQ(model.Max(), 1024);
  model.Entry(u"RecCount")->SetValue(4);
  // Returns the recorded count, not the maximum of 1024; valid sample numbers are then 0 to 3.
  ASSERT_EQ(channel->OpenSamples(), 4);
  ASSERT_TRUE(channel->SetSampleText(3, u"-42"));
  std::u16string value;
  std::u16string time;
  ASSERT_TRUE(channel->GetSampleText(3, value, time));
  EXPECT_EQ(value, u"-42");
  EXPECT_EQ(time, u"6.000");  // 3 x period 2
  EXPECT_FALSE(channel->GetSampleText(4, value, time));

  // Channel 1 records too, but its block (1 x 1024 x 4 bytes on) lies beyond a memory shared by one
  // channel until the maximum is updated.
  model.Select(1, Selector(kSignalIndex, 1));
  CRecorderChannel* second = model.recorder.GetChannel(1);
  // The recorded count is shared by the channels, so this one opens with 4 samples although none
  // of its slots can be reached yet.
  ASSERT_EQ(second->OpenSamples(), 4);
  EXPECT_FALSE(second->SetSampleText(0, u"7"));
  ASSERT_TRUE(second->UpdateMaxNbOfSamples());
  // Two channels share 4096 bytes as 4096 / (4 x 2), so the block of channel 1 now starts at byte
  // 2048, inside the memory.
  EXPECT_EQ(model.Max(), 512);
  EXPECT_TRUE(second->SetSampleText(0, u"7"));
  EXPECT_EQ(model.recorder.GetChannel(2)->OpenSamples(), 0);  // nothing selected
}

TEST(DataRecorder, CopiesComeOutLinkedButUnresolved) {
  Resolved model;
  model.Select(0, Selector(kSignalIndex, 0));
  CDataRecorder copy(model.recorder);
  ASSERT_EQ(copy.GetChannels().size(), 3u);
  for (const auto& channel : copy.GetChannels()) {
    EXPECT_EQ(channel->GetRecorder(), &copy);
    EXPECT_EQ(channel->GetBuffer(), copy.GetBuffer());
    EXPECT_EQ(channel->GetSelector()->GetEntry(), nullptr);
  }
  // The selection is stored in the RecSel0 entry, which the copy cannot reach before it is
  // resolved. Resolving against the same dictionary brings the selection back without another
  // write.
  EXPECT_EQ(copy.CountSelectedChannels(), 0);
  ASSERT_TRUE(copy.Resolve(&model.dictionary));
  EXPECT_EQ(copy.CountSelectedChannels(), 1);

  // A recorder whose selector names no parameter does not resolve, but the rest still does.
  CDataRecorder broken = MakeRecorder();
  broken.GetChannel(2)->GetSelector()->SetIds(u"NoSuchSelector", u"");
  EXPECT_FALSE(broken.Resolve(&model.dictionary));
  EXPECT_NE(broken.GetBuffer()->Get(CRecorderBuffer::kBuffer).GetEntry(), nullptr);
}

// The time base: total time from the samples and the period and back, and the time to the trigger from the
// share of samples before it.
TEST(RecorderBuffer, TotalTimeAndTimeDelayFollowSamplesPeriodAndPrecedingShare) {
  // The total is (samples - 1) x period, as n samples enclose n - 1 intervals: 1024 samples with
  // period 2 give 1023 x 2 = 2046. Zero samples must give 0 and not a negative time.
  struct Case {
    std::int64_t samples, period;
    double total;
  };
  const Case cases[] = {{0, 2, 0}, {1, 2, 0}, {2, 3, 3}, {1024, 2, 2046}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    Resolved model;
    model.Entry(u"RecMax")->SetValue(c.samples);
    model.Entry(u"RecPeriod")->SetValue(c.period);
    double total = -1;
    std::u16string unit;
    ASSERT_TRUE(model.recorder.GetBuffer()->GetTotalTime(total, unit));
    EXPECT_EQ(total, c.total);
  }
  Resolved model;
  CRecorderBuffer& buffer = *model.recorder.GetBuffer();
  model.Entry(u"RecMax")->SetValue(1024);
  // The way back divides by the intervals: 4092 / 1023 = 4.
  ASSERT_TRUE(buffer.SetTotalTime(4092));
  std::int64_t period = 0;
  model.Entry(u"RecPeriod")->GetValue(period);
  EXPECT_EQ(period, 4);
  EXPECT_FALSE(buffer.SetTotalTime(-1));
  model.Entry(u"RecMax")->SetValue(1);
  EXPECT_FALSE(buffer.SetTotalTime(100)) << "one sample has no period";
  model.Entry(u"RecPeriod")->GetValue(period);
  EXPECT_EQ(period, 4);

  // 1001 samples make 1000 intervals, which with the period of 4 kept from above span 4000.
  model.Entry(u"RecMax")->SetValue(1001);
  ASSERT_TRUE(buffer.SetPrecedingRatio(25));
  std::int32_t percent = -1;
  ASSERT_TRUE(buffer.GetPrecedingRatio(percent));
  EXPECT_EQ(percent, 25);
  double delay = -1;
  std::u16string unit;
  ASSERT_TRUE(buffer.GetTimeDelay(delay, unit));
  EXPECT_EQ(delay, 1000.0);  // a quarter of 1000 x 4
  // The share is a percentage, so 101 is refused and the 25 stays in place.
  EXPECT_FALSE(buffer.SetPrecedingRatio(101));
  ASSERT_TRUE(buffer.GetPrecedingRatio(percent));
  EXPECT_EQ(percent, 25);

  CRecorderBuffer unresolved;
  double total = 0;
  EXPECT_FALSE(unresolved.GetTotalTime(total, unit));
  EXPECT_FALSE(unresolved.GetTimeDelay(delay, unit));
}

TEST(RecorderChannel, ActivatesWithAnEntryAndDeactivatesSharingTheMemoryAgain) {
  Resolved model;
  CRecorderChannel* first = model.recorder.GetChannel(0);
  CRecorderChannel* second = model.recorder.GetChannel(1);
  // Unlike Select, Activate goes through the channel: it writes the selector and also refreshes
  // the maximum, so no separate update is needed before the checks on Max.
  ASSERT_TRUE(first->Activate(*model.Entry(u"SigB")));
  ASSERT_TRUE(second->Activate(*model.Entry(u"SigA")));
  EXPECT_TRUE(first->IsActive());
  std::uint64_t raw = 0;
  model.Entry(u"RecSel0")->GetValueUInt64(raw);
  EXPECT_EQ(raw, Selector(kSignalIndex, 1));
  EXPECT_EQ(model.Max(), 512);
  EXPECT_EQ(model.recorder.CountSelectedChannels(), 2);
  ASSERT_TRUE(second->Deactivate());
  EXPECT_FALSE(second->IsActive());
  // Deactivating refreshes the maximum too, and the remaining channel gets the whole memory back:
  // 512 becomes 1024.
  EXPECT_EQ(model.Max(), 1024);
  // An entry the channel does not offer leaves it inactive.
  EXPECT_FALSE(second->Activate(*model.Entry(u"RecRatio")));
  // RecRatio is in the dictionary but in neither selection, so a resolvable entry alone is not
  // enough to activate a channel.
  EXPECT_FALSE(second->IsActive());
}

}  // namespace
