#pragma once
// The device DTM's walks over its registered controls: which function each control serves, the control of a
// function, and the requests to the frame to close controls. Closing a control may make the frame
// unregister it at once, so each walk goes over a snapshot of the registered controls, each held with a
// reference of its own, and passes over a control that is no longer registered when its turn comes.
#include <functional>
#include <vector>

#include "dtm/core/DtmImpl.h"

namespace korvel::dtm_vantra {

// A check of a function (the adjustment's usability checks).
using FunctionCheck = std::function<bool(CDtmFunctionBaseImpl*)>;

// Every control whose function no longer exists in the device type's functions, or that one of the checks
// refuses (each asked with the function looked up afresh), is closed through CloseControlsOfFunction. A
// control that does not report its function is passed over. False without implementation; true without
// device type (nothing done) and after the walk.
bool CloseAllNonValidControls(CDtmImpl* impl, const std::vector<FunctionCheck>& checks);

// A close request to the frame (IFdtActiveX of the container) for every registered control that reports the
// function id and its identifier text; true when every request made succeeded (the frame answered true).
// A request without container wrapper fails.
bool CloseControlsOfFunction(CDtmImpl* impl, LONG functionId);

// The registered control that reports the function id (the last one when several do); written without a
// reference of its own. False, with the out pointer untouched, when none does.
bool FindControl(CDtmImpl* impl, LONG functionId, IPrivateDtmActiveXControl** control);

// The function ids of the registered controls in registration order (twice when two report the same);
// false when a control does not report one (the others are listed).
bool GetControlFunctionIds(CDtmImpl* impl, std::vector<LONG>& functionIds);

}  // namespace korvel::dtm_vantra
