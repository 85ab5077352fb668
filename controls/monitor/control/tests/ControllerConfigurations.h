#pragma once
// Controller configurations for the page logic's tests: what the monitor's logic would have read from a
// controller, as the view's configuration copy holds it.
#include <cstdint>
#include <map>
#include <string>

#include "controls/monitor/control/ControllerMonitorView.h"

namespace monitor_pages_test {

struct ControllerConfiguration {
  const char* name;
  std::uint8_t mode = 2;
  std::uint8_t analogFunction = 0;
  std::uint8_t ixr = 0;
  std::uint8_t feedback = 0;
  std::uint8_t rotorFeedback = 0;
  std::uint8_t speedFeedback = 0;
  std::int32_t infoRegister = 0;
  // The analog input configuration (eight function nibbles), -1 unset.
  std::int32_t analogInputs = -1;
  // The digital function nibbles of the four channels and the polarity/direction word, -1 unset.
  std::int32_t digitalFunctions = 0;
  std::int32_t digitalPolarity = 0;
  bool tableA = true;

  void ApplyTo(CControllerMonitorView& view) const {
    view.WithConfiguration([this](MonitorConfiguration& c) {
      c.mode = mode;
      c.analogFunction = analogFunction;
      c.ixr = ixr;
      c.feedback = feedback;
      c.rotorFeedback = rotorFeedback;
      c.speedFeedback = speedFeedback;
      c.infoRegister = infoRegister;
      c.infoRegisterLabels = {{5, "Current limitation"}, {1, "Motor limitation"}};
      c.analogInputs.Clear();
      c.analogInputs.SetTag(analogInputs);
      c.digitalItemC.Clear();
      c.digitalItemC.SetTag(digitalFunctions);
      c.digitalPolarity.Clear();
      c.digitalPolarity.SetTag(digitalPolarity);
      c.digitalLabels.Clear();
      c.digitalLabels.SetTag(0);
      for (int channel = 1; channel <= 4; ++channel) {
        const std::u16string n(1, static_cast<char16_t>(u'0' + channel));
        c.digitalLabels.SetTexts(u"SDigitalInOut" + n, u"Input " + n, u"");
      }
      c.digitalTableA.Clear();
      if (tableA) {
        c.digitalTableA.SetValue(0);
        for (const char16_t* id : {u"Enable", u"EnableCW", u"EnableCCW", u"Direction", u"Stop"}) {
          c.digitalTableA.Add(std::u16string(u"SDigitalInputsFunctionalities_") + id, id, std::u16string(u"F:") + id);
        }
      }
      return true;
    });
  }
};

}  // namespace monitor_pages_test
