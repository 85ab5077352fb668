#pragma once
// The private window messages that other parts of the frame send or post to the main window. Each
// carries a network item of the open project in wParam; the item may be gone by the time a posted message
// is handled, so the main window first checks that the open project still holds it and otherwise ignores
// the message. A handler answers 0 when the framework's operation succeeded and -1 otherwise.
#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/types.h"

enum class PrivateMessageAction {
  DeviceIdentified,      // firmware check, firmware registration, controller lists, status bar; then the role
  RebuildItem,           // the container manager rebuilds the item for its new device type
  StopItemRefresh,       // the item's refresh stops
  StartItemRefresh,      // the project's refresh starts when it does not run; then the item's
  RunItemAction,         // the item runs its action (with the file pool only)
  TakePrivateParameter,  // the item takes over the changed private parameter (lParam the value)
};

struct PrivateMessage {
  bool sent;  // sent and waited for; else posted
  PrivateMessageAction action;
};
using PrivateMessageRow = korvel::DispatchRow<UINT, PrivateMessage>;

inline constexpr UINT WM_PLANDEK_DEVICE_IDENTIFIED = WM_USER + 50;
inline constexpr UINT WM_PLANDEK_REBUILD_ITEM = WM_USER + 51;
inline constexpr UINT WM_PLANDEK_STOP_REFRESH = WM_USER + 52;
inline constexpr UINT WM_PLANDEK_START_REFRESH = WM_USER + 55;
inline constexpr UINT WM_PLANDEK_ITEM_ACTION = 53;
inline constexpr UINT WM_PLANDEK_PRIVATE_PARAMETER = 54;

// Keyed by message.
inline constexpr auto kPrivateMessages = korvel::DispatchTableOf<PrivateMessageRow>({
    {WM_PLANDEK_ITEM_ACTION, {false, PrivateMessageAction::RunItemAction}},
    {WM_PLANDEK_PRIVATE_PARAMETER, {false, PrivateMessageAction::TakePrivateParameter}},
    {WM_PLANDEK_DEVICE_IDENTIFIED, {true, PrivateMessageAction::DeviceIdentified}},
    {WM_PLANDEK_REBUILD_ITEM, {false, PrivateMessageAction::RebuildItem}},
    {WM_PLANDEK_STOP_REFRESH, {false, PrivateMessageAction::StopItemRefresh}},
    {WM_PLANDEK_START_REFRESH, {false, PrivateMessageAction::StartItemRefresh}},
});
