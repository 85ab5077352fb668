// The data recorder of a DRIVE 2: sampling parameters, triggers, channels, run control and status, and
// the recorded buffer read back in one transfer. Splitting the buffer into channels is the caller's.
#include <array>
#include <vector>

#include "GatewayParameters.h"
#include "NodeCommandSteps.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"

using namespace korvel::comm;
using korvel::comm::drive2::SizedBuffer;
using korvel::comm::node_command::OnNode;

namespace {

// EnableTrigger sets one of the low four bits of this word and DisableAllTrigger clears all four.
// The upper twelve bits belong to neither and have to survive both.
constexpr WORD kTrigger = 0x2011;
constexpr WORD kActiveChannels = 0x2014;
// This object and the next are indexed by channel: the channel number is the sub-index, and the
// pair holds index and sub-index of the object to record.
constexpr WORD kChannelIndex = 0x2015;
constexpr WORD kChannelSubIndex = 0x2016;
constexpr WORD kStatus = 0x2017;
constexpr WORD kVectorSize = 0x2018;
constexpr WORD kRecordedSamples = 0x2019;
constexpr WORD kStartOffset = 0x201A;
constexpr WORD kBuffer = 0x201B;
// Last channel number that DeactivateAllChannels clears; channels count from 1.
constexpr BYTE kChannels = 4;

}  // namespace

// Reads the word, keeps the bits in andMask, sets those in orMask and writes it back. With 0x0005
// in the object, andMask 0xFFFF and orMask 0x0002 the result is 0x0007. A failed read writes
// nothing. Read and write are two transfers, so a change made to the object between them is
// overwritten.
bool CGatewayDrive2ToLirak2::ModifyWord(const Address& address, WORD index, WORD andMask, WORD orMask,
                                        CErrorInfo* error) {
  WORD word = 0;
  if (!ReadObject16(address, index, 0, &word, error)) return false;
  return WriteObject16(address, index, 0, static_cast<WORD>((word & andMask) | orMask), error);
}

// Adds one trigger to those already set, since the AND mask 0xFFFF keeps the whole word. To
// replace a trigger, DisableAllTrigger has to run first.
bool CGatewayDrive2ToLirak2::EnableTrigger(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const BYTE type = FromBytes<BYTE>(GetBytes(*command, 0));
  // One bit a trigger type; any other value writes the word back as it was.
  const WORD bit = type == 1 || type == 2 || type == 4 || type == 8 ? type : 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return ModifyWord(address, kTrigger, 0xFFFF, bit, error); });
}

bool CGatewayDrive2ToLirak2::DisableAllTrigger(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  // The mask 0xFFF0 drops the four trigger bits and leaves the rest: 0x0017
                  // becomes 0x0010. Only when that write succeeded is bit 1 of the recorder
                  // control word cleared.
                  return ModifyWord(address, kTrigger, 0xFFF0, 0, error) &&
                         ModifyWord(address, kRecorderControl, 0xFFFD, 0, error);
                });
}

bool CGatewayDrive2ToLirak2::ActivateChannel(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const BYTE channel = FromBytes<BYTE>(GetBytes(*command, 0));
  // The object size (parameter 3) is the controller's to know.
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle, [&](const Address& address, CErrorInfo* error) {
        // The channel's mapping is written before the active-channel object, so a refused mapping
        // leaves that object as it was. The last write stores the channel number itself:
        // activating 1 and then 2 leaves 2 there, which makes the order of calls matter. The
        // sub-index arrives as one byte and is widened, because its object is 16 bits wide.
        return WriteObject16(address, kChannelIndex, channel, FromBytes<WORD>(GetBytes(*command, 1)), error) &&
               WriteObject16(address, kChannelSubIndex, channel, FromBytes<BYTE>(GetBytes(*command, 2)), error) &&
               WriteObject16(address, kActiveChannels, 0, channel, error);
      });
}

// Zeroes the active-channel object first and then the mapping of channels 1 to 4, nine writes in
// all when nothing fails. The first failure ends the loop through `result`, and the mappings after
// it keep their old values.
bool CGatewayDrive2ToLirak2::DeactivateAllChannels(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                   DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                WriteObject16(address, kActiveChannels, 0, 0, &error);
  for (BYTE channel = 1; channel <= kChannels && result; ++channel) {
    result = WriteObject16(address, kChannelIndex, channel, 0, &error) &&
             WriteObject16(address, kChannelSubIndex, channel, 0, &error);
  }
  command->SetStatus(result, &error);
  return result;
}

// Returns 1 when the status word was read and has the asked bit set, else 0. With status 0x0003
// and bit 0x0002 the answer is 1. A failed read also gives 0, so only the command status tells it
// from a clear bit.
bool CGatewayDrive2ToLirak2::RecorderStatusBit(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle, WORD bit) {
  WORD status = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return ReadObject16(address, kStatus, 0, &status, error); },
      [&](bool result) { StoreReturnNumber<BYTE>(*command, 0, result && (status & bit) != 0 ? 1 : 0); });
}

// The object holds 16 bits but the return parameter is a DWORD, so the value is widened before it
// is stored.
bool CGatewayDrive2ToLirak2::ReadChannelVectorSize(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                   DWORD deviceHandle, std::int32_t transactionHandle) {
  WORD size = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return ReadObject16(address, kVectorSize, 0, &size, error); },
      [&](bool result) { StoreReturnNumber<DWORD>(*command, 0, result ? size : 0); });
}

bool CGatewayDrive2ToLirak2::ReadDataBuffer(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const DWORD count = FromBytes<DWORD>(GetBytes(*command, 0));
  std::vector<BYTE> buffer;
  DWORD read = 0;
  std::array<WORD, 3> counts{};  // start offset, vector size, recorded samples
  bool located = false;
  bool result = false;
  Address address;
  // The count comes from the caller, so it is checked before memory or the device is used. A
  // refused count ends with kErrorBadParameter and an empty buffer.
  if (!SizedBuffer(count, &buffer)) {
    Fail(&error, kErrorBadParameter);
  } else {
    located = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
    result = located && ReadObjectData(address, kBuffer, 0, buffer.data(), count, &read, &error);
    // This order fixes return parameters 2 to 4: start offset, vector size, recorded samples. It
    // has to match `counts`.
    constexpr WORD kCountObjects[] = {kStartOffset, kVectorSize, kRecordedSamples};
    for (std::size_t i = 0; i < counts.size() && result; ++i) {
      WORD value = 0;
      result = ReadObject16(address, kCountObjects[i], 0, &value, &error);
      // Copied only after a good read. If the vector size fails, the start offset is still
      // returned and the other two numbers stay 0.
      if (result) counts[i] = value;
    }
  }
  command->SetStatus(result, &error);
  // The whole asked length (its unread tail zero) once the device was addressed, else empty.
  if (!located) buffer.clear();
  SetReturnBytes(*command, 0, buffer);
  StoreReturnNumber<DWORD>(*command, 1, read);
  for (std::uint32_t i = 0; i < counts.size(); ++i) StoreReturnNumber<WORD>(*command, i + 2, counts[i]);
  return result;
}

// Writes a fixed value to sub-index 0 of an object; index and value come from the calling method,
// not from the command's parameters.
bool CGatewayDrive2ToLirak2::WriteWord(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle, WORD index, WORD value) {
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return WriteObject16(address, index, 0, value, error); });
}
