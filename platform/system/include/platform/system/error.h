#pragma once
// Results of the system services, and the Win32-shaped per-thread "last error" that code written in the
// Windows style reads after a call (GetLastError/SetLastError and the few ERROR_ codes the system uses).
#include "platform/text/wintypes.h"

namespace korvel::system {

// What a system service answers. Every failure has its own value so that callers never have to guess
// from errno; PeerClosed and TimedOut are ordinary outcomes of pipe traffic, not faults of our own.
enum class Status : int {
  Ok = 0,
  TimedOut,         // the time-out ran out before the operation could complete
  PeerClosed,       // the other end of a pipe hung up (orderly or by dying)
  NotFound,         // no such pipe, mapping, file or process
  AlreadyExists,    // a pipe of that name is already served
  AccessDenied,     // wrong owner, group/other access, or a peer of another user
  InvalidArgument,  // empty or malformed name, null buffer, zero length, ...
  ProcessExited,    // the child ended while we waited for it to become ready
  Failed,           // any other system error (see the last error)
};

// A short English word for the status, for log lines and test messages.
const char* StatusText(Status status);

// Last error code that matches a status, as SetLastError would receive it (ERROR_SUCCESS for Ok).
DWORD StatusToWin32Error(Status status);

}  // namespace korvel::system

// Win32 error codes the system's code compares GetLastError() and status results against. LONG, as the
// Windows headers make them, so that comparisons with LONG registry results and DWORD last errors are
// both free of sign warnings.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_GEN_FAILURE = 31;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BROKEN_PIPE = 109;
inline constexpr LONG ERROR_INVALID_NAME = 123;
inline constexpr LONG ERROR_ALREADY_EXISTS = 183;
inline constexpr LONG ERROR_PIPE_BUSY = 231;
inline constexpr LONG WAIT_TIMEOUT = 258;
inline constexpr LONG ERROR_PROCESS_ABORTED = 1067;

// The calling thread's last error code; every thread has its own, starting at ERROR_SUCCESS.
DWORD GetLastError();
void SetLastError(DWORD code);
