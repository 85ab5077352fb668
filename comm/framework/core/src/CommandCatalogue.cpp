#include "comm/framework/core/CommandCatalogue.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvel::comm {

namespace {

// The bytes of `value` in an element of `size` bytes of `type`, little-endian as the parameters store it.
void WriteElement(BYTE* element, std::uint32_t size, std::uint32_t type, std::int64_t value) {
  if (type == kTypeFloat && size == sizeof(float)) {
    const float number = static_cast<float>(value);
    std::memcpy(element, &number, sizeof number);
    return;
  }
  auto bits = static_cast<std::uint64_t>(value);
  for (std::uint32_t i = 0; i < size && i < sizeof bits; ++i) element[i] = static_cast<BYTE>(bits >> (8 * i));
}

}  // namespace

void ResetParameterValue(CCommandRoot& command, std::uint32_t position, const ParameterDef& def, bool returnParameter) {
  auto write = [&](const void* bytes, std::uint32_t length) {
    if (returnParameter) {
      command.SetReturnParameterData(position, bytes, length);
    } else {
      command.SetParameterData(position, bytes, length);
    }
  };
  if (def.type == kTypeOctets) {
    write(nullptr, 0);
    return;
  }
  const std::uint32_t length =
      returnParameter ? command.GetReturnParameterLength(position) : command.GetParameterLength(position);
  std::vector<BYTE> value(length);
  const std::uint32_t count = std::max<std::uint32_t>(def.elementCount, 1);
  const std::uint32_t size = length / count;
  if (def.defaultValue != 0 && size != 0) {
    for (std::uint32_t i = 0; i < count; ++i) WriteElement(value.data() + i * size, size, def.type, def.defaultValue);
  }
  write(value.data(), length);
}

bool DefineCommandFromDef(CCommandRoot& command, std::uint32_t layerCode, const CommandDef* def) {
  command.Reset();
  command.SetCommand(CStdStr<WCHAR>(), layerCode, 0);
  if (def == nullptr) return false;
  command.SetCommand(def->name, layerCode, def->id);
  std::uint32_t position = 0;
  for (const ParameterDef& p : def->parameters) {
    command.AddParameter(position, p.name, p.type, p.elementCount, (p.flags & kParamVisible) != 0,
                         (p.flags & kParamEditable) != 0);
    if ((p.flags & kParamSecret) != 0) command.GetParameterInfo()->FindParameter(position)->SetSecret(true);
    ++position;
  }
  position = 0;
  for (const ParameterDef& p : def->returnParameters) {
    command.AddReturnParameter(position, p.name, p.type, p.elementCount, (p.flags & kParamVisible) != 0);
    if ((p.flags & kParamSecret) != 0) command.GetParameterInfo()->FindReturnParameter(position)->SetSecret(true);
    ++position;
  }
  position = 0;
  for (const ParameterDef& p : def->parameters) ResetParameterValue(command, position++, p, false);
  position = 0;
  for (const ParameterDef& p : def->returnParameters) ResetParameterValue(command, position++, p, true);
  return true;
}

}  // namespace korvel::comm
