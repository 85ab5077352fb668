#pragma once
// The private messages of the data recorder's view window (numbers of its own window class).
#include "platform/text/wintypes.h"

namespace korvel::recorder {

// The header state to show may have changed (wParam nonzero: only when it changed).
inline constexpr UINT kControlStateChanged = 1083;
// The same, wParam telling whether only a change is shown.
inline constexpr UINT kHeaderStateUpdate = 1084;
// The recorder status (wParam 1: the buttons follow the status slot; lParam 1: the recorded data were read).
inline constexpr UINT kRecorderUpdate = 1100;
// A recording ended: the chart stops recording and rebuilds its curves.
inline constexpr UINT kRecordingEnded = 1101;
// A recording ended on the controller (its end object became 0): the view reads the recorded data itself,
// on the user-interface thread, then posts kRecordingEnded and kRecorderUpdate (1, 1).
inline constexpr UINT kReadRecordedData = 1102;

// What the recorder status word means.
inline constexpr unsigned kStatusAcquiring = 0x0001;
inline constexpr unsigned kStatusTriggered = 0x0002;

// The controller's recorder objects (subindex 0, 2 bytes each) and what it reads beside them.
inline constexpr WORD kControllerStateObject = 0x2001;
inline constexpr WORD kRecorderControlObject = 0x5017;
inline constexpr WORD kRecorderStatusObject = 0x5018;
inline constexpr WORD kRecordingEndObject = 0x5019;
inline constexpr WORD kPinFunctionsObject = 0x4121;

// The values of the control object.
inline constexpr WORD kRecorderStop = 0;
inline constexpr WORD kRecorderStartOnTrigger = 1;
inline constexpr WORD kRecorderStartNow = 3;

}  // namespace korvel::recorder
