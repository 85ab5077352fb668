// The data recorder: copies, the choice of what a channel records, the sample memory, resolution against
// the dictionary and the archive image.
#include "dtm/vantra/description/DataRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <utility>

#include "ModelArchive.h"
#include "common/XmlReader.h"
#include "dtm/vantra/description/ReferenceResolution.h"
#include "dtm/vantra/parameters/OwnedLists.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/archive/archive.h"

using namespace korvel::description::detail;

namespace {

// A unit outside ASCII becomes '?', which ends the number for the parsers below: "12€" turns into
// "12?" and reads as 12.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// A whole-text number by the C library, refusing a range error.
bool ParseInt64(const std::u16string& text, std::int64_t& value) {
  const std::string narrow = Narrow(text);
  // The C library sets errno on a range error but does not clear it on success, so a leftover
  // ERANGE would refuse a good number.
  errno = 0;
  const long long parsed = std::strtoll(narrow.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  value = parsed;
  return true;
}

// Works like ParseInt64 and takes exponents too: "2.5e3" gives 2500. On refusal `value` stays as
// it was.
bool ParseDouble(const std::u16string& text, double& value) {
  const std::string narrow = Narrow(text);
  errno = 0;
  const double parsed = std::strtod(narrow.c_str(), nullptr);
  if (errno == ERANGE) return false;
  value = parsed;
  return true;
}

// The prefix is optional: "6040" and "0x6040" both give 24640. Text without hexadecimal digits
// gives 0.
std::uint64_t ParseHex(const std::u16string& text) {
  const std::string narrow = Narrow(text);
  return std::strtoull(narrow.c_str(), nullptr, 16);
}

// An unreadable reference and a true 0 look the same to the caller. The buffer relies on this: an
// unreadable maximum becomes 0, and LocateSample refuses a ring of that size.
std::int64_t ValueOr0(const CParameterReference& reference) {
  std::int64_t value = 0;
  if (!reference.GetValueInt64Scaled(value, 1.0, 0.0)) return 0;
  return value;
}

// The size in bytes of the entry's data type; 0 without an entry or type.
int TypeBytes(const CParameterEntry* entry) {
  if (entry == nullptr || entry->GetDataType() == nullptr) return 0;
  return entry->GetDataType()->GetSize(korvel::parameters::kUnitBytes);
}

}  // namespace

// --- selections and templates -----------------------------------------------------------------------

void CParameterSelection::Clear() {
  m_uniqueId.clear();
  m_parameters.clear();
  m_userLevels.clear();
}

CParameterSelection& CParameterSelection::Assign(const CParameterSelection& source) {
  if (&source == this) return *this;
  m_uniqueId = source.m_uniqueId;
  CloneList(m_parameters, source.m_parameters);
  m_userLevels = source.m_userLevels;
  return *this;
}

bool CParameterSelection::AddParameter(const CParameterReference& reference) {
  m_parameters.emplace_back(reference.Clone());
  return true;
}

bool CParameterSelection::AddUserLevel(const std::u16string& id) {
  m_userLevels.push_back(id);
  return true;
}

// Compares exactly, including case.
bool CParameterSelection::HasUserLevel(const std::u16string& id) const {
  for (const auto& level : m_userLevels) {
    if (level == id) return true;
  }
  return false;
}

// The same calls store and load, so their order is the layout of the image. Moving one would make
// images already stored unreadable.
void CParameterSelection::Serialize(CArchive& ar) {
  SerializeString(ar, m_uniqueId);
  SerializeOwnedList(
      ar, m_parameters, [] { return std::make_unique<CParameterReference>(); },
      [&](CParameterReference& reference) { reference.Serialize(ar); });
  SerializeStringList(ar, m_userLevels);
}

CRecorderChannelSelection& CRecorderChannelSelection::Assign(const CRecorderChannelSelection& source) {
  // The own list is emptied before the source list is read, so assigning an object to itself would
  // lose its channels.
  if (&source == this) return *this;
  m_uniqueId = source.m_uniqueId;
  m_channels.clear();
  for (const auto& channel : source.m_channels)
    m_channels.push_back(std::make_unique<CRecorderChannelReference>(*channel));
  return *this;
}

bool CRecorderChannelSelection::AddChannelReference(const CRecorderChannelReference& reference) {
  m_channels.push_back(std::make_unique<CRecorderChannelReference>(reference));
  return true;
}

// All four lists are replaced by deep copies, so the templates stay usable after the source is
// gone.
CRecorderTemplates& CRecorderTemplates::Assign(const CRecorderTemplates& source) {
  if (&source == this) return *this;
  CloneList(m_channelSelections, source.m_channelSelections);
  m_parameterSelections.clear();
  for (const auto& selection : source.m_parameterSelections)
    m_parameterSelections.push_back(std::make_unique<CParameterSelection>(*selection));
  CloneList(m_triggerAttributes, source.m_triggerAttributes);
  CloneList(m_triggerConditions, source.m_triggerConditions);
  return *this;
}

void CRecorderTemplates::Clear() {
  m_channelSelections.clear();
  m_parameterSelections.clear();
  m_triggerAttributes.clear();
  m_triggerConditions.clear();
}

bool CRecorderTemplates::AddChannelSelection(const CRecorderChannelSelection& selection) {
  m_channelSelections.emplace_back(selection.Clone());
  return true;
}

bool CRecorderTemplates::AddParameterSelection(const CParameterSelection& selection) {
  m_parameterSelections.push_back(std::make_unique<CParameterSelection>(selection));
  return true;
}

bool CRecorderTemplates::AddTriggerAttribute(const CTriggerAttribute& attribute) {
  m_triggerAttributes.emplace_back(attribute.Clone());
  return true;
}

bool CRecorderTemplates::AddTriggerCondition(const CTriggerCondition& condition) {
  m_triggerConditions.emplace_back(condition.Clone());
  return true;
}

using korvel::parameters::AdoptInto;

// Takes the object over instead of copying it as AddChannelSelection does; the caller gives up its
// pointer with the call. The three methods below work the same way for their lists.
bool CRecorderTemplates::AdoptChannelSelection(std::unique_ptr<CRecorderChannelSelection> selection) {
  return AdoptInto(m_channelSelections, std::move(selection));
}

bool CRecorderTemplates::AdoptParameterSelection(std::unique_ptr<CParameterSelection> selection) {
  return AdoptInto(m_parameterSelections, std::move(selection));
}

bool CRecorderTemplates::AdoptTriggerAttribute(std::unique_ptr<CTriggerAttribute> attribute) {
  return AdoptInto(m_triggerAttributes, std::move(attribute));
}

bool CRecorderTemplates::AdoptTriggerCondition(std::unique_ptr<CTriggerCondition> condition) {
  return AdoptInto(m_triggerConditions, std::move(condition));
}

// An empty id finds nothing, even if an attribute without an id is in the list. Otherwise the
// first match wins. The templates keep ownership, so the pointer must not be used after Clear or
// Assign.
CTriggerAttribute* CRecorderTemplates::FindTriggerAttribute(const std::u16string& id) const {
  if (id.empty()) return nullptr;
  for (const auto& attribute : m_triggerAttributes) {
    if (attribute->GetUniqueId() == id) return attribute.get();
  }
  return nullptr;
}

CParameterSelection* CRecorderTemplates::FindParameterSelection(const std::u16string& id) const {
  if (id.empty()) return nullptr;
  for (const auto& selection : m_parameterSelections) {
    if (selection->GetUniqueId() == id) return selection.get();
  }
  return nullptr;
}

CRecorderChannelSelection* CRecorderTemplates::FindChannelSelection(const std::u16string& id) const {
  if (id.empty()) return nullptr;
  for (const auto& selection : m_channelSelections) {
    if (selection->GetUniqueId() == id) return selection.get();
  }
  return nullptr;
}

void CRecorderTemplates::Serialize(CArchive& ar) {
  SerializeOwnedList(
      ar, m_channelSelections, [] { return std::make_unique<CRecorderChannelSelection>(); },
      [&](CRecorderChannelSelection& selection) {
        // One function body serves both directions. When storing, the id and channel ids are
        // gathered from the selection; when loading, they are filled from the archive and the
        // selection is rebuilt from them. Only the channel ids go into the image, not the pointers
        // to the channels.
        std::u16string id = selection.GetUniqueId();
        SerializeString(ar, id);
        std::vector<std::u16string> channels;
        for (const auto& channel : selection.GetChannels()) channels.push_back(channel->GetChannelId());
        SerializeStringList(ar, channels);
        if (ar.IsLoading()) {
          selection.Clear();
          selection.SetUniqueId(id);
          for (const auto& channel : channels) selection.AddChannelReference(CRecorderChannelReference(channel));
        }
      });
  SerializeOwnedList(
      ar, m_parameterSelections, [] { return std::make_unique<CParameterSelection>(); },
      [&](CParameterSelection& selection) { selection.Serialize(ar); });
  SerializeOwnedList(
      ar, m_triggerAttributes, [] { return std::make_unique<CTriggerAttribute>(); },
      [&](CTriggerAttribute& attribute) { attribute.Serialize(ar); });
  SerializeOwnedList(
      ar, m_triggerConditions, [] { return std::make_unique<CTriggerCondition>(); },
      [&](CTriggerCondition& condition) { condition.Serialize(ar); });
}

// --- buffer -----------------------------------------------------------------------------------------

bool CRecorderBuffer::Set(const std::array<CParameterReference, kRoleCount>& references) {
  m_references = references;
  return true;
}

bool CRecorderBuffer::Set(std::array<CParameterReference, kRoleCount>&& references) {
  m_references = std::move(references);
  return true;
}

// The references are emptied but their places stay, so access by role remains valid.
void CRecorderBuffer::Reset() {
  for (auto& reference : m_references) reference.Reset();
}

std::int32_t CRecorderBuffer::GetMaxNbOfSamples() const {
  const std::int64_t value = ValueOr0(m_references[kMaxNbOfSamples]);
  // A count beyond 32 bits is no count the controller can hold: treated as unreadable.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(value);
}

// As with the maximum, a count that is unreadable or beyond 32 bits reads as 0, and OpenSamples
// then reports no samples.
std::int32_t CRecorderBuffer::GetNbOfRecordedSamples() const {
  const std::int64_t value = ValueOr0(m_references[kNbOfRecordedSamples]);
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(value);
}

// Text out of the 64-bit range is refused before the reference is touched, so the old count stays.
bool CRecorderBuffer::SetNbOfRecordedSamplesText(const std::u16string& text) {
  std::int64_t value = 0;
  if (!ParseInt64(text, value)) return false;
  return m_references[kNbOfRecordedSamples].SetValueInt64Scaled(value, 1.0, 0.0);
}

bool CRecorderBuffer::GetSamplingPeriod(double& value, std::int32_t& unitCode) const {
  CParameterEntry* entry = m_references[kSamplingPeriod].GetEntry();
  if (entry == nullptr) return false;
  // The parameter model's unit records carry no unit number; the period is reported without one.
  unitCode = 0;
  return entry->GetValueAsDouble(value);
}

bool CRecorderBuffer::SetSamplingPeriodText(const std::u16string& text) {
  double value = 0;
  if (!ParseDouble(text, value)) return false;
  return m_references[kSamplingPeriod].SetValueDouble(value);
}

namespace {
// `value` rounded half up to `decimals` places.
double RoundHalfUp(double value, int decimals) {
  // Limiting the places to 0 to 15 keeps the scale finite and at least 1. Half goes towards the
  // larger number: at one place 1.25 becomes 1.3, while -1.25 becomes -1.2.
  const double scale = std::pow(10.0, std::clamp(decimals, 0, 15));
  return std::floor(value * scale + 0.5) / scale;
}

// The period entry's unit text and decimals in force.
void PeriodUnit(CParameterEntry& entry, std::u16string& unit, int& decimals) {
  double multiplier = 1;
  double offset = 0;
  // Emptied first so that the caller's old text cannot stay behind when the entry supplies no
  // unit.
  unit.clear();
  entry.GetCurrentUnitScaling(multiplier, offset, unit);
  decimals = 0;
  entry.GetUnitDecimalPlaces(decimals);
}
}  // namespace

// The samples stand at both ends of the time span, so n samples cover n - 1 periods: 101 samples
// at 0.5 give 50. With no samples or an unreadable period the total stays 0, but the answer is
// still true and the unit is filled. Only a missing period entry gives false.
bool CRecorderBuffer::GetTotalTime(double& total, std::u16string& unit) const {
  total = 0;
  CParameterEntry* period = m_references[kSamplingPeriod].GetEntry();
  if (period == nullptr) return false;
  int decimals = 0;
  PeriodUnit(*period, unit, decimals);
  const std::int32_t samples = GetMaxNbOfSamples();
  double step = 0;
  if (samples < 1 || !period->GetValueAsDouble(step)) return true;
  total = RoundHalfUp(static_cast<double>(samples - 1) * step, decimals);
  return true;
}

// Scales the limits of the period by the number of intervals, without the rounding of
// GetTotalTime. Two samples are the least, as a single one spans no time and would turn both
// limits into 0.
bool CRecorderBuffer::GetTotalTimeRange(double& minimum, double& maximum) const {
  CParameterEntry* period = m_references[kSamplingPeriod].GetEntry();
  const std::int32_t samples = GetMaxNbOfSamples();
  if (period == nullptr || samples < 2 || !period->GetRange(minimum, maximum)) return false;
  minimum *= static_cast<double>(samples - 1);
  maximum *= static_cast<double>(samples - 1);
  return true;
}

// The reverse of GetTotalTime: the sample count stays and the period is changed. A total of 10
// over 101 samples sets a period of 0.1. Fewer than two samples would mean a division by zero or a
// negative period. The range check applies to the resulting period, not to the total, and only
// when the entry supplies a range.
bool CRecorderBuffer::SetTotalTime(double total) {
  CParameterEntry* period = m_references[kSamplingPeriod].GetEntry();
  const std::int32_t samples = GetMaxNbOfSamples();
  if (period == nullptr || samples < 2 || !std::isfinite(total) || total <= 0) return false;
  const double step = total / static_cast<double>(samples - 1);
  double minimum = 0;
  double maximum = 0;
  if (period->GetRange(minimum, maximum) && (step < minimum || step > maximum)) return false;
  return period->SetValueDouble(step);
}

bool CRecorderBuffer::GetPrecedingRatio(std::int32_t& percent) const {
  std::int64_t value = 0;
  if (!m_references[kPrecedingSamplesRatio].GetValueInt64Scaled(value, 1.0, 0.0)) return false;
  // A stored number outside the percentage range is clamped when read, so 120 reads as 100;
  // SetPrecedingRatio refuses such a number instead.
  percent = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, 100));
  return true;
}

bool CRecorderBuffer::SetPrecedingRatio(std::int32_t percent) {
  if (percent < 0 || percent > 100) return false;
  return m_references[kPrecedingSamplesRatio].SetValueInt64Scaled(percent, 1.0, 0.0);
}

// Takes the percentage of the total time, which GetTotalTime has already rounded, and rounds
// again. With 25 percent, a total of 50 and no decimals, 12.5 becomes 13.
bool CRecorderBuffer::GetTimeDelay(double& delay, std::u16string& unit) const {
  delay = 0;
  double total = 0;
  std::int32_t percent = 0;
  if (!GetTotalTime(total, unit) || !GetPrecedingRatio(percent)) return false;
  int decimals = 0;
  // The entry cannot be null here, because GetTotalTime answers true only when there is one.
  PeriodUnit(*m_references[kSamplingPeriod].GetEntry(), unit, decimals);
  delay = RoundHalfUp(static_cast<double>(percent) * total / 100.0, decimals);
  return true;
}

// Finds the bytes of one sample for both ReadSample and PutSample. The data holds one block per
// channel, one after the other, and each block is a ring of `maximum` slots of four bytes. `entry`
// only supplies the data type that decides how many bytes of the slot count. On success `raw` is
// the value that really owns the memory, and `offset` counts from the start of its data.
bool CRecorderBuffer::LocateSample(std::int32_t channel, std::int32_t sample, const CParameterEntry& entry,
                                   CParameterValue*& raw, std::size_t& offset, int& valueSize) const {
  CParameterEntry* bufferEntry = m_references[kBuffer].GetEntry();
  if (bufferEntry == nullptr) return false;
  raw = bufferEntry->GetActualValue();
  // The buffer value may stand for another parameter's memory.
  if (raw->IsReferring()) {
    CParameterReference* reference = raw->GetReference();
    // A referring value whose reference has no target ends as null and is refused below.
    CParameterReferenceTarget* target = reference != nullptr ? reference->GetTarget() : nullptr;
    raw = target != nullptr ? target->GetActualValue() : nullptr;
  }
  if (raw == nullptr) return false;
  const std::uint8_t* data = nullptr;
  int dataSize = 0;
  if (!raw->GetData(data, dataSize) || data == nullptr || dataSize <= 0) return false;

  const std::int64_t recorded = ValueOr0(m_references[kNbOfRecordedSamples]);
  const std::int64_t maximum = GetMaxNbOfSamples();
  const std::int64_t start = ValueOr0(m_references[kStartOffset]);
  // Values from the controller and numbers from the caller alike: nothing negative, no empty ring.
  if (maximum <= 0 || sample < 0 || channel < 0 || start < 0) return false;
  // The ring may be only partly filled: with 100 slots and 40 recorded samples, the last valid
  // sample is 39.
  if (sample >= maximum || sample >= recorded) return false;

  const std::uint64_t size = static_cast<std::uint64_t>(dataSize);
  // A slot takes four bytes even when the recorded type is smaller.
  const std::uint64_t blockBytes = static_cast<std::uint64_t>(maximum) * 4U;  // below 2^33
  if (blockBytes > size) return false;
  // The channel's block [channel x block, (channel + 1) x block) must lie inside the data; dividing
  // first keeps every product below the data size.
  if (static_cast<std::uint64_t>(channel) >= size / blockBytes) return false;
  const std::uint64_t blockStart = static_cast<std::uint64_t>(channel) * blockBytes;
  // Sample 0 lies at the start offset and the count wraps at the end of the block. With 100 slots,
  // start 90, sample 15 and channel 1, the slot is 105 % 100 = 5 and the offset is 400 + 20 = 420.
  // Both addends are non-negative and 63 bits at most, so the unsigned sum cannot overflow.
  const std::uint64_t slot =
      (static_cast<std::uint64_t>(sample) + static_cast<std::uint64_t>(start)) % static_cast<std::uint64_t>(maximum);
  const std::uint64_t slotOffset = blockStart + slot * 4U;
  if (slotOffset + 4U > blockStart + blockBytes || slotOffset + 4U > size) return false;

  const int typeBytes = TypeBytes(&entry);
  if (typeBytes <= 0) return false;
  // A 16-bit type uses the first two bytes of its slot; a type longer than four bytes is cut to
  // the four that the slot holds.
  valueSize = typeBytes >= 4 ? 4 : typeBytes;
  offset = static_cast<std::size_t>(slotOffset);
  return true;
}

// Puts the raw bytes into `target`, whose data type decides their meaning. Without a period entry
// the answer is false although `target` already holds the sample, so callers must not take its
// value as proof of success. `period` may be null when the caller does not need it.
bool CRecorderBuffer::ReadSample(std::int32_t channel, std::int32_t sample, CParameterEntry* target,
                                 CParameterEntry** period) const {
  if (target == nullptr) return false;
  CParameterValue* raw = nullptr;
  std::size_t offset = 0;
  int valueSize = 0;
  if (!LocateSample(channel, sample, *target, raw, offset, valueSize)) return false;
  const std::uint8_t* data = nullptr;
  int dataSize = 0;
  if (!raw->GetData(data, dataSize)) return false;
  std::array<std::uint8_t, 4> slot{};
  std::copy_n(data + offset, valueSize, slot.begin());
  target->SetValueFromData(slot.data(), valueSize);
  CParameterEntry* periodEntry = m_references[kSamplingPeriod].GetEntry();
  if (period != nullptr) *period = periodEntry;
  return periodEntry != nullptr;
}

// The counterpart of ReadSample: the raw bytes of `source` replace those in the slot.
bool CRecorderBuffer::PutSample(std::int32_t channel, std::int32_t sample, CParameterEntry* source) {
  if (source == nullptr) return false;
  CParameterValue* raw = nullptr;
  std::size_t offset = 0;
  int valueSize = 0;
  if (!LocateSample(channel, sample, *source, raw, offset, valueSize)) return false;
  std::array<std::uint8_t, 4> slot{};
  if (!source->GetRawValue(slot.data(), valueSize)) return false;
  const std::uint8_t* data = nullptr;
  int dataSize = 0;
  if (!raw->GetData(data, dataSize)) return false;
  // GetData gives read-only access, so the whole data is copied, changed at one place and set
  // again. The cost grows with the size of the buffer, not of the sample. Slot bytes beyond
  // `valueSize` keep their old content.
  std::vector<std::uint8_t> block(data, data + dataSize);
  std::copy_n(slot.begin(), valueSize, block.begin() + static_cast<std::ptrdiff_t>(offset));
  return raw->SetData(dataSize, block.data());
}

// No count is stored: the references follow in role order, so adding or moving a role changes the
// image.
void CRecorderBuffer::Serialize(CArchive& ar) {
  for (auto& reference : m_references) reference.Serialize(ar);
}

// --- channels ---------------------------------------------------------------------------------------

CRecorderChannel::CRecorderChannel() : m_selector(std::make_unique<CParameterReference>()) {}

// Runs the default constructor first so that the selector exists before Assign works on the
// object.
CRecorderChannel::CRecorderChannel(const CRecorderChannel& other) : CRecorderChannel() { Assign(other); }

CRecorderChannel& CRecorderChannel::operator=(const CRecorderChannel& other) {
  Assign(other);
  return *this;
}

CRecorderChannel::~CRecorderChannel() = default;

bool CRecorderChannel::Set(const std::u16string& uniqueId, std::int32_t number, const CLabels& labels,
                           const CParameterReference& selector) {
  m_uniqueId = uniqueId;
  m_number = number;
  m_labels = labels;
  m_selector = std::make_unique<CParameterReference>(selector);
  return true;
}

// Refuses an empty id, but does not look for duplicates.
bool CRecorderChannel::AddSelectionId(const std::u16string& id) {
  if (id.empty()) return false;
  m_selectionIds.push_back(id);
  return true;
}

bool CRecorderChannel::AddSelection(const CParameterSelection& selection) {
  m_selections.push_back(std::make_unique<CParameterSelection>(selection));
  return true;
}

// The selector is replaced by an empty one, not by null. The links to recorder and buffer are left
// as they are; the dependents are only pointers, so dropping them destroys no attribute.
void CRecorderChannel::Clear() {
  m_number = 0;
  m_uniqueId.clear();
  m_labels.Clear();
  m_selector = std::make_unique<CParameterReference>();
  m_selectionIds.clear();
  m_selections.clear();
  m_dependents.clear();
  m_valueHolder.reset();
}

// Copies the description but not the dependents, the value holder or the links to recorder and
// buffer, as these belong to the place where the source lives. The copy needs the Relink of its
// new recorder before samples can be read or the sample maximum set.
void CRecorderChannel::Assign(const CRecorderChannel& source) {
  if (&source == this) return;
  Clear();
  m_number = source.m_number;
  m_uniqueId = source.m_uniqueId;
  m_labels = source.m_labels;
  if (source.m_selector != nullptr) m_selector.reset(source.m_selector->Clone());
  m_selectionIds = source.m_selectionIds;
  for (const auto& selection : source.m_selections)
    m_selections.push_back(std::make_unique<CParameterSelection>(*selection));
}

void CRecorderChannel::Serialize(CArchive& ar) {
  if (ar.IsLoading()) Clear();
  SerializeInt32(ar, m_number);
  SerializeString(ar, m_uniqueId);
  m_labels.Serialize(ar);
  // The flag goes in front so that the reader knows whether a selector follows. Dependents and
  // value holder are not in the image.
  if (SerializeFlag(ar, m_selector != nullptr)) {
    if (m_selector == nullptr) m_selector = std::make_unique<CParameterReference>();
    m_selector->Serialize(ar);
  }
  SerializeStringList(ar, m_selectionIds);
  SerializeOwnedList(
      ar, m_selections, [] { return std::make_unique<CParameterSelection>(); },
      [&](CParameterSelection& selection) { selection.Serialize(ar); });
}

// A selection is passed over only when a user level is given, the selection names levels and that
// level is not among them. An empty level therefore sees every selection, and a selection without
// levels is open to all. References without an entry are left out, and an entry offered by two
// selections appears twice.
void CRecorderChannel::CollectSelectableEntries(const std::u16string& userLevel,
                                                std::vector<CParameterEntry*>& list) const {
  list.clear();
  for (const auto& selection : m_selections) {
    if (!userLevel.empty() && !selection->GetUserLevels().empty() && !selection->HasUserLevel(userLevel)) continue;
    for (const auto& reference : selection->GetParameters()) {
      if (CParameterEntry* entry = reference->GetEntry()) list.push_back(entry);
    }
  }
}

// Decodes the selector and looks for the parameter among those the channel may record, whatever
// the user level. A number that matches none of them counts as no selection. On false `entry` is
// untouched.
bool CRecorderChannel::GetSelectedEntry(CParameterEntry*& entry) const {
  if (m_selector == nullptr || m_selector->GetEntry() == nullptr) return false;
  std::uint64_t value = 0;
  if (!m_selector->GetValueUInt64Scaled(value, 1.0, 0.0) || value > 0xFFFFFFFFULL) return false;
  // The upper 16 bits hold the index and the lowest byte the subindex: 0x60640001 means index
  // 0x6064, subindex 1.
  const auto index = static_cast<std::uint16_t>(value >> 16);
  const auto subIndex = static_cast<std::uint8_t>(value & 0xFF);
  std::vector<CParameterEntry*> entries;
  CollectSelectableEntries(std::u16string(), entries);
  for (CParameterEntry* candidate : entries) {
    if (candidate->GetIndex() == index && candidate->GetSubIndex() == subIndex) {
      entry = candidate;
      return true;
    }
  }
  return false;
}

// Writes the selector without checking that the channel offers the parameter; GetSelectedEntry
// finds that out later, which is why Activate also asks IsActive.
bool CRecorderChannel::SetSelectedParameter(std::uint16_t index, std::uint8_t subIndex) {
  if (m_selector == nullptr || m_selector->GetEntry() == nullptr) return false;
  // The packing that GetSelectedEntry undoes: index 0x6064 and subindex 1 give 0x60640001.
  const std::uint64_t value = static_cast<std::uint64_t>(index) * 65536U + subIndex;
  if (!m_selector->SetValueUInt64Scaled(value, 1.0, 0.0)) return false;
  // Both updates come after the selector is written, because they depend on the new selection: the
  // trigger attributes that follow this channel, then the sample maximum, which depends on how
  // many channels are in use. Their results do not change the answer.
  RefreshDependents();
  UpdateMaxNbOfSamples();
  return true;
}

bool CRecorderChannel::Activate(const CParameterEntry& entry) {
  return SetSelectedParameter(entry.GetIndex(), entry.GetSubIndex()) && IsActive();
}

// Writing 0 takes the same path as a selection, so the dependents and the sample maximum are
// updated for the freed channel too.
bool CRecorderChannel::Deactivate() { return SetSelectedParameter(0, 0); }

// Both texts are read as hexadecimal and cut to 16 and 8 bits: "6064" and "01" select 0x6064:1.
bool CRecorderChannel::SetSelectedParameterText(const std::u16string& indexText, const std::u16string& subIndexText) {
  return SetSelectedParameter(static_cast<std::uint16_t>(ParseHex(indexText)),
                              static_cast<std::uint8_t>(ParseHex(subIndexText) & 0xFF));
}

// Shares the buffer memory evenly among the channels in use, at four bytes a sample. A buffer of
// 4096 bytes and three channels gives 4096 / 12 = 341 samples. Without a recorder, a selected
// channel or a known buffer size, the maximum is set to 0.
bool CRecorderChannel::UpdateMaxNbOfSamples() {
  if (m_buffer == nullptr) return false;
  const int size = TypeBytes(m_buffer->Get(CRecorderBuffer::kBuffer).GetEntry());
  const int inUse = m_recorder != nullptr ? m_recorder->CountSelectedChannels() : 0;
  const std::uint32_t maximum =
      inUse > 0 && size > 0 ? static_cast<std::uint32_t>(size) / (4U * static_cast<std::uint32_t>(inUse)) : 0U;
  return m_buffer->Get(CRecorderBuffer::kMaxNbOfSamples).SetValueDouble(static_cast<double>(maximum));
}

// Makes a private copy of the selected entry, so that showing samples one after another does not
// overwrite the value of the parameter in the dictionary. The old copy goes first, so a failure
// leaves no holder of an earlier selection.
bool CRecorderChannel::RefreshValueHolder() {
  m_valueHolder.reset();
  CParameterEntry* entry = nullptr;
  if (!GetSelectedEntry(entry) || entry == nullptr) return false;
  m_valueHolder.reset(static_cast<CParameterEntry*>(entry->Clone()));
  return true;
}

// Must run before GetSampleText and SetSampleText, which need the value holder, and again after
// the selection changes, as the holder otherwise keeps the old data type.
std::int32_t CRecorderChannel::OpenSamples() {
  if (m_buffer == nullptr || !RefreshValueHolder()) return 0;
  return m_buffer->GetNbOfRecordedSamples();
}

// The holder takes the sample and turns it into text in its own data type. The time is the sample
// number times the period: sample 5 at 0.25 gives "1.250". On a late failure `valueText` may
// already be filled.
bool CRecorderChannel::GetSampleText(std::int32_t sample, std::u16string& valueText, std::u16string& timeText) {
  if (m_buffer == nullptr || m_valueHolder == nullptr) return false;
  CParameterEntry* period = nullptr;
  if (!m_buffer->ReadSample(m_number, sample, m_valueHolder.get(), &period) || period == nullptr) return false;
  std::u16string unitText;
  if (!m_valueHolder->GetValueText(valueText, unitText, korvel::parameters::kFormatNone)) return false;
  double step = 0;
  if (!period->GetValueAsDouble(step)) return false;
  // Room for the longest fixed-point text of a double (309 digits, sign, point and 3 decimals).
  char text[352];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(sample) * step);
  timeText.assign(text, text + std::char_traits<char>::length(text));
  return true;
}

// The holder turns the number into the raw form of the recorded type, and PutSample then writes
// those bytes into the buffer.
bool CRecorderChannel::SetSampleText(std::int32_t sample, const std::u16string& text) {
  if (m_buffer == nullptr || m_valueHolder == nullptr) return false;
  double value = 0;
  if (!ParseDouble(text, value)) return false;
  m_valueHolder->SetValueDouble(value);
  return m_buffer->PutSample(m_number, sample, m_valueHolder.get());
}

// The attributes are not owned. A known one is skipped, so resolving repeatedly does not refresh
// it twice.
void CRecorderChannel::AddDependent(CTriggerAttribute* attribute) {
  for (const CTriggerAttribute* known : m_dependents) {
    if (known == attribute) return;
  }
  m_dependents.push_back(attribute);
}

bool CRecorderChannel::RefreshDependents() {
  bool result = true;
  // RefreshValue stands on the left of && so that the remaining attributes are still refreshed
  // after one has failed.
  for (CTriggerAttribute* attribute : m_dependents) result = attribute->RefreshValue() && result;
  return result;
}

// --- recorder ---------------------------------------------------------------------------------------

CDataRecorder::CDataRecorder()
    : m_templates(std::make_unique<CRecorderTemplates>()),
      m_buffer(std::make_unique<CRecorderBuffer>()),
      m_configuration(std::make_unique<CConfiguration>()) {}

// The default constructor creates templates, buffer and configuration first; Assign copies into
// these parts and skips any that is null.
CDataRecorder::CDataRecorder(const CDataRecorder& other) : CDataRecorder() { Assign(other); }

CDataRecorder& CDataRecorder::operator=(const CDataRecorder& other) { return Assign(other); }

CDataRecorder::~CDataRecorder() {
  // Channels and attributes point at each other; the lists go together, triggers first.
  m_triggerGroups.clear();
  m_channels.clear();
}

void CDataRecorder::Clear() {
  if (m_templates != nullptr) m_templates->Clear();
  if (m_buffer != nullptr) m_buffer->Reset();
  if (m_configuration != nullptr) *m_configuration = CConfiguration();
  // Triggers go before channels here too, as in the destructor, since their attributes refer to
  // the channels.
  m_triggerGroups.clear();
  m_channels.clear();
  m_configurations.clear();
}

// Copies all parts and then links the copies among themselves.
CDataRecorder& CDataRecorder::Assign(const CDataRecorder& source) {
  if (&source == this) return *this;
  Clear();
  if (m_buffer != nullptr && source.m_buffer != nullptr) m_buffer->Assign(*source.m_buffer);
  if (m_templates != nullptr && source.m_templates != nullptr) m_templates->Assign(*source.m_templates);
  if (m_configuration != nullptr && source.m_configuration != nullptr) *m_configuration = *source.m_configuration;
  for (const auto& channel : source.m_channels) m_channels.push_back(std::make_unique<CRecorderChannel>(*channel));
  for (const auto& group : source.m_triggerGroups) m_triggerGroups.push_back(std::make_unique<CTriggerGroup>(*group));
  for (const auto& configuration : source.m_configurations)
    m_configurations.push_back(std::make_unique<CConfiguration>(*configuration));
  // The copied channels have no links to a recorder or buffer yet, and the copied triggers must
  // find their channels in this recorder, not in the source.
  Relink();
  return *this;
}

bool CDataRecorder::SetTemplates(const CRecorderTemplates& source) {
  if (m_templates == nullptr) return false;
  m_templates->Assign(source);
  return true;
}

bool CDataRecorder::SetTemplates(CRecorderTemplates&& source) {
  if (m_templates == nullptr) return false;
  *m_templates = std::move(source);
  return true;
}

// The copy is not linked here. Until Relink runs, it does not know this recorder or its buffer.
bool CDataRecorder::AddChannel(const CRecorderChannel& channel) {
  m_channels.push_back(std::make_unique<CRecorderChannel>(channel));
  return true;
}

bool CDataRecorder::AdoptChannel(std::unique_ptr<CRecorderChannel> channel) {
  return AdoptInto(m_channels, std::move(channel));
}

bool CDataRecorder::AddTriggerGroup(const CTriggerGroup& group) {
  m_triggerGroups.push_back(std::make_unique<CTriggerGroup>(group));
  return true;
}

bool CDataRecorder::AdoptTriggerGroup(std::unique_ptr<CTriggerGroup> group) {
  if (!group) return false;
  m_triggerGroups.push_back(std::move(group));
  return true;
}

bool CDataRecorder::AddConfiguration(const CConfiguration& configuration) {
  m_configurations.push_back(std::make_unique<CConfiguration>(configuration));
  return true;
}

// Null for an index past the end, so callers may count upwards until there is no channel.
CRecorderChannel* CDataRecorder::GetChannel(std::size_t index) const {
  return index < m_channels.size() ? m_channels[index].get() : nullptr;
}

// Channel references in triggers are stored as ids and turned into pointers here. The first match
// wins, and the comparison is exact.
CRecorderChannel* CDataRecorder::FindChannelById(const std::u16string& id) const {
  for (const auto& channel : m_channels) {
    if (channel->GetUniqueId() == id) return channel.get();
  }
  return nullptr;
}

// Appends to `list` without emptying it, so CollectConfigurationEntries can add to what it has
// gathered. Unresolved references are left out, and an entry used by several conditions appears
// several times.
void CDataRecorder::CollectTriggerConditionEntries(std::vector<CParameterEntry*>& list) const {
  if (m_templates == nullptr) return;
  auto add = [&](const CParameterReference& reference) {
    if (reference.GetEntry() != nullptr) list.push_back(reference.GetEntry());
  };
  for (const auto& condition : m_templates->GetTriggerConditions()) {
    add(condition->GetTriggerParameter());
    add(condition->GetModeParameter());
    for (const CTriggerConditionValue* value : {condition->GetHigh(), condition->GetLow(), condition->GetMask()}) {
      if (value != nullptr) add(value->GetParameter());
    }
  }
}

// Gathers the entries that set up a recording: three roles of the buffer, the selectors and the
// trigger conditions of the templates. The sample memory, the recorded count and the start offset
// are not included. The list is not emptied first.
void CDataRecorder::CollectConfigurationEntries(std::vector<CParameterEntry*>& list) const {
  if (m_buffer != nullptr) {
    for (int role : {CRecorderBuffer::kMaxNbOfSamples, CRecorderBuffer::kSamplingPeriod,
                     CRecorderBuffer::kPrecedingSamplesRatio}) {
      if (CParameterEntry* entry = m_buffer->Get(role).GetEntry()) list.push_back(entry);
    }
  }
  for (const auto& channel : m_channels) {
    if (channel->GetSelector() != nullptr && channel->GetSelector()->GetEntry() != nullptr)
      list.push_back(channel->GetSelector()->GetEntry());
  }
  CollectTriggerConditionEntries(list);
}

// Counts a channel only when its selector matches a parameter it offers; a selector of 0 or with
// an unknown number normally adds nothing. UpdateMaxNbOfSamples divides the memory by this count.
int CDataRecorder::CountSelectedChannels() const {
  int count = 0;
  for (const auto& channel : m_channels) {
    CParameterEntry* entry = nullptr;
    if (channel->GetSelectedEntry(entry) && entry != nullptr) ++count;
  }
  return count;
}

// Rebuilds the pointers between the parts of this recorder and needs no dictionary. It must run
// after the channels or triggers have been replaced. False when a trigger names a channel that is
// not here; the other links are made all the same.
bool CDataRecorder::Relink() {
  for (auto& channel : m_channels) {
    channel->Link(this, m_buffer.get());
    // Dependents are rebuilt by the trigger resolution below; none may outlive a copy or a read.
    channel->ClearDependents();
  }
  bool result = true;
  for (auto& group : m_triggerGroups) {
    // The null dictionary limits the work to channel links; parameter references are left as they
    // are.
    for (const auto& trigger : group->GetTriggers()) result = ResolveTrigger(this, trigger.get(), nullptr) && result;
  }
  return result;
}

// Ties the parameter references to the entries of the dictionary. The selectors come before the
// triggers, since refreshing a trigger attribute may depend on what its channel has selected. The
// work goes on after a failure, and the answer is true only if nothing that counts has failed.
bool CDataRecorder::Resolve(const CParameterDictionary* dictionary) {
  bool result = true;
  if (m_templates != nullptr) {
    for (const auto& condition : m_templates->GetTriggerConditions())
      result = ResolveTriggerCondition(dictionary, condition.get()) && result;
  }
  if (m_buffer != nullptr) {
    for (int role = 0; role < CRecorderBuffer::kRoleCount; ++role)
      result = ResolveParameterReference(&m_buffer->Get(role), dictionary) && result;
  }
  for (auto& channel : m_channels) {
    result = ResolveParameterReference(channel->GetSelector(), dictionary) && result;
    for (const auto& selection : channel->GetSelections()) {
      // The result is not counted: a parameter missing from the dictionary is simply not offered
      // by CollectSelectableEntries.
      for (const auto& reference : selection->GetParameters()) ResolveParameterReference(reference.get(), dictionary);
    }
  }
  for (auto& group : m_triggerGroups) {
    for (const auto& trigger : group->GetTriggers()) result = ResolveTrigger(this, trigger.get(), dictionary) && result;
  }
  auto resolveConfiguration = [&](CConfiguration& configuration) {
    bool ok = true;
    // A reference without an id means that nothing is set there, so it is skipped and does not
    // count as a failure.
    configuration.ForEachReference([&](CParameterReference* reference) {
      if (reference != nullptr && !reference->GetUniqueId().empty())
        ok = ResolveParameterReference(reference, dictionary) && ok;
    });
    return ok;
  };
  for (auto& configuration : m_configurations) result = resolveConfiguration(*configuration) && result;
  if (m_configuration != nullptr) result = resolveConfiguration(*m_configuration) && result;
  return result;
}

// Called from Relink with a null dictionary and from Resolve with a real one. Channel links are
// made in both cases, parameter links only in the second.
bool CDataRecorder::ResolveTrigger(CDataRecorder* recorder, CTriggerBase* trigger,
                                   const CParameterDictionary* dictionary) {
  if (trigger == nullptr) return false;
  bool result = true;
  const std::u16string& className = trigger->GetClassName();
  if (CompareNoCase(className, u"CTriggerChannel") == 0) {
    // The class name may have been stored in another case; the object is a channel trigger all the same
    // only when its kind says so.
    auto* channelTrigger = dynamic_cast<CTriggerChannel*>(trigger);
    CRecorderChannel* channel = nullptr;
    if (channelTrigger != nullptr && recorder != nullptr)
      channel = recorder->FindChannelById(channelTrigger->GetChannel().GetChannelId());
    if (channel != nullptr) {
      channelTrigger->GetChannel().SetChannel(channel);
    } else {
      result = false;
    }
  } else if (CompareNoCase(className, u"CTriggerParameter") == 0 && dictionary != nullptr) {
    if (auto* parameterTrigger = dynamic_cast<CTriggerParameter*>(trigger))
      ResolveParameterReference(&parameterTrigger->GetParameter(), dictionary);
  }
  // A trigger without a source has no configurations to resolve, so the work ends here with the
  // result so far.
  if (!trigger->HasSource()) return result;
  if (CTriggerConfiguration* configuration = trigger->GetConfiguration())
    result = ResolveTriggerConfiguration(dictionary, configuration, recorder) && result;
  // Each mode may bring its own configuration in addition to that of the trigger.
  for (const auto& mode : trigger->GetModes()) {
    if (CTriggerConfiguration* configuration = mode->GetConfiguration())
      result = ResolveTriggerConfiguration(dictionary, configuration, recorder) && result;
  }
  if (dictionary != nullptr && trigger->GetConditionalSupport() != nullptr)
    result = ResolveConditionalSupport(trigger->GetConditionalSupport(), dictionary) && result;
  return result;
}

// Works in two passes: first the attributes are linked to their channels or parameters, then the
// values of the conditions are linked to the attributes. The second pass needs the attributes of
// the first, and both can be repeated without piling up old links.
bool CDataRecorder::ResolveTriggerConfiguration(const CParameterDictionary* dictionary,
                                                CTriggerConfiguration* configuration, CDataRecorder* recorder) {
  if (configuration == nullptr) return false;
  bool result = true;
  for (const auto& attribute : configuration->GetAttributes()) {
    // The second pass registers the users anew; without this, each further call would add the same
    // values again.
    attribute->ClearUsers();
    CRecorderChannelReference* channelReference = attribute->GetChannel();
    if (channelReference != nullptr && !channelReference->GetChannelId().empty()) {
      CRecorderChannel* channel =
          recorder != nullptr ? recorder->FindChannelById(channelReference->GetChannelId()) : nullptr;
      channelReference->SetChannel(channel);
      if (channel == nullptr) result = false;
      // Refreshed after the link is set, even when the channel is missing, so that the attribute
      // does not go on with the value of an earlier link.
      if (!attribute->RefreshValue()) result = false;
      if (channel != nullptr) channel->AddDependent(attribute.get());
    }
    CParameterReference* parameter = attribute->GetParameter();
    if (parameter != nullptr && !parameter->GetUniqueId().empty() && dictionary != nullptr) {
      ResolveParameterReference(parameter, dictionary);
      if (!attribute->RefreshValue()) result = false;
    }
  }
  // One list of a condition's values serves every condition.
  std::vector<CTriggerConditionValue*> values;
  for (const auto& condition : configuration->GetConditions()) {
    if (CRecorderChannelReference* selected = condition->GetSelectedChannel();
        selected != nullptr && !selected->GetChannelId().empty()) {
      CRecorderChannel* channel = recorder != nullptr ? recorder->FindChannelById(selected->GetChannelId()) : nullptr;
      selected->SetChannel(channel);
      if (channel == nullptr) result = false;
    }
    if (CParameterReference* selected = condition->GetSelectedParameter();
        selected != nullptr && !selected->GetUniqueId().empty() && dictionary != nullptr) {
      if (!ResolveParameterReference(selected, dictionary)) result = false;
    }
    if (!ResolveTriggerCondition(dictionary, condition.get())) result = false;
    values.clear();
    condition->CollectValues(values);
    for (CTriggerConditionValue* value : values) {
      // The old link is dropped before the id is looked up, so a value whose attribute is missing
      // ends without one and not with a stale pointer.
      value->SetAttribute(nullptr);
      if (value->GetAttributeId().empty()) continue;
      if (CTriggerAttribute* attribute = configuration->FindAttribute(value->GetAttributeId())) {
        value->SetAttribute(attribute);
        // The link goes both ways: the value knows its attribute, and the attribute knows the
        // values that use it.
        attribute->AddUser(value);
      }
    }
  }
  return result;
}

bool CDataRecorder::ResolveTriggerCondition(const CParameterDictionary* dictionary, CTriggerCondition* condition) {
  if (condition == nullptr) return false;
  // No dictionary is not a failure: Relink comes this way only to restore channel links.
  if (dictionary == nullptr) return true;
  bool result = ResolveParameterReference(&condition->GetTriggerParameter(), dictionary);
  if (result) result = ResolveParameterReference(&condition->GetModeParameter(), dictionary);
  // The first failure ends the work, so the references after it stay as they were.
  for (CTriggerConditionValue* value : {condition->GetHigh(), condition->GetLow(), condition->GetMask()}) {
    if (!result) break;
    if (value != nullptr) result = ResolveParameterReference(&value->GetParameter(), dictionary);
  }
  return result;
}

// Prepares conditions for evaluation. Operands that refer to another parameter are resolved, while
// literal ones get the data type of the parameter the condition tests, so that both sides are
// compared in the same type.
bool CDataRecorder::ResolveConditionalSupport(CParameterConditionalSupport* support,
                                              const CParameterDictionary* dictionary) {
  if (support == nullptr) return false;
  bool result = true;
  support->ForEachCondition([&](CParameterCondition& condition) {
    CParameterReference& reference = condition.GetReference();
    if (!ResolveParameterReference(&reference, dictionary) || reference.GetEntry() == nullptr) {
      result = false;
      // Ends only this condition; the next ones are still visited, but the result stays false.
      return;
    }
    const CParameterDataType* type = reference.GetEntry()->GetDataType();
    for (auto& value : condition.GetValueOperands()) {
      CParameterReference* valueReference = value->GetReference();
      if (value->IsReferring() && valueReference != nullptr && !valueReference->GetUniqueId().empty()) {
        // An operand that already has a target keeps it and is not looked up again.
        if (valueReference->GetTarget() == nullptr && !ResolveParameterReference(valueReference, dictionary)) {
          result = false;
          return;
        }
      } else if (type == nullptr || !value->SetDataType(type)) {
        result = false;
        return;
      }
    }
  });
  return result;
}

// The order of the parts is the layout of the image, the same for storing and loading. Loading
// empties the recorder first, so nothing of the old content mixes with the new.
void CDataRecorder::Serialize(CArchive& ar) {
  if (ar.IsLoading()) Clear();
  if (m_buffer != nullptr) m_buffer->Serialize(ar);
  if (m_templates != nullptr) m_templates->Serialize(ar);
  if (m_configuration != nullptr) m_configuration->Serialize(ar);
  SerializeOwnedList(
      ar, m_channels, [] { return std::make_unique<CRecorderChannel>(); },
      [&](CRecorderChannel& channel) { channel.Serialize(ar); });
  SerializeOwnedList(
      ar, m_triggerGroups, [] { return std::make_unique<CTriggerGroup>(); },
      [&](CTriggerGroup& group) {
        // Id and labels go through local copies, because the group takes them back only through
        // Set, and only when loading. The triggers follow directly behind them.
        std::u16string id = group.GetUniqueId();
        CLabels labels = group.GetLabels();
        SerializeString(ar, id);
        labels.Serialize(ar);
        if (ar.IsLoading()) group.Set(id, labels);
        group.SerializeTriggers(ar);
      });
  SerializeOwnedList(
      ar, m_configurations, [] { return std::make_unique<CConfiguration>(); },
      [&](CConfiguration& configuration) { configuration.Serialize(ar); });
  // The image holds channel ids but no pointers, so the links are made once channels and triggers
  // are both in. References to parameters still need a later Resolve.
  Relink();
}

CDataRecorderList& CDataRecorderList::Assign(const CDataRecorderList& source) {
  // Without this test the own list would be emptied before it is copied. Each recorder is copied
  // with its links rebuilt by its own Assign.
  if (&source == this) return *this;
  m_recorders.clear();
  for (const auto& recorder : source.m_recorders) m_recorders.push_back(std::make_unique<CDataRecorder>(*recorder));
  return *this;
}

bool CDataRecorderList::AddRecorder(const CDataRecorder& recorder) {
  m_recorders.push_back(std::make_unique<CDataRecorder>(recorder));
  return true;
}

// The recorder is taken over as it is, so Relink runs here to link channels and triggers that were
// put in one by one. Its result is not reported: only a null pointer gives false.
bool CDataRecorderList::AdoptRecorder(std::unique_ptr<CDataRecorder> recorder) {
  if (!recorder) return false;
  recorder->Relink();
  m_recorders.push_back(std::move(recorder));
  return true;
}

namespace korvel::description {

// The recorder is not const because Serialize works in both directions and also renews the links
// when storing.
std::vector<std::uint8_t> WriteDataRecorderImage(CDataRecorder& recorder) {
  return korvel::archive::StoreToBytes([&](CArchive& ar) { recorder.Serialize(ar); });
}

// False when the image could not be read to its end. The recorder was emptied at the start of the
// read, so its old content is gone in that case too.
bool ReadDataRecorderImage(std::span<const std::uint8_t> image, CDataRecorder& recorder) {
  const bool read = korvel::archive::LoadFromBytes(image, [&](CArchive& ar) { recorder.Serialize(ar); });
  // A read that stopped part way leaves what it read; its links must still point into this recorder.
  if (!read) recorder.Relink();
  return read;
}

}  // namespace korvel::description
