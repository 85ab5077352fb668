#pragma once
// The units of the motor and its speed sensors: a DC motor with its DC tacho or encoder (the controller
// turns the motor at a set value and the sensor's answer is compared with what was commanded), and an EC
// motor (winding currents, direction and pole pairs seen by the user) with its encoder (one mechanical
// revolution by commutation steps).
#include <mutex>

#include "dtm/vantra/diagnostics/DiagnosticsUnits.h"

// An experiment whose record is the user's answer in a movement dialog. The dialog is reached only under
// the lock, which the dialog's side holds while it opens and closes, so an abort never posts to a dialog
// that is going away.
class CMovementExperiment : public CDiagnosticsExperiment {
 public:
  CMovementExperiment(CDiagnosticsData* data, EMovementDialog kind) : CDiagnosticsExperiment(data), m_Kind(kind) {}
  // Sets the abort flag and closes an open dialog as if OK had been pressed.
  void Abort() override;
  // Called by the dialog's side while it shows and before it destroys the dialog (null).
  void AttachDialog(IMovementDialog* dialog);

 protected:
  // Shows the dialog and waits for the user's answer; false without the window's dialogs.
  bool ShowDialog(std::int64_t& answer, std::int64_t& speed);

 private:
  EMovementDialog m_Kind;
  korvel::CMutex m_DialogLock;
  IMovementDialog* m_pDialog KORVEL_GUARDED_BY(m_DialogLock) = nullptr;
};

// --- DC motor ----------------------------------------------------------------------------------------------

// The direction dialog turns the motor; samples[0] is the answer (1 clockwise, 2 counterclockwise, 0 none).
class CExperimentDcRotationDirection : public CMovementExperiment {
 public:
  explicit CExperimentDcRotationDirection(CDiagnosticsData* data)
      : CMovementExperiment(data, EMovementDialog::kDcDirection) {}
  bool Run() override;
};

// Five seconds at the speed setting. Values: set value, tacho input at rest, speed and tacho input in motion.
class CExperimentDcTacho : public CDiagnosticsExperiment {
 public:
  using CDiagnosticsExperiment::CDiagnosticsExperiment;
  bool Run() override;
};

// The same movement with the position and the encoder counters zeroed before. Values: set value, speed;
// samples: 0, the position and the two counters after the movement.
class CExperimentDcEncoder : public CDiagnosticsExperiment {
 public:
  using CDiagnosticsExperiment::CDiagnosticsExperiment;
  bool Run() override;
};

// --- EC motor ----------------------------------------------------------------------------------------------

// Two winding currents at each of the commutation steps 1, 3 and 5 (values, six in order).
class CExperimentEcCurrent : public CDiagnosticsExperiment {
 public:
  using CDiagnosticsExperiment::CDiagnosticsExperiment;
  bool Run() override;
};

// The EC direction dialog or the 360° dialog after the rotor was aligned; samples[0] is the answer.
class CExperimentEcMovement : public CMovementExperiment {
 public:
  using CMovementExperiment::CMovementExperiment;
  bool Run() override;
};

class CExperimentEcRotationDirection : public CExperimentEcMovement {
 public:
  explicit CExperimentEcRotationDirection(CDiagnosticsData* data)
      : CExperimentEcMovement(data, EMovementDialog::kEcDirection) {}
};

class CExperimentEc360Movement : public CExperimentEcMovement {
 public:
  explicit CExperimentEc360Movement(CDiagnosticsData* data)
      : CExperimentEcMovement(data, EMovementDialog::kMovement360) {}
};

// One mechanical revolution by commutation steps; samples: 0, the position and the two counters after it.
class CExperimentEcEncoder : public CDiagnosticsExperiment {
 public:
  using CDiagnosticsExperiment::CDiagnosticsExperiment;
  bool Run() override;
};

// --- tests -------------------------------------------------------------------------------------------------

#define KORVEL_DIAGNOSTICS_RECORD_TEST(Name)                      \
  class Name : public CRecordTest<Name> {                         \
   public:                                                        \
    using CRecordTest::CRecordTest;                               \
    static void Build(CRecordTest& test, CDiagnosticsData* data); \
                                                                  \
   protected:                                                     \
    bool Evaluate() override;                                     \
  }

KORVEL_DIAGNOSTICS_RECORD_TEST(CTestDcConnection);
KORVEL_DIAGNOSTICS_RECORD_TEST(CTestDcRotationDirection);
KORVEL_DIAGNOSTICS_RECORD_TEST(CTestDcTachoConnection);
KORVEL_DIAGNOSTICS_RECORD_TEST(CTestDcTachoDirection);
KORVEL_DIAGNOSTICS_RECORD_TEST(CTestDcTachoResolutionEstimation);
KORVEL_DIAGNOSTICS_RECORD_TEST(CTestEncoderConnection);
KORVEL_DIAGNOSTICS_RECORD_TEST(CTestEncoderDirection);
KORVEL_DIAGNOSTICS_RECORD_TEST(CTestEncoderResolutionEstimation);
KORVEL_DIAGNOSTICS_RECORD_TEST(CTestEncoderResolution);
KORVEL_DIAGNOSTICS_RECORD_TEST(CTestEcRotationDirection);

class CTestEcConnection : public CRecordTest<CTestEcConnection> {
 public:
  using CRecordTest::CRecordTest;
  static void Build(CRecordTest& test, CDiagnosticsData* data);
  // The smaller of the two motor current values read from the controller, in milliamperes.
  bool ReadReferenceCurrent(double& reference);

 protected:
  bool Evaluate() override;
};

// Suggests a number of pole pairs by bisection between bounds that persist from run to run.
class CTestEcPolePairs : public CRecordTest<CTestEcPolePairs> {
 public:
  using CRecordTest::CRecordTest;
  static void Build(CRecordTest& test, CDiagnosticsData* data);
  std::int64_t GetLowerBound() const { return m_nLower; }
  std::int64_t GetUpperBound() const { return m_nUpper; }

 protected:
  bool Evaluate() override;

 private:
  std::int64_t m_nLower = 1;
  std::int64_t m_nUpper = 12;
};

#undef KORVEL_DIAGNOSTICS_RECORD_TEST

// --- units -------------------------------------------------------------------------------------------------

#define KORVEL_DIAGNOSTICS_UNIT(Name)                        \
  class Name : public CDiagnosticsUnit {                     \
   public:                                                   \
    using CDiagnosticsUnit::CDiagnosticsUnit;                \
                                                             \
   protected:                                                \
    bool CreateExperiments(CDiagnosticsData* data) override; \
    bool CreateTests(CDiagnosticsData* data) override;       \
  }

KORVEL_DIAGNOSTICS_UNIT(CUnitDcMotor);
KORVEL_DIAGNOSTICS_UNIT(CUnitDcTacho);
KORVEL_DIAGNOSTICS_UNIT(CUnitDcEncoder);
KORVEL_DIAGNOSTICS_UNIT(CUnitEcMotor);
KORVEL_DIAGNOSTICS_UNIT(CUnitEcEncoder);

#undef KORVEL_DIAGNOSTICS_UNIT
