/*
 * Fills a parameter dictionary and builds a recorder that refers to it purely by identifier, so
 * that a test can join the two, copy the recorder or leave it unresolved. BuildDictionary has to
 * run before the recorder is resolved, because the references made by MakeRecorder carry only
 * names such as RecBuffer and RecSel0. The index constants tie both halves to Selector, which
 * packs the value a channel's selector must hold to name one of the signals.
 */
#pragma once
// A small recorder over a dictionary of its own, as the device type implementation has it after a load:
// a 4096-byte sample memory, the five other buffer parameters, three channels with 32-bit selectors, and
// a selection of recordable parameters (one of them offered only to the "expert" user level).
#include <cstdint>
#include <string>

#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace recorder_test {

// The six buffer parameters take 0x2400 to 0x2405, so they stay clear of the selectors at 0x2410
// to 0x2412.
inline constexpr std::uint16_t kBufferIndex = 0x2400;
inline constexpr std::uint16_t kSelectorIndex = 0x2410;
inline constexpr std::uint16_t kSignalIndex = 0x2500;  // recordable 0x2500/0 .. 0x2500/2

inline CParameterSimpleDataType Bytes(int count) {
  CParameterSimpleDataType type;
  type.SetTypeCode(korvel::parameters::kTypeOctetString);
  type.SetSizeRecord(CParameterDataTypeSize(korvel::parameters::kUnitBytes, count));
  return type;
}

// Empties the dictionary first, so calling it again replaces the entries instead of adding to
// them.
inline void BuildDictionary(CParameterDictionary& dictionary, int bufferBytes = 4096) {
  using parameter_fixture::Plain;
  using parameter_fixture::Simple;
  dictionary.DeleteAllEntries();
  const CParameterSimpleDataType udint = Simple(u"UDINT");
  const CParameterSimpleDataType uint = Simple(u"UINT");
  const CParameterSimpleDataType dint = Simple(u"DINT");
  const CParameterSimpleDataType buffer = Bytes(bufferBytes);
  const CParameterEntry entries[] = {
      Plain(u"RecBuffer", kBufferIndex, 0, buffer, u""),     Plain(u"RecPeriod", kBufferIndex + 1, 0, udint, u"2"),
      Plain(u"RecRatio", kBufferIndex + 2, 0, uint, u"10"),  Plain(u"RecMax", kBufferIndex + 3, 0, udint, u"0"),
      Plain(u"RecCount", kBufferIndex + 4, 0, udint, u"0"),  Plain(u"RecStart", kBufferIndex + 5, 0, udint, u"0"),
      Plain(u"RecSel0", kSelectorIndex, 0, udint, u"0"),     Plain(u"RecSel1", kSelectorIndex + 1, 0, udint, u"0"),
      Plain(u"RecSel2", kSelectorIndex + 2, 0, udint, u"0"), Plain(u"SigA", kSignalIndex, 0, dint, u"0"),
      Plain(u"SigB", kSignalIndex, 1, uint, u"0"),           Plain(u"SigExpert", kSignalIndex, 2, dint, u"0"),
  };
  for (const auto& entry : entries) dictionary.AddEntryCopy(&entry);
  dictionary.ResolveReferences();
}

inline CParameterReference Ref(const std::u16string& id) { return parameter_fixture::Reference(id); }

// The recorder as the reader leaves it (unresolved, linked selections).
inline CDataRecorder MakeRecorder() {
  CDataRecorder recorder;
  recorder.GetBuffer()->Set(
      {Ref(u"RecBuffer"), Ref(u"RecPeriod"), Ref(u"RecRatio"), Ref(u"RecMax"), Ref(u"RecCount"), Ref(u"RecStart")});
  CParameterSelection common;
  common.SetUniqueId(u"common");
  common.AddParameter(Ref(u"SigA"));
  common.AddParameter(Ref(u"SigB"));
  CParameterSelection expert;
  expert.SetUniqueId(u"expert");
  expert.AddParameter(Ref(u"SigExpert"));
  expert.AddUserLevel(u"ulExpert");
  CRecorderTemplates templates;
  templates.AddParameterSelection(common);
  templates.AddParameterSelection(expert);
  recorder.SetTemplates(templates);
  for (int i = 0; i < 3; ++i) {
    CRecorderChannel channel;
    const std::u16string number(1, static_cast<char16_t>(u'0' + i));
    channel.Set(u"ch" + number, i, parameter_fixture::Label(u"Channel " + number), Ref(u"RecSel" + number));
    channel.AddSelectionId(u"common");
    channel.AddSelectionId(u"expert");
    channel.AddSelection(common);
    channel.AddSelection(expert);
    recorder.AddChannel(channel);
  }
  // Comes after the last AddChannel, so that the links cover all three channels.
  recorder.Relink();
  return recorder;
}

// The index goes into the upper 16 bits and the subindex into the lowest byte, with bits 8 to 15
// zero: 0x2500 and 1 give 0x25000001. The cast precedes the shift because a 16-bit operand would
// be promoted to signed int, and an index from 0x8000 up would shift into the sign bit.
inline std::uint32_t Selector(std::uint16_t index, std::uint8_t subIndex) {
  return static_cast<std::uint32_t>(index) << 16 | subIndex;
}

}  // namespace recorder_test
