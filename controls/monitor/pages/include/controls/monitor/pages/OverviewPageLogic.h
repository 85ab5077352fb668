#pragma once
// The Overview page's logic: the page shows every analog input and output slot, the info register frame
// and the motor and sensor sections, and these operations adapt it to the view's configuration copy and
// dictionary: which slots and fields are shown, hidden or disabled, which object each value field displays,
// and the names, function texts, pictures and property links of the slots. They run in the window thread
// with the Overview page current; every run starts from the page's documents and the current values.
#include <string_view>

#include "controls/monitor/control/ControllerMonitorView.h"
#include "controls/monitor/pages/WidgetBinding.h"

namespace korvel::monitor {

// Moves every widget named `name` from `from` to the end of `to`; true when at least one moved.
bool MoveWidgetByName(Members& from, std::string_view name, Members& to);
// Removes the first widget named `name` from `list`; with `withGroup`, also, for each widget of the group
// on the view's current page, the first widget of the list with that widget's name.
void RemoveWidgetsByName(CControllerMonitorView& view, Members& list, std::string_view name, std::u16string_view group,
                         bool withGroup);

class COverviewPageLogic : public CMonitorPageLogic {
 public:
  // The view's calls: analog inputs (1101), analog outputs (1113), digital lines (1106), rotor position
  // (1104), speed feedback (1105), info register (1108) and, after each load of the pages, the operation
  // mode. None asks for a reload.
  bool UpdateAnalogInputs(CControllerMonitorView& view) override { return ShowAnalogInputs(view); }
  bool UpdateAnalogOutputs(CControllerMonitorView& view) override { return ShowAnalogOutputs(view); }
  bool UpdateDigitalInputs(CControllerMonitorView& view) override { return ShowDigitalLines(view); }
  bool UpdateRotorAngleFeedback(CControllerMonitorView& view) override { return ShowHallSensors(view); }
  bool UpdateSpeedFeedback(CControllerMonitorView& view) override { return ShowSpeedFeedback(view); }
  bool UpdateInfoRegister(CControllerMonitorView& view) override { return ShowInfoRegister(view); }
  bool UpdateOperationMode(CControllerMonitorView& view) override { return ApplyOperationMode(view); }

  static bool ShowAnalogInputs(CControllerMonitorView& view);
  static bool ShowAnalogOutputs(CControllerMonitorView& view);
  // The four digital lines, each an input or an output by its setup field.
  static bool ShowDigitalLines(CControllerMonitorView& view);
  static bool ShowInfoRegister(CControllerMonitorView& view);
  static bool ShowHallSensors(CControllerMonitorView& view);
  static bool ShowSpeedFeedback(CControllerMonitorView& view);
  static bool ApplyOperationMode(CControllerMonitorView& view);
  static bool ShowMinimalSpeed(CControllerMonitorView& view);
  // Reads one object from the device into the view's dictionary entry (when the dictionary has one).
  static void RefreshReferencedEntry(CControllerMonitorView& view, int index, int subIndex);
};

}  // namespace korvel::monitor
