#pragma once
// The diagnostics over a drive plant: a dictionary with the objects the diagnostics reads and writes, the
// plant holding each of them, a connection manager over the plant, a window that records the run's
// notifications, the message boxes, and a stepping clock for the experiments' waits.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/MessageDialog.h"
#include "dtm/vantra/diagnostics/MotorUnits.h"
#include "testing/drive_plant/DrivePlant.h"
#include "testing/online_fakes/OnlineFakes.h"

namespace diagnostics_test {

class RecordingWindow : public IDiagnosticsWindow {
 public:
  void PostDiagnosticsNotify(int code) override;
  std::vector<int> Codes();
  // Waits (up to twenty seconds of real time) until `done` holds, looking again at every notification.
  bool WaitUntil(const std::function<bool()>& done);
  int Count(int code);

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::vector<int> m_Codes;
};

// The user in front of the movement dialogs: moves the motor as the dialog would and answers what the
// plant's shaft did, or the next scripted answer when there is one.
class ScriptedUser : public IMovementDialogs {
 public:
  explicit ScriptedUser(drive_plant::DrivePlant& plant) : m_Plant(plant) {}
  bool ShowMovementDialog(EMovementDialog kind, CMovementExperiment& experiment, std::int64_t& answer,
                          std::int64_t& speed) override;

  std::deque<int> answers;
  std::vector<EMovementDialog> shown;

 private:
  std::mutex m_Mutex;
  drive_plant::DrivePlant& m_Plant;
};

struct Configuration {
  std::int64_t motorType = 0;
  std::int64_t rotorSensor = 0;
  std::int64_t speedSensor = 4;
  std::int64_t softwareVersion = 0x0120;
  bool withMotorType = true;
  // The unit of the two motor current objects (0x4001/1-2), as the device description gives it: "mA"
  // (multiplier 1) or "A" (multiplier 0.001); empty for none. The controller holds milliamperes.
  std::u16string currentUnit = u"mA";
  std::int64_t nominalCurrent = 2000;
  std::int64_t outputCurrentLimit = 3000;
};

class DiagnosticsRig {
 public:
  explicit DiagnosticsRig(const Configuration& configuration = Configuration());
  ~DiagnosticsRig();

  bool Initialize() { return manager->Initialize(connections.get(), &dictionary, &window); }
  // One run of the worker to its end notification; the manager's state after it.
  int Run();
  std::vector<std::u16string> UnitNames();
  // The texts of every box shown so far, one string per box.
  std::vector<std::u16string> Boxes();
  std::vector<drive_plant::DrivePlant::Write> WritesTo(std::uint16_t index, std::uint8_t subIndex);

  CParameterDictionary dictionary;
  drive_plant::DrivePlant plant;
  ScriptedUser user{plant};
  drive_plant::DrivePlantCommunication* communication = nullptr;
  online_fakes::FakeOwner owner;
  std::unique_ptr<online_fakes::FakeManager> connections;
  RecordingWindow window;
  korvel::common::ScriptedMessagePresenter presenter;
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  std::unique_ptr<CDiagnosticsManager> manager;
};

}  // namespace diagnostics_test
