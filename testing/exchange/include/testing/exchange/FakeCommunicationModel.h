#pragma once
// A controller (and the sub-network nodes behind it) as the parameter exchange reaches it: an object
// dictionary in memory that executes the virtual commands the exchange sends, strictly. Every field of a
// command is checked as a device would: the layer code, the parameters by name and size, the node id of
// the addressing; a bad request is answered with an error code, never executed. Objects can refuse
// reads or writes with an error code, the Nth command can be made to fail, and every command is logged
// with its parameters and layer parameters.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dtm/vantra/exchange/ExchangeCommunicationModel.h"

namespace korvel::testing {

// Device answers.
inline constexpr std::uint32_t kAbortNoObject = 0x06020000;
inline constexpr std::uint32_t kAbortLengthMismatch = 0x06070010;
inline constexpr std::uint32_t kAbortReadOnly = 0x06010002;
inline constexpr std::uint32_t kAbortWriteOnly = 0x06010001;
inline constexpr std::uint32_t kErrorBadCommand = 0x10000003;  // a request the device does not understand
inline constexpr std::uint32_t kErrorTimeout = 0x1000000B;     // nobody answers (wrong node)
inline constexpr std::uint32_t kErrorInjected = 0x10000099;

struct FakeObject {
  std::vector<std::uint8_t> bytes;
  std::uint32_t readError = 0;   // answered instead of the value
  std::uint32_t writeError = 0;  // answered instead of taking the value
  // Reads longer than the value are refused (as a device that checks the length asked).
  bool exactReadsOnly = false;
  bool readOnly = false;
  bool writeOnly = false;
  // A device that answers with fewer data bytes than asked (0: as many as asked).
  std::uint32_t shortAnswer = 0;
};

struct FakeNode {
  std::uint8_t nodeId = 1;
  std::map<std::pair<std::uint16_t, std::uint8_t>, FakeObject> objects;
  std::uint16_t versions[4] = {};  // software, hardware, application number, application version
  std::uint32_t storeError = 0;
  std::uint32_t restoreError = 0;
  std::uint32_t resetError = 0;
  int stores = 0;
  int restores = 0;
  int resets = 0;
  int clears = 0;
  int safeStates = 0;
  // What a store saved: the values a reset brings back when `resetRestoresStored` is set.
  std::map<std::pair<std::uint16_t, std::uint8_t>, std::vector<std::uint8_t>> stored;
};

struct LoggedCommand {
  std::u16string name;
  std::uint32_t layer = 0;
  std::uint32_t id = 0;
  std::vector<std::pair<std::u16string, std::vector<std::uint8_t>>> parameters;
  // The layer parameters as "layer:name=hex bytes" in stack order.
  std::vector<std::u16string> layerParameters;
  bool succeeded = false;
  std::uint32_t errorCode = 0;
};

class FakeCommunicationModel : public IExportImportCommunicationModel {
 public:
  FakeCommunicationModel();

  // The controller itself and the nodes of its sub-networks (by remote network and remote node id).
  FakeNode& Controller() { return controller_; }
  FakeNode& SubNode(std::uint16_t network, std::uint8_t node) { return subNodes_[{network, node}]; }
  void SetObject(std::uint16_t index, std::uint8_t sub, std::vector<std::uint8_t> bytes);
  FakeObject& Object(std::uint16_t index, std::uint8_t sub) { return controller_.objects[{index, sub}]; }
  std::optional<std::vector<std::uint8_t>> Value(std::uint16_t index, std::uint8_t sub) const;

  // The Nth command from now (1: the next) fails with `code` without being executed; 0 switches off.
  void FailCommand(int n, std::uint32_t code = kErrorInjected) {
    std::lock_guard<std::mutex> lock(mutex_);
    countdown_ = n;
    countdownCode_ = code;
  }
  // Runs `step` before the Nth command from now (1: the next) is executed, on the thread that sends it; 0
  // switches off. A test stops a process there by clearing its running flag.
  void BeforeCommand(int n, std::function<void()> step) {
    std::lock_guard<std::mutex> lock(mutex_);
    hookCountdown_ = n;
    hook_ = std::move(step);
  }
  std::vector<LoggedCommand> Log() const;
  void ClearLog();
  // The objects written (commands that succeeded), as "0xIIII/0xSS=hex".
  std::vector<std::string> Writes() const;

  void SetNames(std::u16string virtualDevice, std::u16string device, std::u16string stack, std::u16string interface);
  void SetAddressing(bool enabled) { addressing_ = enabled; }
  int Searches() const { return searches_; }
  int NodeChecks() const { return nodeChecks_; }
  void SetSearchResult(bool found) { searchFinds_ = found; }

  bool ExecuteCommand(CCommandRoot* command, ExchangeDeviceHandle device) override;
  bool GetDeviceHandle(ExchangeDeviceHandle& device) override;
  bool GetVirtualDeviceName(CStdStr<WCHAR>& name) override;
  bool GetDeviceName(CStdStr<WCHAR>& name) override;
  bool GetProtocolStackName(CStdStr<WCHAR>& name) override;
  bool GetInterfaceName(CStdStr<WCHAR>& name) override;
  bool GetTransferRate(std::uint32_t& rate) override;
  bool GetLayerParameter(std::int32_t layerCode, ExchangeDeviceHandle device, const CStdStr<WCHAR>& name, void* buffer,
                         std::uint32_t size) override;
  bool AddDeviceLayerParameters(CLayerParameterStack& stack, int network) override;
  bool GetErrorText(std::uint32_t errorCode, CStdStr<WCHAR>& text) override;
  bool SearchDevice(const CStdStr<WCHAR>& title, const CStdStr<WCHAR>& virtualDeviceName,
                    const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& protocolStackName) override;
  bool CheckNodeId(bool showMessages, CLayerParameterStack* stack) override;

  std::u16string lastSearchTitle;

 private:
  std::uint32_t Serve(CCommandRoot& command, FakeNode*& node);

  mutable std::mutex mutex_;
  FakeNode controller_;
  std::map<std::pair<std::uint16_t, std::uint8_t>, FakeNode> subNodes_;
  std::vector<LoggedCommand> log_;
  int countdown_ = 0;
  int hookCountdown_ = 0;
  std::function<void()> hook_;
  std::uint32_t countdownCode_ = kErrorInjected;
  std::u16string names_[4];
  bool addressing_ = true;
  bool searchFinds_ = true;
  int searches_ = 0;
  int nodeChecks_ = 0;
};

}  // namespace korvel::testing
