// The data recorder of the DRIVE 2 gateway on the first Lirak generation: sampling parameters, triggers,
// channels, run control and status, and the recorded buffer read back in one transfer. Splitting the
// buffer into channels is the caller's.
#include <vector>

#include "GatewayDriveToLirakHandlers.h"
#include "GatewayParameters.h"
#include "LirakDriveLists.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"

namespace korvel::comm::lirak_drive {

using namespace lirak_lists::recorder;

namespace {

constexpr Step kStopRecorder[] = {WriteFixed(kControl, 0, 2, 0)};
constexpr Step kReadChannelVectorSize[] = {Read(kVectorSize, 0, 2, 0, 4)};

}  // namespace

KORVEL_LIRAK_DRIVE_STEPS(StopRecorder, kStopRecorder)
KORVEL_LIRAK_DRIVE_STEPS(ReadChannelVectorSize, kReadChannelVectorSize)

bool EnableTrigger(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                   CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  // One bit a trigger type; any other value writes the word back as it was.
  const DWORD type = FromBytes<BYTE>(GetBytes(*command, 0));
  const WORD bit = type == 1 || type == 2 || type == 4 || type == 8 ? static_cast<WORD>(type) : 0;
  const Step steps[] = {ForceBit(kTrigger, 0, bit, true)};
  return RunSteps(gateway, command, manager, deviceHandle, transactionHandle, steps);
}

bool ReadDataBuffer(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                    CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const DWORD count = FromBytes<DWORD>(GetBytes(*command, 0));
  std::vector<BYTE> buffer;
  DWORD read = 0;
  WORD offset = 0;
  WORD vectorSize = 0;
  WORD recorded = 0;
  bool located = false;
  bool result = false;
  // A size beyond any object value, or one whose buffer cannot be had, is refused before the device.
  if (!gateway_parameters::SizedBuffer(count, &buffer)) {
    Fail(gateway, &error, kErrorBadParameter);
  } else {
    Address address;
    located = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
    result = located && gateway.ReadObjectData(address, kBuffer, 0, buffer.data(), count, &read, &error) &&
             gateway.ReadObject16(address, kStartOffset, 0, &offset, &error) &&
             gateway.ReadObject16(address, kVectorSize, 0, &vectorSize, &error) &&
             gateway.ReadObject16(address, kRecordedSamples, 0, &recorded, &error);
  }
  command->SetStatus(result, &error);
  if (!located) buffer.clear();
  SetReturnBytes(*command, 0, buffer);
  StoreReturnNumber(*command, 1, read);
  StoreReturnNumber<WORD>(*command, 2, offset);
  StoreReturnNumber<WORD>(*command, 3, vectorSize);
  StoreReturnNumber<WORD>(*command, 4, recorded);
  return result;
}

}  // namespace korvel::comm::lirak_drive
