/*
 * Carries out single tuning steps and prepares what they measured for display. A CRegulator looks
 * up its row in a table and creates from it up to three phases, which it runs in the order
 * identification, calculation, verification. Phases reach the controller only through
 * CRegulationTuningManager: they write their entries, send a command, poll until the process state
 * is no longer busy and read the results back. A verification then reads the recorder into its
 * CVerificationDataSet, from which FillChart draws the curves. The step's state comes from the
 * controller's status flags, and each change of phase is announced to the window.
 */
#include "dtm/vantra/tuning/TuningSteps.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/tuning/ChartModel.h"
#include "dtm/vantra/tuning/RegulationTuningManager.h"

namespace korvel::tuning {

namespace {

// Process states in the status word: the busy state of each phase, and the two failures.
constexpr std::int64_t kProcessIdentifying = 1;
// Each wait knows only the busy value of its own phase; any other value, apart from the two
// failures, counts as finished.
constexpr std::int64_t kProcessCalculating = 2;
constexpr std::int64_t kProcessVerifying = 3;
constexpr std::int64_t kStateFailedA = 7;
constexpr std::int64_t kStateFailedB = 8;

// Waits while the controller's process state is `busy`: true when it ends in a state other than 7 and 8.
bool WaitWhileBusy(CRegulationTuningManager& manager, std::int64_t busy) {
  // The pause comes before the first read, which leaves the controller a poll interval to enter
  // the busy state after the command. With busy 1, the states 1, 1, 4 give true and 1, 7 give
  // false. There is no time limit here: the loop ends when the state changes, a read fails or the
  // run is stopped.
  for (;;) {
    if (!manager.WaitPoll()) return false;
    std::int64_t state = 0;
    if (!manager.ReadState(state)) return false;
    if (state == busy) continue;
    return state != kStateFailedA && state != kStateFailedB;
  }
}

// Looks the objects up in key order; a missing one ends the lookup with false.
bool LookUp(CParameterDictionary& dictionary, const std::vector<SPhaseObject>& objects, EntryMap& entries) {
  entries.clear();
  for (const SPhaseObject& object : objects) {
    CParameterEntry* entry = dictionary.FindEntry(object.index, object.subIndex);
    if (entry == nullptr) return false;
    entries[object.key] = entry;
  }
  return true;
}

// Stops at the first failure, leaving the entries before it written. An empty map counts as
// success.
bool WriteAll(CRegulationTuningManager& manager, const EntryMap& entries) {
  for (const auto& [key, entry] : entries) {
    if (!manager.WriteEntry(entry)) return false;
  }
  return true;
}

bool ReadAll(CRegulationTuningManager& manager, const EntryMap& entries) {
  for (const auto& [key, entry] : entries) {
    if (!manager.ReadEntry(entry)) return false;
  }
  return true;
}

// The tables of the regulator classes.
enum class Phase { kNone, kCurrent, kMechanical, kElectricalMechanical, kElectricalMechanicalSensorless, kStartup };

// Masks for the value of ReadStatusFlags, which keeps bits 8 to 15 only. The current regulator
// uses the lower four of them and all speed and startup rows share the upper four, so the bits say
// nothing about which speed regulator is meant; the query sent beforehand settles that.
struct StatusBits {
  std::int64_t busy, done, valid, byTuning;
};
constexpr StatusBits kCurrentBits{0x0100, 0x0200, 0x0400, 0x0800};
constexpr StatusBits kSpeedBits{0x1000, 0x2000, 0x4000, 0x8000};

enum class Calculation {
  kCurrent,
  kSpeedCascade,
  kSpeedDirect,
  kSpeedLimiter,
  kSpeedDirectSensorless,
  kSpeedLimiterSensorless,
  kSpeedActuator,
  kSpeedActuatorSensorless,
  kStartupSensorless,
};

// One row ties a regulator class to its phases, its query command and its status bits.
// Phase::kNone means that the phase is left out.
struct RegulatorRow {
  RegulatorClass regulatorClass;
  std::int32_t kind;
  Phase identification;
  Calculation calculation;
  Phase verification;
  std::int64_t query;  // 0: no query; the state is dimensioned
  StatusBits bits;
};

// Verification and query go by the same regulator number as the other commands: the cascade row
// leads to 0x0121, 0x0122 and 0x0123 and queries with 0x0223.
constexpr RegulatorRow kRegulators[] = {
    {RegulatorClass::kCurrent, kKindCurrent, Phase::kCurrent, Calculation::kCurrent, Phase::kCurrent, 0x0213,
     kCurrentBits},
    {RegulatorClass::kSpeedDirect, kKindSpeedClosedLoop, Phase::kElectricalMechanical, Calculation::kSpeedDirect,
     Phase::kElectricalMechanical, 0x0233, kSpeedBits},
    {RegulatorClass::kSpeedLimiter, kKindSpeedClosedLoop, Phase::kElectricalMechanical, Calculation::kSpeedLimiter,
     Phase::kElectricalMechanical, 0x0233, kSpeedBits},
    {RegulatorClass::kSpeedDirectSensorless, kKindSpeedClosedLoop, Phase::kElectricalMechanicalSensorless,
     Calculation::kSpeedDirectSensorless, Phase::kElectricalMechanicalSensorless, 0x0243, kSpeedBits},
    {RegulatorClass::kSpeedCascade, kKindSpeedCascade, Phase::kMechanical, Calculation::kSpeedCascade,
     Phase::kMechanical, 0x0223, kSpeedBits},
    {RegulatorClass::kSpeedActuator, kKindSpeedOpenLoop, Phase::kNone, Calculation::kSpeedActuator, Phase::kNone, 0,
     kSpeedBits},
    {RegulatorClass::kSpeedActuatorSensorless, kKindSpeedOpenLoop, Phase::kElectricalMechanicalSensorless,
     Calculation::kSpeedActuatorSensorless, Phase::kNone, 0, kSpeedBits},
    {RegulatorClass::kSpeedLimiterSensorless, kKindSpeedOpenLoop, Phase::kNone, Calculation::kSpeedLimiterSensorless,
     Phase::kNone, 0x0243, kSpeedBits},
    {RegulatorClass::kStartupSensorless, kKindStartup, Phase::kStartup, Calculation::kStartupSensorless, Phase::kNone,
     0x0253, kSpeedBits},
};

const RegulatorRow& RowOf(RegulatorClass regulatorClass) {
  for (const RegulatorRow& row : kRegulators) {
    if (row.regulatorClass == regulatorClass) return row;
  }
  // A class without a row is treated as the current regulator, so a new class needs its row here.
  return kRegulators[0];
}

std::unique_ptr<CIdentification> MakeIdentification(Phase phase) {
  switch (phase) {
    case Phase::kCurrent: return std::make_unique<CIdentification>(std::vector<SPhaseObject>{{0, 0x4301, 1}}, 0x0111);
    case Phase::kMechanical:
      return std::make_unique<CIdentification>(std::vector<SPhaseObject>{{0, 0x4302, 1}}, 0x0121);
    case Phase::kElectricalMechanical:
      return std::make_unique<CIdentification>(std::vector<SPhaseObject>{{0, 0x4302, 1}}, 0x0131);
    case Phase::kElectricalMechanicalSensorless:
      return std::make_unique<CIdentification>(std::vector<SPhaseObject>{{0, 0x4302, 1}}, 0x0141);
    // The startup identification has nothing to write or read back; its command alone does the
    // work.
    case Phase::kStartup: return std::make_unique<CIdentification>(std::vector<SPhaseObject>{}, 0x0151);
    case Phase::kNone: break;
  }
  return nullptr;
}

// The keys mean the same object in every list, so a shorter list just skips numbers: the limiter
// uses the command of the direct regulator but leaves out keys 4 and 5.
std::unique_ptr<CCalculation> MakeCalculation(Calculation calculation, bool startupLoop) {
  const std::vector<SPhaseObject> startupGains{{7, 0x4011, 2}, {8, 0x4011, 3}, {9, 0x4011, 4}};
  // Takes the first list by value, so the copy is extended and the shared list stays as it is.
  const auto with = [](std::vector<SPhaseObject> objects, const std::vector<SPhaseObject>& more) {
    objects.insert(objects.end(), more.begin(), more.end());
    return objects;
  };
  const std::vector<SPhaseObject> direct{
      {1, 0x4302, 3}, {2, 0x4201, 1}, {3, 0x4201, 2}, {4, 0x4203, 1}, {5, 0x4203, 2}};
  const std::vector<SPhaseObject> actuator{{4, 0x4203, 1}, {5, 0x4203, 2}};
  switch (calculation) {
    case Calculation::kCurrent:
      return std::make_unique<CCalculation>(std::vector<SPhaseObject>{{1, 0x4301, 2}, {2, 0x4200, 1}, {3, 0x4200, 2}},
                                            0x0112);
    case Calculation::kSpeedCascade:
      return std::make_unique<CCalculation>(std::vector<SPhaseObject>{{1, 0x4302, 3}, {2, 0x4202, 1}, {3, 0x4202, 2}},
                                            0x0122);
    case Calculation::kSpeedDirect: return std::make_unique<CCalculation>(direct, 0x0132);
    case Calculation::kSpeedLimiter:
      return std::make_unique<CCalculation>(std::vector<SPhaseObject>{{1, 0x4302, 3}, {2, 0x4201, 1}, {3, 0x4201, 2}},
                                            0x0132);
    case Calculation::kSpeedDirectSensorless:
      // With a startup loop, the gains 7 to 9 belong to the separate startup step, and this list
      // has 5 objects. Without one, no other step would handle them, so they are added here and
      // the list has 8.
      return std::make_unique<CCalculation>(startupLoop ? direct : with(direct, startupGains), 0x0142);
    case Calculation::kSpeedLimiterSensorless:
      return std::make_unique<CCalculation>(std::vector<SPhaseObject>{{2, 0x4201, 1}, {3, 0x4201, 2}}, 0x0142);
    // Command 0 tells CCalculation::Run that the controller calculates nothing: the entries are
    // just written and read back.
    case Calculation::kSpeedActuator: return std::make_unique<CCalculation>(actuator, 0);
    case Calculation::kSpeedActuatorSensorless:
      return std::make_unique<CCalculation>(startupLoop ? actuator : with(actuator, startupGains), 0);
    case Calculation::kStartupSensorless:
      return std::make_unique<CCalculation>(
          std::vector<SPhaseObject>{{6, 0x4011, 1}, {7, 0x4011, 2}, {8, 0x4011, 3}, {9, 0x4011, 4}}, 0x0152);
  }
  return nullptr;
}

// The first channel matters more than the second: its unit and scaling apply to the whole data
// set, and the peak is taken from it.
std::unique_ptr<CVerification> MakeVerification(Phase phase) {
  switch (phase) {
    case Phase::kCurrent:
      return std::make_unique<CVerification>(SPhaseObject{1, 0x3020, 2}, SPhaseObject{2, 0x3000, 0}, 0x0113);
    case Phase::kMechanical:
      return std::make_unique<CVerification>(SPhaseObject{1, 0x3021, 2}, SPhaseObject{2, 0x3003, 0}, 0x0123);
    case Phase::kElectricalMechanical:
      return std::make_unique<CVerification>(SPhaseObject{1, 0x3021, 2}, SPhaseObject{2, 0x3003, 0}, 0x0133);
    case Phase::kElectricalMechanicalSensorless:
      return std::make_unique<CVerification>(SPhaseObject{1, 0x3021, 2}, SPhaseObject{2, 0x3003, 0}, 0x0143);
    case Phase::kStartup:
    case Phase::kNone: break;
  }
  return nullptr;
}

// The recorder objects of a verification, in the order they are read.
constexpr SPhaseObject kRecorderObjects[] = {{0, 0x501C, 0}, {1, 0x5011, 0}, {2, 0x5019, 0}, {3, 0x501A, 0},
                                             {4, 0x501B, 0}, {5, 0x5010, 1}, {6, 0x5010, 2}};

}  // namespace

// ---- data set ------------------------------------------------------------------------------------------

CVerificationDataSet::CVerificationDataSet() : m_minimum(DBL_MAX), m_maximum(-DBL_MAX) {}

// The limits start inverted, so the first sample replaces both. Names and scaling are kept,
// because CVerification::Init sets them once for all recordings.
void CVerificationDataSet::Clear() {
  m_channels[0].clear();
  m_channels[1].clear();
  m_minimum = DBL_MAX;
  m_maximum = -DBL_MAX;
  m_peak = 0.0;
  m_earliest = 0xFFFFFFFFu;
  m_latest = 0;
}

void CVerificationDataSet::SetChannelNames(std::u16string first, std::u16string second) {
  m_names[0] = std::move(first);
  m_names[1] = std::move(second);
}

void CVerificationDataSet::SetScaling(std::u16string unit, double multiplier, int decimals) {
  m_unit = std::move(unit);
  m_multiplier = multiplier;
  m_decimals = decimals;
}

// Unpacks two channels from one buffer of 32-bit words. Each channel is a ring: words 0 to ring-1
// belong to the first, ring to 2*ring-1 to the second, and both begin at the same start index. No
// samples is a success with an empty set; numbers that contradict each other give false, also with
// an empty set.
bool CVerificationDataSet::Fill(const Recording& recording) {
  Clear();
  if (recording.count <= 0) return true;
  const std::int64_t ring = recording.ringLength;
  const std::int64_t start = recording.startIndex;
  const std::int64_t words = static_cast<std::int64_t>(std::min(recording.buffer.size(), kRecordingBufferSize) / 4);
  // The controller's numbers index the buffer: a ring that does not fit, a start outside the ring or more
  // samples than the ring holds would read beyond what was received.
  if (ring <= 0 || start < 0 || start >= ring || recording.count > ring || 2 * ring > 1024) return false;
  // The highest position the loop will touch, checked for the second channel because it lies
  // further back. Ring 100, start 10, count 20 ends at 29 and needs 130 words; start 90 with count
  // 20 wraps, touches 99 and needs 200.
  const std::int64_t lastVisited = start + recording.count <= ring ? start + recording.count - 1 : ring - 1;
  if (ring + lastVisited >= words) return false;
  for (int c = 0; c < 2; ++c) {
    const std::int64_t base = c * ring;
    std::int64_t position = start;
    for (std::int64_t j = 0; j < recording.count; ++j) {
      const std::uint8_t* word = recording.buffer.data() + 4 * (base + position);
      // The bytes are put together in little-endian order, whatever the order of the host.
      const std::uint32_t bits = static_cast<std::uint32_t>(word[0]) | static_cast<std::uint32_t>(word[1]) << 8 |
                                 static_cast<std::uint32_t>(word[2]) << 16 | static_cast<std::uint32_t>(word[3]) << 24;
      double sample = 0.0;
      switch (recording.sampleType[c]) {
        // A 16-bit sample sits in the low half of its word, and the type decides the sign: 0xFFFF
        // is -1 as Integer16 and 65535 as Unsigned16. Other types give 0.
        case korvel::parameters::kTypeInteger16: sample = static_cast<std::int16_t>(bits & 0xFFFF); break;
        case korvel::parameters::kTypeInteger32: sample = static_cast<std::int32_t>(bits); break;
        case korvel::parameters::kTypeUnsigned16: sample = static_cast<std::uint16_t>(bits & 0xFFFF); break;
        default: break;
      }
      // Truncated toward zero as a 32-bit number; a period that gives no finite time gives time 0.
      const double exact = recording.period * static_cast<double>(j) * 1000.0;
      std::uint32_t time = 0;
      // Converting a double that does not fit into a 64-bit integer is undefined, hence the range
      // test. With period 0.0005, sample 3 gives 1.5 and so time 1.
      if (std::isfinite(exact) && std::fabs(exact) < 9.2e18) {
        time = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(exact)));
      }
      m_channels[c].push_back({time, sample});
      m_minimum = std::min(m_minimum, sample);
      m_maximum = std::max(m_maximum, sample);
      m_earliest = std::min(m_earliest, time);
      m_latest = std::max(m_latest, time);
      // While the first channel is read, m_maximum holds only its samples. With maxima of 500 and
      // 800 the peak stays 500, whereas the maximum used for the axis ends at 800.
      if (c == 0) m_peak = m_maximum;
      ++position;
      // Start 90 in a ring of 100 reads 90 to 99 and goes on at 0. This happens once at most, as
      // the count never exceeds the ring.
      if (start + j + 1 == ring) position = 0;
    }
  }
  return true;
}

std::u16string CVerificationDataSet::GetPeakText() const {
  char text[64];
  // Keeps the precision handed to snprintf in a usable range. Multiplier 0.001, peak 1234 and 2
  // decimals give "1.23" before the unit.
  const int decimals = std::clamp(m_decimals, 0, 15);
  std::snprintf(text, sizeof text, "%.*f", decimals, m_multiplier * m_peak);
  std::u16string result(text, text + std::char_traits<char>::length(text));
  return result + u" " + m_unit;
}

// ---- phases --------------------------------------------------------------------------------------------

CPhase::CPhase(std::vector<SPhaseObject> objects, std::int64_t command)
    : m_objects(std::move(objects)), m_command(command) {}

bool CPhase::Init(CRegulationTuningManager* manager, CParameterDictionary* dictionary) {
  if (manager == nullptr || dictionary == nullptr) return false;
  m_pManager = manager;
  m_pDictionary = dictionary;
  // After the lookup the entries are read from the controller, so a later WriteAll sends back
  // current values unless they were changed in between.
  return LookUp(*dictionary, m_objects, m_entries) && ReadAll(*manager, m_entries);
}

// An identification that has succeeded is not repeated while its pending mark is cleared; the call
// then returns true without any traffic.
bool CIdentification::Run() {
  if (!IsPending()) return true;
  if (m_pManager == nullptr) return false;
  bool ok = WriteAll(*m_pManager, m_entries);
  ok = ok && m_pManager->SetOnOffFlag(true);
  ok = ok && m_pManager->SendCommand(m_command);
  ok = ok && WaitWhileBusy(*m_pManager, kProcessIdentifying);
  // Turned off in every case, also when writing, the command or the wait has failed.
  m_pManager->SetOnOffFlag(false);
  if (!ok || !ReadAll(*m_pManager, m_entries)) return false;
  // Cleared only after the results were read back, so a failure at any earlier point leaves the
  // identification due.
  m_pending.store(0);
  return true;
}

// Unlike the other two phases it does not touch the on/off flag. With a command, an empty entry
// list is a failure, since there would be no result to read.
bool CCalculation::Run() {
  if (m_pManager == nullptr) return false;
  if (m_command == 0) return WriteAll(*m_pManager, m_entries) && ReadAll(*m_pManager, m_entries);
  if (m_entries.empty() || !WriteAll(*m_pManager, m_entries)) return false;
  if (!m_pManager->SendCommand(m_command) || !WaitWhileBusy(*m_pManager, kProcessCalculating)) return false;
  return !m_entries.empty() && ReadAll(*m_pManager, m_entries);
}

CVerification::CVerification(SPhaseObject firstChannel, SPhaseObject secondChannel, std::int64_t command)
    : m_channels{firstChannel, secondChannel}, m_command(command) {}

bool CVerification::Init(CRegulationTuningManager* manager, CParameterDictionary* dictionary) {
  if (manager == nullptr || dictionary == nullptr) return false;
  m_pManager = manager;
  m_pDictionary = dictionary;
  m_recorder.clear();
  for (const SPhaseObject& object : kRecorderObjects) {
    CParameterEntry* entry = dictionary->FindEntry(object.index, object.subIndex);
    if (entry == nullptr) {
      // The recorder list is either complete or empty; ReadRecording tells from its size whether
      // it can be used.
      m_recorder.clear();
      return false;
    }
    m_recorder.push_back(entry);
  }
  CParameterEntry* first = dictionary->FindEntry(m_channels[0].index, m_channels[0].subIndex);
  CParameterEntry* second = dictionary->FindEntry(m_channels[1].index, m_channels[1].subIndex);
  // A missing channel entry costs only the names and the scaling and does not make Init fail.
  if (first != nullptr && second != nullptr) {
    std::u16string firstName;
    std::u16string secondName;
    first->GetLabel(firstName);
    second->GetLabel(secondName);
    m_DataSet.SetChannelNames(firstName, secondName);
    double multiplier = 1.0;
    double offset = 0.0;
    std::u16string unit;
    int decimals = 0;
    if (first->GetCurrentUnitScaling(multiplier, offset, unit)) {
      first->GetUnitDecimalPlaces(decimals);
      m_DataSet.SetScaling(unit, multiplier, decimals);
    }
  }
  m_sName = u"Step";
  return true;
}

bool CVerification::Run() {
  if (m_pManager == nullptr) return false;
  m_pManager->SetOnOffFlag(true);
  bool ok = m_pManager->SendCommand(m_command);
  ok = ok && WaitWhileBusy(*m_pManager, kProcessVerifying);
  // The controller is turned off before the recording is read, and also when the command or the
  // wait failed.
  m_pManager->SetOnOffFlag(false);
  return ok && ReadRecording();
}

bool CVerification::ReadRecording() {
  // Emptied first, so a failed reading never leaves the curves of an earlier verification behind.
  m_DataSet.Clear();
  if (m_pManager == nullptr || m_recorder.size() != std::size(kRecorderObjects)) return false;
  CVerificationDataSet::Recording recording;
  // The positions in m_recorder follow kRecorderObjects: 0 is the sample buffer, 1 the period, 2
  // to 4 are ring length, count and start index, 5 and 6 name the object recorded in each channel.
  bool ok = m_pManager->ReadEntry(m_recorder[0]);
  if (ok) {
    const std::uint8_t* data = nullptr;
    int size = 0;
    if (m_recorder[0]->GetValueData(data, size) && data != nullptr && size > 0) {
      recording.buffer.assign(data, data + std::min<std::size_t>(static_cast<std::size_t>(size), kRecordingBufferSize));
    }
  }
  ok = ok && m_pManager->ReadEntry(m_recorder[1]) && m_recorder[1]->GetValueAsDouble(recording.period);
  std::int64_t* const numbers[] = {&recording.ringLength, &recording.count, &recording.startIndex};
  for (int n = 0; n < 3 && ok; ++n)
    ok = m_pManager->ReadEntry(m_recorder[2 + n]) && m_recorder[2 + n]->GetValue(*numbers[n]);
  if (ok) {
    for (int c = 0; c < 2; ++c) {
      std::int64_t source = 0;
      if (!m_pManager->ReadEntry(m_recorder[5 + c]) || !m_recorder[5 + c]->GetValue(source)) continue;
      // The source packs an object address: index in bits 16 to 31, subindex in bits 0 to 7.
      // 0x30200002 means index 0x3020, subindex 2, whose data type tells Fill how to read the
      // samples. A source that cannot be read does not fail the recording.
      const auto index = static_cast<std::uint16_t>((static_cast<std::uint64_t>(source) >> 16) & 0xFFFF);
      const auto subIndex = static_cast<std::uint8_t>(source & 0xFF);
      CParameterEntry* recorded = m_pDictionary != nullptr ? m_pDictionary->FindEntry(index, subIndex) : nullptr;
      int code = 0;
      if (recorded != nullptr && recorded->GetDataTypeCode(code)) recording.sampleType[c] = code;
    }
  } else {
    // What was read so far, with samples of no type.
    recording.sampleType[0] = recording.sampleType[1] = 0;
  }
  const bool filled = m_DataSet.Fill(recording);
  return ok && filled;
}

void FillChart(const CVerificationDataSet& data, CGraph_Chart& chart) {
  // Leaves a quarter of the value span free above and below the curves: data from 0 to 400 gets an
  // axis from -100 to 500.
  const double span = data.GetMaximum() - data.GetMinimum();
  const double upper = data.GetMaximum() + 0.25 * span;
  const double lower = data.GetMinimum() - 0.25 * span;
  chart.Clear();
  chart.Configure(false, false, data.GetLatestTime(), data.GetEarliestTime(), upper, lower);
  chart.SetMinorTimeTicksOnly(true);
  chart.SetValueAxes(data.GetUnit(), true, u"", false);
  // The points are added with their raw values; the multiplier and the decimals are handed to the
  // chart separately.
  chart.SetValueScales(data.GetMultiplier(), data.GetDecimals(), 0.0, 0);
  chart.SetValueRange(upper, lower, 1);
  chart.SetTimeRange(data.GetLatestTime(), data.GetEarliestTime(), u"");
  chart.SetTitleSpace(false);
  chart.ShowLegend(true);
  chart.SetCursorMode(1, 1);
  for (std::uint16_t c = 0; c < 2; ++c) {
    for (const SDataPoint& point : data.GetChannel(c))
      chart.AddPoint(c, 1, data.GetChannelName(c), {point.time, point.value});
    chart.SetCurveVisible(c, true);
    chart.SetCurveSteps(c, false);
  }
  chart.SetCurveColour(0, 0x00FF0000);
  chart.SetCurveColour(1, 0x000000FF);
}

std::u16string CVerification::GetResultText() const { return m_sName + u": " + m_DataSet.GetPeakText(); }

// ---- regulator ----------------------------------------------------------------------------------------

CRegulator::CRegulator(RegulatorClass regulatorClass, std::u16string title, std::u16string subtitle,
                       std::int32_t column)
    : m_Class(regulatorClass), m_sTitle(std::move(title)), m_sSubtitle(std::move(subtitle)), m_nColumn(column) {}

CRegulator::~CRegulator() = default;

// Creates the phases from the class's row and then asks the controller how the regulator stands.
// The startup loop is taken from the manager, so the manager's configuration must have been read
// before.
bool CRegulator::Init(CRegulationTuningManager* manager, CParameterDictionary* dictionary) {
  if (manager == nullptr || dictionary == nullptr) return false;
  m_pManager = manager;
  m_pDictionary = dictionary;
  const RegulatorRow& row = RowOf(m_Class);
  m_nKind = row.kind;
  bool ok = true;
  if ((m_pIdentification = MakeIdentification(row.identification))) ok = m_pIdentification->Init(manager, dictionary);
  if (ok) {
    m_pCalculation = MakeCalculation(row.calculation, manager->HasStartupLoop());
    ok = m_pCalculation->Init(manager, dictionary);
  }
  if (ok && (m_pVerification = MakeVerification(row.verification))) m_pVerification->Init(manager, dictionary);
  return UpdateState();
}

void CRegulator::Announce() {
  if (m_pManager != nullptr) m_pManager->Post(WM_TUNING_STEP_STARTED);
}

// Identification and calculation run only from the undimensioned state; a step that is already
// dimensioned goes directly to its verification. The abort flag is tested between the phases. A
// step aborted before it begins runs no phase and returns true, and the manager's loop moves on to
// the next step, which SetAbort has flagged as well.
bool CRegulator::Run() {
  bool ok = true;
  if (GetState() == kStateUndimensioned && !IsAborted()) {
    SetState(kStateIdentifying);
    Announce();
    if (m_pIdentification && !IsAborted()) {
      ok = m_pIdentification->Run();
      // An aborted identification is marked as due again even if it came to an end, so the next
      // run repeats it.
      if (IsAborted()) m_pIdentification->SetPending(1);
    }
  }
  // The state is still identifying when the identification failed; ok then skips the calculation
  // and the step falls back to undimensioned.
  if (GetState() == kStateIdentifying && !IsAborted()) {
    if (ok && m_pCalculation) ok = m_pCalculation->Run();
    if (ok && !IsAborted()) {
      ok = UpdateState();
    } else {
      SetState(kStateUndimensioned);
    }
    Announce();
  }
  if (ok && m_pVerification && !IsAborted()) {
    SetState(kStateVerifying);
    Announce();
    ok = m_pVerification->Run();
  }
  // Replaces the transient verifying state by what the controller reports. Its result does not
  // enter the return value.
  UpdateState();
  Announce();
  return ok;
}

// Without a query the step counts as dimensioned at once. Otherwise the flags decide; for the
// current regulator 0x0C00 is dimensioned, 0x0400 manually dimensioned and 0 undimensioned. If the
// query or the read fails, the state stays as it was.
bool CRegulator::UpdateState() {
  const RegulatorRow& row = RowOf(m_Class);
  if (row.query == 0) {
    SetState(kStateDimensioned);
    return true;
  }
  if (m_pManager == nullptr || !QueryDimensioning()) return false;
  std::int64_t flags = 0;
  if (!m_pManager->ReadStatusFlags(flags)) return false;
  if ((flags & row.bits.valid) != 0) {
    SetState((flags & row.bits.byTuning) != 0 ? kStateDimensioned : kStateManuallyDimensioned);
  } else {
    SetState(kStateUndimensioned);
  }
  return true;
}

bool CRegulator::QueryDimensioning() {
  const RegulatorRow& row = RowOf(m_Class);
  if (m_pManager == nullptr || row.query == 0 || !m_pManager->SendCommand(row.query)) return false;
  for (;;) {
    if (!m_pManager->WaitPoll()) return false;
    std::int64_t flags = 0;
    if (!m_pManager->ReadStatusFlags(flags)) return false;
    // Finished when the busy bit is gone or the done bit is set: for the current regulator 0x0100
    // keeps waiting, 0x0300 ends the loop.
    if ((flags & row.bits.busy) == 0 || (flags & row.bits.done) != 0) return true;
  }
}

std::unique_ptr<CRegulator> MakeRegulator(RegulatorClass regulatorClass, std::u16string title, std::u16string subtitle,
                                          std::int32_t column) {
  // The step has no phases and no manager until its Init is called.
  return std::make_unique<CRegulator>(regulatorClass, std::move(title), std::move(subtitle), column);
}

}  // namespace korvel::tuning
