#include "comm/drivers/core/ZubNamedPipeHndl.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/folders.h"

namespace {

bool IsExistingFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The program's own name: everything after its last separator (the whole path when it has none).
std::string ProgramName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CZubNamedPipeHndlBase::~CZubNamedPipeHndlBase() {
  Close();
  // A simulator whose pipe never connected is ended too.
  EndSimulator();
}

bool CZubNamedPipeHndlBase::Open(const CStdStr<WCHAR>& pipeName, const CStdStr<WCHAR>& simulationFile,
                                 const CStdStr<WCHAR>& simulatorProgram) {
  // Opening again must not leave the first simulator running and its connection open.
  if (IsOpen()) Close();
  EndSimulator();
  m_lErrorState = eErrorNotOpen;
  if (pipeName.empty() || simulationFile.empty() || simulatorProgram.empty()) return false;
  // A simulator without its simulation file cannot serve; refuse before starting anything.
  if (!IsExistingFile(WideToUtf8(simulationFile))) return false;
  m_sPipePath = CStdStr<WCHAR>(kPipePrefix) + pipeName;
  m_sSimulationFile = simulationFile;
  if (!StartSimulator(simulatorProgram)) return false;
  if (!ConnectPipe()) {
    EndSimulator();
    return false;
  }
  m_lErrorState = eErrorNone;
  return true;
}

bool CZubNamedPipeHndlBase::StartSimulator(const CStdStr<WCHAR>& simulatorProgram) {
  const std::string program = WideToUtf8(simulatorProgram);
  const std::string pipePath = WideToUtf8(m_sPipePath);
  const std::vector<std::string> argv = {ProgramName(program), "-pn:" + pipePath,
                                         "-cf:" + std::string(WideToUtf8(m_sSimulationFile))};
  // A pipe name that makes no socket path (a '/' in it, too long) is refused before anything starts.
  std::string socketPath;
  if (korvel::system::PipeSocketPath(pipePath, socketPath) != korvel::system::Status::Ok) return false;
  if (m_Simulator.Start(program, argv) != korvel::system::Status::Ok) return false;
  if (m_Simulator.WaitUntilAccepting(socketPath, m_IdleWait, *m_pClock) != korvel::system::Status::Ok) {
    EndSimulator();
    return false;
  }
  return true;
}

bool CZubNamedPipeHndlBase::ConnectPipe() {
  if (m_sPipePath.empty()) return false;
  korvel::system::PipeConnection connection;
  if (korvel::system::ConnectPipe(WideToUtf8(m_sPipePath), connection, kConnectAttempts, kConnectDelay, *m_pClock) !=
      korvel::system::Status::Ok) {
    return false;
  }
  m_Pipe = std::move(connection);
  m_dReadAheadBegin = m_dReadAheadEnd = 0;
  return true;
}

void CZubNamedPipeHndlBase::EndSimulator() {
  // Terminate reaps the child in every case, also when it has ended by itself.
  if (m_Simulator.HasChild()) m_Simulator.Terminate(kTerminateGrace);
  m_Simulator = korvel::system::Process();
}

bool CZubNamedPipeHndlBase::Close() {
  if (!m_Pipe.IsOpen()) return false;
  m_Pipe.Close();
  m_sPipePath.clear();
  m_sSimulationFile.clear();
  EndSimulator();
  return true;
}

bool CZubNamedPipeHndlBase::Reset() { return true; }

bool CZubNamedPipeHndlBase::Write(const BYTE* buffer, DWORD length, DWORD* bytesWritten) {
  if (!m_Pipe.IsOpen() || buffer == nullptr || bytesWritten == nullptr || length == 0) return false;
  *bytesWritten = 0;
  // Bounded by the port's time-out: a simulator that stops reading would otherwise keep the caller (and
  // the gateway lock it holds) here for good once the socket buffers are full.
  std::size_t sent = 0;
  const korvel::system::Status status =
      m_Pipe.Write(buffer, length, std::chrono::milliseconds(m_dReadTimeoutMs), &sent, *m_pClock);
  *bytesWritten = static_cast<DWORD>(sent);
  NoteTransfer(status);
  return status == korvel::system::Status::Ok;
}

bool CZubNamedPipeHndlBase::Read(BYTE* buffer, DWORD length, DWORD* bytesRead) {
  if (!m_Pipe.IsOpen() || buffer == nullptr || bytesRead == nullptr || length == 0) return false;
  *bytesRead = 0;
  if (m_dReadAheadBegin == m_dReadAheadEnd) {
    std::size_t received = 0;
    // A long read goes to the caller's buffer as it is; a short one takes what has arrived.
    const bool direct = length >= m_ReadAhead.size();
    const korvel::system::Status status =
        direct ? m_Pipe.Read(buffer, length, received, std::chrono::milliseconds(m_dReadTimeoutMs), *m_pClock)
               : m_Pipe.Read(m_ReadAhead.data(), m_ReadAhead.size(), received,
                             std::chrono::milliseconds(m_dReadTimeoutMs), *m_pClock);
    NoteTransfer(status);
    if (status != korvel::system::Status::Ok) return false;
    if (direct) {
      *bytesRead = static_cast<DWORD>(received);
      return received > 0;
    }
    m_dReadAheadBegin = 0;
    m_dReadAheadEnd = received;
  }
  const std::size_t n = std::min<std::size_t>(length, m_dReadAheadEnd - m_dReadAheadBegin);
  std::memcpy(buffer, m_ReadAhead.data() + m_dReadAheadBegin, n);
  m_dReadAheadBegin += n;
  *bytesRead = static_cast<DWORD>(n);
  return n > 0;
}

void CZubNamedPipeHndlBase::NoteTransfer(korvel::system::Status status) {
  // A simulator that has ended (or was killed) hangs up its end of the pipe: nothing will ever come again,
  // which the gateways must learn at once instead of waiting out their time-outs.
  if (status == korvel::system::Status::PeerClosed) {
    m_lErrorState = eErrorConnectionClosed;
  } else if (m_lErrorState == eErrorConnectionClosed) {
    m_lErrorState = eErrorNone;
  }
}

namespace korvel::comm {

CStdStr<WCHAR> SimulatorProgramPath() {
  if (const char* program = std::getenv("KORVEL_SIMULATOR_PROGRAM"); program != nullptr && *program != '\0') {
    return Utf8ToWide(CStdStr<char>(program));
  }
  const std::string module = korvel::system::OwnModulePath();
  const auto slash = module.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : module.substr(0, slash);
  return Utf8ToWide(CStdStr<char>(folder + "/Simulator/VantraSimulator"));
}

}  // namespace korvel::comm
