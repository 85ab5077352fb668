#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ParameterInfo.h"
#include "dtm/core/scanning/NetworkScanningCommunicationModel.h"

// A model that runs no layer: it records each scanning command (name, id, layer, "NodeId", parameters)
// and answers from a table of returned bytes and failing names.
class CRecordingModel : public CNetworkScanningCommunicationModel {
 public:
  struct Call {
    std::u16string name;
    std::uint32_t id;
    std::uint32_t layer;
    int nodeId;
    std::vector<std::vector<std::uint8_t>> parameters;
  };
  std::vector<Call> calls;
  std::map<std::u16string, std::vector<std::uint8_t>> returns;
  std::set<std::u16string> failing;
  CStdStr<WCHAR> stack = u"KORVEL SERIAL V2";
  // Called with each command's name before it is answered (a test stops a scan there).
  std::function<void(const std::u16string&)> onCommand;

  bool ExecuteCommand(CCommandRoot* command) override {
    Call call{command->GetName(), command->GetCommandId(), command->GetLayerCode(), -1, {}};
    std::uint8_t node = 0;
    if (command->GetLayerParameterData(3, u"NodeId", &node, 1, nullptr)) call.nodeId = node;
    for (std::uint32_t i = 0; i < 2; ++i) {
      std::vector<std::uint8_t> bytes(command->GetParameterLength(i));
      if (!bytes.empty())
        command->GetParameterInfo()->GetParameterData(i, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      if (command->GetParameterInfo() != nullptr && command->GetParameterInfo()->FindParameter(i) != nullptr) {
        call.parameters.push_back(bytes);
      }
    }
    calls.push_back(call);
    if (onCommand) onCommand(command->GetName());
    auto answer = returns.find(command->GetName());
    if (answer != returns.end()) {
      command->SetReturnParameterData(0, answer->second.data(), static_cast<std::uint32_t>(answer->second.size()));
    }
    return failing.count(command->GetName()) == 0;
  }
  bool GetProtocolStackName(CStdStr<WCHAR>* name, CErrorInfo*) override {
    *name = stack;
    return true;
  }
  std::size_t Count(const std::u16string& name) const {
    std::size_t count = 0;
    for (const Call& call : calls) count += call.name == name ? 1 : 0;
    return count;
  }
};
