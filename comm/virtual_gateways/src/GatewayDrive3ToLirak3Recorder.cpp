// The data recorder of the DRIVE 3 gateway: up to four channels sample device objects at a set period
// around a trigger, and the buffer is read out afterwards. The plain chains are rows of the dispatch table
// (LirakDriveLists.h); the trigger bit and the read-out are written out.
#include <vector>

#include "Drive3Steps.h"
#include "GatewayParameters.h"
#include "LirakDriveLists.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

using namespace korvel::comm;
using korvel::comm::gateway_parameters::SizedBuffer;
using namespace korvel::comm::drive3;
using namespace korvel::comm::lirak_lists::recorder;

bool CGatewayDrive3ToLirak3::EnableTrigger(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  const DWORD type = FromBytes<BYTE>(GetBytes(*command, 0));
  WORD word = 0;
  bool result = ReadObject16(address, kTrigger, 0, &word, &error);
  if (result) {
    // Only the four trigger types have a bit; another value writes the word back as it was.
    if (type == 1 || type == 2 || type == 4 || type == 8) word = static_cast<WORD>(word | type);
    result = WriteObject16(address, kTrigger, 0, word, &error);
  }
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::ReadChannelVectorSize(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                   DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD size = 0;
  const bool result = ReadObject16({manager, deviceHandle, transactionHandle, 0}, kVectorSize, 0, &size, &error);
  command->SetStatus(result, &error);
  const DWORD wide = result ? size : 0;
  StoreReturnNumber(*command, 0, wide);
  return result;
}

bool CGatewayDrive3ToLirak3::ReadDataBuffer(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  const DWORD count = FromBytes<DWORD>(GetBytes(*command, 0));
  // A count beyond any recorder buffer is a damaged or hostile command: refused before anything is
  // allocated or sent.
  std::vector<BYTE> buffer;
  bool result = SizedBuffer(count, &buffer);
  DWORD read = 0;
  WORD offset = 0;
  WORD maxSamples = 0;
  WORD samples = 0;
  if (!result) {
    Fail(&error, kErrorBadParameter);
  } else {
    result = ReadObjectData(address, kBuffer, 0, buffer.data(), count, &read, &error);
    result = result && ReadObject16(address, kStartOffset, 0, &offset, &error);
    result = result && ReadObject16(address, kVectorSize, 0, &maxSamples, &error);
    result = result && ReadObject16(address, kRecordedSamples, 0, &samples, &error);
  }
  command->SetStatus(result, &error);
  SetReturnBytes(*command, 0, buffer);
  StoreReturnNumber(*command, 1, read);
  StoreReturnNumber(*command, 2, offset);
  StoreReturnNumber(*command, 3, maxSamples);
  StoreReturnNumber(*command, 4, samples);
  return result;
}
