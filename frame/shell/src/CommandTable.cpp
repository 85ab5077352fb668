#include "frame/shell/CommandTable.h"

const CommandRow* FindCommandRow(UINT command) {
  const auto* row = std::lower_bound(kCommandTable.begin(), kCommandTable.end(), command,
                                     [](const CommandRow& r, UINT id) { return r.last < id; });
  return row != kCommandTable.end() && row->first <= command ? row : nullptr;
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
