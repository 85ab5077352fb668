#include "comm/drivers/core/ZubNamedPipeHndl.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// How often the watch looks at a simulator the kernel gives no end descriptor for.
constexpr std::uint64_t kWatchStepMs = 100;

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
  m_bLost.store(false);
  if (pipeName.empty() || simulationFile.empty() || simulatorProgram.empty()) return false;
  // A simulator without its simulation file cannot serve; refuse before starting anything.
  if (!IsExistingFile(WideToUtf8(simulationFile))) return false;
  // The name is this process's own, so the simulator of another frame on the same port never meets it.
  m_sPipePath = CStdStr<WCHAR>(kPipePrefix) + pipeName + u"." + Utf8ToWide(CStdStr<char>(std::to_string(::getpid())));
  m_sSimulationFile = simulationFile;
  if (!StartSimulator(simulatorProgram) || !ConnectPipe()) {
    EndSimulator();
    return false;
  }
  StartWatch();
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
  // A crash or kill of this process must not leave the simulator running with the pipe and the file.
  if (m_Simulator.Start(program, argv, {.endWithStarter = true}) != korvel::system::Status::Ok) return false;
  const korvel::system::Status ready = m_Simulator.WaitUntilAccepting(socketPath, m_IdleWait, *m_pClock);
  if (ready == korvel::system::Status::AlreadyExists) m_lErrorState = eErrorPipeInUse;
  return ready == korvel::system::Status::Ok;
}

bool CZubNamedPipeHndlBase::ConnectPipe() {
  if (m_sPipePath.empty()) return false;
  korvel::system::PipeConnection connection;
  if (korvel::system::ConnectPipe(WideToUtf8(m_sPipePath), connection, kConnectAttempts, kConnectDelay, *m_pClock) !=
      korvel::system::Status::Ok) {
    return false;
  }
  // Whoever serves the name now must still be the simulator we started; anyone else is not talked to.
  if (!m_Simulator.IsOwnProcess(connection.PeerProcess())) {
    m_lErrorState = eErrorPipeInUse;
    return false;
  }
  m_Pipe = std::move(connection);
  m_dReadAheadBegin = m_dReadAheadEnd = 0;
  return true;
}

void CZubNamedPipeHndlBase::EndSimulator() {
  StopWatch();
  // Terminate reaps the child in every case, also when it has ended by itself.
  if (m_Simulator.HasChild()) m_Simulator.Terminate(kTerminateGrace);
  m_Simulator = korvel::system::Process();
  m_bSimulatorEnded.store(false);
}

void CZubNamedPipeHndlBase::StartWatch() {
  m_WatchStop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_WatchStop < 0) return;  // unwatched: the simulator is reaped at Close as before
  m_Watch = std::thread([this, stop = m_WatchStop] { Watch(stop); });
}

void CZubNamedPipeHndlBase::StopWatch() {
  if (m_Watch.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_WatchStop, &one, sizeof one);
    m_Watch.join();
  }
  if (m_WatchStop >= 0) ::close(m_WatchStop);
  m_WatchStop = -1;
}

void CZubNamedPipeHndlBase::Watch(int stop) {
  const int end = m_Simulator.EndDescriptor();
  for (;;) {
    bool ended = false;
    if (end >= 0) {
      pollfd fds[2] = {{stop, POLLIN, 0}, {end, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[0].revents != 0) return;
      ended = fds[1].revents != 0;
    } else if (m_pClock->PollUntil(stop, POLLIN, m_pClock->DeadlineAfter(kWatchStepMs)) != 0) {
      return;
    } else {
      ended = !m_Simulator.IsRunning();
    }
    if (ended) {
      // Told before the reaping, so nobody sees the simulator gone and the connection not yet lost.
      m_bSimulatorEnded.store(true);
      m_bLost.store(true);
      // Reaped here, so no ended simulator waits as a zombie for the frame to disconnect.
      m_Simulator.IsRunning();
      return;
    }
  }
}

bool CZubNamedPipeHndlBase::Close() {
  if (!m_Pipe.IsOpen()) return false;
  m_Pipe.Close();
  m_bLost.store(false);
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
  // Once lost, the connection stays lost until it is closed.
  if (status == korvel::system::Status::PeerClosed) m_bLost.store(true);
  if (m_bLost.load() && status != korvel::system::Status::Ok) {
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
