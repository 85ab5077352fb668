#pragma once
// The named-pipe handle: the client side of the pipe to the controller simulator. Opening it starts the
// simulator program with the pipe path and a simulation file, waits until the simulator serves its pipe
// and connects; closing it disconnects and ends the simulator. The bytes are serial protocol V2 frames,
// passed through untouched. The pipe "\\.\pipe\NAME" is a Unix socket of the user's runtime folder, and
// the simulator is started with an argument vector: its program name, "-pn:<pipe path>" and
// "-cf:<simulation file>" as three separate arguments, so blanks or quotes in a file name reach it intact.
//
// A handle talks only to the simulator it started. The pipe it gives the simulator is named after the port
// and this process ("\\.\pipe\<port>.<process id>"), so the frames of one user each run their own
// simulator on the same port; the connection is taken only when the process serving it is that simulator
// (or one it started), and a name another program serves is reported as in use, never shared. The
// simulator ends with this process however it ends, and one that ends by itself is reaped at once and the
// connection reported lost.
//
// The transfers of a thread can be cancelled from another (CTransferCancel): the thread's wait for the
// simulator in flight ends at once with the error state eErrorCancelled, so that closing a device whose
// read waits for a simulator that has stopped answering never waits out the transfer's time-out, while
// other threads' transfers on the same connection go on.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "comm/drivers/core/ZubErrorHndl.h"
#include "common/StdString.h"
#include "platform/system/pipe.h"
#include "platform/system/process.h"

class CZubNamedPipeHndlDef {
 public:
  // The error state of an Open that found the pipe's name served by another program.
  enum : LONG { eErrorPipeInUse = 3 };
  // The error state of a transfer that a cancel of its thread (CTransferCancel) ended before it had its
  // bytes.
  enum : LONG { eErrorCancelled = 4 };
  static constexpr const WCHAR* kPipePrefix = u"\\\\.\\pipe\\";
  static constexpr int kConnectAttempts = 11;
  static constexpr std::chrono::milliseconds kConnectDelay{100};
  static constexpr std::chrono::milliseconds kIdleWait{7500};
  // Grace between SIGTERM and SIGKILL when the simulator is ended.
  static constexpr std::chrono::milliseconds kTerminateGrace{1000};
  // Read time-out until the gateway gives the port's time-out.
  static constexpr DWORD kDefaultReadTimeoutMs = 500;
};

class CZubNamedPipeHndlBase : public CZubNamedPipeHndlDef, public CZubErrorHndl {
 public:
  CZubNamedPipeHndlBase();
  // Closes as Close does: the pipe is disconnected and the simulator ended and reaped.
  virtual ~CZubNamedPipeHndlBase();
  CZubNamedPipeHndlBase(const CZubNamedPipeHndlBase&) = delete;
  CZubNamedPipeHndlBase& operator=(const CZubNamedPipeHndlBase&) = delete;

  // Starts the simulator (an absolute program path) with the pipe "\\.\pipe\<pipeName>.<process id>" and
  // the simulation file, bound to this process's life, waits until it serves the pipe (at most 7.5 s) and
  // connects (11 attempts, 100 ms apart). False with error state 2 when a text is empty, the simulation
  // file does not exist, the program cannot be started, it ends or never serves the pipe, or no connection
  // is made; false with eErrorPipeInUse when another program serves the name (nothing is sent to it). A
  // simulator started by a failed Open is ended. An open handle is closed first. True (error state 0) when
  // connected to the simulator this handle started.
  virtual bool Open(const CStdStr<WCHAR>& pipeName, const CStdStr<WCHAR>& simulationFile,
                    const CStdStr<WCHAR>& simulatorProgram);
  // Disconnects and ends the simulator. False when no pipe was open (the simulator is not touched).
  virtual bool Close();
  // Nothing to reset on a pipe; true.
  virtual bool Reset();
  // Writes all bytes. False without an open pipe, for a null buffer or count, a length of 0 (all without
  // touching the pipe), when the simulator is gone (error state eErrorConnectionClosed), or when it takes
  // no bytes for the port's time-out (it stopped reading and the pipe is full); the count then tells how
  // many bytes went out.
  virtual bool Write(const BYTE* buffer, DWORD length, DWORD* bytesWritten);
  // Returns what the pipe delivers, at most `length` bytes, as soon as at least one byte has arrived.
  // False (count 0) when nothing arrives within the read time-out, when the simulator is gone (at once,
  // with the error state eErrorConnectionClosed), and in the cases Write refuses. The handle stays open
  // until Close. A short read takes what has arrived from the pipe at once and keeps the rest for the next
  // reads, so that a frame read as a header and then the rest costs one receive.
  virtual bool Read(BYTE* buffer, DWORD length, DWORD* bytesRead);
  // A transfer on a cancelled thread (CTransferCancel) ends at once with false (count 0) and the error
  // state eErrorCancelled, and a read of the thread that is waiting for the simulator's bytes when the
  // cancel comes ends so at once. The connection stays as it is: the transfers of other threads, and the
  // thread's own once the cancel is lifted, run as before. A write that has begun to send before the
  // cancel still waits for room in a full pipe up to its time-out.
  // For tests, over every handle of every module of the process: the reads waiting for bytes now, the
  // transfers a cancel has ended so far, and the waits for bytes that ran into the time-out so far.
  static int ReadsAwaitingBytes();
  static int CancelledTransfers();
  static int ReadsTimedOut();

  // The port's time-out that bounds a read and a write (milliseconds; the gateway passes its transfer
  // time-out).
  void SetReadTimeout(DWORD timeoutMs) { m_dReadTimeoutMs = timeoutMs; }
  DWORD GetReadTimeout() const { return m_dReadTimeoutMs; }
  // For tests: a shorter wait for the simulator's pipe than the 7.5 s the real simulator may need.
  void SetIdleWait(std::chrono::milliseconds wait) { m_IdleWait = wait; }
  // The clock of the start wait, the connect attempts and the transfers' time-outs (not owned; null puts
  // the real clock back).
  void SetClock(korvel::system::Clock* clock) { m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real(); }

  bool IsOpen() const { return m_Pipe.IsOpen(); }
  // The pipe the simulator serves: "\\.\pipe\<pipeName>.<process id>".
  const CStdStr<WCHAR>& GetPipePath() const { return m_sPipePath; }
  const CStdStr<WCHAR>& GetSimulationFile() const { return m_sSimulationFile; }
  // Process id of the running simulator this handle started, 0 when none (also once it has ended).
  pid_t GetSimulatorPid() const { return m_Simulator.HasChild() && !m_bSimulatorEnded.load() ? m_Simulator.Pid() : 0; }
  // True once the open connection can carry nothing more: the simulator has ended (it is reaped by then)
  // or hung up. The transfers then fail with eErrorConnectionClosed; Close or Open clears it.
  bool IsConnectionLost() const { return m_bLost.load(); }

 protected:
  bool StartSimulator(const CStdStr<WCHAR>& simulatorProgram);
  bool ConnectPipe();
  void EndSimulator();
  // Records in the error state whether the last transfer found the simulator gone.
  void NoteTransfer(korvel::system::Status status);
  // The watch of a connected simulator: a thread that reaps it as soon as it ends and marks the
  // connection lost. While it runs the simulator object is the watch's alone (only its id is read).
  void StartWatch();
  void StopWatch();
  void Watch(int stop);
  // Puts the connection among the waits at its first read (a connection may also come other than by
  // Open); false when it cannot be watched so: the read then waits on the pipe alone.
  bool WatchPipe();
  // How a wait for the pipe's bytes ended.
  enum class Awaited { kReady, kTimedOut, kCancelled };
  // Waits on the clock until the pipe has bytes or hung up, the deadline comes, or the calling thread is
  // cancelled.
  Awaited AwaitBytes(std::uint64_t deadline);
  // Notes a transfer ended by a cancel: false with eErrorCancelled.
  bool EndCancelled();

  korvel::system::PipeConnection m_Pipe;
  // Arrived bytes not yet handed out, in order: m_ReadAhead[m_dReadAheadBegin, m_dReadAheadEnd).
  std::array<BYTE, 512> m_ReadAhead{};
  std::size_t m_dReadAheadBegin = 0;
  std::size_t m_dReadAheadEnd = 0;
  korvel::system::Process m_Simulator;
  std::thread m_Watch;
  int m_WatchStop = -1;  // an event descriptor that ends the watch
  std::atomic<bool> m_bSimulatorEnded{false};
  std::atomic<bool> m_bLost{false};
  CStdStr<WCHAR> m_sPipePath;
  CStdStr<WCHAR> m_sSimulationFile;
  DWORD m_dReadTimeoutMs = kDefaultReadTimeoutMs;
  std::chrono::milliseconds m_IdleWait = kIdleWait;
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Real();
  // The cancel of the waiting thread signals the event, and a wait for bytes watches the event and the
  // pipe together through one epoll descriptor (-1 when the system gives none: the reads then wait on the
  // pipe alone, and a cancel ends only the transfers that follow it).
  int m_CancelEvent = -1;
  int m_Waits = -1;
  int m_WatchedFd = -1;  // the connection's descriptor among the waits, -1 while none is
};

class CZubNamedPipeHndl : public CZubNamedPipeHndlBase {
 public:
  CZubNamedPipeHndl() = default;
  ~CZubNamedPipeHndl() override = default;
};

namespace korvel::comm {

// The simulator program that the named-pipe gateway starts: $KORVEL_SIMULATOR_PROGRAM when set (tests put
// their fake simulator there), else "<folder of the module>/Simulator/VantraSimulator".
CStdStr<WCHAR> SimulatorProgramPath();

}  // namespace korvel::comm
