#pragma once
// The units of an EC motor's sensors with their experiments and tests: the Hall sensors (their state at
// each of the six commutation steps) and the back-EMF inputs (the three signals at each step).
#include "dtm/vantra/diagnostics/Diagnostics.h"

// Hall state (bit 0 sensor 1 .. bit 2 sensor 3) at commutation steps 1 to 6, one sample per step.
class CExperimentEcHallPattern : public CDiagnosticsExperiment {
 public:
  using CDiagnosticsExperiment::CDiagnosticsExperiment;
  bool Run() override;
};

// The three back-EMF inputs at steps 1 to 6, step-major: channel j at step i is sample 3 (i - 1) + (j - 1).
class CExperimentEcBemfPattern : public CDiagnosticsExperiment {
 public:
  using CDiagnosticsExperiment::CDiagnosticsExperiment;
  bool Run() override;
};

// A test over the record of its experiment; `Build` makes the failure cases once.
template <typename Derived>
class CRecordTest : public CDiagnosticsTest {
 public:
  CRecordTest(std::u16string name, CDiagnosticsExperiment* experiment, CDiagnosticsData* data)
      : CDiagnosticsTest(std::move(name), experiment, data) {
    Derived::Build(*this, data);
  }
  // For Build.
  void Add(CFailureCase failures) { AddCase(std::move(failures)); }
};

class CTestHallConnection : public CRecordTest<CTestHallConnection> {
 public:
  using CRecordTest::CRecordTest;
  static void Build(CRecordTest& test, CDiagnosticsData* data);

 protected:
  bool Evaluate() override;
};

class CTestHallPhasing : public CRecordTest<CTestHallPhasing> {
 public:
  using CRecordTest::CRecordTest;
  static void Build(CRecordTest& test, CDiagnosticsData* data);

 protected:
  bool Evaluate() override;
};

// Measures a second time when the first evaluation fails (a rotor that did not follow may follow now).
class CTestHallPattern : public CRecordTest<CTestHallPattern> {
 public:
  using CRecordTest::CRecordTest;
  static void Build(CRecordTest& test, CDiagnosticsData* data);
  bool Execute(int& continueFlag) override;

 protected:
  bool Evaluate() override;
};

class CTestHallSequence : public CRecordTest<CTestHallSequence> {
 public:
  using CRecordTest::CRecordTest;
  static void Build(CRecordTest& test, CDiagnosticsData* data);

 protected:
  bool Evaluate() override;
};

class CTestHallPolarity : public CRecordTest<CTestHallPolarity> {
 public:
  using CRecordTest::CRecordTest;
  static void Build(CRecordTest& test, CDiagnosticsData* data);

 protected:
  bool Evaluate() override;
};

class CTestBemfConnection : public CRecordTest<CTestBemfConnection> {
 public:
  using CRecordTest::CRecordTest;
  static void Build(CRecordTest& test, CDiagnosticsData* data);

 protected:
  bool Evaluate() override;
};

class CTestBemfSequence : public CRecordTest<CTestBemfSequence> {
 public:
  using CRecordTest::CRecordTest;
  static void Build(CRecordTest& test, CDiagnosticsData* data);

 protected:
  bool Evaluate() override;
};

class CUnitEcHallSensors : public CDiagnosticsUnit {
 public:
  using CDiagnosticsUnit::CDiagnosticsUnit;

 protected:
  bool CreateExperiments(CDiagnosticsData* data) override;
  bool CreateTests(CDiagnosticsData* data) override;
};

class CUnitEcBemf : public CDiagnosticsUnit {
 public:
  using CDiagnosticsUnit::CDiagnosticsUnit;

 protected:
  bool CreateExperiments(CDiagnosticsData* data) override;
  bool CreateTests(CDiagnosticsData* data) override;
};
