#pragma once
// A run manager over the tuning dictionary, the online parameters' manager and the scripted tuning controller
// behind it, a window and a device type that record what they are given, a scripted presenter for the boxes
// and a manual clock whose polls pass at once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "common/MessageDialog.h"
#include "dtm/vantra/tuning/RegulationTuningManager.h"
#include "testing/online_fakes/OnlineFakes.h"
#include "testing/support/ManualTime.h"
#include "testing/tuning_controller/TuningController.h"

namespace tuning_test {

using korvel::tuning::CRegulationTuningManager;
using korvel::tuning::RegulatorClass;

class RecordingWindow : public korvel::tuning::CTuningWindow {
 public:
  bool Post(unsigned message) override {
    {
      std::lock_guard lock(m_mutex);
      m_messages.push_back(message);
    }
    m_changed.notify_all();
    return true;
  }
  std::vector<unsigned> Messages() {
    std::lock_guard lock(m_mutex);
    return m_messages;
  }
  int Count(unsigned message) {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (unsigned m : m_messages) n += m == message ? 1 : 0;
    return n;
  }
  // Awaits the run's finish message.
  bool WaitForFinish() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
      for (unsigned m : m_messages) {
        if (m == korvel::tuning::WM_TUNING_FINISHED) return true;
      }
      return false;
    });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<unsigned> m_messages;
};

class ControllerDeviceType : public korvel::tuning::CTuningDeviceType {
 public:
  explicit ControllerDeviceType(tuning_controller::ScriptedTuningController*& controller) : m_controller(controller) {}
  bool GetErrorText(std::uint32_t code, std::u16string& text) override {
    return m_controller != nullptr && m_controller->GetErrorText(code, text);
  }

 private:
  tuning_controller::ScriptedTuningController*& m_controller;
};

class TuningTest : public ::testing::Test {
 protected:
  void SetUp() override { Make({}); }
  void TearDown() override {
    manager.reset();
    connections.reset();
  }

  // A new dictionary, controller and manager for the options; Init's result.
  bool Make(const tuning_controller::DictionaryOptions& options) {
    manager.reset();
    connections.reset();
    tuning_controller::BuildTuningDictionary(dictionary, options);
    connections = std::make_unique<online_fakes::FakeManager>();
    auto owned = std::make_unique<tuning_controller::ScriptedTuningController>(dictionary);
    controller = owned.get();
    connections->SetCommunication(std::move(owned));
    connections->SetParameterDictionary(&dictionary);
    clock.SetStepping(true);
    manager = std::make_unique<CRegulationTuningManager>();
    manager->SetClock(&clock);
    return manager->Init(&deviceType, &dictionary, connections.get());
  }
  // Boxes shown so far: their texts.
  std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const auto& request : boxes.Requests()) texts.emplace_back(request.text);
    return texts;
  }
  // The controller's access flag as the run sets it, for steps run on their own.
  void GrantAccess() { controller->SetNumber({0x4020, 1}, 1); }

  korvel::common::ScriptedMessagePresenter boxes;
  korvel::system::ManualClock clock{1000};
  CParameterDictionary dictionary;
  std::unique_ptr<online_fakes::FakeManager> connections;
  tuning_controller::ScriptedTuningController* controller = nullptr;
  ControllerDeviceType deviceType{controller};
  RecordingWindow window;
  std::unique_ptr<CRegulationTuningManager> manager;
};

}  // namespace tuning_test
