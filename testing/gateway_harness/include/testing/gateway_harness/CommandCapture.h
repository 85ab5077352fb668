#pragma once
// The record of a command that a test double takes in place of a lower layer, for the opt-in wire
// capture (testing/wire_capture): its id and the bytes of each parameter, in position order.
#include <string_view>

class CCommandRoot;

namespace korvel::testing {

// Appends "<source> <id> <parameter bytes>..." to the capture when KORVEL_WIRE_CAPTURE is set.
void CaptureCommand(std::string_view source, const CCommandRoot& command);

}  // namespace korvel::testing
