#pragma once
// The private messages of the controller monitor's view. The logic posts the configuration changes, the
// footer the page chosen, a line edit sends a value to write, the block diagrams post a link to open; the
// view's worker hands each coalesced request back to the window thread by the "do" messages.
#include "platform/ui/wnd.h"

namespace korvel::monitor {

inline constexpr UINT kShowPage = WM_USER + 1;                // 1025: wParam page index, lParam 1 to reload
inline constexpr UINT kShowPages = WM_USER + 58;              // 1082
inline constexpr UINT kStateChanged = WM_USER + 59;           // 1083
inline constexpr UINT kSetState = WM_USER + 60;               // 1084
inline constexpr UINT kModeChanged = WM_USER + 61;            // 1085
inline constexpr UINT kAnalogInputsChanged = WM_USER + 62;    // 1086
inline constexpr UINT kDigitalItemCChanged = WM_USER + 63;    // 1087
inline constexpr UINT kFeedbackChanged = WM_USER + 64;        // 1088
inline constexpr UINT kRotorFeedbackChanged = WM_USER + 65;   // 1089
inline constexpr UINT kSpeedFeedbackChanged = WM_USER + 66;   // 1090
inline constexpr UINT kDigitalInputsChanged = WM_USER + 67;   // 1091
inline constexpr UINT kWriteValue = WM_USER + 68;             // 1092: wParam 1 without the lock
inline constexpr UINT kInfoRegisterChanged = WM_USER + 69;    // 1093
inline constexpr UINT kDigitalTableAChanged = WM_USER + 70;   // 1094
inline constexpr UINT kDigitalLabelsChanged = WM_USER + 71;   // 1095
inline constexpr UINT kAnalogFunctionChanged = WM_USER + 72;  // 1096
inline constexpr UINT kIxRChanged = WM_USER + 73;             // 1097
inline constexpr UINT kAnalogOutputsChanged = WM_USER + 74;   // 1098
inline constexpr UINT kDoAnalogInputs = WM_USER + 77;         // 1101
inline constexpr UINT kDoFeedback = WM_USER + 79;             // 1103
inline constexpr UINT kDoRotorFeedback = WM_USER + 80;        // 1104
inline constexpr UINT kDoSpeedFeedback = WM_USER + 81;        // 1105
inline constexpr UINT kDoDigitalInputs = WM_USER + 82;        // 1106
inline constexpr UINT kDoInfoRegister = WM_USER + 84;         // 1108
inline constexpr UINT kDoIxR = WM_USER + 88;                  // 1112
inline constexpr UINT kDoAnalogOutputs = WM_USER + 89;        // 1113
inline constexpr UINT kLoadSchemas = WM_USER + 90;            // 1114: lParam 1 forces
inline constexpr UINT kReloadRequest = WM_USER + 91;          // 1115
inline constexpr UINT kReloadSchemas = WM_USER + 92;          // 1116
inline constexpr UINT kOpenLink = WM_USER + 93;               // 1117: lParam an owned std::u16string*
inline constexpr UINT kDigitalItemDChanged = WM_USER + 100;   // 1124
inline constexpr UINT kDigitalTableBChanged = WM_USER + 101;  // 1125
// The worker's requests that only the window thread may carry out: wParam one of WorkerRequest.
inline constexpr UINT kWorkerRequest = WM_USER + 200;

enum WorkerRequest : WPARAM {
  kRestartDisplayTimer = 1,  // and begin the wait cursor
  kBeginRebuild = 2,         // hide both pages, restart the display timer
  kFooterDisconnected = 3,   // "Overview" and "Controller" disabled, "Properties" enabled
  kFooterConnected = 4,      // all three enabled with lParam
  kHidePages = 5,
  kShowCurrentPage = 6,
};

// Window timers of the view.
inline constexpr UINT_PTR kHostHeightTimer = 1001;
inline constexpr UINT_PTR kDeferredTimer = 1004;
inline constexpr UINT_PTR kDisplayTimer = 1005;
inline constexpr UINT kHostHeightPeriod = 3000;
inline constexpr UINT kDeferredPeriod = 200;
inline constexpr UINT kDisplayPeriod = 500;

// The context menu's commands.
inline constexpr UINT kStoreParametersCommand = 32772;
inline constexpr UINT kHelpCommand = 57670;

}  // namespace korvel::monitor
