#include "Drive3Steps.h"

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::comm::drive3 {

bool RunSteps(CGatewayVCStoLirak3& gateway, CCommandRoot* command, const CGatewayVCStoLirak3::Address& address,
              std::span<const Step> steps) {
  if (command == nullptr) return false;
  CErrorInfo error;
  // Numbers used as sub-indices arrive as 16-bit parameters; cut to 8 bits they would address another entry.
  for (const Step& step : steps) {
    if (step.subFrom != kFixedSub && FromBytes<WORD>(GetBytes(*command, step.subFrom)) > 0xFF) {
      const CErrorHandling* handling = gateway.GetErrorHandling();
      error.SetError(kErrorBadParameter, handling != nullptr ? handling->GetProducer() : nullptr);
      command->SetStatus(false, &error);
      return false;
    }
  }
  return RunStepList(gateway, *command, address, steps, true, error,
                     [&](WORD index, BYTE subIndex, BYTE width, DWORD value, bool, CErrorInfo* failure) {
                       return gateway.WriteOfWidth(address, index, subIndex, width, value, failure);
                     });
}

}  // namespace korvel::comm::drive3
