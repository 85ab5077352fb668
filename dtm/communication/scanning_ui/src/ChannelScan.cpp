/*
 * Runs the scanning dialog modally for one channel while the device type's owner is suspended, and
 * reports whether the user closed it with OK.
 */
#include "dtm/communication/scanning_ui/ChannelScan.h"

#include "common/MessageDialog.h"
#include "dtm/communication/scanning_ui/NetworkScanningDlg.h"
#include "dtm/core/communication/CommChannel.h"
#include "dtm/core/communication/CommDeviceTypeImpl.h"

bool RunChannelScan(CDtmCommChannel& channel, const CStdStr<WCHAR>& protocolStack, const ChannelScanOptions& options) {
  CDirectNetworkScanningDlg dialog;
  CNetworkScanningManagerBase* manager = channel.GetNetworkScanningManager();
  CDtmCommDeviceTypeImpl* deviceType = channel.GetCommDeviceType();
  if (manager == nullptr || deviceType == nullptr) return false;
  if (!deviceType->IsCommunicationOpen()) {
    ShowMessageDialog(0, options.notConnectedText);
    return false;
  }
  // The calls nest: suspend, prepare, dialog, restore, resume. Both early returns stand before
  // this line, so they leave nothing to undo.
  deviceType->SuspendOwner(false, true);
  if (options.prepare) options.prepare();
  dialog.SetScanningManager(manager, protocolStack, 1, options.showSettings);
  dialog.SetHelpSinkProvider(deviceType);
  const bool kept = dialog.DoModal() == IDOK;
  if (options.restore) options.restore();
  deviceType->ResumeOwner(true, true);
  return kept;
}
