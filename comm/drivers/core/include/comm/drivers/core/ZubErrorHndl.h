#pragma once
// The shape every driver handle shares, shown on FTDI:
//   CZubFtd2xxHndlDef   no data: the types of the driver library's functions and the driver's constants;
//   CZubErrorHndl       the error state (this file);
//   CZubFtd2xxHndlBase  : CZubFtd2xxHndlDef, CZubErrorHndl: the loaded library, one pointer per library
//                       function bound by name, the device handle(s), the cached settings, and all
//                       virtual operations;
//   CZubFtd2xxHndl      : CZubFtd2xxHndlBase, nothing more: the class the gateways create.
// A handle loads its driver library by name once, at construction, through the driver loader
// (korvel::drivers::CDriverLibrary); a handle constructed while the library is missing stays unavailable
// for its whole life. Operations answer booleans (or values) and record the cause of the last refusal in
// the error state; they never raise the library's error codes: the driver gateways translate failures.
// A handle has no lock of its own; its gateway serialises the calls.
#include "platform/drivers/driver_library.h"
#include "platform/text/wintypes.h"

class CZubErrorHndl {
 public:
  // Error states shared by all handles that have one; further values are per handle.
  enum : LONG {
    eErrorNone = 0,          // no failure recorded
    eErrorNotAvailable = 1,  // the driver library or one of its required functions is not available
    eErrorNotOpen = 2,       // no device, port or channel is open
    // The other end of the connection has gone (a peer that hung up, a device unplugged): the last
    // transfer ended at once, and no later one on the same connection can succeed. Kept apart from the
    // small numbers that each handle gives its own states.
    eErrorConnectionClosed = 100,
  };

  LONG GetErrorState() const { return m_lErrorState; }
  void SetErrorState(LONG state) { m_lErrorState = state; }

 protected:
  LONG m_lErrorState = eErrorNone;
};
