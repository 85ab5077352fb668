#pragma once
// What the parameter exchange needs of the device DTM's communication model: execute a virtual command
// on the current virtual device, name the connection, give layer parameters and error texts, and find
// the controller again. The device DTM's model implements it; tests give fakes and adapters.
#include <cstdint>

#include "common/StdString.h"

class CCommandRoot;
class CLayerParameterStack;

using ExchangeDeviceHandle = void*;

class IExportImportCommunicationModel {
 public:
  // Executes a virtual command synchronously on the device; true when it succeeded, otherwise the
  // command's error record holds the error.
  virtual bool ExecuteCommand(CCommandRoot* command, ExchangeDeviceHandle device) = 0;
  // The handle of the current virtual device (null when none is open); always true.
  virtual bool GetDeviceHandle(ExchangeDeviceHandle& device) = 0;
  // Names of the current virtual device ("SERVO", "VANTRA", "KORVEL SERIAL V2", "USB"); false when none
  // is open.
  virtual bool GetVirtualDeviceName(CStdStr<WCHAR>& name) = 0;
  virtual bool GetDeviceName(CStdStr<WCHAR>& name) = 0;
  virtual bool GetProtocolStackName(CStdStr<WCHAR>& name) = 0;
  virtual bool GetInterfaceName(CStdStr<WCHAR>& name) = 0;
  virtual bool GetTransferRate(std::uint32_t& rate) = 0;
  // The named layer parameter of the device into `buffer`; false when absent.
  virtual bool GetLayerParameter(std::int32_t layerCode, ExchangeDeviceHandle device, const CStdStr<WCHAR>& name,
                                 void* buffer, std::uint32_t size) = 0;
  // Pushes a device-layer set with "NodeId" for that network; false without device addressing.
  virtual bool AddDeviceLayerParameters(CLayerParameterStack& stack, int network) = 0;
  // The family's text first, then the communication text; "Unknown Error" and false otherwise.
  virtual bool GetErrorText(std::uint32_t errorCode, CStdStr<WCHAR>& text) = 0;
  // Searches the connection again and makes the device found current; true when found.
  virtual bool SearchDevice(const CStdStr<WCHAR>& title, const CStdStr<WCHAR>& virtualDeviceName,
                            const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& protocolStackName) = 0;
  // Compares the controller's node id with the addressing setting and takes a new one (asking the
  // user with showMessages); true when nothing had to change or the change was made.
  virtual bool CheckNodeId(bool showMessages, CLayerParameterStack* stack) = 0;

 protected:
  ~IExportImportCommunicationModel() = default;
};
