/*
 * Converts parameter values in an object dictionary between controller software versions whose
 * units or codes differ, and finds which converters to run for a given pair of versions. A
 * converter first collects pointers to the entries it needs, then changes them in groups that are
 * converted whole or left alone, and reports the values whose text changed. The queue search
 * chains converters from the file's version towards the controller's, and the queue's order and
 * direction have to be kept when its converters run.
 */
#include "dtm/vantra/exchange/ParameterDataConverter.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"

namespace {

constexpr double kPi = 3.14159265359;

// Rounds halves up and holds the result within 0 to 32767. For example 100 * 0.275 = 27.5 gives
// 28, while 512 * 64 = 32768 is stored as 32767. Because of the rounding a conversion there and
// back may not return the first value: 28 / 0.275 gives 102.
std::uint16_t Limited(double value) {
  const double rounded = std::floor(value + 0.5);
  if (rounded < 0.0) return 0;
  if (rounded > 32767.0) return 32767;
  return static_cast<std::uint16_t>(rounded);
}

}  // namespace

// Only the first word of each version is filled here; it is the one that ConvertGroup passes to
// the report.
CParameterDataConverter::CParameterDataConverter(std::uint16_t olderSoftware, std::uint16_t newerSoftware, int mode)
    : m_mode(mode) {
  m_older[0] = olderSoftware;
  m_newer[0] = newerSoftware;
}

CParameterDataConverter::~CParameterDataConverter() = default;

// True as soon as one of the objects is there, so a caller must still expect Found to return null
// for the others. If the dictionary holds a key twice, the later entry wins. The pointers belong
// to the dictionary, which is why the Convert methods empty m_found when they finish.
bool CParameterDataConverter::FindObjects(CObjectDictionary& dictionary, std::initializer_list<ObjectKey> objects) {
  m_found.clear();
  std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    CObjectEntry* entry = walker->Current();
    if (entry == nullptr) continue;
    for (const ObjectKey& key : objects) {
      if (key.first == entry->GetIndex() && key.second == entry->GetSubIndex()) m_found[key] = entry;
    }
  }
  return !m_found.empty();
}

CObjectEntry* CParameterDataConverter::Found(std::uint16_t index, std::uint8_t subIndex) const {
  const auto found = m_found.find({index, subIndex});
  return found == m_found.end() ? nullptr : found->second;
}

// All values are read before the first is written. If one entry of the group is missing or cannot
// be read as two bytes, the whole group stays as it is, so related values never end up in mixed
// units because an entry was absent.
void CParameterDataConverter::ConvertGroup(const std::vector<ObjectKey>& group, int direction, const Mapping& mapping) {
  std::vector<std::pair<CObjectEntry*, std::uint16_t>> values;
  for (const ObjectKey& key : group) {
    CObjectEntry* entry = Found(key.first, key.second);
    std::uint16_t value = 0;
    if (entry == nullptr || !entry->GetValueData(2, &value)) return;
    values.emplace_back(entry, value);
  }
  // The report shows the versions in the direction of travel: a downgrade goes from the newer to
  // the older.
  const bool upgrade = direction == kConvertUpgrade;
  const std::uint16_t from = upgrade ? m_older[0] : m_newer[0];
  const std::uint16_t to = upgrade ? m_newer[0] : m_older[0];
  for (auto& [entry, value] : values) {
    CStdStr<WCHAR> oldText;
    // The text has to be taken before SetValueData, since the report compares the old wording with
    // the new and leaves out entries that read the same.
    entry->GetValueText(oldText);
    const std::uint16_t converted = mapping(ObjectKey{entry->GetIndex(), entry->GetSubIndex()}, value);
    entry->SetValueData(2, &converted);
    CStdStr<WCHAR> newText;
    entry->GetValueText(newText);
    if (m_pReportHandling != nullptr && oldText != newText) {
      m_pReportHandling->AddObjectConversion(entry->GetIndex(), entry->GetSubIndex(), entry->GetName(), from, to,
                                             oldText, newText);
    }
  }
}

// The keys of the factors form one group for ConvertGroup, so a missing entry also holds back the
// others in the same call. The callback refers to factors by reference, which works because it
// runs before this call returns.
void CParameterDataConverter::ConvertByFactors(std::initializer_list<std::pair<ObjectKey, double>> factors,
                                               int direction) {
  std::vector<ObjectKey> keys;
  for (const auto& f : factors) keys.push_back(f.first);
  ConvertGroup(keys, direction, [&factors](ObjectKey key, std::uint16_t value) {
    double factor = 1.0;
    for (const auto& f : factors) {
      if (f.first == key) factor = f.second;
    }
    return Limited(value * factor);
  });
}

// ---- 2033h to 2100h ----------------------------------------------------------------------------------

bool CParameterDataConverter_2033hTo2100h::Convert(CObjectDictionary& dictionary, int direction) {
  if (direction != kConvertUpgrade && direction != kConvertDowngrade) return false;
  if (!FindObjects(dictionary, {{0x2001, 0},
                                {0x60F6, 1},
                                {0x60F6, 2},
                                {0x60F9, 1},
                                {0x60F9, 2},
                                {0x60FB, 1},
                                {0x60FB, 2},
                                {0x60FB, 3},
                                {0x60FB, 4},
                                {0x60FB, 5}})) {
    return false;
  }
  const bool up = direction == kConvertUpgrade;
  // Each value is mapped once from what was read: on an upgrade 5 becomes 6 and does not go on to
  // 7, and on a downgrade 7 becomes 6 and not 5.
  ConvertGroup({{0x2001, 0}}, direction, [up](ObjectKey, std::uint16_t v) -> std::uint16_t {
    if (up) return v == 5 ? 6 : (v == 6 ? 7 : v);
    return v == 6 ? 5 : (v == 7 ? 6 : v);
  });
  ConvertByFactors({{{0x60F6, 1}, up ? 0.275 : 1.0 / 0.275}, {{0x60F6, 2}, up ? 0.275 : 1.0 / 0.275}}, direction);
  ConvertByFactors({{{0x60FB, 1}, up ? 2.0 : 0.5}, {{0x60FB, 2}, up ? 32.0 : 0.03125}, {{0x60FB, 3}, up ? 2.0 : 0.5}},
                   direction);
  // A group of its own, so that a dictionary without these two entries still gets the three before
  // it converted.
  ConvertByFactors({{{0x60FB, 4}, up ? 0.015625 : 64.0}, {{0x60FB, 5}, up ? 0.015625 : 64.0}}, direction);
  // Subindex 1 has the factor 1.0, but its presence in the group makes it a condition for
  // converting subindex 2.
  ConvertByFactors({{{0x60F9, 1}, 1.0}, {{0x60F9, 2}, up ? 4.0 : 0.25}}, direction);
  m_found.clear();
  return true;
}

// ---- 2101h to 2110h ----------------------------------------------------------------------------------

bool CParameterDataConverter_2101hTo2110h::FindResolution(std::uint32_t& resolution) {
  CObjectEntry* pulses = Found(0x2210, 1);
  CObjectEntry* sensor = Found(0x2210, 2);
  CObjectEntry* poles = Found(0x6410, 3);
  if (pulses == nullptr || sensor == nullptr) return false;
  std::uint16_t sensorType16 = 0;
  std::uint8_t polePairs = 0;
  if (!sensor->GetValueData(2, &sensorType16) || poles == nullptr || !poles->GetValueData(1, &polePairs)) return false;
  std::uint32_t pulseNumber = 0;
  // The pulse number may be stored as 16 or 32 bits, and the read length has to match the entry's
  // type.
  if (pulses->GetDataType() == korvel::exchange::kTypeUInt16) {
    std::uint16_t p = 0;
    if (pulses->GetValueData(2, &p)) pulseNumber = p;
  } else {
    pulses->GetValueData(4, &pulseNumber);
  }
  std::uint32_t sensorType = sensorType16;
  // A type above 3 in the dictionary is replaced by the one the controller reports; without a
  // wrapper or an answer there is no resolution.
  if (sensorType > 3) {
    std::uint32_t controllerType = 0;
    if (m_pWrapper == nullptr || !m_pWrapper->ReadObjectData(0x2210, 2, &controllerType, 4, nullptr) ||
        controllerType > 65535) {
      return false;
    }
    sensorType = controllerType;
  }
  if (sensorType <= 2) {
    if (pulseNumber > 65535) {
      std::uint32_t controllerPulses = 0;
      if (m_pWrapper == nullptr || !m_pWrapper->ReadObjectData(0x2210, 1, &controllerPulses, 4, nullptr)) return false;
    }
    resolution = 4 * pulseNumber;
    return true;
  }
  if (sensorType == 3) {
    resolution = 6u * polePairs;
    return true;
  }
  return false;
}

bool CParameterDataConverter_2101hTo2110h::Convert(CObjectDictionary& dictionary, int direction) {
  if (direction != kConvertUpgrade && direction != kConvertDowngrade) return false;
  if (!FindObjects(
          dictionary,
          {{0x2210, 1}, {0x2210, 2}, {0x6410, 3}, {0x60F9, 1}, {0x60F9, 2}, {0x60FB, 1}, {0x60FB, 2}, {0x60FB, 3}})) {
    return false;
  }
  std::uint32_t r = 0;
  if (!FindResolution(r)) {
    m_found.clear();
    return false;
  }
  // A resolution of 0 is replaced by 1 so the divisions below stay defined.
  const double rr = r == 0 ? 1.0 : static_cast<double>(r);
  // The scale rises in steps with the resolution. At 2000 it is 2, and the factors below all come
  // out at about 1.0; at 1000 it is still 2 and they are about 0.5 for an upgrade and 2.0 for a
  // downgrade.
  const double f = r <= 800 ? 1.0 : (r <= 4000 ? 2.0 : (r <= 20000 ? 4.0 : 16.0));
  const bool up = direction == kConvertUpgrade;
  // Each pair: the new unit's factor over the old one; an upgrade multiplies by it, a downgrade by its inverse.
  auto factor = [up](double newer, double older) { return up ? newer / older : older / newer; };
  ConvertByFactors({{{0x60FB, 1}, factor(100.53, f * 32000.0 * kPi / rr)},
                    {{0x60FB, 2}, factor(12.868, f * 4096.0 * kPi / rr)},
                    {{0x60FB, 3}, factor(12566.37, f * 4000000.0 * kPi / rr)}},
                   direction);
  ConvertByFactors(
      {{{0x60F9, 1}, factor(50265.48, 32000000.0 * kPi / rr)}, {{0x60F9, 2}, factor(201.062, 128000.0 * kPi / rr)}},
      direction);
  m_found.clear();
  return true;
}

// ---- 2120h to 2121h ----------------------------------------------------------------------------------

bool CParameterDataConverter_2120hTo2121h::Convert(CObjectDictionary& dictionary, int direction) {
  if (!FindObjects(
          dictionary,
          {{0x2220, 0}, {0x60FB, 1}, {0x60FB, 2}, {0x60FB, 3}, {0x60FB, 4}, {0x60FB, 5}, {0x60F9, 4}, {0x60F9, 5}})) {
    return false;
  }
  const bool up = direction == kConvertUpgrade;
  CObjectEntry* mode = Found(0x2220, 0);
  std::uint16_t modeValue = 0;
  // The three gains change only when object 0x2220 is present with a value other than 0; an
  // upgrade then turns 300 into 100. The feed values below are converted in either case.
  if (mode != nullptr && mode->GetValueData(2, &modeValue) && modeValue != 0) {
    const double gain = up ? 1.0 / 3.0 : 3.0;
    ConvertByFactors({{{0x60FB, 1}, gain}, {{0x60FB, 2}, gain}, {{0x60FB, 3}, gain}}, direction);
  }
  const double feed = up ? 64.0 : 0.015625;
  ConvertByFactors({{{0x60FB, 4}, feed}, {{0x60FB, 5}, feed}, {{0x60F9, 4}, feed}, {{0x60F9, 5}, feed}}, direction);
  if (m_pReportHandling != nullptr) m_pReportHandling->AddRemark(CStdStr<WCHAR>(IDS_EXCHANGE_GAINS_CONVERTED));
  m_found.clear();
  return true;
}

// ---- the queue ---------------------------------------------------------------------------------------

namespace {

using Queue = CParameterDataConverterQueue;

// Both versions of the converter must lie within the range between from and to, so a conversion
// never overshoots the target. Mode 2 passes in both directions; mode 1 also depends on the order
// of the converter's own versions.
bool Applies(const CParameterDataConverter& c, std::uint16_t from, std::uint16_t to) {
  const std::uint16_t o = c.GetOlderVersion();
  const std::uint16_t n = c.GetNewerVersion();
  if (from < to) {
    return (c.GetMode() == 2 || (c.GetMode() == 1 && o < n)) && o >= from && o <= to && n >= from && n <= to;
  }
  return (c.GetMode() == 2 || (c.GetMode() == 1 && n < o)) && o >= to && o <= from && n >= to && n <= from;
}

// Takes the applicable converters whose start lies nearest to current and continues from the end
// of each. With mode 2 converters 0x2033 to 0x2100 and 0x2101 to 0x2110, a file at 0x2033 and a
// target of 0x2110 give both in that order; the start 0x2101 need not equal 0x2100. Swapping file
// and target gives them reversed, as a downgrade.
std::vector<Queue> BuildQueues(const std::vector<CParameterDataConverter*>& all, std::uint16_t current,
                               std::uint16_t target) {
  const bool upgrade = current < target;
  std::vector<CParameterDataConverter*> nearest;
  int best = -1;
  for (CParameterDataConverter* c : all) {
    if (c == nullptr || !Applies(*c, current, target)) continue;
    const int start = upgrade ? c->GetOlderVersion() : c->GetNewerVersion();
    const int distance = std::abs(start - static_cast<int>(current));
    // A nearer start discards those gathered so far; equal distances are kept side by side and
    // lead to alternative queues.
    if (best < 0 || distance < best) {
      best = distance;
      nearest.clear();
    }
    if (distance == best) nearest.push_back(c);
  }
  std::vector<Queue> result;
  for (CParameterDataConverter* step : nearest) {
    const std::uint16_t end = upgrade ? step->GetNewerVersion() : step->GetOlderVersion();
    std::vector<Queue> rest = BuildQueues(all, end, target);
    // Nothing applies beyond this step, so it ends the queue, even if its end version has not
    // quite reached the target.
    if (rest.empty()) {
      Queue alone;
      alone.converters.push_back(step);
      alone.direction = target < current ? kConvertDowngrade : kConvertUpgrade;
      result.push_back(alone);
      continue;
    }
    for (Queue& q : rest) {
      q.converters.insert(q.converters.begin(), step);
      result.push_back(q);
    }
  }
  return result;
}

}  // namespace

// Compares only the first word of each version. Of several queues the one with the fewest
// converters wins, and on a tie the first found. With no queue the result is false and queue is
// untouched.
bool FindConverterQueue(const std::vector<CParameterDataConverter*>& converters, const std::uint16_t fileVersion[4],
                        const std::uint16_t controllerVersion[4], CParameterDataConverterQueue& queue) {
  const std::vector<Queue> queues = BuildQueues(converters, fileVersion[0], controllerVersion[0]);
  if (queues.empty()) return false;
  const Queue* shortest = &queues.front();
  for (const Queue& q : queues) {
    if (q.converters.size() < shortest->converters.size()) shortest = &q;
  }
  queue = *shortest;
  return true;
}
