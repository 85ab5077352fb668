#pragma once
// Which node id addresses the controller in the device DTM's commands: the DTM's private parameter "NodeId",
// read afresh on every call (the addressing keeps no copy). Once the controller is reached directly, a
// stored node id other than 0 is replaced by 0, with the user's consent when asked. The owner and the
// default mode do not change after construction, so it answers on any thread.
#include "dtm/vantra/core/DeviceServices.h"

class CDeviceAddressing : public IDeviceAddressing {
 public:
  static constexpr int kDefaultMode = 2;
  static constexpr int kUnreadableNodeId = 255;

  explicit CDeviceAddressing(CDtmVantraDeviceTypeImpl* owner = nullptr) : m_pOwner(owner) {}
  void SetOwner(CDtmVantraDeviceTypeImpl* owner) { m_pOwner = owner; }

  // Nothing to reload: true.
  bool Adjust(const CFirmwareInfo& firmware, CProgressDlg* progress) override;
  // Mode 0 as mode 2; mode 1: 0; mode 2 and any other: "NodeId" (255 when it cannot be read).
  int GetNodeIdForMode(int mode) override;
  // "NodeId" as a 16-bit integer, its low byte; 255 without owner or when it cannot be read.
  int ReadNodeIdParameter();
  // "NodeId" as an unsigned byte; false without owner, output or a readable parameter.
  bool GetNodeIdParameter(BYTE* nodeId);
  // Sets "NodeId" to an unsigned-byte value: the owner's answer (false without owner).
  bool SetNodeIdParameter(BYTE nodeId);
  // True when "NodeId" is 0; else it becomes 0, after a Yes to "New Node ID 0 detected!" when `ask`.
  // False without owner, for an unreadable parameter and when the user says No.
  bool CheckNodeIdChange(bool ask) override;

 private:
  // The parameter converted to `type`; false when it cannot be read or converted.
  bool ReadAs(VARTYPE type, VARIANT* converted);

  CDtmVantraDeviceTypeImpl* m_pOwner;
  int m_nDefaultMode = kDefaultMode;
};
