// Serial V1 answers as a controller (or anything on the cable) may send them: the V1 gateway runs a
// whole exchange through its byte-stream seam, the controller's acknowledges and answer taken from the
// input in pieces whose sizes the input chooses. Whatever arrives, the exchange ends with an answer or
// an error and never reads or writes outside its buffers.
#include <algorithm>
#include <cstdint>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/serial/GatewayKorvelSerialV1ToI.h"
#include "comm/protocols/serial/SerialCommands.h"

namespace {

class StreamGateway : public CGatewayKorvelSerialV1ToI {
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
  if (size < 1) return 0;
  // First byte: the piece size of the reads (0: 1).
  const std::size_t piece = data[0] == 0 ? 1 : data[0];
  StreamGateway gateway(data + 1, size - 1, piece);
  static CInterfaceManager manager(korvel::comm::OwnerKeyOf(&manager));

  CCommand_PS_KorvelSerialV1 command;
  command.DefineCommand(korvel::comm::kCmdSerialV1Protocol);
  const BYTE opCode = 0x10;
  const BYTE request[] = {0x01, 0x02, 0x03};
  command.SetParameterData(korvel::comm::kV1OpCode, &opCode, 1);
  command.SetParameterData(korvel::comm::kV1Data, request, sizeof(request));
  // A short time-out: once the input is used up the wait for the answer ends soon.
  command.SetContextValue(2);
  command.SetGateway(&gateway);
  command.Execute(static_cast<CLayerManagerBase*>(&manager), CGatewayPStoI::HandleArgument(1), 0);
  return 0;
}
