/*
 * Stands in for a scanning target without any communication behind it. Every operation but
 * ReservedChannelOperation goes through Record, which logs the call and looks its name up in
 * `failing` to decide the result. Opening a stack and changing its settings update the public
 * fields that the getters later answer from, so a test sees its own changes come back. Handles are
 * logged but not checked against the open channel.
 */
#pragma once
// A scanning target that records every call ("name(arguments)") and answers from settings the test
// chooses: the channel's handle and stack, the handle an open gives, and the result of each operation by
// name (true unless listed in `failing`).
#include <set>
#include <string>
#include <vector>

#include "dtm/core/scanning/ScanningTarget.h"
#include "platform/text/codec.h"

class CRecordingTarget : public CScanningTargetWrapper {
 public:
  // Failed calls are listed too, because Record logs before it decides the result.
  std::vector<std::string> calls;
  // Bare method names without arguments, such as "PS_GetPortName". An entry fails every call of
  // that method until the test removes it.
  std::set<std::string> failing;
  // Replaced by openedHandle after a successful open, so with the defaults it goes from 7 to 9.
  std::uint32_t channelHandle = 7;
  std::uint32_t openedHandle = 9;
  CStdStr<WCHAR> channelStack = u"KORVEL SERIAL V2";
  CStdStr<WCHAR> currentInterface = u"USB";
  CStdStr<WCHAR> currentPort = u"USB0";
  // What the selections offer: the stacks (the channel's alone when empty), and for every stack and
  // interface the same interfaces, ports and rates.
  CNameList stacks;
  // Offered whatever stack is asked for. The argument only shows up in the log.
  CNameList interfaces = {u"USB"};
  CNameList ports = {u"USB0"};
  CBaudrateList rates;
  std::uint32_t baudrate = 1000000;
  std::uint32_t timeout = 500;
  // Commands the target ran, in order (not owned; valid while the caller keeps them).
  std::vector<CCommandRoot*> commands;

  // A successful open makes the new stack the current channel, and the name and handle getters
  // report it from then on. A failing one returns 0 and leaves the old channel as it was.
  std::uint32_t PS_OpenProtocolStack(Text stack, Text anInterface, Text port, CErrorInfo*) override {
    if (!Record("PS_OpenProtocolStack", {stack, anInterface, port})) return 0;
    channelHandle = openedHandle;
    channelStack = stack;
    currentInterface = anInterface;
    currentPort = port;
    return openedHandle;
  }
  std::uint32_t PS_GetProtocolStack(Text stack, CErrorInfo*) override {
    // Record runs first, so a lookup for another stack is logged as well, although it yields 0.
    return Record("PS_GetProtocolStack", {stack}) && stack == channelStack ? channelHandle : 0;
  }
  // Only logs. The channel's handle and names stay, so a later PS_GetProtocolStack still finds the
  // stack.
  bool PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo*) override {
    return Record("PS_CloseProtocolStack", {Number(handle)});
  }
  // The calls named `name`, in order.
  std::vector<std::string> Calls(const std::string& name) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      // The bracket is part of the comparison, so "PS_GetProtocolStack" doesn't also match
      // "PS_GetProtocolStackName(7)".
      if (call.compare(0, name.size() + 1, name + "(") == 0) found.push_back(call);
    }
    return found;
  }
  bool PS_CloseAllProtocolStacks(CErrorInfo*) override { return Record("PS_CloseAllProtocolStacks", {}); }
  bool PS_GetKeyHandle(Text stack, Text anInterface, Text port, std::uint32_t* handle, CErrorInfo*) override {
    // The output is written even when the operation is listed as failing, as in the other getters
    // here. A caller that ignores the result still sees a plausible value.
    if (handle != nullptr) *handle = openedHandle;
    return Record("PS_GetKeyHandle", {stack, anInterface, port});
  }
  bool GetChannelHandle(std::uint32_t* handle) override {
    if (handle != nullptr) *handle = channelHandle;
    return Record("GetChannelHandle", {});
  }
  // Neither logged nor open to `failing`: the answer is false in every case.
  bool ReservedChannelOperation(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
  bool PS_GetDefaultProtocolStackSettings(Text stack, Text anInterface, Text port, std::uint32_t* rate,
                                          std::uint32_t* time, CErrorInfo*) override {
    if (rate != nullptr) *rate = baudrate;
    if (time != nullptr) *time = timeout;
    return Record("PS_GetDefaultProtocolStackSettings", {stack, anInterface, port});
  }
  bool PS_IsProtocolStackNameSupported(Text stack, CErrorInfo*) override {
    return Record("PS_IsProtocolStackNameSupported", {stack});
  }
  bool PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo*) override {
    if (names != nullptr) *names = stacks.empty() ? CNameList{channelStack} : stacks;
    return Record("PS_GetProtocolStackNameSelection", {});
  }
  bool PS_GetProtocolStackModeSelection(Text stack, CNameList*, CErrorInfo*) override {
    // The list is left untouched, so the caller keeps what it passed in, even on success.
    return Record("PS_GetProtocolStackModeSelection", {stack});
  }
  bool PS_GetInterfaceNameSelection(Text stack, CNameList* names, CErrorInfo*) override {
    if (names != nullptr) *names = interfaces;
    return Record("PS_GetInterfaceNameSelection", {stack});
  }
  bool PS_GetPortNameSelection(Text stack, Text anInterface, CNameList* names, CErrorInfo*) override {
    if (names != nullptr) *names = ports;
    return Record("PS_GetPortNameSelection", {stack, anInterface});
  }
  bool PS_GetBaudrateSelection(Text stack, Text anInterface, Text port, CBaudrateList* list, CErrorInfo*) override {
    if (list != nullptr) *list = rates;
    return Record("PS_GetBaudrateSelection", {stack, anInterface, port});
  }
  bool PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* rate, std::uint32_t* time,
                                   CErrorInfo*) override {
    if (rate != nullptr) *rate = baudrate;
    if (time != nullptr) *time = timeout;
    return Record("PS_GetProtocolStackSettings", {Number(handle)});
  }
  bool PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t rate, std::uint32_t time, bool changeOnly,
                                   CErrorInfo*) override {
    const bool done =
        Record("PS_SetProtocolStackSettings", {Number(handle), Number(rate), Number(time), Number(changeOnly)});
    // Settings change only on success, and the default settings getter then reports them too,
    // since both getters read the same two fields. `changeOnly` has no effect beyond its 0 or 1 in
    // the log.
    if (done) {
      baudrate = rate;
      timeout = time;
    }
    return done;
  }
  bool PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t*, CErrorInfo*) override {
    return Record("PS_GetProtocolStackMode", {Number(handle)});
  }
  bool PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo*) override {
    return Record("PS_SetProtocolStackMode", {Number(handle), Number(mode)});
  }
  bool PS_GetProtocolStackName(std::uint32_t handle, Text* name, CErrorInfo*) override {
    if (name != nullptr) *name = channelStack;
    return Record("PS_GetProtocolStackName", {Number(handle)});
  }
  bool PS_GetInterfaceName(std::uint32_t handle, Text* name, CErrorInfo*) override {
    if (name != nullptr) *name = currentInterface;
    return Record("PS_GetInterfaceName", {Number(handle)});
  }
  bool PS_GetPortName(std::uint32_t handle, Text* name, CErrorInfo*) override {
    if (name != nullptr) *name = currentPort;
    return Record("PS_GetPortName", {Number(handle)});
  }
  bool PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transaction) override {
    // The command is kept even when the call is set to fail. Nothing is run on it, so its contents
    // stay as the caller made them.
    commands.push_back(command);
    return Record("PS_ExecuteCommand", {Number(handle), Number(transaction)});
  }
  // The text output is never written.
  bool PS_GetCommands(std::uint32_t handle, std::int32_t layer, Text*) override {
    return Record("PS_GetCommands", {Number(handle), Number(layer)});
  }
  bool PS_AbortCommands(std::uint32_t handle, bool active) override {
    return Record("PS_AbortCommands", {Number(handle), Number(active)});
  }
  bool NotifySettingsChanged() override { return Record("NotifySettingsChanged", {}); }
  bool SendScanResult(Text name) override { return Record("SendScanResult", {name}); }

  // Decimal digits and the minus sign are ASCII, so widening them character by character is exact.
  static Text Number(std::int64_t value) {
    const std::string text = std::to_string(value);
    return Text(std::u16string(text.begin(), text.end()));
  }

 private:
  // Builds the log entry: the name PS_SetProtocolStackMode with 7 and 1 gives
  // "PS_SetProtocolStackMode(7,1)", and no arguments give "NotifySettingsChanged()". Returns true
  // unless the name is in `failing`.
  bool Record(const std::string& name, std::initializer_list<Text> arguments) {
    std::string call = name + "(";
    bool first = true;
    for (const Text& argument : arguments) {
      call += (first ? "" : ",") + korvel::text::Utf16ToUtf8(argument);
      first = false;
    }
    calls.push_back(call + ")");
    return failing.count(name) == 0;
  }
};
