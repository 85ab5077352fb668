#pragma once
// The scaling of an analog set value input as the Lirak2 and Lirak3 drives keep it: the factor as a
// 16-bit mantissa over a power of ten (the exponent in sub-index 3, the mantissa in sub-index 1) and the
// offset in sub-index 2 of the set value object.
#include <cstdint>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorInfo.h"
#include "platform/text/wintypes.h"

namespace korvel::comm::analog_scaling {

// The factor as a 16-bit mantissa over a power of ten, from its text with three decimals (the "C"
// notation whatever the process locale). A refused text is shown to the user by the conversion, through
// the process's message presenter, so a worker thread never opens a box of its own.
bool ScalingFraction(float scaling, WORD* mantissa, WORD* divisor);
// The exponent of a power of ten, as the device keeps it: 1, 10, 100, 1000 give 0, -1, -2, -3.
signed char ExponentOf(WORD divisor);
// The factor of an "ActivateAnalog…Setpoint" command: the bits of parameter 1 as a float.
float ScalingParameter(const CCommandRoot& command);

// Writes the factor `scaling` and `offset` (`offsetWidth` bytes: 2, else 4) into the set value object
// `object`. A refused factor fails without an error code: the conversion has told the user why.
template <class Gateway, class Address>
bool WriteScaling(Gateway& gateway, const Address& address, WORD object, float scaling, DWORD offset, BYTE offsetWidth,
                  CErrorInfo* error) {
  WORD mantissa = 0;
  WORD divisor = 1;
  return ScalingFraction(scaling, &mantissa, &divisor) &&
         gateway.WriteObject8(address, object, 3, static_cast<BYTE>(ExponentOf(divisor)), error) &&
         gateway.WriteObject16(address, object, 1, mantissa, error) &&
         (offsetWidth == 2 ? gateway.WriteObject16(address, object, 2, static_cast<WORD>(offset), error)
                           : gateway.WriteObject32(address, object, 2, offset, error));
}

}  // namespace korvel::comm::analog_scaling
