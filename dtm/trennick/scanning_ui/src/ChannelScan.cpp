#include "dtm/trennick/scanning_ui/ChannelScan.h"

#include "common/MessageDialog.h"
#include "dtm/trennick/channel/CommChannel.h"
#include "dtm/trennick/channel/CommDeviceTypeImpl.h"
#include "dtm/trennick/scanning_ui/NetworkScanningDlg.h"

bool RunChannelScan(CDtmCommChannel& channel, const CStdStr<WCHAR>& protocolStack, const ChannelScanOptions& options) {
  CDirectNetworkScanningDlg dialog;
  CNetworkScanningManagerBase* manager = channel.GetNetworkScanningManager();
  CDtmCommDeviceTypeImpl* deviceType = channel.GetCommDeviceType();
  if (manager == nullptr || deviceType == nullptr) return false;
  if (!deviceType->IsCommunicationOpen()) {
    ShowMessageDialog(0, options.notConnectedText);
    return false;
  }
  deviceType->SuspendOwner(false, true);
  if (options.prepare) options.prepare();
  dialog.SetScanningManager(manager, protocolStack, 1, options.showSettings);
  dialog.SetHelpSinkProvider(deviceType);
  const bool kept = dialog.DoModal() == IDOK;
  if (options.restore) options.restore();
  deviceType->ResumeOwner(true, true);
  return kept;
}
