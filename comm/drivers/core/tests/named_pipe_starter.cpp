// A process that opens a named-pipe handle as a frame does, for the tests of what two starters of one
// name see and of what a killed starter leaves behind:
//   named_pipe_starter <control pipe> <pipe name> <simulation file> <simulator program>
// It opens the handle (exit code 10 + the handle's error state when that fails), then serves the control
// pipe: each client is first told "<simulator's process id> <pipe path>\n", and every byte it sends then
// runs one exchange on the handle (with the "echo" fake simulator), answered 'y' when the bytes came back
// and 'n' when not.
#include <algorithm>
#include <string>

#include "comm/drivers/core/ZubNamedPipeHndl.h"
#include "platform/system/pipe.h"
#include "platform/text/codec.h"

using korvel::system::PipeConnection;
using korvel::system::Status;

namespace {

bool Exchange(CZubNamedPipeHndl& handle) {
  const BYTE sent[] = {0x51, 0x52, 0x53};
  DWORD count = 0;
  if (!handle.Write(sent, sizeof sent, &count) || count != sizeof sent) return false;
  BYTE received[sizeof sent];
  DWORD got = 0;
  while (got < sizeof sent) {
    if (!handle.Read(received + got, sizeof sent - got, &count)) return false;
    got += count;
  }
  return std::equal(sent, sent + sizeof sent, received);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  CZubNamedPipeHndl handle;
  handle.SetReadTimeout(5000);
  const auto wide = [](const char* text) { return korvel::text::Utf8ToUtf16(text); };
  if (!handle.Open(wide(argv[2]), wide(argv[3]), wide(argv[4]))) return 10 + static_cast<int>(handle.GetErrorState());
  korvel::system::PipeServer control;
  if (control.Listen(argv[1]) != Status::Ok) return 20;
  const std::string told = std::to_string(handle.GetSimulatorPid()) + " " +
                           korvel::text::Utf16ToUtf8(std::u16string(handle.GetPipePath().c_str())) + "\n";
  for (;;) {
    PipeConnection connection;
    if (control.Accept(connection) != Status::Ok) continue;
    if (connection.Write(told.data(), told.size()) != Status::Ok) continue;
    char request = 0;
    std::size_t got = 0;
    while (connection.Read(&request, 1, got) == Status::Ok) {
      const char answer = Exchange(handle) ? 'y' : 'n';
      if (connection.Write(&answer, 1) != Status::Ok) break;
    }
  }
}
