#pragma once
// Interfaces and identifiers shared by the test servers and the tests, as a type library header would be.
#include "platform/com/interfaces.h"

inline constexpr CLSID CLSID_TestAlpha = {0x6B1D3E20, 0x51A4, 0x4C3B, {0x9E, 0x51, 0x10, 0x22, 0x7A, 0x40, 0x01, 0x01}};
inline constexpr CLSID CLSID_TestBeta = {0x6B1D3E20, 0x51A4, 0x4C3B, {0x9E, 0x51, 0x10, 0x22, 0x7A, 0x40, 0x01, 0x02}};
inline constexpr CLSID CLSID_TestGamma = {0x6B1D3E20, 0x51A4, 0x4C3B, {0x9E, 0x51, 0x10, 0x22, 0x7A, 0x40, 0x01, 0x03}};
inline constexpr GUID APPID_TestServers = {
    0x6B1D3E20, 0x51A4, 0x4C3B, {0x9E, 0x51, 0x10, 0x22, 0x7A, 0x40, 0x02, 0x01}};
inline constexpr GUID LIBID_TestAlpha = {0x6B1D3E20, 0x51A4, 0x4C3B, {0x9E, 0x51, 0x10, 0x22, 0x7A, 0x40, 0x03, 0x01}};
inline constexpr CATID CATID_TestPeers = {0x6B1D3E20, 0x51A4, 0x4C3B, {0x9E, 0x51, 0x10, 0x22, 0x7A, 0x40, 0x04, 0x01}};
inline constexpr IID IID_ITestPeer = {0x6B1D3E20, 0x51A4, 0x4C3B, {0x9E, 0x51, 0x10, 0x22, 0x7A, 0x40, 0x05, 0x01}};
inline constexpr IID IID_ITestExtra = {0x6B1D3E20, 0x51A4, 0x4C3B, {0x9E, 0x51, 0x10, 0x22, 0x7A, 0x40, 0x05, 0x02}};

struct ITestPeer : IUnknown {
  // The server's name ("Alpha" or "Beta"), a new BSTR the caller frees.
  STDMETHOD(GetName)(BSTR* name) = 0;
  // "<own name> greets <caller's name>", asking the caller for its name.
  STDMETHOD(Greet)(ITestPeer* caller, BSTR* greeting) = 0;
  // Creates the class `peer` by CLSID and lets it greet this object.
  STDMETHOD(Introduce)(REFCLSID peer, BSTR* greeting) = 0;
  // The next value of the static counter of the library the server links (1, 2, ...).
  STDMETHOD(NextCount)(LONG* value) = 0;
  // A value kept by the object (saved and loaded by IPersistStreamInit where offered).
  STDMETHOD(SetValue)(LONG value, BSTR text) = 0;
  STDMETHOD(GetValue)(LONG* value, BSTR* text) = 0;
};

struct ITestExtra : IUnknown {
  STDMETHOD(Ping)(LONG* answer) = 0;
};

KORVEL_DEFINE_IID(ITestPeer, IID_ITestPeer);
KORVEL_DEFINE_IID(ITestExtra, IID_ITestExtra);
