#pragma once
// What the controller-family gateway bases share. A virtual device command (layer 4) is carried out by the
// gateway of its virtual device kind; that gateway stands on one family base, which turns steps such as
// "read this object" into device commands (layer 3) of its family and runs them through the device
// command set manager. The base owns the seven device command objects every family needs for object
// access and reuses them for every transfer; the gateway above holds the gateway lock for the whole
// command, so one command at a time uses them.
#include <cstdint>
#include <memory>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/Gateway.h"
#include "platform/system/clock.h"
#include "platform/text/wintypes.h"

class CDeviceCommandSetManager;

namespace korvel::comm {

// Where a step goes: the device command set manager, the device handle and the transaction handle (both
// handed on unchanged) and the node id of the controller (families without node ids ignore it).
struct DeviceAddress {
  CDeviceCommandSetManager* manager = nullptr;
  DWORD deviceHandle = 0;
  std::int32_t transactionHandle = 0;
  BYTE nodeId = 0;
};

// The node id for a command: the layer-3 value "NodeId" (one byte) of the command's layer parameters,
// else the device-layer setting "NodeId" of the device handle. Shared by the families that address their
// controllers by node id; it needs no gateway object.
bool GetNodeId(const CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle, BYTE* nodeId,
               CErrorInfo* error);

}  // namespace korvel::comm

class CGatewayVCStoDCS : public CGateway {
 public:
  CGatewayVCStoDCS(const CGatewayVCStoDCS&) = delete;
  CGatewayVCStoDCS& operator=(const CGatewayVCStoDCS&) = delete;
  ~CGatewayVCStoDCS() override;

  // Only the virtual device kinds' gateways clone and execute.
  CGateway* Clone() override { return nullptr; }
  bool ExecuteCommand(CCommandRoot*, void*, void*, std::int32_t) override { return false; }
  // Hands the device-, protocol- and interface-layer values of `command` (never its application-layer
  // set) to every owned device command. False without a command or without layer parameters.
  bool CopyLayerParameters(CCommandRoot* command) override;

  // Deletes the owned device commands and clears their pointers.
  void DeleteCommands();

  // The clock of the waits (not owned; null puts the real clock back). The waits measure on its 32-bit
  // tick (elapsed time by unsigned subtraction, so the wrap does no harm); tests put in a manual clock to
  // run the long limits without waiting for them.
  void SetWaitClock(korvel::system::Clock* clock);

 protected:
  CGatewayVCStoDCS();
  // The abort mode, written from another thread while a transfer reads it between segments.
  bool IsAbortSet() const { return GetLockMode() != 0; }
  korvel::system::Clock& Clock() const { return *m_pClock; }
  // Writes `code` with this gateway's producer into `error` when one is given; false for the caller.
  bool Fail(CErrorInfo* error, std::uint32_t code) const;

  std::unique_ptr<CCommandRoot> m_pWriteObject;
  std::unique_ptr<CCommandRoot> m_pInitiateSegmentedWrite;
  std::unique_ptr<CCommandRoot> m_pSegmentWrite;
  std::unique_ptr<CCommandRoot> m_pReadObject;
  std::unique_ptr<CCommandRoot> m_pInitiateSegmentedRead;
  std::unique_ptr<CCommandRoot> m_pSegmentRead;
  std::unique_ptr<CCommandRoot> m_pAbort;

 private:
  korvel::system::Clock* m_pClock;
};
