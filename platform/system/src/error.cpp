/*
 * Keeps a Windows-style last-error code for each thread and translates a Status into a short text
 * or a Win32 code. The translation does not store anything: a caller that wants the code in
 * GetLastError passes it to SetLastError.
 */
#include "platform/system/error.h"

namespace {
thread_local DWORD t_last_error = 0;
}

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD code) { t_last_error = code; }

namespace korvel::system {

const char* StatusText(Status status) {
  switch (status) {
    case Status::Ok: return "ok";
    case Status::TimedOut: return "timed out";
    case Status::PeerClosed: return "peer closed";
    case Status::NotFound: return "not found";
    case Status::AlreadyExists: return "already exists";
    case Status::AccessDenied: return "access denied";
    case Status::InvalidArgument: return "invalid argument";
    case Status::ProcessExited: return "process exited";
    case Status::Failed: return "failed";
  }
  // Reached only by a value outside the enumerators listed above.
  return "unknown";
}

DWORD StatusToWin32Error(Status status) {
  switch (status) {
    case Status::Ok: return ERROR_SUCCESS;
    // The code a Windows wait function returns on time-out, so callers comparing with WAIT_TIMEOUT
    // work unchanged.
    case Status::TimedOut: return WAIT_TIMEOUT;
    case Status::PeerClosed: return ERROR_BROKEN_PIPE;
    case Status::NotFound: return ERROR_FILE_NOT_FOUND;
    case Status::AlreadyExists: return ERROR_ALREADY_EXISTS;
    case Status::AccessDenied: return ERROR_ACCESS_DENIED;
    case Status::InvalidArgument: return ERROR_INVALID_PARAMETER;
    case Status::ProcessExited: return ERROR_PROCESS_ABORTED;
    case Status::Failed: return ERROR_GEN_FAILURE;
  }
  return ERROR_GEN_FAILURE;
}

}  // namespace korvel::system
