#include "testing/gateway_harness/CommandCapture.h"

#include <cstdint>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "testing/wire_capture/WireCapture.h"

namespace korvel::testing {

void CaptureCommand(std::string_view source, const CCommandRoot& command) {
  std::vector<std::uint8_t> image;
  const std::uint32_t id = command.GetCommandId();
  for (int i = 0; i < 4; ++i) image.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
  korvel::comm::CommandReader in(command);
  for (std::uint32_t position = 0; in.Has(position); ++position) {
    const std::uint32_t length = command.GetParameterLength(position);
    image.push_back(static_cast<std::uint8_t>(length));
    std::vector<std::uint8_t> value(length);
    if (length != 0) command.GetParameterInfo()->GetParameterData(position, value.data(), length);
    image.insert(image.end(), value.begin(), value.end());
  }
  CaptureWire(source, image);
}

}  // namespace korvel::testing
