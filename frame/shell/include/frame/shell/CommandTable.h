#pragma once
// The main window's command table: every command of the menus and toolbars with the rule that enables
// it and the mark it carries. The rules are answered by the controller manager for the online controller
// (connected, version known, the active device's DTM offering a function), by the project and by the
// bars. One row per command (the controller list is one row for its range), ordered by command id.
#include <algorithm>
#include <array>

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

struct CommandRow {
  UINT first, last;  // a range for the controller list, else first == last
  CommandRule rule;
  int function;  // the DTM function the rule asks for and the command runs; 0 for none
  CommandCheck check;
  CommandAction action;
};

inline constexpr std::array kCommandTable = {
    CommandRow{32849, 32849, CommandRule::Always, 0, CommandCheck::None,
               CommandAction::ShowAllWindows},  // Show All Windows
    CommandRow{32850, 32850, CommandRule::BarExists, 0, CommandCheck::BarVisible,
               CommandAction::ToggleBar},  // Status Window
    CommandRow{32852, 32852, CommandRule::Always, 0, CommandCheck::BarVisible,
               CommandAction::ToggleBar},  // Toolbars: Standard
    CommandRow{32855, 32855, CommandRule::SelectedNotConnected, 0, CommandCheck::None,
               CommandAction::Connect},                                                                  // Connect
    CommandRow{32856, 32856, CommandRule::Connected, 0, CommandCheck::None, CommandAction::Disconnect},  // Disconnect
    CommandRow{32858, 32858, CommandRule::ConnectedNotRefreshing, 0, CommandCheck::None,
               CommandAction::StartRefresh},  // Start Refresh
    CommandRow{32859, 32859, CommandRule::ConnectedRefreshing, 0, CommandCheck::None,
               CommandAction::PauseRefresh},                                                           // Pause Refresh
    CommandRow{32860, 32860, CommandRule::Documents, 0, CommandCheck::None, CommandAction::ShowTabs},  // windows tabbed
    CommandRow{32861, 32861, CommandRule::Documents, 0, CommandCheck::None, CommandAction::CloseAll},  // Close All
    CommandRow{32874, 32874, CommandRule::ConnectedVersion, 0, CommandCheck::None,
               CommandAction::HelpContents},  // Contents
    CommandRow{32878, 32878, CommandRule::Always, 0, CommandCheck::None,
               CommandAction::OpenSupportPage},  // Support Desk
    CommandRow{32879, 32879, CommandRule::Always, 0, CommandCheck::None,
               CommandAction::OpenSupportPage},  // Knowledge Database
    CommandRow{32880, 32880, CommandRule::Always, 0, CommandCheck::None, CommandAction::OpenProductPage},  // Downloads
    CommandRow{32881, 32881, CommandRule::Always, 0, CommandCheck::BarVisible,
               CommandAction::ToggleBar},  // Toolbars: Help
    CommandRow{32887, 32887, CommandRule::BarExists, 0, CommandCheck::BarVisible,
               CommandAction::ToggleDynamicHelp},  // Dynamic Help
    CommandRow{32892, 32892, CommandRule::Documents, 0, CommandCheck::None, CommandAction::CloseActive},  // tab: Close
    CommandRow{32893, 32893, CommandRule::Documents, 0, CommandCheck::None,
               CommandAction::CloseAllButThis},  // tab: all but this
    CommandRow{32906, 32906, CommandRule::ConnectedVersionOffered, 104, CommandCheck::None,
               CommandAction::RunFunction},  // Data Recorder
    CommandRow{32914, 32914, CommandRule::Always, 0, CommandCheck::None,
               CommandAction::SearchControllers},  // Search Controllers
    CommandRow{32921, 32921, CommandRule::BarExists, 0, CommandCheck::BarVisible,
               CommandAction::ToggleBar},  // Tools Window
    CommandRow{32923, 32923, CommandRule::Always, 0, CommandCheck::FullScreen,
               CommandAction::FullScreen},                                                         // Full Screen
    CommandRow{32924, 32924, CommandRule::Always, 0, CommandCheck::None, CommandAction::Options},  // Options
    CommandRow{32937, 32937, CommandRule::ConnectedVersionOffered, 8, CommandCheck::None,
               CommandAction::RunFunction},  // Upload Parameters
    CommandRow{32938, 32938, CommandRule::ConnectedVersionOffered, 7, CommandCheck::None,
               CommandAction::RunFunction},  // Download Parameters
    CommandRow{32941, 32941, CommandRule::ConnectedVersion, 0, CommandCheck::None,
               CommandAction::RestoreFactory},  // Restore Factory
    CommandRow{32951, 32951, CommandRule::ConnectedVersionOffered, 205, CommandCheck::None,
               CommandAction::RunFunction},  // Diagnostics
    CommandRow{32953, 32953, CommandRule::Offered, 201, CommandCheck::None,
               CommandAction::StartupWizard},  // Startup Wizard
    CommandRow{32954, 32954, CommandRule::ConnectedVersionOffered, 202, CommandCheck::None,
               CommandAction::RunFunction},  // Regulation Tuning
    CommandRow{32955, 32955, CommandRule::ConnectedOffered, 203, CommandCheck::None,
               CommandAction::RunFunction},  // Firmware Update
    CommandRow{32956, 32956, CommandRule::ConnectedVersionOffered, 102, CommandCheck::None,
               CommandAction::RunFunction},  // Controller Monitor
    CommandRow{32957, 32957, CommandRule::ConnectedVersionOffered, 101, CommandCheck::None,
               CommandAction::RunFunction},  // Parameters
    CommandRow{32960, 32960, CommandRule::Always, 0, CommandCheck::BarVisible,
               CommandAction::ToggleOnlineToolbar},  // Online toolbar
    CommandRow{32961, 32961, CommandRule::Always, 0, CommandCheck::BarVisible,
               CommandAction::ToggleBar},  // Toolbars: Tools
    CommandRow{32973, 32973, CommandRule::ConnectedVersion, 0, CommandCheck::None,
               CommandAction::StoreParameters},  // Store Parameters
    CommandRow{32975, 32975, CommandRule::ConnectedVersion, 1, CommandCheck::None,
               CommandAction::RunFunction},  // About Vantra Controller
    CommandRow{32990, 32990, CommandRule::ConnectedVersion, 0, CommandCheck::None,
               CommandAction::WiringOverview},  // Wiring Overview
    CommandRow{40000, 40500, CommandRule::Always, 0, CommandCheck::OnlinePosition,
               CommandAction::SelectController},                                                   // controller list
    CommandRow{57650, 57650, CommandRule::Always, 0, CommandCheck::None, CommandAction::Cascade},  // Cascade
    CommandRow{57651, 57651, CommandRule::Always, 0, CommandCheck::None, CommandAction::TileHorizontal},  // stacked
    CommandRow{57652, 57652, CommandRule::Always, 0, CommandCheck::None, CommandAction::TileVertical},  // side by side
    CommandRow{57664, 57664, CommandRule::Always, 0, CommandCheck::None, CommandAction::About},         // About
    CommandRow{57665, 57665, CommandRule::Always, 0, CommandCheck::None, CommandAction::Exit},          // Exit
};

// Rows ordered by command id, ranges never overlapping: a lookup stops at the first row past the id.
static_assert(std::is_sorted(kCommandTable.begin(), kCommandTable.end(),
                             [](const CommandRow& a, const CommandRow& b) { return a.last < b.first; }) &&
                  std::all_of(kCommandTable.begin(), kCommandTable.end(),
                              [](const CommandRow& row) { return row.first <= row.last; }),
              "the command table is ordered by command id without overlaps");

// The row of a command; null for a command the table does not hold.
const CommandRow* FindCommandRow(UINT command);
// Whether the command is enabled in `state`; false for a command the table does not hold.
bool IsCommandEnabled(UINT command, const ICommandState& state);
