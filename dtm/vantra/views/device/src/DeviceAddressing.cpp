/*
 * Reads and writes the node id, which is kept as a private parameter of the owner. ReadAs fetches
 * the stored VARIANT and converts it to the type a caller asks for; the other methods build on it
 * and differ in how they treat values that do not fit.
 */
#include "dtm/vantra/views/device/DeviceAddressing.h"

#include "common/MessageDialog.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "platform/text/format.h"

namespace {
constexpr char16_t kNodeIdParameter[] = u"NodeId";
}  // namespace

bool CDeviceAddressing::Adjust(const CFirmwareInfo& /*firmware*/, CProgressDlg* /*progress*/) { return true; }

int CDeviceAddressing::GetNodeIdForMode(int mode) {
  // Mode 0 stands for the default mode. With a default of 1 the result is node id 0; for other
  // modes the parameter is read.
  if (mode == 0) mode = m_nDefaultMode;
  if (mode == 1) return 0;
  return ReadNodeIdParameter();
}

bool CDeviceAddressing::ReadAs(VARTYPE type, VARIANT* converted) {
  VARIANT value;
  VariantInit(&value);
  // Initialised before anything can fail, so the caller gets an empty VARIANT on failure.
  VariantInit(converted);
  const bool read = m_pOwner != nullptr && m_pOwner->GetPrivateParameter(kNodeIdParameter, &value) &&
                    SUCCEEDED(VariantChangeType(converted, &value, 0, type));
  VariantClear(&value);
  return read;
}

int CDeviceAddressing::ReadNodeIdParameter() {
  VARIANT converted;
  if (!ReadAs(VT_I2, &converted)) return kUnreadableNodeId;
  // Only the low byte counts: a stored 0x0105 gives 5.
  return converted.iVal & 0xFF;
}

bool CDeviceAddressing::GetNodeIdParameter(BYTE* nodeId) {
  VARIANT converted;
  // Converting to VT_UI1 fails for values outside 0 to 255, so 256 is refused here while
  // ReadNodeIdParameter would turn it into 0.
  if (nodeId == nullptr || !ReadAs(VT_UI1, &converted)) return false;
  *nodeId = converted.bVal;
  return true;
}

bool CDeviceAddressing::SetNodeIdParameter(BYTE nodeId) {
  if (m_pOwner == nullptr) return false;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_UI1;
  value.bVal = nodeId;
  return m_pOwner->SetPrivateParameter(kNodeIdParameter, value);
}

// Returns true when the node id is 0 at the end. Without `ask` it is reset silently; otherwise
// only a Yes resets it.
bool CDeviceAddressing::CheckNodeIdChange(bool ask) {
  if (m_pOwner == nullptr) return false;
  BYTE nodeId = 0;
  if (!GetNodeIdParameter(&nodeId)) return false;
  if (nodeId == 0) return true;
  if (!ask) return SetNodeIdParameter(0);
  // The controller reached directly answers to node id 0, whatever the parameter held.
  const CStdStr<WCHAR> detected(
      korvel::text::Format(CStdStr<WCHAR>(static_cast<unsigned>(IDS_NODE_ID_DETECTED)).c_str(), 0));
  const int answer = ShowMessageDialog(3, detected, CStdStr<WCHAR>(), CStdStr<WCHAR>(),
                                       CStdStr<WCHAR>(static_cast<unsigned>(IDS_NODE_ID_QUESTION)),
                                       CStdStr<WCHAR>(static_cast<unsigned>(IDS_NODE_ID_CAPTION)));
  return answer == korvel::common::IDYES && SetNodeIdParameter(0);
}
