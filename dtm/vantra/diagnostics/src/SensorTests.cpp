/*
 * Diagnoses Hall sensors and back-EMF inputs by driving a motor through six commutation steps and
 * comparing the readings with fixed patterns. An experiment records the readings in m_Samples, and
 * the tests of a unit share that one experiment, each judging the record in its Evaluate. Build
 * registers the failure cases of a test in a fixed order and Evaluate names a case by its
 * position, so the two must change together. A unit has to create its experiment before its tests,
 * because the tests are handed a pointer to it.
 */
#include <array>

#include "dtm/vantra/diagnostics/DiagnosticsResources.h"
#include "dtm/vantra/diagnostics/DiagnosticsUnits.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

using korvel::dtm_vantra::diagnostics::Text;

namespace {

// One alternative of a failure case, filled by position in the brace lists below, so the field
// order matters. The number lists do not own their elements: a row is usable only within the full
// expression that writes it, which is why MakeCase turns the rows into texts at once.
struct FailureRow {
  unsigned cause;
  std::initializer_list<int> causeNumbers;
  unsigned prompt;
  unsigned action;
  std::initializer_list<int> actionNumbers;
  bool selected;
  bool restart;
  bool continueAfter;
};

// One case from its rows; every failure of the sensor tests is one of the alternatives offered.
CFailureCase MakeCase(std::initializer_list<FailureRow> rows) {
  CFailureCase failures;
  for (const FailureRow& row : rows) {
    // A prompt of 0 gives an empty text; in the cases below only the first alternative carries a
    // prompt. Row order is kept, so failures[1] is the second row.
    auto failure = std::make_unique<CDiagnosticsFailure>(
        Text(row.cause, row.causeNumbers), row.prompt != 0 ? Text(row.prompt) : std::u16string(),
        Text(row.action, row.actionNumbers), true, row.restart, row.continueAfter);
    failure->SetSelected(row.selected);
    failures.push_back(std::move(failure));
  }
  return failures;
}

// Diagnostic mode on, rotor aligned, the steps measured by `measure`, diagnostic mode off on every path.
template <typename Measure>
bool RunInDiagnosticMode(CDiagnosticsExperiment& experiment, Measure measure) {
  bool result = false;
  // The short circuit keeps the rotor from being moved when the mode could not be set or an abort
  // is already requested.
  if (experiment.SetDiagnosticMode(true, true) && !experiment.IsAbortRequested() && experiment.AlignRotor()) {
    result = measure();
  }
  // Also runs when switching the mode on failed, and its outcome does not alter the result of the
  // measurement.
  experiment.SetDiagnosticMode(false, false);
  return result;
}

// Hall states over steps 1 to 6, bit 0 being sensor 1. Row 0 is the basic pattern and every odd
// row is the bitwise inverse of the row before it (3 becomes 4, 2 becomes 5). Rows 2 to 7 are rows
// 0 and 1 with sensors 1+2, 1+3 and 2+3 swapped, and rows 8 to 11 are the two cyclic exchanges.
// CTestHallSequence derives its case number from the row, so rows must stay in these pairs.
constexpr std::array<std::array<std::int64_t, 6>, 12> kHallRows = {{{3, 2, 6, 4, 5, 1},
                                                                    {4, 5, 1, 3, 2, 6},
                                                                    {3, 1, 5, 4, 6, 2},
                                                                    {4, 6, 2, 3, 1, 5},
                                                                    {6, 2, 3, 1, 5, 4},
                                                                    {1, 5, 4, 6, 2, 3},
                                                                    {5, 4, 6, 2, 3, 1},
                                                                    {2, 3, 1, 5, 4, 6},
                                                                    {5, 1, 3, 2, 6, 4},
                                                                    {2, 6, 4, 5, 1, 3},
                                                                    {6, 4, 5, 1, 3, 2},
                                                                    {1, 3, 2, 6, 4, 5}}};

// Expected level of each channel over steps 1 to 6. A channel is high for three steps in a row,
// counted cyclically, and each starts two steps after the one before: steps 6, 1, 2, then 2, 3, 4,
// then 4, 5, 6.
constexpr std::array<std::array<std::int64_t, 6>, 3> kBemfReference = {
    {{1, 1, 0, 0, 0, 1}, {0, 1, 1, 1, 0, 0}, {0, 0, 0, 1, 1, 1}}};
// Six steps times three channels.
constexpr std::size_t kBemfSamples = 18;

}  // namespace

// --- experiments ----------------------------------------------------------------------------------------

bool CExperimentEcHallPattern::Run() {
  if (m_pData == nullptr) return false;
  // A valid record is reused without moving the motor again, so several tests can ask for the same
  // experiment.
  if (m_bValid) return true;
  const bool result = RunInDiagnosticMode(*this, [this] {
    bool recorded = false;
    m_Samples.clear();
    for (std::int64_t step = 1; step <= 6; ++step) {
      // A step that cannot be set leaves no placeholder, so later samples move forward and an
      // index matches its step only in a record of six.
      if (!SetCommutationStep(step)) continue;
      if (m_bAbort.load()) break;
      Wait(1000);
      std::int64_t state = 0;
      if (ReadHallState(state)) {
        m_Samples.push_back(state);
        recorded = true;
      }
    }
    // One reading is enough for success, even after an abort; the tests have to cope with a short
    // record.
    return recorded;
  });
  ClearAbort();
  return result;
}

bool CExperimentEcBemfPattern::Run() {
  if (m_pData == nullptr) return false;
  if (m_bValid) return true;
  const bool result = RunInDiagnosticMode(*this, [this] {
    bool recorded = false;
    m_Samples.clear();
    // Starting from step 6 means step 1 is entered from its neighbour in the cycle, like the steps
    // after it. The early return only leaves the lambda, so diagnostic mode is still switched off.
    if (!SetCommutationStep(6)) return false;
    Wait(1000);
    for (std::int64_t step = 1; step <= 6; ++step) {
      if (!SetCommutationStep(step)) {
        // Until the first value is recorded any failure ends the run; after that, gaps are
        // tolerated and merely shorten the record.
        if (!recorded) return false;
        continue;
      }
      if (m_bAbort.load()) return recorded;
      Wait(1000);
      for (std::int64_t channel = 1; channel <= 3; ++channel) {
        std::int64_t value = 0;
        if (SelectBemfChannel(channel) && ReadBemf(value)) {
          // Samples are stored step by step, with channels 1 to 3 inside each step; ChannelSignal
          // relies on this layout.
          m_Samples.push_back(value);
          recorded = true;
        } else if (!recorded) {
          return false;
        }
      }
    }
    return recorded;
  });
  ClearAbort();
  return result;
}

// --- Hall sensor tests ----------------------------------------------------------------------------------

void CTestHallConnection::Build(CRecordTest& test, CDiagnosticsData* /*data*/) {
  // Cases 0 to 2, one for each single sensor. The broken wire is preselected, and replacing the
  // device is the alternative that does not continue afterwards.
  for (int sensor = 1; sensor <= 3; ++sensor) {
    test.Add(MakeCase(
        {{IDS_HALL_WIRE_BROKEN, {sensor}, IDS_PROMPT_CHOOSE_ACTION, IDS_HALL_FIX_WIRE, {sensor}, true, false, true},
         {IDS_HALL_SENSOR_DAMAGED, {sensor}, 0, IDS_HALL_REPLACE, {}, false, false, true},
         {IDS_FAILURE_POWER_STAGE_DAMAGED, {}, 0, IDS_ACTION_REPLACE_VANTRA, {}, false, false, false}}));
  }
  // Cases 3 to 5, in the pair order that kCaseOf in Evaluate expects; case 6, all three sensors,
  // follows the loop.
  constexpr int kPairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  for (const auto& pair : kPairs) {
    test.Add(MakeCase({{IDS_HALL_WIRES_BROKEN_PAIR,
                        {pair[0], pair[1]},
                        IDS_PROMPT_CHOOSE_ACTION,
                        IDS_HALL_FIX_WIRES_PAIR,
                        {pair[0], pair[1]},
                        true,
                        false,
                        true},
                       {IDS_HALL_SENSORS_DAMAGED_PAIR, {pair[0], pair[1]}, 0, IDS_HALL_REPLACE, {}, false, false, true},
                       {IDS_FAILURE_POWER_STAGE_DAMAGED, {}, 0, IDS_ACTION_REPLACE_VANTRA, {}, false, false, false}}));
  }
  test.Add(MakeCase({{IDS_HALL_WIRES_BROKEN, {}, IDS_PROMPT_CHOOSE_ACTION, IDS_HALL_FIX_WIRES, {}, true, false, true},
                     {IDS_HALL_SUPPLY_BROKEN, {}, 0, IDS_HALL_FIX_SUPPLY, {}, false, false, true},
                     {IDS_HALL_SENSORS_DAMAGED, {}, 0, IDS_HALL_REPLACE, {}, false, false, true},
                     {IDS_FAILURE_POWER_STAGE_DAMAGED, {}, 0, IDS_ACTION_REPLACE_VANTRA, {}, false, false, false}}));
}

bool CTestHallConnection::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  // The state reads as failed while the samples are being judged.
  m_nState.store(kFailed);
  int broken = 0;  // bit i: sensor i + 1 does not change over the six steps
  for (int sensor = 0; sensor < 3; ++sensor) {
    int high = 0;
    for (const std::int64_t sample : samples) high += (sample & (std::int64_t{1} << sensor)) != 0 ? 1 : 0;
    // Over six steps a working sensor is high at least once and low at least once, so 0 or 6 highs
    // mean it is stuck. An empty record gives 0 highs for all three and ends in case 6.
    if (high < 1 || high > 5) broken |= 1 << sensor;
  }
  // Cases by the broken sensors: 1, 2, 3, then 1+2, 1+3, 2+3, then all three.
  constexpr int kCaseOf[8] = {-1, 0, 1, 3, 2, 4, 5, 6};
  return broken == 0 ? Pass() : Fail(kCaseOf[broken]);
}

void CTestHallPhasing::Build(CRecordTest& test, CDiagnosticsData* /*data*/) {
  test.Add(MakeCase({{IDS_HALL_PHASING_60, {}, IDS_PROMPT_CHOOSE_ACTION, IDS_HALL_REPLACE, {}, true, true, true}}));
}

bool CTestHallPhasing::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  for (const std::int64_t sample : samples) {
    // Accepts 1 to 6 with one comparison: 0 wraps to the largest unsigned value and 7 gives 6, so
    // both fail. These are the states where all three sensors agree.
    if (static_cast<std::uint64_t>(sample) - 1 > 5) return Fail(0);
  }
  return Pass();
}

void CTestHallPattern::Build(CRecordTest& test, CDiagnosticsData* data) {
  CFailureCase failures = MakeCase(
      {{IDS_FAILURE_LOAD_TOO_HIGH, {}, IDS_PROMPT_CHOOSE_ACTION, IDS_ACTION_DISCONNECT_LOAD, {}, true, false, true},
       {IDS_FAILURE_NOMINAL_CURRENT_SMALL, {}, 0, IDS_ACTION_ADJUST_NOMINAL_CURRENT, {}, false, false, true}});
  // Only the second alternative carries a parameter correction; the index depends on the row order
  // above.
  failures[1]->SetCorrection(data, 0x4001, 1, -2);
  test.Add(std::move(failures));
}

bool CTestHallPattern::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Any state seen twice fails, since six steps should give six different states. A record with
    // fewer than two samples has nothing to compare and gets through.
    for (std::size_t k = i + 1; k < samples.size(); ++k) {
      if (samples[i] == samples[k]) return Fail(0);
    }
  }
  return Pass();
}

// Applies the selected actions of an already detected case first, then measures and evaluates up
// to two times, stopping at the first success. If continueFlag is 0, no measurement follows and
// the outcome of the actions stands.
bool CTestHallPattern::Execute(int& continueFlag) {
  m_nState.store(kRunning);
  NotifyStarted();
  bool result = false;
  if (!m_bAbort.load() && m_nDetectedCase >= 0) result = ApplySelectedActions(continueFlag);
  if (!m_bAbort.load() && continueFlag != 0) {
    // From here only a new evaluation counts, so the outcome of the actions is dropped.
    result = false;
    for (int attempt = 0; attempt < 2 && !result; ++attempt) {
      if (m_bAbort.load()) break;
      if (m_pExperiment != nullptr && m_pExperiment->Run()) result = Evaluate();
      if (m_bAbort.load()) break;
    }
  }
  // Reached on abort too, so a started test is always finished.
  return FinishExecute(result);
}

void CTestHallSequence::Build(CRecordTest& test, CDiagnosticsData* /*data*/) {
  constexpr int kPairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  for (const auto& pair : kPairs) {
    test.Add(MakeCase({{IDS_HALL_WIRES_INTERCHANGED,
                        {pair[0], pair[1]},
                        IDS_PROMPT_CHOOSE_ACTION,
                        IDS_HALL_SWAP_PAIR,
                        {pair[0], pair[1]},
                        true,
                        true,
                        true}}));
  }
  // Cases 3 and 4 are the two cyclic exchanges, each undone by two swaps in the order given. For
  // row 8, swapping 1 and 3 puts sensor 1 right, and swapping 3 and 2 then settles the other two.
  test.Add(MakeCase(
      {{IDS_HALL_WIRES_CYCLIC, {}, IDS_PROMPT_CHOOSE_ACTION, IDS_HALL_SWAP_TWICE, {1, 3, 3, 2}, true, true, true}}));
  test.Add(MakeCase(
      {{IDS_HALL_WIRES_CYCLIC, {}, IDS_PROMPT_CHOOSE_ACTION, IDS_HALL_SWAP_TWICE, {1, 2, 2, 3}, true, true, true}}));
}

bool CTestHallSequence::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  const auto matches = [&samples](std::size_t row) {
    return samples.size() == 6 && std::equal(samples.begin(), samples.end(), kHallRows[row].begin());
  };
  // The basic pattern and its inverse both pass here; CTestHallPolarity tells them apart.
  if (samples.size() >= 2 && (matches(0) || matches(1))) return Pass();
  for (std::size_t row = 2; row < kHallRows.size(); ++row) {
    // Two rows, a pattern and its inverse, share a case: rows 2 and 3 give case 0, row 9 gives (9
    // - 2) / 2 = 3. A record without exactly six samples matches no row and fails without a case.
    if (matches(row)) return Fail(static_cast<int>((row - 2) / 2));
  }
  return FailWithoutCase();
}

void CTestHallPolarity::Build(CRecordTest& test, CDiagnosticsData* data) {
  CFailureCase failures = MakeCase(
      {{IDS_HALL_WRONG_POLARITY, {}, IDS_PROMPT_CHOOSE_ACTION, IDS_HALL_POLARITY_CORRECTED, {}, true, false, true}});
  // Targets the same entry that Evaluate reads, and 4 is the bit it tests there; keep the two in
  // step.
  failures[0]->SetCorrection(data, 0x4010, 5, 4);
  test.Add(std::move(failures));
}

bool CTestHallPolarity::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  // Stays 0 without data or without the entry, so the expected first state is then 3.
  std::int64_t polarity = 0;
  if (CParameterEntry* entry = m_pData != nullptr ? m_pData->FindEntry(0x4010, 5) : nullptr; entry != nullptr) {
    entry->GetValue(polarity);
  }
  // These are the first states of rows 0 and 1 of kHallRows, so one sample is enough to tell the
  // pattern from its inverse.
  const std::int64_t expected = (polarity & 4) != 0 ? 4 : 3;
  return !samples.empty() && samples.front() == expected ? Pass() : Fail(0);
}

// --- back-EMF tests -------------------------------------------------------------------------------------

namespace {

// The six samples of a channel (0 to 2) of a complete record.
std::array<std::int64_t, 6> ChannelSignal(const std::vector<std::int64_t>& samples, std::size_t channel) {
  std::array<std::int64_t, 6> signal{};
  // Needs at least 18 samples, which callers check first. Step index 2 of channel 1 is sample 3 *
  // 2 + 1 = 7.
  for (std::size_t step = 0; step < 6; ++step) signal[step] = samples[3 * step + channel];
  return signal;
}

}  // namespace

void CTestBemfConnection::Build(CRecordTest& test, CDiagnosticsData* /*data*/) {
  test.Add(MakeCase(
      {{IDS_BEMF_NOT_CONNECTED, {}, IDS_PROMPT_CHOOSE_ACTION, IDS_ACTION_CORRECT_WIRING, {}, true, false, true},
       {IDS_BEMF_INPUTS_DAMAGED, {}, 0, IDS_ACTION_REPLACE_VANTRA, {}, false, false, false}}));
}

bool CTestBemfConnection::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  // A record with gaps cannot show three high steps per channel: it is never read past its end.
  if (samples.size() < kBemfSamples) return Fail(0);
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const std::array<std::int64_t, 6> signal = ChannelSignal(samples, channel);
    // Anything above 0 counts as high here, whereas the sequence test compares with exact 0 and 1
    // values.
    if (std::count_if(signal.begin(), signal.end(), [](std::int64_t v) { return v > 0; }) != 3) return Fail(0);
  }
  return Pass();
}

void CTestBemfSequence::Build(CRecordTest& test, CDiagnosticsData* /*data*/) {
  constexpr int kPairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  for (const auto& pair : kPairs) {
    test.Add(MakeCase({{IDS_BEMF_WIRES_INTERCHANGED,
                        {pair[0], pair[1]},
                        IDS_PROMPT_CHOOSE_ACTION,
                        IDS_BEMF_SWAP_PAIR,
                        {pair[0], pair[1]},
                        true,
                        true,
                        true}}));
  }
  // Case 3 belongs to rule 3 and case 4 to rule 4 in Evaluate. The swap orders are the reverse of
  // those in the Hall sequence test, so the two lists cannot be exchanged.
  test.Add(MakeCase(
      {{IDS_BEMF_WIRES_CYCLIC, {}, IDS_PROMPT_CHOOSE_ACTION, IDS_BEMF_SWAP_TWICE, {1, 2, 2, 3}, true, true, true}}));
  test.Add(MakeCase(
      {{IDS_BEMF_WIRES_CYCLIC, {}, IDS_PROMPT_CHOOSE_ACTION, IDS_BEMF_SWAP_TWICE, {1, 3, 3, 2}, true, true, true}}));
}

bool CTestBemfSequence::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  if (samples.size() < kBemfSamples) return FailWithoutCase();
  const std::array<std::int64_t, 6> m[3] = {ChannelSignal(samples, 0), ChannelSignal(samples, 1),
                                            ChannelSignal(samples, 2)};
  const auto& r = kBemfReference;
  if (m[0] == r[0] && m[1] == r[1] && m[2] == r[2]) return Pass();
  // Measured channel a shows reference b and measured c shows reference d, for each recognised wiring.
  constexpr int kRules[5][4] = {{0, 1, 1, 0}, {0, 2, 2, 0}, {1, 2, 2, 1}, {0, 2, 2, 1}, {0, 1, 1, 2}};
  for (int rule = 0; rule < 5; ++rule) {
    const int* k = kRules[rule];
    if (m[k[0]] == r[static_cast<std::size_t>(k[1])] && m[k[2]] == r[static_cast<std::size_t>(k[3])]) return Fail(rule);
  }
  return FailWithoutCase();
}

// --- units ----------------------------------------------------------------------------------------------

bool CUnitEcHallSensors::CreateExperiments(CDiagnosticsData* data) {
  m_Experiments.push_back(std::make_unique<CExperimentEcHallPattern>(data));
  return true;
}

bool CUnitEcHallSensors::CreateTests(CDiagnosticsData* data) {
  // Requires CreateExperiments to have run. The five tests share this pointer while m_Experiments
  // keeps ownership, so the experiment must outlive them.
  CDiagnosticsExperiment* pattern = Experiment(0);
  m_Tests.push_back(std::make_unique<CTestHallConnection>(Text(IDS_TEST_CONNECTION), pattern, data));
  m_Tests.push_back(std::make_unique<CTestHallPhasing>(Text(IDS_TEST_PHASING), pattern, data));
  m_Tests.push_back(std::make_unique<CTestHallPattern>(Text(IDS_TEST_PATTERN), pattern, data));
  // Sequence comes before polarity because it accepts inverted patterns and leaves that question
  // to the last test.
  m_Tests.push_back(std::make_unique<CTestHallSequence>(Text(IDS_TEST_SEQUENCE), pattern, data));
  m_Tests.push_back(std::make_unique<CTestHallPolarity>(Text(IDS_TEST_POLARITY), pattern, data));
  return true;
}

bool CUnitEcBemf::CreateExperiments(CDiagnosticsData* data) {
  m_Experiments.push_back(std::make_unique<CExperimentEcBemfPattern>(data));
  return true;
}

bool CUnitEcBemf::CreateTests(CDiagnosticsData* data) {
  // Both tests judge the record of this one experiment, which must already exist; connection comes
  // first, as the sequence comparison only makes sense with every channel live.
  CDiagnosticsExperiment* pattern = Experiment(0);
  m_Tests.push_back(std::make_unique<CTestBemfConnection>(Text(IDS_TEST_CONNECTION), pattern, data));
  m_Tests.push_back(std::make_unique<CTestBemfSequence>(Text(IDS_TEST_SEQUENCE), pattern, data));
  return true;
}
