#include <gtest/gtest.h>

#include <set>

#include "frame/shell/CommandTable.h"
#include "resource.h"

namespace {

// The controller manager's answers for the online controller, the project's and the bars'.
struct StateDouble : ICommandState {
  bool IsConnected() const override { return connected; }
  bool IsVersionKnown() const override { return connected && version; }
  bool OffersFunction(int function) const override { return offered.count(function) != 0; }
  bool HasOnlineController() const override { return selected; }
  bool IsRefreshing() const override { return refreshing; }
  bool HasDocuments() const override { return documents; }
  bool HasBar(UINT command) const override { return bars.count(command) != 0; }
  bool connected = false, version = false, selected = false, refreshing = false, documents = false;
  std::set<int> offered;
  std::set<UINT> bars;
};

TEST(CommandTable, EnablingFollowsTheControllerState) {
  StateDouble offline;
  StateDouble selected;
  selected.selected = true;
  StateDouble connected = selected;
  connected.connected = true;
  StateDouble versioned = connected;
  versioned.version = true;
  StateDouble offering = versioned;
  offering.offered = {1, 7, 8, 101, 102, 104, 201, 202, 203, 205};
  StateDouble offeringUnknownVersion = offering;
  offeringUnknownVersion.version = false;
  StateDouble refreshing = versioned;
  refreshing.refreshing = true;
  StateDouble offlineOffering = offline;
  offlineOffering.offered = offering.offered;

  struct Row {
    UINT command;
    const StateDouble& state;
    bool enabled;
  };
  const Row rows[] = {
      // Always.
      {ID_SEARCH_CONTROLLERS, offline, true},
      {ID_APP_EXIT, offline, true},
      {ID_FULL_SCREEN, offline, true},
      {40000, offline, true},
      {40500, offline, true},
      {40501, offline, false},
      {ID_APP_ABOUT, offline, true},
      // Connected and version known, offered n.
      {ID_UPLOAD_PARAMETERS, versioned, false},
      {ID_UPLOAD_PARAMETERS, offering, true},
      {ID_UPLOAD_PARAMETERS, offeringUnknownVersion, false},
      {ID_UPLOAD_PARAMETERS, offlineOffering, false},
      {ID_DOWNLOAD_PARAMETERS, offering, true},
      {ID_DATA_RECORDER, offering, true},
      {ID_PARAMETERS, offering, true},
      {ID_CONTROLLER_MONITOR, offering, true},
      {ID_DIAGNOSTICS, offering, true},
      {ID_REGULATION_TUNING, offering, true},
      {ID_REGULATION_TUNING, offeringUnknownVersion, false},
      // Connected and version known.
      {ID_STORE_PARAMETERS, connected, false},
      {ID_STORE_PARAMETERS, versioned, true},
      {ID_RESTORE_FACTORY, versioned, true},
      {ID_WIRING_OVERVIEW, versioned, true},
      {ID_HELP_CONTENTS, versioned, true},
      {ID_ABOUT_CONTROLLER, connected, false},
      {ID_ABOUT_CONTROLLER, versioned, true},
      // The firmware update needs no version; the startup wizard not even a connection.
      {ID_FIRMWARE_UPDATE, offeringUnknownVersion, true},
      {ID_FIRMWARE_UPDATE, offlineOffering, false},
      {ID_STARTUP_WIZARD, offlineOffering, true},
      {ID_STARTUP_WIZARD, versioned, false},
      // The online commands.
      {ID_CONNECT, offline, false},
      {ID_CONNECT, selected, true},
      {ID_CONNECT, connected, false},
      {ID_DISCONNECT, selected, false},
      {ID_DISCONNECT, connected, true},
      {ID_START_REFRESH, connected, true},
      {ID_START_REFRESH, refreshing, false},
      {ID_PAUSE_REFRESH, connected, false},
      {ID_PAUSE_REFRESH, refreshing, true},
      // Not in the table.
      {32845, versioned, false},
      {0, versioned, false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsCommandEnabled(row.command, row.state), row.enabled) << row.command;
}

TEST(CommandTable, WindowAndBarCommandsFollowTheProjectAndTheBars) {
  StateDouble state;
  for (UINT command : {ID_WINDOWS_TABBED, ID_CLOSE_ALL, ID_TAB_CLOSE, ID_TAB_CLOSE_ALL_BUT_THIS})
    EXPECT_FALSE(IsCommandEnabled(command, state)) << command;
  state.documents = true;
  for (UINT command : {ID_WINDOWS_TABBED, ID_CLOSE_ALL, ID_TAB_CLOSE, ID_TAB_CLOSE_ALL_BUT_THIS})
    EXPECT_TRUE(IsCommandEnabled(command, state)) << command;

  state.bars = {ID_TOOLS_WINDOW};
  EXPECT_TRUE(IsCommandEnabled(ID_TOOLS_WINDOW, state));
  EXPECT_FALSE(IsCommandEnabled(ID_STATUS_WINDOW, state));
  EXPECT_FALSE(IsCommandEnabled(ID_DYNAMIC_HELP, state));
  // The toolbars' entries are the bars' own checks: always there.
  for (UINT command : {ID_STANDARD_TOOLBAR, ID_TOOLS_TOOLBAR, ID_HELP_TOOLBAR, ID_ONLINE_TOOLBAR})
    EXPECT_TRUE(IsCommandEnabled(command, state)) << command;
}

TEST(CommandTable, EveryMenuAndToolbarCommandHasARow) {
  for (UINT command : {ID_SHOW_ALL_WINDOWS,
                       ID_STATUS_WINDOW,
                       ID_STANDARD_TOOLBAR,
                       ID_CONNECT,
                       ID_DISCONNECT,
                       ID_START_REFRESH,
                       ID_PAUSE_REFRESH,
                       ID_WINDOWS_TABBED,
                       ID_CLOSE_ALL,
                       ID_HELP_CONTENTS,
                       ID_SERVICE_DESK,
                       ID_KNOWLEDGE_DATABASE,
                       ID_DOWNLOADS,
                       ID_HELP_TOOLBAR,
                       ID_DYNAMIC_HELP,
                       ID_TAB_CLOSE,
                       ID_TAB_CLOSE_ALL_BUT_THIS,
                       ID_DATA_RECORDER,
                       ID_SEARCH_CONTROLLERS,
                       ID_TOOLS_WINDOW,
                       ID_FULL_SCREEN,
                       ID_OPTIONS,
                       ID_UPLOAD_PARAMETERS,
                       ID_DOWNLOAD_PARAMETERS,
                       ID_RESTORE_FACTORY,
                       ID_DIAGNOSTICS,
                       ID_STARTUP_WIZARD,
                       ID_REGULATION_TUNING,
                       ID_FIRMWARE_UPDATE,
                       ID_CONTROLLER_MONITOR,
                       ID_PARAMETERS,
                       ID_ONLINE_TOOLBAR,
                       ID_TOOLS_TOOLBAR,
                       ID_STORE_PARAMETERS,
                       ID_ABOUT_CONTROLLER,
                       ID_WIRING_OVERVIEW,
                       ID_CONTROLLER_FIRST,
                       ID_CONTROLLER_LAST,
                       ID_WINDOW_CASCADE,
                       ID_WINDOW_TILE_HORZ,
                       ID_WINDOW_TILE_VERT,
                       ID_APP_ABOUT,
                       ID_APP_EXIT}) {
    EXPECT_NE(FindCommandRow(command), nullptr) << command;
  }
  EXPECT_EQ(FindCommandRow(40123)->check, CommandCheck::OnlinePosition);
  EXPECT_EQ(FindCommandRow(ID_FULL_SCREEN)->check, CommandCheck::FullScreen);
  EXPECT_EQ(FindCommandRow(ID_UPLOAD_PARAMETERS)->function, 8);
  EXPECT_EQ(FindCommandRow(ID_CONTROLLER_FIRST - 1), nullptr);
  EXPECT_EQ(FindCommandRow(ID_FULLSCREEN_TOOLBAR), nullptr);  // a bar id, no command
}

}  // namespace
