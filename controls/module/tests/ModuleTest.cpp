// The built module as the frame loads it: its registration in the test's own registry (exactly its keys,
// again the same, removed again), its four exports, and DllCanUnloadNow while a control lives.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ControlsContainer.h"
#include "platform/com/atl.h"
#include "testing/registry_dump/RegistryDump.h"
#include "testing/support/ChildProcess.h"

using namespace controls_test;
using korvel::com::GuidToString;

namespace {

// The program's apartment, with the module registered, is ControlShellsTest.cpp's (one per program).

std::u16string ModulePath() {
  char resolved[PATH_MAX];
  return korvel::text::Utf8ToUtf16(realpath(CONTROLS_MODULE, resolved) ? resolved : CONTROLS_MODULE);
}

int Regsvr(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), KORVEL_REGSVR);
  return korvel::testing::RunChild(arguments).exitCode;
}

struct PageClass {
  const CLSID* clsid;
  const char16_t* progId;
  const char16_t* name;
};
const PageClass kPages[] = {
    {&CLSID_ParameterDictionaryPropPage, u"korvel.VantraControls.ParameterDictionaryPropPage.1",
     u"Vantra ParameterDictionary Property Page"},
    {&CLSID_ControllerMonitorPropPage, u"korvel.VantraControls.ControllerMonitorPropPage.1",
     u"Vantra ControllerMonitor Property Page"},
    {&CLSID_DataRecorderPropPage, u"korvel.VantraControls.DataRecorderPropPage.1",
     u"Vantra DataRecorder Property Page"},
};

// Every key and value below the module's classes, ProgIDs and type library, sorted.
std::vector<std::u16string> ModuleKeys() {
  std::vector<std::u16string> lines;
  for (const ControlClass& control : kControls) {
    korvel::testing::DumpClassesRootKey(u"CLSID\\" + GuidToString(*control.clsid), lines);
    korvel::testing::DumpClassesRootKey(control.progId, lines);
  }
  for (const PageClass& page : kPages) {
    korvel::testing::DumpClassesRootKey(u"CLSID\\" + GuidToString(*page.clsid), lines);
    korvel::testing::DumpClassesRootKey(page.progId, lines);
  }
  korvel::testing::DumpClassesRootKey(u"TypeLib\\" + GuidToString(LIBID_VantraControlsLib), lines);
  korvel::testing::DumpClassesRootKey(u"AppID\\" + GuidToString(APPID_VantraControls), lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::u16string> ExpectedKeys() {
  const std::u16string module = ModulePath();
  const std::u16string library = GuidToString(LIBID_VantraControlsLib);
  std::vector<std::u16string> lines;
  for (const ControlClass& control : kControls) {
    const std::u16string key = u"CLSID\\" + GuidToString(*control.clsid);
    const std::u16string progId = control.progId;
    for (const std::u16string& line : {key,
                                       key + u"|=" + control.name,
                                       key + u"\\InprocServer32",
                                       key + u"\\InprocServer32|=" + module,
                                       key + u"\\InprocServer32|ThreadingModel=Apartment",
                                       key + u"\\MiscStatus",
                                       key + u"\\MiscStatus|=0",
                                       key + u"\\MiscStatus\\1",
                                       key + u"\\MiscStatus\\1|=131473",
                                       key + u"\\ProgID",
                                       key + u"\\ProgID|=" + progId,
                                       key + u"\\ToolboxBitmap32",
                                       key + u"\\ToolboxBitmap32|=" + module + u", 305",
                                       key + u"\\TypeLib",
                                       key + u"\\TypeLib|=" + library,
                                       key + u"\\Version",
                                       key + u"\\Version|=1.0",
                                       progId,
                                       progId + u"|=" + control.name,
                                       progId + u"\\CLSID",
                                       progId + u"\\CLSID|=" + GuidToString(*control.clsid)}) {
      lines.push_back(line);
    }
  }
  for (const PageClass& page : kPages) {
    const std::u16string key = u"CLSID\\" + GuidToString(*page.clsid);
    const std::u16string progId = page.progId;
    for (const std::u16string& line :
         {key, key + u"|=" + page.name, key + u"\\InprocServer32", key + u"\\InprocServer32|=" + module,
          key + u"\\InprocServer32|ThreadingModel=Apartment", key + u"\\ProgID", key + u"\\ProgID|=" + progId, progId,
          progId + u"|=" + page.name, progId + u"\\CLSID", progId + u"\\CLSID|=" + GuidToString(*page.clsid)}) {
      lines.push_back(line);
    }
  }
  const std::u16string typeLib = u"TypeLib\\" + library;
  for (const std::u16string& line : {typeLib, typeLib + u"\\1.0", typeLib + u"\\1.0|=VantraControlsLib"}) {
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(VantraControlsModule, RegistersExactlyItsClassesAndTypeLibraryAndRemovesThemAgain) {
  const std::vector<std::u16string> expected = ExpectedKeys();
  EXPECT_EQ(ModuleKeys(), expected);
  ASSERT_EQ(Regsvr({CONTROLS_MODULE}), 0);
  EXPECT_EQ(ModuleKeys(), expected) << "registering twice writes the same";
  ASSERT_EQ(Regsvr({"-u", CONTROLS_MODULE}), 0);
  EXPECT_TRUE(ModuleKeys().empty());
  ASSERT_EQ(Regsvr({CONTROLS_MODULE}), 0);
  EXPECT_EQ(ModuleKeys(), expected);
}

TEST(VantraControlsModule, TheClassesAreMadeByClassAndProgIdAndThePagesAreClassesOfTheirOwn) {
  for (const ControlClass& control : kControls) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(reinterpret_cast<const WCHAR*>(control.progId), &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, *control.clsid));
    CComPtr<IUnknown> made;
    EXPECT_EQ(made.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    EXPECT_TRUE(As<IDtmActiveXControl>(made));
    IUnknown* aggregated = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, made, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&aggregated)),
              CLASS_E_NOAGGREGATION);
  }
  for (const PageClass& page : kPages) {
    CComPtr<IUnknown> made;
    EXPECT_EQ(made.CoCreateInstance(*page.clsid, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  }
}

TEST(VantraControlsModule, CannotUnloadWhileAControlLives) {
  void* module = dlopen(CONTROLS_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr);
  auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);
  {
    CComPtr<IUnknown> control;
    ASSERT_EQ(control.CoCreateInstance(CLSID_DataRecorderCtrl, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_DataRecorderCtrl, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    control.Release();
    EXPECT_EQ(canUnload(), S_OK);
    factory->LockServer(TRUE);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(FALSE);
  }
  EXPECT_EQ(canUnload(), S_OK);
  dlclose(module);
}

}  // namespace
