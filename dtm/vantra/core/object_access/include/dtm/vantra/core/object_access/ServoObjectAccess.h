#pragma once
// Reads and writes one object of the controller's object dictionary through the virtual device layer's
// GetObject and SetObject (the SERVO kind's, or the CANopen kind's, which take the same parameters):
//
//   GetObject: objectIndex (UInt16), objectSubIndex (UInt8), nbOfBytesToRead (UInt32);
//              returns data (octets) and nbOfBytesRead (UInt32).
//   SetObject: objectIndex, objectSubIndex, data, nbOfBytesToWrite; returns nbOfBytesWritten.
//
// One copy rule for every reader: the device's count decides. The count is what the device reports, at most
// the bytes its data parameter holds (a count that claims bytes which never came does not stand); that many
// bytes go into the reader's buffer, at most its size, and the rest of the buffer is zeroed. Whether a
// failed read touches the buffer is the reader's choice (CopyTo or not).
#include <functional>
#include <span>
#include <utility>

#include "comm/framework/core/CommandRoot.h"

namespace korvel::dtm_vantra {

class ServoObjectAccess {
 public:
  // Carries out a filled command the way the caller's road does (node id, routing, error code) and answers
  // whether it succeeded.
  using Run = std::function<bool(CCommandRoot& command)>;

  struct ReadAnswer {
    bool done = false;            // the command ran and succeeded
    DWORD count = 0;              // the device's count (see above), which may exceed the size asked
    std::span<const BYTE> bytes;  // the counted bytes, valid while the command is unchanged

    // The copy rule: the counted bytes into `buffer`, at most its size, the rest zeroed. The bytes copied.
    DWORD CopyTo(std::span<BYTE> buffer) const;
  };
  struct WriteAnswer {
    bool done = false;
    DWORD count = 0;  // the count the device reports written
  };

  explicit ServoObjectAccess(Run run) : m_Run(std::move(run)) {}

  // `command` is a defined GetObject asking for `size` bytes. A command that does not take the request (its
  // parameters declared otherwise) is not run.
  ReadAnswer Read(CCommandRoot& command, WORD index, BYTE subIndex, DWORD size) const;
  // `command` is a defined SetObject; the count sent is the size of `data`.
  WriteAnswer Write(CCommandRoot& command, WORD index, BYTE subIndex, std::span<const BYTE> data) const;

 private:
  Run m_Run;
};

}  // namespace korvel::dtm_vantra
