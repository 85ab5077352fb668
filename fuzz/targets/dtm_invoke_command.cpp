// A command sent to the device DTM as a byte BSTR (ICommands::InvokeCommand): the first half of the input is
// the command image, the second half what the parent channel returns as the executed protocol command. The
// road runs through the device DTM's model and its protocol stack wrapper to a parent channel whose answers
// are these bytes. Nothing is trusted: every image is loaded bounds-checked, and the DTM always hands back an
// image that loads.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "comm/framework/core/CommandBstr.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "testing/parent_channel/ParentChannel.h"

namespace {

struct Road {
  Road() : channel(korvel::testing::CParentChannel::Create()) {
    channel->PretendOpen(1);
    channel->SetAnswer(korvel::testing::CParentChannel::Answer::kBytes);
    device.CreateCommunicationModel();
    if (!device.SetParentChannel(static_cast<IPrivateCommunication*>(channel), false)) std::abort();
  }
  korvel::testing::CParentChannel* channel;
  CDtmVantraDeviceTypeImpl device;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Road road;
  const std::size_t half = size / 2;
  road.channel->SetAnswerBytes(std::string(reinterpret_cast<const char*>(data) + half, size - half));
  BSTR image = SysAllocStringByteLen(reinterpret_cast<const char*>(data), static_cast<UINT>(half));
  road.device.InvokeCommandImage(&image, 0);
  CCommand_VCS back;
  if (!korvel::comm::LoadCommandFromBstr(image, back)) std::abort();
  SysFreeString(image);
  return 0;
}
