// The archive images that cross to the data recorder control and the frame: golden images derived by
// hand from the layouts (channel, the three trigger kinds, a trigger condition, a user level list and a
// small recorder), written byte for byte and read back; truncated and hostile images fail cleanly.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "RecorderFixture.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/description/UserLevels.h"
#include "platform/archive/archive.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using recorder_test::Ref;

// Builders of the hand-derived images.
class Image {
 public:
  Image& I32(std::int32_t value) {
    for (int i = 0; i < 4; ++i)
      m_bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    return *this;
  }
  Image& F64(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) m_bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
  }
  // The archive's wide string: the marker FF FE FF, a length byte, then UTF-16LE.
  Image& Str(const std::u16string& text) {
    m_bytes.insert(m_bytes.end(), {0xFF, 0xFE, 0xFF, static_cast<std::uint8_t>(text.size())});
    for (const char16_t c : text) {
      m_bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
      m_bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return *this;
  }
  // Labels without texts: the language, then no labels and no descriptions.
  Image& NoLabels() { return Str(u"").I32(0).I32(0); }
  // A parameter reference without member: identifier, empty member name, no member record.
  Image& Reference(const std::u16string& id) { return Str(id).Str(u"").I32(0); }
  // A value never typed or filled: no type, no data, no reference, scaling 1 and 0, no decimals, three
  // empty texts, format 0.
  Image& EmptyValue() { return I32(0).I32(0).I32(0).F64(1.0).F64(0.0).I32(0).Str(u"").Str(u"").Str(u"").I32(0); }
  // A condition value of a new condition: text, attribute identifier, parameter, present value.
  Image& EmptyConditionValue() { return Str(u"").Str(u"").Reference(u"").I32(1).EmptyValue(); }
  Image& Append(const Image& other) {
    m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
    return *this;
  }
  const Bytes& bytes() const { return m_bytes; }

 private:
  Bytes m_bytes;
};

template <class T>
Bytes Store(T& object) {
  return korvel::archive::StoreToBytes([&](CArchive& ar) { object.Serialize(ar); });
}

template <class T>
bool Load(const Bytes& bytes, T& object) {
  return korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

Bytes StoreTriggers(CTriggerGroup& group) {
  return korvel::archive::StoreToBytes([&](CArchive& ar) { group.SerializeTriggers(ar); });
}

bool LoadTriggers(const Bytes& bytes, CTriggerGroup& group, CArchiveException::Cause* cause = nullptr) {
  return korvel::archive::LoadFromBytes(
      bytes, [&](CArchive& ar) { group.SerializeTriggers(ar); }, cause);
}

CRecorderChannel GoldenChannel(std::int32_t number) {
  CRecorderChannel channel;
  channel.Set(u"c1", number, CLabels(), Ref(u"sel"));
  channel.AddSelectionId(u"s1");
  CParameterSelection selection;
  selection.SetUniqueId(u"s1");
  selection.AddParameter(Ref(u"p1"));
  selection.AddUserLevel(u"ul");
  channel.AddSelection(selection);
  return channel;
}

Image GoldenChannelImage(std::int32_t number) {
  Image image;
  image.I32(number).Str(u"c1").NoLabels().I32(1).Reference(u"sel");
  image.I32(1).Str(u"s1");                                            // selection identifiers
  image.I32(1).Str(u"s1").I32(1).Reference(u"p1").I32(1).Str(u"ul");  // one selection
  return image;
}

TEST(RecorderImage, ChannelMatchesTheGoldenImageAndReadsBack) {
  CRecorderChannel channel = GoldenChannel(2);
  const Image golden = GoldenChannelImage(2);
  EXPECT_EQ(Store(channel), golden.bytes());
  CRecorderChannel read;
  ASSERT_TRUE(Load(golden.bytes(), read));
  EXPECT_EQ(Store(read), golden.bytes());
  EXPECT_EQ(read.GetNumber(), 2);
  EXPECT_EQ(read.GetSelector()->GetUniqueId(), u"sel");
  ASSERT_EQ(read.GetSelections().size(), 1u);
  EXPECT_TRUE(read.GetSelections()[0]->HasUserLevel(u"ul"));
}

// A trigger of each kind, as a group's trigger list.
void FillGoldenTriggers(CTriggerGroup& group) {
  auto* plain = new CTrigger;
  plain->Set(u"t", CLabels());
  group.AddTrigger(plain);

  auto* channel = new CTriggerChannel;
  CTriggerMode mode;
  mode.Set(u"m", CLabels());
  channel->AddMode(mode);
  channel->GetChannel().SetChannelId(u"c1");
  group.AddTrigger(channel);

  auto* parameter = new CTriggerParameter;
  CTriggerConfiguration configuration;
  CTriggerAttribute attribute;
  attribute.Set(u"a", CLabels(), u"edit");
  configuration.AddAttributeIfMissing(attribute);
  parameter->SetConfiguration(configuration);
  parameter->SetConditionalSupportId(u"sup");
  parameter->GetParameter() = Ref(u"p1");
  group.AddTrigger(parameter);
}

Image GoldenTriggersImage() {
  Image image;
  image.I32(3);
  // CTrigger: no configuration, no support, empty support identifier, no modes; identifier, labels.
  image.Str(u"CTrigger").I32(0).I32(0).Str(u"").I32(0).Str(u"t").NoLabels();
  // CTriggerChannel: one mode without configuration; the channel identifier.
  image.Str(u"CTriggerChannel").I32(0).I32(0).Str(u"").I32(1).Str(u"m").I32(0).NoLabels().Str(u"c1");
  // CTriggerParameter: a configuration of one attribute (no value holder, empty parameter and channel
  // references) and no conditions; the support identifier; the source parameter.
  image.Str(u"CTriggerParameter").I32(1);
  image.I32(1).Str(u"a").NoLabels().I32(0).I32(0).I32(1).Reference(u"").I32(1).Str(u"");
  image.I32(0);
  image.I32(0).Str(u"sup").I32(0).Reference(u"p1");
  return image;
}

TEST(TriggerImage, EachKindMatchesTheGoldenImageAndReadsBack) {
  CTriggerGroup group;
  FillGoldenTriggers(group);
  const Image golden = GoldenTriggersImage();
  EXPECT_EQ(StoreTriggers(group), golden.bytes());

  CTriggerGroup read;
  ASSERT_TRUE(LoadTriggers(golden.bytes(), read));
  ASSERT_EQ(read.GetTriggers().size(), 3u);
  EXPECT_NE(dynamic_cast<CTrigger*>(read.GetTriggers()[0].get()), nullptr);
  auto* channel = dynamic_cast<CTriggerChannel*>(read.GetTriggers()[1].get());
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetChannel().GetChannelId(), u"c1");
  ASSERT_EQ(channel->GetModes().size(), 1u);
  auto* parameter = dynamic_cast<CTriggerParameter*>(read.GetTriggers()[2].get());
  ASSERT_NE(parameter, nullptr);
  EXPECT_EQ(parameter->GetConditionalSupportId(), u"sup");
  ASSERT_NE(parameter->GetConfiguration(), nullptr);
  EXPECT_NE(parameter->GetConfiguration()->FindAttribute(u"a"), nullptr);
  EXPECT_EQ(StoreTriggers(read), golden.bytes());
}

TEST(TriggerImage, ConditionMatchesTheGoldenImageAndReadsBack) {
  CTriggerCondition condition;
  condition.SetParameter(u"k", Ref(u"tp"));
  condition.SetModeId(u"e1");
  condition.SetModeParameter(Ref(u"mp"));
  condition.SetSelected(nullptr, 1, 0);
  Image golden;
  golden.Str(u"k").I32(0).Reference(u"tp").I32(0).I32(1).I32(0);
  golden.I32(1).Str(u"").EmptyValue().NoLabels();  // the mode value: an empty enumeration entry
  golden.Str(u"e1").Reference(u"mp");
  golden.I32(1).EmptyConditionValue().I32(1).EmptyConditionValue().I32(1).EmptyConditionValue();
  EXPECT_EQ(Store(condition), golden.bytes());

  CTriggerCondition read;
  ASSERT_TRUE(Load(golden.bytes(), read));
  EXPECT_EQ(read.GetUniqueId(), u"k");
  EXPECT_EQ(read.GetSelectedChannelFlag(), 1);
  EXPECT_EQ(read.GetModeId(), u"e1");
  EXPECT_EQ(Store(read), golden.bytes());
}

TEST(UserLevelsImage, MatchesTheGoldenImageAndKeepsOrder) {
  CUserLevels levels;
  levels.AddLevel({u"u1", CLabels(), u"role1", u"ab"});
  levels.AddLevel({u"u2", CLabels(), u"r2", u""});  // no password in the description
  Image golden;
  golden.I32(2).Str(u"u1").NoLabels().Str(u"role1").Str(u"ab").Str(u"u2").NoLabels().Str(u"r2").Str(u"");
  EXPECT_EQ(korvel::description::WriteUserLevelsImage(levels), golden.bytes());

  CUserLevels read;
  ASSERT_TRUE(korvel::description::ReadUserLevelsImage(golden.bytes(), read));
  ASSERT_EQ(read.GetLevels().size(), 2u);
  EXPECT_EQ(read.GetLevels()[0].uniqueId, u"u1");
  EXPECT_EQ(read.GetLevels()[1].password, u"");
  CUserLevels empty;
  EXPECT_EQ(korvel::description::WriteUserLevelsImage(empty), Image().I32(0).bytes());
}

CDataRecorder GoldenRecorder() {
  CDataRecorder recorder;
  recorder.GetBuffer()->Set({Ref(u"b0"), Ref(u"b1"), Ref(u"b2"), Ref(u"b3"), Ref(u"b4"), Ref(u"b5")});
  recorder.AddChannel(GoldenChannel(0));
  CTriggerGroup group;
  group.Set(u"g", CLabels());
  auto* trigger = new CTriggerChannel;
  trigger->GetChannel().SetChannelId(u"c1");
  group.AddTrigger(trigger);
  recorder.AddTriggerGroup(group);
  recorder.Relink();
  return recorder;
}

Image GoldenRecorderImage() {
  Image image;
  for (const char16_t* id : {u"b0", u"b1", u"b2", u"b3", u"b4", u"b5"}) image.Reference(id);
  image.I32(0).I32(0).I32(0).I32(0);           // templates: four empty lists
  image.Str(u"").I32(0).NoLabels().I32(0);     // the recorder's own configuration, empty
  image.I32(1).Append(GoldenChannelImage(0));  // channels
  image.I32(1).Str(u"g").NoLabels();           // one trigger group
  image.I32(1).Str(u"CTriggerChannel").I32(0).I32(0).Str(u"").I32(0).Str(u"c1");
  image.I32(0);  // configurations
  return image;
}

TEST(RecorderImage, SmallRecorderMatchesTheGoldenImageAndReadsBackLinked) {
  CDataRecorder recorder = GoldenRecorder();
  const Image golden = GoldenRecorderImage();
  EXPECT_EQ(korvel::description::WriteDataRecorderImage(recorder), golden.bytes());

  CDataRecorder read;
  ASSERT_TRUE(korvel::description::ReadDataRecorderImage(golden.bytes(), read));
  EXPECT_EQ(korvel::description::WriteDataRecorderImage(read), golden.bytes());
  ASSERT_EQ(read.GetChannels().size(), 1u);
  EXPECT_EQ(read.GetChannel(0)->GetRecorder(), &read);
  EXPECT_EQ(read.GetChannel(0)->GetBuffer(), read.GetBuffer());
  EXPECT_EQ(read.GetChannel(0)->GetSelector()->GetEntry(), nullptr);
  // The read ends with the relink: the channel trigger finds its channel in the new recorder.
  auto* trigger = dynamic_cast<CTriggerChannel*>(read.GetTriggerGroups()[0]->GetTriggers()[0].get());
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->GetChannel().GetChannel(), read.GetChannel(0));
}

TEST(RecorderImage, EveryTruncationFailsCleanly) {
  const Bytes golden = GoldenRecorderImage().bytes();
  for (std::size_t length = 0; length < golden.size(); ++length) {
    CDataRecorder read;
    EXPECT_FALSE(korvel::description::ReadDataRecorderImage(Bytes(golden.begin(), golden.begin() + length), read))
        << length;
    for (const auto& channel : read.GetChannels()) EXPECT_EQ(channel->GetRecorder(), &read);
  }
  const Bytes triggers = GoldenTriggersImage().bytes();
  for (std::size_t length = 0; length < triggers.size(); ++length) {
    CTriggerGroup group;
    EXPECT_FALSE(LoadTriggers(Bytes(triggers.begin(), triggers.begin() + length), group)) << length;
  }
  Image levels;
  levels.I32(2).Str(u"u1").NoLabels().Str(u"role1").Str(u"ab");
  CUserLevels read;
  EXPECT_FALSE(korvel::description::ReadUserLevelsImage(levels.bytes(), read));
  EXPECT_EQ(read.GetLevels().size(), 1u);  // what was read before the end stays
}

TEST(RecorderImage, HostileCountsAndClassNamesFail) {
  // Counts that announce far more elements than the image holds: read element by element, nothing is
  // allocated from the count.
  Image channels;
  for (const char16_t* id : {u"b0", u"b1", u"b2", u"b3", u"b4", u"b5"}) channels.Reference(id);
  channels.I32(0).I32(0).I32(0).I32(0).Str(u"").I32(0).NoLabels().I32(0x7FFFFFFF);
  CDataRecorder recorder;
  EXPECT_FALSE(korvel::description::ReadDataRecorderImage(channels.bytes(), recorder));

  struct NameCase {
    const char16_t* name;
    CArchiveException::Cause cause;
  };
  for (const NameCase& c : {NameCase{u"ctriggerchannel", CArchiveException::badClass},
                            NameCase{u"CTriggerBase", CArchiveException::badClass},
                            NameCase{u"CSomethingElse", CArchiveException::badClass}}) {
    Image image;
    image.I32(1).Str(c.name).I32(0).I32(0).Str(u"").I32(0).Str(u"c1");
    CTriggerGroup group;
    CArchiveException::Cause cause = CArchiveException::none;
    EXPECT_FALSE(LoadTriggers(image.bytes(), group, &cause));
    EXPECT_EQ(cause, c.cause);
    EXPECT_TRUE(group.GetTriggers().empty());
  }
}

TEST(TriggerImage, AttributeValueHolderReadsIntoAPlainEntryConsumingWhatWasWritten) {
  CParameterDictionary dictionary;
  recorder_test::BuildDictionary(dictionary);
  CTriggerAttribute attribute;
  attribute.Set(u"level", CLabels(), u"edit");
  *attribute.GetParameter() = Ref(u"SigA");
  ASSERT_TRUE(dictionary.ResolveReference(attribute.GetParameter(), nullptr));
  dictionary.FindParameterEntry(u"SigA")->SetValue(-1234);
  ASSERT_TRUE(attribute.RefreshValueHolder());

  // The attribute followed by a marker: a reader that consumed a byte more or less would misread it.
  const Bytes image = korvel::archive::StoreToBytes([&](CArchive& ar) {
    attribute.Serialize(ar);
    ar << static_cast<LONG>(0x5A5A5A5A);
  });
  CTriggerAttribute read;
  LONG marker = 0;
  ASSERT_TRUE(korvel::archive::LoadFromBytes(image, [&](CArchive& ar) {
    read.Serialize(ar);
    ar >> marker;
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
  }));
  EXPECT_EQ(marker, 0x5A5A5A5A);
  ASSERT_NE(read.GetValueHolder(), nullptr);
  std::int64_t value = 0;
  ASSERT_TRUE(read.GetValueHolder()->GetValue(value));
  EXPECT_EQ(value, -1234);
  EXPECT_EQ(read.GetValueHolder()->GetUniqueId(), u"SigA");
}

}  // namespace
