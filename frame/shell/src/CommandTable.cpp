#include "frame/shell/CommandTable.h"

#include "platform/dispatch/DispatchTable.h"
#include "resource.h"

namespace {

using R = CommandRule;
using C = CommandCheck;
using A = CommandAction;
using CommandTableRow = korvel::DispatchRow<korvel::IdRange<UINT>, CommandRow>;

constexpr auto kCommandTable = korvel::DispatchTableOf<CommandTableRow>({
    {ID_SHOW_ALL_WINDOWS, {R::Always, 0, C::None, A::ShowAllWindows}},
    {ID_STATUS_WINDOW, {R::BarExists, 0, C::BarVisible, A::ToggleBar}},
    {ID_STANDARD_TOOLBAR, {R::Always, 0, C::BarVisible, A::ToggleBar}},
    {ID_CONNECT, {R::SelectedNotConnected, 0, C::None, A::Connect}},
    {ID_DISCONNECT, {R::Connected, 0, C::None, A::Disconnect}},
    {ID_START_REFRESH, {R::ConnectedNotRefreshing, 0, C::None, A::StartRefresh}},
    {ID_PAUSE_REFRESH, {R::ConnectedRefreshing, 0, C::None, A::PauseRefresh}},
    {ID_WINDOWS_TABBED, {R::Documents, 0, C::None, A::ShowTabs}},
    {ID_CLOSE_ALL, {R::Documents, 0, C::None, A::CloseAll}},
    {ID_HELP_CONTENTS, {R::ConnectedVersion, 0, C::None, A::HelpContents}},
    {ID_SERVICE_DESK, {R::Always, 0, C::None, A::OpenSupportPage}},
    {ID_KNOWLEDGE_DATABASE, {R::Always, 0, C::None, A::OpenSupportPage}},
    {ID_DOWNLOADS, {R::Always, 0, C::None, A::OpenProductPage}},
    {ID_HELP_TOOLBAR, {R::Always, 0, C::BarVisible, A::ToggleBar}},
    {ID_DYNAMIC_HELP, {R::BarExists, 0, C::BarVisible, A::ToggleDynamicHelp}},
    {ID_TAB_CLOSE, {R::Documents, 0, C::None, A::CloseActive}},
    {ID_TAB_CLOSE_ALL_BUT_THIS, {R::Documents, 0, C::None, A::CloseAllButThis}},
    {ID_DATA_RECORDER, {R::ConnectedVersionOffered, 104, C::None, A::RunFunction}},
    {ID_SEARCH_CONTROLLERS, {R::Always, 0, C::None, A::SearchControllers}},
    {ID_TOOLS_WINDOW, {R::BarExists, 0, C::BarVisible, A::ToggleBar}},
    {ID_FULL_SCREEN, {R::Always, 0, C::FullScreen, A::FullScreen}},
    {ID_OPTIONS, {R::Always, 0, C::None, A::Options}},
    {ID_UPLOAD_PARAMETERS, {R::ConnectedVersionOffered, 8, C::None, A::RunFunction}},
    {ID_DOWNLOAD_PARAMETERS, {R::ConnectedVersionOffered, 7, C::None, A::RunFunction}},
    {ID_RESTORE_FACTORY, {R::ConnectedVersion, 0, C::None, A::RestoreFactory}},
    {ID_DIAGNOSTICS, {R::ConnectedVersionOffered, 205, C::None, A::RunFunction}},
    {ID_STARTUP_WIZARD, {R::Offered, 201, C::None, A::StartupWizard}},
    {ID_REGULATION_TUNING, {R::ConnectedVersionOffered, 202, C::None, A::RunFunction}},
    {ID_FIRMWARE_UPDATE, {R::ConnectedOffered, 203, C::None, A::RunFunction}},
    {ID_CONTROLLER_MONITOR, {R::ConnectedVersionOffered, 102, C::None, A::RunFunction}},
    {ID_PARAMETERS, {R::ConnectedVersionOffered, 101, C::None, A::RunFunction}},
    {ID_ONLINE_TOOLBAR, {R::Always, 0, C::BarVisible, A::ToggleOnlineToolbar}},
    {ID_TOOLS_TOOLBAR, {R::Always, 0, C::BarVisible, A::ToggleBar}},
    {ID_STORE_PARAMETERS, {R::ConnectedVersion, 0, C::None, A::StoreParameters}},
    {ID_ABOUT_CONTROLLER, {R::ConnectedVersion, 1, C::None, A::RunFunction}},
    {ID_WIRING_OVERVIEW, {R::ConnectedVersion, 0, C::None, A::WiringOverview}},
    {{ID_CONTROLLER_FIRST, ID_CONTROLLER_LAST},
     {R::Always, 0, C::OnlinePosition, A::SelectController}},  // controller list
    {ID_WINDOW_CASCADE, {R::Always, 0, C::None, A::Cascade}},
    {ID_WINDOW_TILE_HORZ, {R::Always, 0, C::None, A::TileHorizontal}},  // stacked
    {ID_WINDOW_TILE_VERT, {R::Always, 0, C::None, A::TileVertical}},    // side by side
    {ID_APP_ABOUT, {R::Always, 0, C::None, A::About}},
    {ID_APP_EXIT, {R::Always, 0, C::None, A::Exit}},
});

}  // namespace

const CommandRow* FindCommandRow(UINT command) {
  const CommandTableRow* row = korvel::FindRow(kCommandTable.Rows(), command);
  return row != nullptr ? &row->target : nullptr;
}

bool IsCommandEnabled(UINT command, const ICommandState& state) {
  const CommandRow* row = FindCommandRow(command);
  if (row == nullptr) return false;
  switch (row->rule) {
    case CommandRule::Always: return true;
    case CommandRule::Connected: return state.IsConnected();
    case CommandRule::ConnectedVersion: return state.IsConnected() && state.IsVersionKnown();
    case CommandRule::ConnectedVersionOffered:
      return state.IsConnected() && state.IsVersionKnown() && state.OffersFunction(row->function);
    case CommandRule::ConnectedOffered: return state.IsConnected() && state.OffersFunction(row->function);
    case CommandRule::Offered: return state.OffersFunction(row->function);
    case CommandRule::SelectedNotConnected: return state.HasOnlineController() && !state.IsConnected();
    case CommandRule::ConnectedNotRefreshing: return state.IsConnected() && !state.IsRefreshing();
    case CommandRule::ConnectedRefreshing: return state.IsConnected() && state.IsRefreshing();
    case CommandRule::Documents: return state.HasDocuments();
    case CommandRule::BarExists: return state.HasBar(command);
  }
  return false;
}
