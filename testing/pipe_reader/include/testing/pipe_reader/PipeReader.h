#pragma once
// The running simulator's pipe as the end-to-end tests reach it behind the DTMs' back: the pipe's name in
// the test's runtime folder and the independent client pipe_reader.py run on it.
#include <string>
#include <vector>

namespace korvel::testing {

// The simulator's pipe in the runtime folder ($XDG_RUNTIME_DIR/korvel/pipe, or /tmp/korvel-<uid>/pipe
// without it, where the client looks too), by its name; empty when there is none. A test runs one
// simulator, so the folder holds one socket.
std::string SimulatorPipeName();

// Whether an exit code other than 0 (an object the simulator refused: 1) fails the test besides anything
// the client writes to its standard error.
enum class PipeExit { Any, Success };

// What the independent client prints for `arguments` ("read 0x5002/1 ...", "write 0x2003/2=5:4 ...") on the
// simulator's pipe, one line per object ("0x5002 0x01 0x00000123", "0x2003 0x02 ok", or the refusal
// "... error 0x..."). Anything on its standard error fails the test.
std::vector<std::string> PipeReader(std::vector<std::string> arguments, PipeExit exit = PipeExit::Any);

}  // namespace korvel::testing
