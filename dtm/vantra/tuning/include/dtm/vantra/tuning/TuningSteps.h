#pragma once
// The regulator steps of a tuning run. A step stands for one regulator of the controller and owns up to three
// phases: identification (the controller measures the plant), calculation (the controller computes gains
// from what it identified) and verification (the controller performs a step response and records it). The
// regulator classes differ only in the objects, commands and status bits of their tables; they are made by
// MakeRegulator from their class. Steps reach the controller only through the run manager.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CParameterDictionary;
class CParameterEntry;

namespace korvel::tuning {

class CGraph_Chart;
class CRegulationTuningManager;

// Regulator states, as the views show them.
inline constexpr std::int32_t kStateUndimensioned = 0;
inline constexpr std::int32_t kStateIdentifying = 1;
inline constexpr std::int32_t kStateVerifying = 2;
inline constexpr std::int32_t kStateDimensioned = 3;
inline constexpr std::int32_t kStateManuallyDimensioned = 4;

// Regulator kinds: 0 selects the current texts of an error report, every other kind the speed texts.
inline constexpr std::int32_t kKindCurrent = 0;
inline constexpr std::int32_t kKindSpeedClosedLoop = 1;
inline constexpr std::int32_t kKindSpeedCascade = 2;
inline constexpr std::int32_t kKindSpeedOpenLoop = 3;
inline constexpr std::int32_t kKindStartup = 4;

// The recorder buffer of a verification, in bytes.
inline constexpr std::size_t kRecordingBufferSize = 4096;

// One recorded point: milliseconds since the first sample and the raw sample.
struct SDataPoint {
  std::uint32_t time = 0;
  double value = 0.0;
};

// The recorded step response of a verification: two channels of raw samples, their bounds, names and the
// display scaling of channel 1's unit.
class CVerificationDataSet {
 public:
  CVerificationDataSet();
  virtual ~CVerificationDataSet() = default;

  // What the controller answered for one recording.
  struct Recording {
    std::vector<std::uint8_t> buffer;  // the bytes received, at most kRecordingBufferSize
    double period = 0.0;               // seconds per sample
    std::int64_t ringLength = 0;       // samples per channel ring
    std::int64_t count = 0;            // samples recorded
    std::int64_t startIndex = 0;       // first sample of the ring
    int sampleType[2] = {0, 0};        // data type codes of the recorded objects
  };

  // Empties both channels and resets the bounds, then fills them from the recording. A recording whose start
  // index is not below its ring length, whose count exceeds the ring length or whose rings reach beyond the
  // bytes received is refused: false, and the data set stays empty.
  bool Fill(const Recording& recording);
  void Clear();

  const std::vector<SDataPoint>& GetChannel(int channel) const { return m_channels[channel == 0 ? 0 : 1]; }
  bool IsEmpty() const { return m_channels[0].empty() && m_channels[1].empty(); }
  double GetMinimum() const { return m_minimum; }
  double GetMaximum() const { return m_maximum; }
  double GetPeak() const { return m_peak; }
  std::uint32_t GetEarliestTime() const { return m_earliest; }
  std::uint32_t GetLatestTime() const { return m_latest; }
  const std::u16string& GetChannelName(int channel) const { return m_names[channel == 0 ? 0 : 1]; }
  void SetChannelNames(std::u16string first, std::u16string second);
  const std::u16string& GetUnit() const { return m_unit; }
  int GetDecimals() const { return m_decimals; }
  double GetMultiplier() const { return m_multiplier; }
  void SetScaling(std::u16string unit, double multiplier, int decimals);
  // The peak in the display unit: multiplier x peak with the decimals, a blank and the unit.
  std::u16string GetPeakText() const;

 private:
  std::vector<SDataPoint> m_channels[2];
  double m_minimum;
  double m_maximum;
  double m_peak = 0.0;
  std::uint32_t m_earliest = 0xFFFFFFFFu;
  std::uint32_t m_latest = 0;
  std::u16string m_names[2];
  std::u16string m_unit;
  int m_decimals = 0;
  double m_multiplier = 1.0;
};

// Fills a chart with a data set as a verification shows it: both channels as straight curves on the left axis
// (blue and red), the value range a quarter of the span beyond the samples, time ticks without labels, the
// legend shown.
void FillChart(const CVerificationDataSet& data, CGraph_Chart& chart);

// The entries of a phase in ascending key order.
using EntryMap = std::map<std::int32_t, CParameterEntry*>;

// One phase's objects: key and object of each entry, and the command that starts it (0: none).
struct SPhaseObject {
  std::int32_t key;
  std::uint16_t index;
  std::uint8_t subIndex;
};

// A phase's entries and the command that starts it: looked up in key order (a missing object fails the lookup
// and leaves the later keys out), then read from the controller once, so the dictionary shows the present values.
class CPhase {
 public:
  CPhase(std::vector<SPhaseObject> objects, std::int64_t command);
  virtual ~CPhase() = default;
  virtual bool Init(CRegulationTuningManager* manager, CParameterDictionary* dictionary);
  virtual bool Run() = 0;
  const EntryMap& GetEntries() const { return m_entries; }

 protected:
  CRegulationTuningManager* m_pManager = nullptr;
  CParameterDictionary* m_pDictionary = nullptr;
  std::vector<SPhaseObject> m_objects;
  std::int64_t m_command;
  EntryMap m_entries;
};

// Identifies the plant once: later runs reuse the result until it is made pending again.
class CIdentification : public CPhase {
 public:
  using CPhase::CPhase;
  bool Run() override;

  void SetPending(std::int32_t pending) { m_pending.store(pending); }
  bool IsPending() const { return m_pending.load() != 0; }

 private:
  // Set by the expert page on the user-interface thread, read by the worker.
  std::atomic<std::int32_t> m_pending{1};
};

// A command of 0: the calculation only writes its entries and reads them back.
class CCalculation : public CPhase {
 public:
  using CPhase::CPhase;
  bool Run() override;
};

class CVerification {
 public:
  // The channel objects (recorded value, actual value) and the command of the step response.
  CVerification(SPhaseObject firstChannel, SPhaseObject secondChannel, std::int64_t command);
  virtual ~CVerification() = default;
  // Finds the recorder entries (all seven must exist) and names the channels after their objects.
  virtual bool Init(CRegulationTuningManager* manager, CParameterDictionary* dictionary);
  virtual bool Run();
  // Reads the recording from the controller into the data set; false when a read failed or the recording
  // was refused.
  bool ReadRecording();

  const CVerificationDataSet& GetDataSet() const { return m_DataSet; }
  void DrawChart(CGraph_Chart& chart) const { FillChart(m_DataSet, chart); }
  const std::u16string& GetName() const { return m_sName; }
  // The name, ": " and the peak text of the data set.
  std::u16string GetResultText() const;

 private:
  CRegulationTuningManager* m_pManager = nullptr;
  CParameterDictionary* m_pDictionary = nullptr;
  SPhaseObject m_channels[2];
  std::int64_t m_command;
  CVerificationDataSet m_DataSet;
  std::vector<CParameterEntry*> m_recorder;
  std::u16string m_sName;
};

// The regulator classes of the step lists.
enum class RegulatorClass {
  kCurrent,
  kSpeedDirect,
  kSpeedLimiter,
  kSpeedDirectSensorless,
  kSpeedCascade,
  kSpeedActuator,
  kSpeedActuatorSensorless,
  kSpeedLimiterSensorless,
  kStartupSensorless,
};

class CRegulator {
 public:
  CRegulator(RegulatorClass regulatorClass, std::u16string title, std::u16string subtitle, std::int32_t column);
  virtual ~CRegulator();
  CRegulator(const CRegulator&) = delete;
  CRegulator& operator=(const CRegulator&) = delete;

  // Stores manager and dictionary (false on null), sets the kind and creates the phases in the order
  // identification, calculation, verification, each only when the one before initialised; answers
  // UpdateState.
  virtual bool Init(CRegulationTuningManager* manager, CParameterDictionary* dictionary);
  // Runs what the state asks for: 0 all three phases, 1 calculation and verification, 2 to 4 the
  // verification only; posts a step message at every change of state.
  virtual bool Run();
  // The controller's dimensioning state of the regulator: 3 dimensioned by the tuning, 4 by hand, 0 not.
  virtual bool UpdateState();
  // Sends the regulator's query command and polls the flags until the controller is no longer busy.
  virtual bool QueryDimensioning();

  RegulatorClass GetClass() const { return m_Class; }
  std::int32_t GetState() const { return m_nState.load(); }
  void SetState(std::int32_t state) { m_nState.store(state); }
  std::int32_t GetKind() const { return m_nKind; }
  std::int32_t GetColumn() const { return m_nColumn; }
  std::u16string GetTitle() const { return m_sTitle; }
  std::u16string GetSubtitle() const { return m_sSubtitle; }
  void SetAbort(bool abort) { m_nAbort.store(abort ? 1 : 0); }
  bool IsAborted() const { return m_nAbort.load() != 0; }
  CIdentification* GetIdentification() const { return m_pIdentification.get(); }
  CCalculation* GetCalculation() const { return m_pCalculation.get(); }
  CVerification* GetVerification() const { return m_pVerification.get(); }

 private:
  void Announce();

  RegulatorClass m_Class;
  CRegulationTuningManager* m_pManager = nullptr;
  CParameterDictionary* m_pDictionary = nullptr;
  std::unique_ptr<CVerification> m_pVerification;
  std::unique_ptr<CCalculation> m_pCalculation;
  std::unique_ptr<CIdentification> m_pIdentification;
  std::u16string m_sTitle;
  std::u16string m_sSubtitle;
  // Written by the worker, read by the views (and set by the expert page between runs).
  std::atomic<std::int32_t> m_nState{kStateUndimensioned};
  std::int32_t m_nKind = -1;
  // Written by the user-interface thread, read by the worker between phases.
  std::atomic<std::int32_t> m_nAbort{0};
  std::int32_t m_nColumn;
};

std::unique_ptr<CRegulator> MakeRegulator(RegulatorClass regulatorClass, std::u16string title, std::u16string subtitle,
                                          std::int32_t column);

}  // namespace korvel::tuning
