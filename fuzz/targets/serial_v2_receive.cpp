// Serial V2 answers as a controller (or anything on the cable) may send them: the receiver of the V2
// gateway reads the bytes through its byte-stream seam, in pieces whose sizes the input chooses, for a
// ReadObject request. Whatever arrives, the exchange ends with an answer or an error and never reads or
// writes outside its buffers.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/core/GatewayKorvelSerialV2ToI.h"
#include "comm/protocols/core/ProtocolCommands.h"

namespace {

// Hands over the answer bytes in pieces of at most `piece` bytes, then fails as a silent port does.
class StreamGateway : public CGatewayKorvelSerialV2ToI {
 public:
  StreamGateway(const std::uint8_t* data, std::size_t size, std::size_t piece)
      : data_(data), size_(size), piece_(piece) {}
  bool ReadData(CInterfaceManager*, DWORD, std::int32_t, BYTE* buffer, DWORD count, DWORD* read, CErrorInfo*) override {
    const std::size_t n = std::min({static_cast<std::size_t>(count), size_ - position_, piece_});
    std::copy(data_ + position_, data_ + position_ + n, buffer);
    position_ += n;
    *read = static_cast<DWORD>(n);
    return n == count;
  }
  bool WriteData(CInterfaceManager*, DWORD, std::int32_t, const BYTE*, DWORD count, DWORD* written,
                 CErrorInfo*) override {
    *written = count;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t piece_;
  std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // First byte: the size of the answer the caller expects (0: any); second: the piece size of the reads.
  const std::size_t expected = data[0];
  const std::size_t piece = data[1] == 0 ? 1 : data[1];
  StreamGateway gateway(data + 2, size - 2, piece);
  static CInterfaceManager manager(korvel::comm::OwnerKeyOf(&manager));

  CCommand_PS_KorvelSerialV2 command;
  command.DefineCommand(korvel::comm::kCmdSerialV2Protocol);
  const BYTE opCode = 0x60;
  const BYTE request[] = {0x41, 0x60, 0x00, 0x00};
  const BYTE keepLock = 0;
  command.SetParameterData(korvel::comm::kV2OpCode, &opCode, 1);
  command.SetParameterData(korvel::comm::kV2Data, request, sizeof(request));
  command.SetParameterData(korvel::comm::kV2KeepLock, &keepLock, 1);
  // A short time-out: once the input is used up the receiver waits for DLE until the time-out ends.
  command.SetContextValue(2);
  const std::vector<BYTE> expectation(expected, 0xEE);
  command.SetReturnParameterData(korvel::comm::kV2Data, expectation.data(),
                                 static_cast<std::uint32_t>(expectation.size()));
  command.SetGateway(&gateway);
  command.Execute(static_cast<CLayerManagerBase*>(&manager), CGatewayPStoI::HandleArgument(1), 0);
  return 0;
}
