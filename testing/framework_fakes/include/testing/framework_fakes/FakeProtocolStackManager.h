#pragma once
// A protocol stack manager with a fixed set of stacks, interfaces, ports and baud rates, which records
// what the open flows ask of it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "comm/framework/core/ProtocolStackManagerBase.h"

namespace korvel::comm::fakes {

class FakeManager : public CProtocolStackManagerBase {
 public:
  int PS_GetInterfaceNameSelection(CStdStr<WCHAR> stack, CNameList* names, CErrorInfo*) override {
    *names = interfaces[stack];
    return 1;
  }
  int PS_GetPortNameSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CNameList* names,
                              CErrorInfo*) override {
    *names = ports[stack + u"/" + interfaceName];
    return 1;
  }
  int PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR>, CStdStr<WCHAR> interfaceName, std::uint32_t* baudrate,
                                         std::uint32_t* timeout, CErrorInfo*) override {
    *baudrate = interfaceName == u"USB" ? 1000000 : 115200;
    *timeout = interfaceName == u"USB" ? 500 : 750;
    return 1;
  }
  int PS_GetBaudrateSelection(CStdStr<WCHAR>, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, CBaudrateList* rates,
                              CErrorInfo*) override {
    if (port == u"USB1") return 1;  // a port without baud rates
    *rates = interfaceName == u"USB" ? CBaudrateList{115200, 1000000, 115200} : CBaudrateList{9600, 115200};
    return 1;
  }
  int PS_GetGatewayNameSelection(CStdStr<WCHAR> stack, CNameList* names, CErrorInfo*) override {
    EXPECT_EQ(stack, u"CANopen");
    *names = gateways;
    return 1;
  }
  std::uint32_t PS_OpenProtocolStack(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                     CErrorInfo* error) override {
    opened = stack + u"|" + interfaceName + u"|" + port;
    if (failOpen) return korvel::comm::Fail(error, korvel::comm::kErrorBadProtocolStackName) ? 1 : 0;
    return 0x20001;
  }
  std::uint32_t PS_OpenGatewayProtocolStack(CStdStr<WCHAR> stack, CStdStr<WCHAR> gateway, std::uint32_t leading,
                                            CErrorInfo*) override {
    opened = stack + u"|" + gateway;
    leadingHandle = leading;
    return 0x20002;
  }
  int PS_SetProtocolStackSettings(std::uint32_t, std::uint32_t baudrate, std::uint32_t timeout, BOOL changeOnly,
                                  CErrorInfo*) override {
    setBaudrate = baudrate;
    setTimeout = timeout;
    EXPECT_EQ(changeOnly, 1);
    return failSettings ? 0 : 1;
  }
  int PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo*) override {
    closed.push_back(handle);
    return 1;
  }
  int PS_CloseAllProtocolStacks(CErrorInfo*) override { return ++closeAll; }
  int PS_SetParameter(std::int32_t layer, std::uint32_t, CStdStr<WCHAR> name, const void* data, std::uint32_t size,
                      CErrorInfo*) override {
    EXPECT_EQ(layer, 3);
    std::uint32_t value = 0;
    std::memcpy(&value, data, size);
    parameters[name] = {size, value};
    return 1;
  }
  std::int32_t PS_StartTransaction(std::int32_t, std::int32_t) override { return remoteJournal; }
  int PS_StopTransaction(std::int32_t) override { return remoteJournal; }

  std::map<std::u16string, CNameList> interfaces{{u"KORVEL SERIAL V2", {u"RS232", u"USB"}}, {u"CANopen", {}}};
  std::map<std::u16string, CNameList> ports{{u"KORVEL SERIAL V2/RS232", {u"COM1", u"COM2"}},
                                            {u"KORVEL SERIAL V2/USB", {u"USB0", u"USB1"}}};
  CNameList gateways{u"Lirak", u"Tovix"};
  CStdStr<WCHAR> opened;
  std::uint32_t leadingHandle = 0, setBaudrate = 0, setTimeout = 0;
  std::vector<std::uint32_t> closed;
  int closeAll = 0;
  bool failOpen = false, failSettings = false;
  std::int32_t remoteJournal = 0;
  std::map<std::u16string, std::pair<std::uint32_t, std::uint32_t>> parameters;
};

}  // namespace korvel::comm::fakes
