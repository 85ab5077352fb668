// Infoteam answers as a device (or anything on the cable) may send them: the infoteam gateway runs a
// whole exchange of the command the input chooses through its byte-stream seam, the device's
// acknowledges and answer taken from the input in pieces whose sizes the input chooses. Whatever the
// announced length, nothing is allocated beyond what the command accepts, and the exchange ends with an
// answer or an error.
#include <algorithm>
#include <cstdint>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/serial/GatewayInfoteamSerialToI.h"
#include "comm/protocols/serial/SerialCommands.h"

namespace {

class StreamGateway : public CGatewayInfoteamSerialToI {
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
  // First byte: the piece size of the reads (0: 1); second: the command (even: 0x20002, odd: 0x20001).
  const std::size_t piece = data[0] == 0 ? 1 : data[0];
  const bool request = data[1] % 2 == 0;
  StreamGateway gateway(data + 2, size - 2, piece);
  static CInterfaceManager manager(korvel::comm::OwnerKeyOf(&manager));

  CCommand_PS_InfoteamSerial command;
  command.DefineCommand(request ? korvel::comm::kCmdInfoteamProtocolRequest : korvel::comm::kCmdInfoteamProtocol);
  const std::uint16_t chunkSize = 3;
  const BYTE payload[] = {0x61, 0x62, 0x63};
  command.SetParameterData(korvel::comm::kItChunkSize, &chunkSize, 2);
  command.SetParameterData(request ? korvel::comm::kItRequestData : korvel::comm::kItData, payload, sizeof(payload));
  // A short time-out: once the input is used up the wait for the answer ends soon.
  command.SetContextValue(2);
  command.SetGateway(&gateway);
  command.Execute(static_cast<CLayerManagerBase*>(&manager), CGatewayPStoI::HandleArgument(1), 0);
  return 0;
}
