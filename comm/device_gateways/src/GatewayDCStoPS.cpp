#include "comm/device_gateways/GatewayDCStoPS.h"

#include <algorithm>
#include <cstring>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerManagerBase.h"

using korvel::comm::kLayerDevice;
using korvel::comm::kLayerProtocolStack;

CGatewayDCStoPS::CGatewayDCStoPS() {
  m_nLayerCode = static_cast<std::int32_t>(kLayerDevice);
  m_nTargetLayerCode = static_cast<std::int32_t>(kLayerProtocolStack);
}

bool CGatewayDCStoPS::ExecuteCommand(CCommandRoot*, void*, void*, std::int32_t) { return false; }

bool CGatewayDCStoPS::AcceptCommand(CCommandRoot* command, void* target, CLayerManagerBase** manager) const {
  if (command == nullptr || command->GetLayerCode() != static_cast<std::uint32_t>(m_nLayerCode)) return false;
  auto* lower = static_cast<CLayerManagerBase*>(target);
  if (lower != nullptr && lower->GetLayerCode() != m_nTargetLayerCode) return false;
  *manager = lower;
  return true;
}

bool CGatewayDCStoPS::RaiseError(CErrorInfo* error, std::uint32_t code) const {
  if (error != nullptr) error->SetError(code, m_pErrorHandling != nullptr ? m_pErrorHandling->GetProducer() : nullptr);
  return false;
}

namespace korvel::comm {

void AppendLittleEndian(std::vector<BYTE>& data, std::uint32_t value, std::uint32_t width) {
  for (std::uint32_t i = 0; i < width; ++i) data.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void AppendOctets(std::vector<BYTE>& data, std::span<const BYTE> source, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) data.push_back(i < source.size() ? source[i] : 0);
}

void AppendExpeditedValue(std::vector<BYTE>& data, std::span<const BYTE> value, std::uint32_t length) {
  const std::size_t count = std::min<std::size_t>({length, 4, value.size()});
  AppendOctets(data, value, count);
  for (std::size_t i = count; i < 4; ++i) data.push_back(0);
}

std::uint32_t ReadLittleEndian(std::span<const BYTE> data, std::size_t offset, std::uint32_t width) {
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < width && offset + i < data.size(); ++i) {
    value |= static_cast<std::uint32_t>(data[offset + i]) << (8 * i);
  }
  return value;
}

}  // namespace korvel::comm
