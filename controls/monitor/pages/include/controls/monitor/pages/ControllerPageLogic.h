#pragma once
// The Controller page's logic: one page document serves every controller, and these operations adapt it to
// the view's configuration copy (operation mode, analog inputs and their functions, feedback sources, IxR
// gain, digital input functions, info register). They run in the window thread with the Controller page
// current.
#include "controls/monitor/control/ControllerMonitorView.h"

namespace korvel::monitor {

class CControllerPageLogic : public CMonitorPageLogic {
 public:
  bool UpdateIxRGain(CControllerMonitorView& view) override;
  bool UpdateAnalogInputs(CControllerMonitorView& view) override;
  bool UpdateOperationMode(CControllerMonitorView& view) override;
  bool UpdateRotorAngleFeedback(CControllerMonitorView& view) override;
  bool UpdateSpeedFeedback(CControllerMonitorView& view) override;
  bool UpdateInfoRegister(CControllerMonitorView& view) override;
  bool UpdateDigitalInputs(CControllerMonitorView& view) override;
};

}  // namespace korvel::monitor
