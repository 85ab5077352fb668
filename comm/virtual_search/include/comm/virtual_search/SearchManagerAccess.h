#pragma once
// What the search and the open dialogs ask of the virtual command set manager, as a narrow interface:
// the workers and the list builders depend on it alone, and CSearchManagerAdapter forwards it to the
// manager (or to anything with the manager's operations of the same names).
#include <cstdint>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/interfaces/core/InterfaceTypes.h"

class CCommandRoot;

class CSearchManagerAccess {
 public:
  virtual ~CSearchManagerAccess() = default;

  virtual bool GetVirtualDeviceNames(korvel::comm::NameList* names, CErrorInfo* error) = 0;
  virtual bool GetDeviceNames(CStdStr<WCHAR> virtualDevice, korvel::comm::NameList* names, CErrorInfo* error) = 0;
  virtual bool GetProtocolStackNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, korvel::comm::NameList* names,
                                     CErrorInfo* error) = 0;
  virtual bool GetInterfaceNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                 korvel::comm::NameList* names, CErrorInfo* error) = 0;
  virtual bool GetPortNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                            CStdStr<WCHAR> interfaceName, korvel::comm::NameList* names, CErrorInfo* error) = 0;
  virtual bool GetBaudrates(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                            CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, korvel::comm::BaudrateList* baudRates,
                            CErrorInfo* error) = 0;
  virtual bool GetDefaultProtocolStackSettings(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                               CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                               std::uint32_t* baudRate, std::uint32_t* timeout, CErrorInfo* error) = 0;

  virtual bool GetVirtualDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) = 0;
  virtual bool GetDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) = 0;
  virtual bool GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) = 0;
  virtual bool GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) = 0;
  virtual bool GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) = 0;
  virtual bool GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudRate, std::uint32_t* timeout,
                                        CErrorInfo* error) = 0;
  virtual bool SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudRate, std::uint32_t timeout,
                                        bool changedOnly, CErrorInfo* error) = 0;

  // 0 when nothing was opened.
  virtual std::uint32_t OpenDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                   CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, CErrorInfo* error) = 0;
  virtual std::uint32_t OpenSubDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, std::uint32_t gatewayHandle,
                                      CErrorInfo* error) = 0;
  virtual bool CloseDevice(std::uint32_t handle, CErrorInfo* error) = 0;
  virtual bool SetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, const void* data,
                                std::uint32_t length, CErrorInfo* error) = 0;
  virtual bool ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transactionHandle) = 0;
};

// Forwards every operation to a manager that the caller keeps alive.
template <typename Manager>
class CSearchManagerAdapter final : public CSearchManagerAccess {
 public:
  explicit CSearchManagerAdapter(Manager& manager) : m_Manager(manager) {}

  bool GetVirtualDeviceNames(korvel::comm::NameList* names, CErrorInfo* error) override {
    return m_Manager.GetVirtualDeviceNames(names, error);
  }
  bool GetDeviceNames(CStdStr<WCHAR> v, korvel::comm::NameList* names, CErrorInfo* error) override {
    return m_Manager.GetDeviceNames(v, names, error);
  }
  bool GetProtocolStackNames(CStdStr<WCHAR> v, CStdStr<WCHAR> d, korvel::comm::NameList* names,
                             CErrorInfo* error) override {
    return m_Manager.GetProtocolStackNames(v, d, names, error);
  }
  bool GetInterfaceNames(CStdStr<WCHAR> v, CStdStr<WCHAR> d, CStdStr<WCHAR> p, korvel::comm::NameList* names,
                         CErrorInfo* error) override {
    return m_Manager.GetInterfaceNames(v, d, p, names, error);
  }
  bool GetPortNames(CStdStr<WCHAR> v, CStdStr<WCHAR> d, CStdStr<WCHAR> p, CStdStr<WCHAR> i,
                    korvel::comm::NameList* names, CErrorInfo* error) override {
    return m_Manager.GetPortNames(v, d, p, i, names, error);
  }
  bool GetBaudrates(CStdStr<WCHAR> v, CStdStr<WCHAR> d, CStdStr<WCHAR> p, CStdStr<WCHAR> i, CStdStr<WCHAR> r,
                    korvel::comm::BaudrateList* baudRates, CErrorInfo* error) override {
    return m_Manager.GetBaudrates(v, d, p, i, r, baudRates, error);
  }
  bool GetDefaultProtocolStackSettings(CStdStr<WCHAR> v, CStdStr<WCHAR> d, CStdStr<WCHAR> p, CStdStr<WCHAR> i,
                                       std::uint32_t* baudRate, std::uint32_t* timeout, CErrorInfo* error) override {
    return m_Manager.GetDefaultProtocolStackSettings(v, d, p, i, baudRate, timeout, error);
  }
  bool GetVirtualDeviceName(std::uint32_t h, CStdStr<WCHAR>* name, CErrorInfo* error) override {
    return m_Manager.GetVirtualDeviceName(h, name, error);
  }
  bool GetDeviceName(std::uint32_t h, CStdStr<WCHAR>* name, CErrorInfo* error) override {
    return m_Manager.GetDeviceName(h, name, error);
  }
  bool GetProtocolStackName(std::uint32_t h, CStdStr<WCHAR>* name, CErrorInfo* error) override {
    return m_Manager.GetProtocolStackName(h, name, error);
  }
  bool GetInterfaceName(std::uint32_t h, CStdStr<WCHAR>* name, CErrorInfo* error) override {
    return m_Manager.GetInterfaceName(h, name, error);
  }
  bool GetPortName(std::uint32_t h, CStdStr<WCHAR>* name, CErrorInfo* error) override {
    return m_Manager.GetPortName(h, name, error);
  }
  bool GetProtocolStackSettings(std::uint32_t h, std::uint32_t* baudRate, std::uint32_t* timeout,
                                CErrorInfo* error) override {
    return m_Manager.GetProtocolStackSettings(h, baudRate, timeout, error);
  }
  bool SetProtocolStackSettings(std::uint32_t h, std::uint32_t baudRate, std::uint32_t timeout, bool changedOnly,
                                CErrorInfo* error) override {
    return m_Manager.SetProtocolStackSettings(h, baudRate, timeout, changedOnly, error);
  }
  std::uint32_t OpenDevice(CStdStr<WCHAR> v, CStdStr<WCHAR> d, CStdStr<WCHAR> p, CStdStr<WCHAR> i, CStdStr<WCHAR> r,
                           CErrorInfo* error) override {
    return m_Manager.OpenDevice(v, d, p, i, r, error);
  }
  std::uint32_t OpenSubDevice(CStdStr<WCHAR> v, CStdStr<WCHAR> d, std::uint32_t gateway, CErrorInfo* error) override {
    return m_Manager.OpenSubDevice(v, d, gateway, error);
  }
  bool CloseDevice(std::uint32_t h, CErrorInfo* error) override { return m_Manager.CloseDevice(h, error); }
  bool SetParameterData(std::int32_t layer, std::uint32_t h, CStdStr<WCHAR> name, const void* data,
                        std::uint32_t length, CErrorInfo* error) override {
    return m_Manager.SetParameterData(layer, h, name, data, length, error);
  }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t h, std::int32_t transaction) override {
    return m_Manager.ExecuteCommand(command, h, transaction);
  }

 private:
  Manager& m_Manager;
};
