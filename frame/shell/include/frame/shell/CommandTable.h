#pragma once
// The main window's command table: every command of the menus and toolbars with the rule that enables
// it and the mark it carries. The rules are answered by the controller manager for the online controller
// (connected, version known, the active device's DTM offering a function), by the project and by the
// bars. One row per command (the controller list is one row for its block of ids), keyed by the named
// command ids (CommandTable.cpp).
#include "platform/text/wintypes.h"

// What the rules ask.
class ICommandState {
 public:
  virtual ~ICommandState() = default;
  // The online controller's device item is online.
  virtual bool IsConnected() const = 0;
  // Connected, and the device's DTM reports its firmware version.
  virtual bool IsVersionKnown() const = 0;
  // The project's active device item has a DTM that offers this DTM function.
  virtual bool OffersFunction(int function) const = 0;
  // An online controller is selected.
  virtual bool HasOnlineController() const = 0;
  // The project refreshes its items cyclically.
  virtual bool IsRefreshing() const = 0;
  // A project is open and the document manager holds at least one document.
  virtual bool HasDocuments() const = 0;
  // The bar that a command toggles has its window.
  virtual bool HasBar(UINT command) const = 0;
};

enum class CommandRule {
  Always,
  Connected,                // connected
  ConnectedVersion,         // connected and version known
  ConnectedVersionOffered,  // connected, version known, offered n
  ConnectedOffered,         // connected, offered n
  Offered,                  // offered n
  SelectedNotConnected,     // an online controller is selected and it is not connected
  ConnectedNotRefreshing,
  ConnectedRefreshing,
  Documents,  // a project with documents
  BarExists,  // the bar's window exists
};

// The mark a command's entry carries.
enum class CommandCheck {
  None,
  OnlinePosition,  // the controller list: the online controller's position (40000 when none is online)
  BarVisible,      // while its bar is visible
  FullScreen,      // while full-screen mode is on
};

// What a command does (the main window's handler runs it).
enum class CommandAction {
  SelectController,   // the controller at (command - 40000) of the controller list becomes the online one
  SearchControllers,  // the controller manager's search
  RunFunction,        // the active device's DTM runs the row's function
  StoreParameters,
  RestoreFactory,
  WiringOverview,
  Options,         // the options dialog
  Exit,            // the close sequence
  ShowAllWindows,  // status window, tools bar and dynamic help shown
  ToggleBar,       // the bar of the command's id
  ToggleDynamicHelp,
  ToggleOnlineToolbar,  // developer role only
  FullScreen,
  StartupWizard,
  Cascade,
  TileHorizontal,
  TileVertical,
  ShowTabs,
  CloseAll,
  CloseActive,
  CloseAllButThis,
  HelpContents,
  OpenProductPage,
  OpenSupportPage,
  About,  // the application object's
  Connect,
  Disconnect,
  StartRefresh,
  PauseRefresh,
};

// What a command's row says: the rule that enables it, the DTM function the rule asks for and the command
// runs (0 for none), the mark its entry carries and what it does.
struct CommandRow {
  CommandRule rule;
  int function;
  CommandCheck check;
  CommandAction action;
};

// The row of a command; null for a command the table does not hold.
const CommandRow* FindCommandRow(UINT command);
// Whether the command is enabled in `state`; false for a command the table does not hold.
bool IsCommandEnabled(UINT command, const ICommandState& state);
