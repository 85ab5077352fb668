/*
 * Shows the devices of a scan in a list and lets the user repair node ids and the transfer rate.
 * Menu commands and node checks lead to the same few methods, which ask through a small dialog,
 * let the scanner make the change and then bring the list up to date. A single node id updates one
 * row, while numbering all devices or changing the rate rebuilds the device copies and rewrites
 * the list. The rows hold plain pointers to devices, so a device has to outlive its row.
 */
#include <QMenu>
#include <atomic>

#include "common/MessageDialog.h"
#include "dtm/communication/scanning_ui/NetworkScanningDlg.h"
#include "dtm/communication/scanning_ui/NodeIdDialogs.h"
#include "dtm/communication/scanning_ui/ScanningSettingDlg.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"
#include "dtm/core/scanning/ClassTag.h"
#include "dtm/core/scanning/NetworkScanner.h"
#include "dtm/core/scanning/NetworkScanningManager.h"
#include "dtm/core/scanning/ScanningDevice.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/frame.h"
#include "platform/ui/image.h"

namespace {
// Taken off the client width before it is shared out, so the columns together stay narrower than
// the list.
constexpr int kListMargin = 15;
constexpr std::uint8_t kInvalidNodeId = CNetworkScanningCANopenDevice::kInvalidNodeId;
// CANopen node ids run from 1 to 127.
constexpr int kMaxNodeId = 127;

// One flag for the whole process: once the user turns the warnings off, they stay off for later
// dialogs too, until SetShowDipSwitchWarnings turns them on.
std::atomic<bool>& DipSwitchWarnings() {
  static std::atomic<bool> show{true};
  return show;
}

// The class tag is checked before the static cast, so null and other kinds of devices both give
// null and callers need just one test.
const CNetworkScanningCANopenDevice* AsCanOpen(const CNetworkScanningDevice* device) {
  return device != nullptr && HasClassTag(u"CNetworkScanningCANopenDevice", device)
             ? static_cast<const CNetworkScanningCANopenDevice*>(device)
             : nullptr;
}

CStdStr<WCHAR> Text(UINT id) { return CStdStr<WCHAR>(static_cast<unsigned>(id)); }
}  // namespace

bool ShowDipSwitchWarnings() { return DipSwitchWarnings().load(); }
void SetShowDipSwitchWarnings(bool show) { DipSwitchWarnings().store(show); }

// Column widths are shares of 30. With the rate column they are 5 + 4 + 4 x 4 + 5, without it 5 +
// 4 x 4 + 9, so the last column takes up the space. A client width of 615 leaves 600, and the
// first column gets 100. The order of the columns must match RowTexts.
bool CDirectNetworkScanningDlg::InitListColumns() {
  if (m_DeviceList.GetSafeHwnd() == nullptr) return false;
  CRect client;
  m_DeviceList.GetClientRect(&client);
  const int w = client.Width() - kListMargin;
  int column = 0;
  m_DeviceList.InsertColumn(column++, Text(IDS_COLUMN_DEVICE).c_str(), LVCFMT_LEFT, w * 5 / 30);
  if (m_nTransferRateColumn != 0)
    m_DeviceList.InsertColumn(column++, Text(IDS_COLUMN_TRANSFER_RATE).c_str(), LVCFMT_LEFT, w * 4 / 30);
  for (const UINT header :
       {IDS_COLUMN_VENDOR_ID, IDS_COLUMN_PRODUCT_CODE, IDS_COLUMN_REVISION_NUMBER, IDS_COLUMN_SERIAL_NUMBER})
    m_DeviceList.InsertColumn(column++, Text(header).c_str(), LVCFMT_LEFT, w * 4 / 30);
  m_DeviceList.InsertColumn(column, Text(IDS_COLUMN_SCANNING_METHOD).c_str(), LVCFMT_LEFT,
                            m_nTransferRateColumn != 0 ? w * 5 / 30 : w * 9 / 30);
  m_DeviceList.SetExtendedStyle(m_DeviceList.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  return true;
}

// Gives the texts in column order and leaves out the rate under the same condition as
// InitListColumns; if the two differed, texts would land under the wrong headers.
std::vector<CStdStr<WCHAR>> CDirectNetworkScanningDlg::RowTexts(const CNetworkScanningDevice& device) const {
  std::vector<CStdStr<WCHAR>> texts{device.GetText(kTextDeviceNameWithNode)};
  if (m_nTransferRateColumn != 0) texts.push_back(device.GetText(kTextTransferRate));
  for (const int kind : {kTextVendorId, kTextProductCode, kTextRevisionNumber, kTextSerialNumber, kTextScanningMethod})
    texts.push_back(device.GetText(kind));
  return texts;
}

bool CDirectNetworkScanningDlg::InsertDeviceRow(CNetworkScanningDevice* device) {
  if (device == nullptr || m_DeviceList.GetSafeHwnd() == nullptr) return false;
  int row = 0;
  const int count = m_DeviceList.GetItemCount();
  while (row < count) {
    const auto* listed = reinterpret_cast<const CNetworkScanningDevice*>(m_DeviceList.GetItemData(row));
    // Stops at the first row with a larger key, which keeps the list sorted. With the keys 10, 20
    // and 30 listed, another 20 goes before the 30, after its equal.
    if (listed != nullptr && listed != device && listed->GetKey() > device->GetKey()) break;
    ++row;
  }
  const std::vector<CStdStr<WCHAR>> texts = RowTexts(*device);
  // The list returns the row it really used, and the texts and the device pointer below must go
  // there.
  row = m_DeviceList.InsertItem(row, texts[0].c_str());
  if (row < 0) return false;
  for (std::size_t column = 1; column < texts.size(); ++column)
    m_DeviceList.SetItemText(row, static_cast<int>(column), texts[column].c_str());
  m_DeviceList.SetItemData(row, reinterpret_cast<DWORD_PTR>(device));
  return true;
}

// Rewrites the texts in place. The row does not move, even if the change affects the device's sort
// key.
bool CDirectNetworkScanningDlg::UpdateDeviceRow(CNetworkScanningDevice* device) {
  if (device == nullptr || m_DeviceList.GetSafeHwnd() == nullptr) return false;
  const int row = FindCopy(device);
  if (row < 0) return false;
  const std::vector<CStdStr<WCHAR>> texts = RowTexts(*device);
  for (std::size_t column = 0; column < texts.size(); ++column)
    m_DeviceList.SetItemText(row, static_cast<int>(column), texts[column].c_str());
  return true;
}

bool CDirectNetworkScanningDlg::ShowDeviceContextMenu(CWnd*, int x, int y, CNetworkScanningDevice* device) {
  if (device == nullptr) return false;
  const bool busy = IsBusy();
  // A node text is enough to offer the node commands, but ChangeNodeId runs only for a CANopen
  // device, which is tested again when the command is chosen.
  const bool hasNode = !device->GetText(kTextNode).empty();
  // Commands that change the network are greyed during a running operation; help stays available.
  const UINT idle = busy ? MF_GRAYED : MF_ENABLED;
  CMenu menu;
  menu.CreatePopupMenu();
  bool any = false;
  if (hasNode) {
    menu.AppendMenu(MF_STRING | idle, ID_SCAN_AUTO_ASSIGN_NODE_IDS, Text(IDS_AUTO_ASSIGN_NODE_IDS).c_str());
    if (m_nTransferRateColumn != 0) menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | idle, ID_SCAN_CHANGE_NODE_ID, Text(IDS_CHANGE_NODE_ID).c_str());
    any = true;
  }
  if (m_nTransferRateColumn != 0) {
    menu.AppendMenu(MF_STRING | idle, ID_SCAN_CHANGE_TRANSFER_RATE, Text(IDS_CHANGE_TRANSFER_RATE).c_str());
    any = true;
  }
  if (any) menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, ID_HELP, (Text(IDS_HELP) + u"\tF1").c_str());
  const HICON icon = korvel::ui::LoadSharedIcon(nullptr, IDI_SCANNING_HELP, 16, 16);
  // Help was appended last, so the last action is the one that gets the icon. An item added after
  // it would take the icon instead.
  if (QMenu* qmenu = menu.GetQMenu(); icon && qmenu && !qmenu->actions().isEmpty())
    qmenu->actions().constLast()->setIcon(QIcon(QPixmap::fromImage(korvel::ui::IconImage(icon))));
  // The menu gives back the chosen command; no window decides its enabling.
  using Self = CDirectNetworkScanningDlg;
  using Row = korvel::DispatchRow<UINT, void (*)(Self&, CNetworkScanningDevice*)>;
  static constexpr auto kCommands = korvel::DispatchTableOf<Row>({
      {ID_SCAN_AUTO_ASSIGN_NODE_IDS, [](Self& dialog, CNetworkScanningDevice*) { dialog.AutoAssignNodeIds(); }},
      {ID_SCAN_CHANGE_TRANSFER_RATE, [](Self& dialog, CNetworkScanningDevice*) { dialog.ChangeTransferRate(); }},
      {ID_SCAN_CHANGE_NODE_ID,
       [](Self& dialog, CNetworkScanningDevice* chosen) {
         if (AsCanOpen(chosen) != nullptr) dialog.ChangeNodeId(chosen);
       }},
      {ID_HELP, [](Self& dialog, CNetworkScanningDevice*) { dialog.SendCommandHelp(); }},
  });
  const UINT command = menu.TrackPopupMenuCommand(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, nullptr);
  korvel::Dispatch(kCommands.Rows(), command, *this, device);
  return true;
}

// The dialog works on its own copy, so the scanner's setting stays untouched unless OK is pressed.
// The result is true on OK even without a change, but the scanning target is notified only if
// something changed.
bool CDirectNetworkScanningDlg::ShowSettingsDialog() {
  CDirectNetworkScanningSettingDlg dialog(this);
  CNetworkScanner* scanner = Scanner();
  if (scanner == nullptr || scanner->GetScanningSetting() == nullptr) return false;
  dialog.SetScanningSetting(scanner->GetScanningSetting());
  dialog.SetHelpSink(m_pHelpSinkProvider);
  if (dialog.DoModal() != IDOK) return false;
  bool changed = false;
  dialog.GetScanningSetting(scanner->GetScanningSetting(), &changed);
  if (changed && scanner->GetScanningTarget() != nullptr) scanner->GetScanningTarget()->NotifySettingsChanged();
  return true;
}

bool CDirectNetworkScanningDlg::ChangeNodeIdOfSelection(bool report) {
  const int row = m_DeviceList.GetSafeHwnd() != nullptr ? m_DeviceList.GetNextItem(-1, LVNI_SELECTED) : -1;
  if (row < 0) {
    if (report) ShowMessageDialog(3, Text(IDS_NO_ITEM_SELECTED));
    return false;
  }
  // The row number serves as the index of the device copy, so the list and the copies have to be
  // in the same order.
  CNetworkScanningDevice* device = GetDeviceCopy(static_cast<std::size_t>(row));
  return AsCanOpen(device) != nullptr && ChangeNodeId(device);
}

bool CDirectNetworkScanningDlg::HasInvalidNode(const CNetworkScanningDevice& device) const {
  return device.IsNodeIdInvalid();
}

bool CDirectNetworkScanningDlg::HasRedundantNode(const CNetworkScanningDevice& device) const {
  const CNetworkScanningCANopenDevice* canopen = AsCanOpen(&device);
  if (canopen == nullptr) return false;
  for (const auto& copy : m_Devices) {
    const CNetworkScanningCANopenDevice* other = AsCanOpen(copy.get());
    // Leaves out the device itself, so both partners of a pair count: the ids 5, 5 and 7 give two
    // redundant devices. Two devices that both hold the invalid id match as well.
    if (other != nullptr && other != canopen && other->GetNodeId() == canopen->GetNodeId()) return true;
  }
  return false;
}

// Counts the devices for which the given test holds and returns true only if there are none. A
// single CANopen device leads to the choice of one id, several lead to numbering all devices. The
// result is false even after a repair, so a caller that wants the new state has to check again.
bool CDirectNetworkScanningDlg::CheckNodes(bool ask, UINT mainText,
                                           bool (CDirectNetworkScanningDlg::*counts)(const CNetworkScanningDevice&)
                                               const) {
  std::size_t count = 0;
  CNetworkScanningDevice* last = nullptr;
  for (const auto& copy : m_Devices) {
    if ((this->*counts)(*copy)) {
      ++count;
      last = copy.get();
    }
  }
  if (count == 0) return true;
  // A single device that is not CANopen has no id to change here, so no question is asked.
  const bool single = count == 1 && AsCanOpen(last) != nullptr;
  if (ask && (single || count > 1)) {
    // With the question the box offers Yes and No.
    if (ShowMessageDialog(3, Text(mainText), CStdStr<WCHAR>(), CStdStr<WCHAR>(), Text(IDS_ASSIGN_NEW_NODE_IDS)) ==
        IDYES) {
      if (single)
        ChangeNodeId(last);
      else
        AutoAssignNodeIds();
    }
  }
  return false;
}

bool CDirectNetworkScanningDlg::CheckInvalidNodes(bool ask) {
  return CheckNodes(ask, IDS_INVALID_NODES, &CDirectNetworkScanningDlg::HasInvalidNode);
}

bool CDirectNetworkScanningDlg::CheckRedundantNodes(bool ask) {
  return CheckNodes(ask, IDS_REDUNDANT_NODES, &CDirectNetworkScanningDlg::HasRedundantNode);
}

// Offers the ids that no listed device uses, plus the device's own. With 1, 2 and 5 in use and 2
// its own, the list is 2, 3, 4, 6 and so on up to 127.
bool CDirectNetworkScanningDlg::ChangeNodeId(CNetworkScanningDevice* device) {
  const CNetworkScanningCANopenDevice* canopen = AsCanOpen(device);
  if (m_pManager == nullptr || canopen == nullptr) return false;
  const std::uint8_t own = canopen->GetNodeId();
  std::vector<std::uint8_t> offered;
  // The current invalid value goes first, so that the dialog can show it as the present choice.
  if (own == kInvalidNodeId) offered.push_back(kInvalidNodeId);
  for (int id = 1; id <= kMaxNodeId; ++id) {
    bool used = false;
    for (const auto& copy : m_Devices) {
      const CNetworkScanningCANopenDevice* other = AsCanOpen(copy.get());
      if (other != nullptr && other->GetNodeId() == id) used = true;
    }
    // The own id stays on offer even if another device holds it too.
    if (!used || id == own) offered.push_back(static_cast<std::uint8_t>(id));
  }
  CChangeNodeIdDlg dialog(this);
  dialog.SetOfferedNodeIds(std::move(offered));
  dialog.SetNodeId(own);
  if (dialog.DoModal() != IDOK) return false;
  CNetworkScanner* scanner = Scanner();
  if (scanner != nullptr && scanner->ChangeNodeId(device, dialog.GetNodeId())) return UpdateDeviceRow(device);
  CChangeNodeIdWarningDlg warning(this);
  warning.SetShowCheckBox(false);
  // Names the id the device object holds after the failed change, not the one the user asked for.
  // This warning has no check box and ignores the process-wide flag.
  warning.SetNodeId(AsCanOpen(device)->GetNodeId());
  warning.DoModal();
  return false;
}

bool CDirectNetworkScanningDlg::AutoAssignNodeIds() {
  if (m_pManager == nullptr) return false;
  CAutoAssignNodeIdDlg dialog(this);
  dialog.SetStartNodeId(1);
  // The count limits the starting value: ten devices can start at 118 at most, to end at 127.
  dialog.SetDeviceCount(m_Devices.size());
  CNetworkScanner* scanner = Scanner();
  if (dialog.DoModal() != IDOK || scanner == nullptr) return false;
  std::vector<std::uint8_t> failed;
  if (scanner->AssignNodeIds(dialog.GetStartNodeId(), failed)) {
    for (const std::uint8_t nodeId : failed) {
      // Tested for each id, because the warning just closed may have switched off the rest.
      if (!ShowDipSwitchWarnings()) break;
      CChangeNodeIdWarningDlg warning(this);
      warning.SetShowCheckBox(true);
      warning.SetNodeId(nodeId);
      // The check box counts only if the warning is closed with OK.
      if (warning.DoModal() == IDOK) SetShowDipSwitchWarnings(!warning.GetDontShowAgain());
    }
  }
  // Runs even if the assignment failed. The rebuild comes first so that the rows are written from
  // the new copies, and its result is kept apart so that a failed rebuild does not skip the
  // rewriting.
  const bool rebuilt = RebuildDeviceCopies();
  return RewriteAllRows() && rebuilt;
}

bool CDirectNetworkScanningDlg::ChangeTransferRate() {
  CNetworkScanner* scanner = Scanner();
  if (scanner == nullptr || scanner->GetScanningSetting() == nullptr || m_Devices.empty()) return false;
  CChangeTransferRateDlg dialog(this);
  dialog.SetScanningSetting(scanner->GetScanningSetting());
  // The first device's setting is the starting point. Only the transfer rate is taken from the
  // dialog's result, and the scanner applies it to the network, not to one device.
  dialog.SetCommSetting(m_Devices.front()->GetCommSetting());
  if (dialog.DoModal() != IDOK) return false;
  if (!scanner->ChangeTransferRate(dialog.GetCommSetting().GetTransferRate())) return false;
  const bool rebuilt = RebuildDeviceCopies();
  return RewriteAllRows() && rebuilt;
}
