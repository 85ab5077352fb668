#pragma once
// The family layer of the device DTM's communication model: what the firmware download asks of the
// model beyond the virtual device layer, the "Timeout" device parameter of the channels above and the
// device addressing of the DTM. The device DTM's model serves them; this layer answers false.
#include <cstdint>

#include "comm/virtual/VirtualDeviceCommunicationModel.h"

class CLayerParameterStack;

class CVantraCommunicationModel : public CVirtualDeviceCommunicationModel {
 public:
  virtual bool SetTimeout(std::uint32_t /*timeout*/, bool /*backup*/) { return false; }
  virtual bool RestoreTimeout() { return false; }
  // Fills `stack` with the layer parameters that address the DTM's device (its device-layer "NodeId").
  virtual bool GetDeviceAddressing(CLayerParameterStack* /*stack*/) { return false; }
};
