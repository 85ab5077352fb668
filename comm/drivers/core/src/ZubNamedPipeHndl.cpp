#include "comm/drivers/core/ZubNamedPipeHndl.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "comm/drivers/core/TransferCancel.h"
#include "platform/process/per_process.h"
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

// What the tests of a whole process look at, shared by the handles of every module.
struct TransferCounts {
  std::atomic<int> awaiting{0};
  std::atomic<int> cancelled{0};
  std::atomic<int> timedOut{0};
};

TransferCounts& Counts() {
  return korvel::process::ProcessObject<TransferCounts>("korvel.comm.named-pipe.transfer-counts.2");
}

}  // namespace

CZubNamedPipeHndlBase::CZubNamedPipeHndlBase() {
  m_CancelEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_Waits = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = m_CancelEvent;
  if (m_CancelEvent < 0 || m_Waits < 0 || ::epoll_ctl(m_Waits, EPOLL_CTL_ADD, m_CancelEvent, &event) != 0) {
    if (m_Waits >= 0) ::close(m_Waits);
    m_Waits = -1;
  }
}

CZubNamedPipeHndlBase::~CZubNamedPipeHndlBase() {
  Close();
  // A simulator whose pipe never connected is ended too.
  EndSimulator();
  if (m_Waits >= 0) ::close(m_Waits);
  if (m_CancelEvent >= 0) ::close(m_CancelEvent);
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
  if (m_WatchedFd >= 0) ::epoll_ctl(m_Waits, EPOLL_CTL_DEL, m_WatchedFd, nullptr);
  m_WatchedFd = -1;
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
  if (korvel::comm::CTransferCancel::IsCancelled()) return EndCancelled();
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
    BYTE* target = direct ? buffer : m_ReadAhead.data();
    const std::size_t room = direct ? length : m_ReadAhead.size();
    korvel::system::Status status = korvel::system::Status::TimedOut;
    if (!WatchPipe()) {
      if (korvel::comm::CTransferCancel::IsCancelled()) return EndCancelled();
      status = m_Pipe.Read(target, room, received, std::chrono::milliseconds(m_dReadTimeoutMs), *m_pClock);
    } else {
      // The wait watches the cancel too; the read itself then only takes what is there.
      const std::uint64_t deadline = m_pClock->DeadlineAfter(m_dReadTimeoutMs);
      for (;;) {
        Counts().awaiting.fetch_add(1);
        const Awaited awaited = AwaitBytes(deadline);
        Counts().awaiting.fetch_sub(1);
        if (awaited == Awaited::kCancelled) return EndCancelled();
        if (awaited == Awaited::kTimedOut) {
          Counts().timedOut.fetch_add(1);
          break;
        }
        status = m_Pipe.Read(target, room, received, std::chrono::milliseconds(0), *m_pClock);
        if (status != korvel::system::Status::TimedOut) break;
      }
    }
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

bool CZubNamedPipeHndlBase::WatchPipe() {
  if (m_Waits < 0) return false;
  if (m_WatchedFd == m_Pipe.Fd()) return true;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = m_Pipe.Fd();
  if (::epoll_ctl(m_Waits, EPOLL_CTL_ADD, m_Pipe.Fd(), &event) != 0 &&
      (errno != EEXIST || ::epoll_ctl(m_Waits, EPOLL_CTL_MOD, m_Pipe.Fd(), &event) != 0)) {
    return false;
  }
  m_WatchedFd = m_Pipe.Fd();
  return true;
}

CZubNamedPipeHndlBase::Awaited CZubNamedPipeHndlBase::AwaitBytes(std::uint64_t deadline) {
  const korvel::comm::CTransferCancel::Waiting waiting(m_CancelEvent);
  for (;;) {
    if (korvel::comm::CTransferCancel::IsCancelled()) return Awaited::kCancelled;
    const int ready = m_pClock->PollUntil(m_Waits, POLLIN, deadline);
    if (korvel::comm::CTransferCancel::IsCancelled()) return Awaited::kCancelled;
    if (ready == 0) return Awaited::kTimedOut;
    if (ready < 0) return Awaited::kReady;  // the read says what failed
    // Bytes, a hang-up or an error of the pipe: the read tells which.
    pollfd pipe{m_Pipe.Fd(), POLLIN, 0};
    if (::poll(&pipe, 1, 0) != 0) return Awaited::kReady;
    // Only the event of a cancel lifted before this wait saw it: taken away, the wait goes on.
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = ::read(m_CancelEvent, &count, sizeof count);
  }
}

bool CZubNamedPipeHndlBase::EndCancelled() {
  m_lErrorState = eErrorCancelled;
  Counts().cancelled.fetch_add(1);
  return false;
}

int CZubNamedPipeHndlBase::ReadsAwaitingBytes() { return Counts().awaiting.load(); }

int CZubNamedPipeHndlBase::CancelledTransfers() { return Counts().cancelled.load(); }

int CZubNamedPipeHndlBase::ReadsTimedOut() { return Counts().timedOut.load(); }

void CZubNamedPipeHndlBase::NoteTransfer(korvel::system::Status status) {
  // A simulator that has ended (or was killed) hangs up its end of the pipe: nothing will ever come again,
  // which the gateways must learn at once instead of waiting out their time-outs.
  // Once lost, the connection stays lost until it is closed. A cancel tells only of the transfer it ended.
  if (m_lErrorState == eErrorCancelled) m_lErrorState = eErrorNone;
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
