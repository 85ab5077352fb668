// The functions document: read kind by kind, bound to the user-interface kind the DTM gives each function,
// opened within the instance limit and activated beyond it, merged with a new document, closed; and the
// function-call document it writes.
#include <gtest/gtest.h>

#include "WrappersTestSupport.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/DtmSideFunctions.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "platform/text/codec.h"
#include "platform/ui/image.h"
#include "platform/uitest/harness.h"

using namespace fdt_test;

namespace {

std::unique_ptr<CDtmFunctions> Parse(const std::u16string& text) {
  auto functions = std::make_unique<CDtmFunctions>();
  EXPECT_TRUE(functions->ParseText(const_cast<WCHAR*>(text.c_str())));
  return functions;
}

template <class T>
T* MemberAs(const CDtmFunctionGroup& group, std::size_t index) {
  EXPECT_LT(index, group.GetMembers().size());
  if (index >= group.GetMembers().size()) return nullptr;
  auto* member = dynamic_cast<T*>(group.GetMembers()[index].get());
  EXPECT_NE(member, nullptr) << index;
  return member;
}

std::u16string Bare(const CLSID& clsid) { return korvel::com::GuidToString(clsid).substr(1, 36); }

TEST(FunctionsDocument, MembersAreReadKindByKindWhateverTheirOrder) {
  auto functions = Parse(ReadData("functions_foreign.xml"));
  EXPECT_TRUE(functions->IsParsed());
  EXPECT_EQ(functions->GetNodeId(), u"root");
  EXPECT_EQ(functions->GetLabel(), u"All");
  EXPECT_EQ(functions->GetDisplayText(), u"Foreign DTM");
  EXPECT_EQ(functions->GetHelp(), u"Everything");
  ASSERT_EQ(functions->GetMembers().size(), 5u);
  // Groups of standard functions, groups, standard functions, functions, documents.
  auto* standardGroup = MemberAs<CDtmStandardFunctions>(*functions, 0);
  auto* tools = MemberAs<CDtmFunctionGroup>(*functions, 1);
  auto* online = MemberAs<CDtmStandardFunction>(*functions, 2);
  auto* trend = MemberAs<CDtmFunction>(*functions, 3);
  auto* manual = MemberAs<CDtmDocument>(*functions, 4);
  ASSERT_TRUE(standardGroup && tools && online && trend && manual);

  EXPECT_EQ(standardGroup->GetName(), u"Standard");
  EXPECT_EQ(standardGroup->GetApplicationId()->m_nValue, 3);
  EXPECT_EQ(standardGroup->GetStatus()->m_nHidden, 1);
  ASSERT_EQ(standardGroup->GetMembers().size(), 1u);  // its "StandardFunction" child is not read
  EXPECT_EQ(standardGroup->GetMembers()[0]->GetFunctionId(), 41);

  EXPECT_EQ(tools->GetDisplayText(), u"Tools");
  ASSERT_EQ(tools->GetMembers().size(), 2u);
  EXPECT_TRUE(tools->GetMembers()[0]->IsGroup());  // "Deep" before "calibrate"
  EXPECT_EQ(tools->GetMembers()[1]->GetFunctionId(), 31);
  EXPECT_EQ(functions->FindByFunctionId(32)->GetDisplayText(), u"Deeper");

  EXPECT_EQ(online->GetNodeId(), u"sf1");
  EXPECT_EQ(online->GetDisplayText(), u"Online Parameters");
  EXPECT_EQ(online->IsPrintable(), 1);
  EXPECT_EQ(online->IsResizable(), 1);
  EXPECT_EQ(online->GetApplicationId()->m_nValue, 12);
  EXPECT_EQ(online->GetStatus()->m_nEnabled, 0);
  EXPECT_EQ(online->GetMaxOpenInstances(), 1);

  EXPECT_EQ(trend->GetDisplayText(), u"Trend");
  EXPECT_EQ(trend->GetName(), u"trend");
  EXPECT_EQ(trend->GetHelpId(), 7);
  EXPECT_EQ(trend->HasGui(), 1);
  EXPECT_EQ(trend->IsResizable(), 1);
  EXPECT_EQ(trend->GetIcon()->m_sNodeId, u"i1");
  EXPECT_EQ(trend->GetIcon()->m_sResourceId, u"11003");
  // Status flags are false only for "0"; "false" is true.
  EXPECT_EQ(trend->GetStatus()->m_nToggle, 1);
  EXPECT_EQ(trend->GetStatus()->m_nChecked, 1);
  EXPECT_EQ(trend->GetApplicationIds()->m_sNodeId, u"ids");
  ASSERT_EQ(trend->GetApplicationIds()->m_Ids.size(), 3u);
  EXPECT_EQ(trend->GetApplicationIds()->m_Ids[0]->m_nValue, 8);  // the text in any letter case
  EXPECT_EQ(trend->GetApplicationIds()->m_Ids[1]->m_nValue, 5);
  EXPECT_EQ(trend->GetApplicationIds()->m_Ids[2]->m_nValue, 0);  // no such id

  EXPECT_EQ(manual->GetDisplayText(), u"Manual");
  EXPECT_EQ(manual->GetPath(), u"doc/manual.pdf");
  EXPECT_EQ(manual->GetMimeType()->m_sMimeType, u"application/pdf");
  ASSERT_EQ(manual->GetOpenWith().size(), 2u);
  EXPECT_EQ(manual->GetOpenWith()[0]->m_sProgramName, u"reader");
  EXPECT_EQ(manual->GetOpenWith()[1]->m_sProgramName, u"");
  EXPECT_EQ(manual->GetIcon()->m_sPath, u"doc");
}

TEST(FunctionsDocument, WhatTheSuitesDtmsWriteIsReadAsWritten) {
  auto functions = Parse(ReadData("functions_korvel.xml"));
  ASSERT_EQ(functions->GetMembers().size(), 3u);
  auto* configuration = MemberAs<CDtmStandardFunction>(*functions, 0);
  auto* monitor = MemberAs<CDtmFunction>(*functions, 1);
  ASSERT_TRUE(configuration && monitor);
  // "resizableStandardFunction" and "resizable", as the DTMs spell them.
  EXPECT_EQ(configuration->IsResizable(), 1);
  EXPECT_EQ(configuration->GetFunctionId(), 0x2000000);
  EXPECT_EQ(configuration->GetApplicationId()->m_nValue, kApplicationIdConfiguration);
  EXPECT_EQ(monitor->IsResizable(), 1);
  EXPECT_EQ(monitor->GetHelpId(), 102);
  EXPECT_EQ(functions->GetStatus()->m_nEnabled, 1);

  // A status without "enabled" leaves the function enabled.
  auto plain = Parse(
      u"<FDT><Functions><Function functionId=\" -12abc\" hasGUI=\"0\"><Status hidden=\"yes\"/></Function>"
      u"</Functions></FDT>");
  ASSERT_EQ(plain->GetMembers().size(), 1u);
  EXPECT_EQ(plain->GetMembers()[0]->GetFunctionId(), -12);  // read as a C integer text
  EXPECT_EQ(plain->GetMembers()[0]->GetStatus()->m_nEnabled, 1);
  EXPECT_EQ(plain->GetMembers()[0]->GetStatus()->m_nHidden, 1);
}

TEST(FunctionsDocument, ATextThatDoesNotParseLeavesTheRootEmpty) {
  Frame frame;
  auto wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm);
  IDtm* dtm = wrapper->GetDtm();
  SetText(dtm, u"Functions", ReadData("functions_korvel.xml"));
  CDtmFunctions functions;
  BSTR phase = SysAllocString(u"<FDT/>");
  ASSERT_TRUE(functions.LoadFromDtm(dtm, phase, &frame.events, wrapper.get()));
  EXPECT_EQ(functions.GetMembers().size(), 3u);
  SetText(dtm, u"Functions", u"<FDT><Functions><Function></Functions>");
  EXPECT_FALSE(functions.LoadFromDtm(dtm, phase, &frame.events, wrapper.get()));
  EXPECT_TRUE(functions.GetMembers().empty());
  EXPECT_TRUE(functions.IsParsed());  // the flag stays once set
  EXPECT_FALSE(functions.LoadFromDtm(dtm, nullptr, &frame.events, wrapper.get()));
  EXPECT_FALSE(functions.LoadFromDtm(nullptr, phase, &frame.events, wrapper.get()));
  SysFreeString(phase);
}

// A started device DTM whose functions are read: the configuration is a control, the monitor an
// application, "storeParameters" runs without user interface.
struct BoundFunctions {
  Frame frame;
  std::unique_ptr<CDtmWrapper> wrapper;
  std::unique_ptr<CDtmFunctions> functions = std::make_unique<CDtmFunctions>();
  IDtm* dtm = nullptr;

  explicit BoundFunctions(const std::function<void(IUnknown*)>& script = nullptr) {
    wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm, [&](IUnknown* object) {
      SetText(object, u"Functions", ReadData("functions_korvel.xml"));
      SetText(object, u"ActiveXGuid.33554432", Bare(CLSID_TestControl));
      if (script) script(object);
    });
    dtm = wrapper->GetDtm();
    EXPECT_TRUE(wrapper->ReadFunctions(functions.get()));
  }
  ~BoundFunctions() {
    functions.reset();
    wrapper.reset();
  }
  CDtmFunctionLeaf* Leaf(LONG id) { return dynamic_cast<CDtmFunctionLeaf*>(functions->FindByFunctionId(id)); }
};

TEST(FunctionsBinding, EachFunctionGetsTheKindOfUserInterfaceTheDtmGivesIt) {
  BoundFunctions bound;
  CDtmFunctionLeaf* configuration = bound.Leaf(0x2000000);
  CDtmFunctionLeaf* monitor = bound.Leaf(102);
  CDtmFunctionLeaf* store = bound.Leaf(7);
  ASSERT_TRUE(configuration && monitor && store);
  EXPECT_EQ(configuration->GetKind(), kFunctionActiveX);
  auto* control = dynamic_cast<CDtmActiveXControlWrapper*>(configuration->GetGuiWrapper());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetClsidText(), korvel::com::GuidToString(CLSID_TestControl));
  EXPECT_TRUE(IsEqualCLSID(control->GetClsid(), CLSID_TestControl));
  EXPECT_EQ(monitor->GetKind(), kFunctionApplication);
  EXPECT_NE(dynamic_cast<CDtmApplicationWrapper*>(monitor->GetGuiWrapper()), nullptr);
  EXPECT_EQ(store->GetKind(), kFunctionWithoutUi);
  EXPECT_NE(dynamic_cast<CDtmFunctionWrapper*>(store->GetGuiWrapper()), nullptr);
  EXPECT_EQ(configuration->GetMaxOpenInstances(), 1);

  // Without the ActiveX information and the application interface a function cannot be bound.
  BoundFunctions bare([](IUnknown* dtm) {
    SetAnswer(dtm, u"NoActiveXInformation", 1);
    SetAnswer(dtm, u"NoApplication", 1);
  });
  EXPECT_EQ(bare.Leaf(102)->GetKind(), kFunctionWithoutUi);
  EXPECT_EQ(bare.Leaf(102)->GetGuiWrapper(), nullptr);
  EXPECT_FALSE(bare.Leaf(102)->BindToDtm(bare.dtm, &bare.frame.events, bare.wrapper.get()));
  CStdStr<WCHAR> invokeId;
  EXPECT_FALSE(bare.Leaf(102)->OpenDefault(invokeId));
  // A function without user interface is still bound.
  EXPECT_EQ(bare.Leaf(7)->GetKind(), kFunctionWithoutUi);
  EXPECT_NE(bare.Leaf(7)->GetGuiWrapper(), nullptr);

  // A DTM may allow more instances of a control function.
  BoundFunctions wide([](IUnknown* dtm) { SetAnswer(dtm, u"MaxInstances", 3); });
  EXPECT_EQ(wide.Leaf(0x2000000)->GetMaxOpenInstances(), 3);
  EXPECT_EQ(wide.Leaf(102)->GetMaxOpenInstances(), 1);
}

TEST(FunctionsOpening, WithinTheLimitInstancesOpenBeyondItTheFirstIsActivated) {
  BoundFunctions bound([](IUnknown* dtm) { SetAnswer(dtm, u"MaxInstances", 2); });
  CDtmFunctionLeaf* configuration = bound.Leaf(0x2000000);
  CStdStr<WCHAR> first, second, given = u"0000000A-0000-0000-0000-00000000000B", again;
  ASSERT_TRUE(configuration->OpenDefault(first));
  EXPECT_EQ(first.size(), 36u);
  ASSERT_TRUE(configuration->Open(0, nullptr, given));
  EXPECT_EQ(given, u"0000000A-0000-0000-0000-00000000000B");  // the caller's invoke id is taken
  ASSERT_EQ(configuration->GetOpenInstances().size(), 2u);
  ASSERT_EQ(bound.frame.host.sites.size(), 2u);
  // Beyond the limit the standard function activates its first instance with the value.
  again.clear();
  ASSERT_TRUE(configuration->Open(5, nullptr, again));
  EXPECT_EQ(again, first);
  EXPECT_EQ(bound.frame.host.sites[0]->activations, 1);
  EXPECT_EQ(LogLines(bound.frame.host.sites[0]->control).back(), u"SetValue 5");
  EXPECT_EQ(configuration->GetOpenInstances().size(), 2u);
  // An instance whose window is exempt does not count.
  bound.frame.host.sites[1]->exempt = 1;
  ASSERT_TRUE(configuration->OpenDefault(second));
  EXPECT_NE(second, first);
  EXPECT_EQ(configuration->GetOpenInstances().size(), 3u);
  EXPECT_EQ(LogLines(bound.frame.host.sites[2]->control)[0], u"Init 33554432 " + second);

  // Forwarding and asking go to the instance of the invoke id, and to the last one opened.
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = 9;
  EXPECT_TRUE(configuration->ForwardToInstance(given, value));
  EXPECT_EQ(bound.frame.host.log.back(), u"Operation4 " + given + u" 9");
  EXPECT_TRUE(configuration->ForwardToInstance(u"nobody", value));  // nothing to forward to
  SetAnswer(bound.frame.host.sites[2]->control, u"Query", 42);
  LONG answer = 0;
  EXPECT_TRUE(configuration->QueryLastInstance(&answer));
  EXPECT_EQ(answer, 42);
  EXPECT_TRUE(configuration->CanCloseAll());
  bound.frame.host.sites[1]->canClose = 0;
  EXPECT_FALSE(bound.functions->CanCloseAll());

  // Closing by invoke id, then all.
  EXPECT_TRUE(configuration->CloseInstance(given));
  EXPECT_EQ(configuration->GetOpenInstances().size(), 2u);
  EXPECT_FALSE(configuration->CloseInstance(given));
  // Every function closes its instances; one without user interface has none and answers false, and so
  // does the whole document.
  EXPECT_FALSE(bound.functions->CloseAll());
  EXPECT_TRUE(configuration->GetOpenInstances().empty());
  EXPECT_TRUE(configuration->CloseAll());
  EXPECT_TRUE(bound.frame.host.sites.empty());
}

TEST(FunctionsOpening, AFunctionActivatesItsLastInstanceAndAFunctionWithoutUiWaitsForItsEnd) {
  BoundFunctions bound;
  CDtmFunctionLeaf* monitor = bound.Leaf(102);
  CStdStr<WCHAR> invokeId;
  ASSERT_TRUE(monitor->OpenDefault(invokeId));
  EXPECT_EQ(LogLines(bound.dtm).back(), u"StartApplication 102 Controller Monitor " + invokeId);
  // Beyond the limit an application instance cannot be activated.
  CStdStr<WCHAR> second;
  EXPECT_FALSE(monitor->OpenDefault(second));
  EXPECT_EQ(monitor->GetOpenInstances().size(), 1u);
  // The DTM ends the application: the instance stops running (and may be opened again by the frame).
  bound.frame.events.RaiseApplicationClosed(true, invokeId);
  EXPECT_FALSE(static_cast<CDtmApplicationWrapper*>(monitor->GetOpenInstances()[0].get())->IsRunning());

  // A function without user interface: the DTM runs it and reports its end; no instance stays open.
  CDtmFunctionLeaf* store = bound.Leaf(7);
  ClearLog(bound.dtm);
  EXPECT_TRUE(store->OpenDefault(invokeId));
  EXPECT_TRUE(store->GetOpenInstances().empty());
  EXPECT_EQ(LogLines(bound.dtm).size(), 1u);
  SetAnswer(bound.dtm, u"FunctionSucceeds", 0);
  EXPECT_FALSE(store->OpenDefault(invokeId));  // the DTM reported the function failed
  EXPECT_TRUE(store->CloseInstance(u"anything"));
  EXPECT_FALSE(store->CloseAll());
}

TEST(FunctionsMerging, ANewDocumentChangesTheDefinitionAndWithdrawnFunctionsClose) {
  BoundFunctions bound;
  CDtmFunctionLeaf* configuration = bound.Leaf(0x2000000);
  CDtmFunctionLeaf* monitor = bound.Leaf(102);
  CStdStr<WCHAR> control, application;
  ASSERT_TRUE(configuration->OpenDefault(control));
  ASSERT_TRUE(monitor->OpenDefault(application));
  std::u16string text = ReadData("functions_korvel.xml");
  // The monitor is renamed and disabled; the configuration gets a second instance allowed.
  text.replace(text.find(u"Controller Monitor"), 18, u"Monitor");
  const std::size_t monitorStatus = text.find(u"enabled=\"1\"", text.find(u"controllerMonitor"));
  text.replace(monitorStatus, 11, u"enabled=\"0\"");
  auto fresh = Parse(text);
  EXPECT_TRUE(bound.functions->MergeFrom(fresh.get()));
  EXPECT_EQ(monitor->GetDisplayText(), u"Monitor");
  EXPECT_EQ(monitor->GetStatus()->m_nEnabled, 0);
  EXPECT_TRUE(monitor->GetOpenInstances().empty());
  EXPECT_EQ(LogLines(bound.dtm).back(), u"ExitApplication " + application);
  EXPECT_EQ(configuration->GetOpenInstances().size(), 1u);  // still enabled: kept open
  EXPECT_EQ(monitor->GetKind(), kFunctionApplication);      // the binding stays

  // A function the new document lacks, or has as another kind, is not merged.
  auto other = Parse(u"<FDT><Functions><StandardFunction functionId=\"102\"/></Functions></FDT>");
  EXPECT_FALSE(monitor->MergeFrom(other.get()));
  EXPECT_FALSE(configuration->MergeFrom(other.get()));
  EXPECT_FALSE(bound.functions->MergeFrom(other.get()));
  EXPECT_FALSE(bound.functions->MergeFrom(nullptr));
}

TEST(FunctionCalls, TheFramesCallIsResolvedByTheDtmSide) {
  auto functions = Parse(ReadData("functions_foreign.xml"));
  struct Case {
    LONG id;
    const char16_t* expected;
  } cases[] = {
      {21,
       u"<FDT xmlns:func=\"x-schema:DTMFunctionsSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\n"
       u"\t<FDTFunctionCall fdt:nodeId=\"f1\" func:functionId=\"21\"/>\n</FDT>\n\n"},
      {31,
       u"<FDT xmlns:func=\"x-schema:DTMFunctionsSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\n"
       u"\t<FDTFunctionCall func:functionId=\"31\"/>\n</FDT>\n\n"},
  };
  for (const Case& c : cases) {
    BSTR call = nullptr;
    ASSERT_TRUE(functions->FindByFunctionId(c.id)->WriteFunctionCall(&call));
    EXPECT_EQ(std::u16string(call, SysStringLen(call)), c.expected);
    auto dtmSide = std::make_unique<CDtmFunctionCallImpl>();
    ASSERT_TRUE(ParseXmlFromText(call, dtmSide.get()));
    LONG id = 0;
    ASSERT_TRUE(dtmSide->GetFunctionId(&id));
    EXPECT_EQ(id, c.id);
    auto frameSide = std::make_unique<CDtmFunctionCall>();
    ASSERT_TRUE(ParseXmlFromText(call, frameSide.get()));
    EXPECT_EQ(frameSide->GetFunctionId(), c.id);
    SysFreeString(call);
  }
  EXPECT_FALSE(functions->FindByFunctionId(21)->WriteFunctionCall(nullptr));
  EXPECT_FALSE(functions->WriteFunctionCall(nullptr));

  auto call = std::make_unique<CDtmFunctionCall>();
  ASSERT_TRUE(
      ParseXmlFromText(u"<FDT><FDTFunctionCall fdt:nodeId=\"n\" func:functionId=\"8\" "
                       u"ops:operationPhase=\"engineering\"><appId:ApplicationId "
                       u"appId:ApplicationId=\"fdtObserve\"/></FDTFunctionCall></FDT>",
                       call.get()));
  EXPECT_EQ(call->GetNodeId(), u"n");
  EXPECT_EQ(call->GetOperationPhase(), u"engineering");
  ASSERT_NE(call->GetApplicationId(), nullptr);
  EXPECT_EQ(call->GetApplicationId()->m_nValue, 8);
}

TEST(FunctionCalls, ACallTextOpensTheFunctionItNames) {
  BoundFunctions bound;
  CStdStr<WCHAR> invokeId;
  EXPECT_TRUE(
      OpenFunctionFromCall(bound.functions.get(), u"<FDT><FDTFunctionCall func:functionId=\"102\"/></FDT>", invokeId));
  EXPECT_EQ(LogLines(bound.dtm).back(), u"StartApplication 102 Controller Monitor " + invokeId);
  EXPECT_FALSE(
      OpenFunctionFromCall(bound.functions.get(), u"<FDT><FDTFunctionCall func:functionId=\"99\"/></FDT>", invokeId));
  EXPECT_FALSE(OpenFunctionFromCall(bound.functions.get(), u"<FDT><FDTFunctionCall", invokeId));
  EXPECT_FALSE(OpenFunctionFromCall(nullptr, u"<FDT/>", invokeId));
}

TEST(FunctionsTree, GroupsAndFunctionsFillATreeControl) {
  korvel::uitest::EnsureApplication();
  std::u16string text = ReadData("functions_foreign.xml");
  const std::u16string longName(120, u'x');
  text.replace(text.find(u"fdt:name=\"trend\""), 16, u"fdt:name=\"" + longName + u"\"");
  auto functions = Parse(text);
  CWnd parent;
  ASSERT_TRUE(parent.Create(nullptr, u"tree", WS_POPUP, CRect(0, 0, 220, 220), nullptr, 0));
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 1));
  EXPECT_FALSE(functions->FillTree(nullptr, nullptr, false));
  ASSERT_TRUE(functions->FillTree(&tree, nullptr, false));
  // The members stand at the root, each group with its own members below it.
  std::vector<std::u16string> roots;
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
    roots.push_back(tree.GetItemText(item));
  }
  EXPECT_EQ(roots,
            (std::vector<std::u16string>{u"Standard", u"Tools", u"Online Parameters", std::u16string(99, u'x'), u""}));
  HTREEITEM tools = tree.GetNextSiblingItem(tree.GetRootItem());
  EXPECT_EQ(tree.GetItemData(tools), 0u);
  HTREEITEM deep = tree.GetChildItem(tools);
  EXPECT_EQ(tree.GetItemText(deep), u"Deep");
  EXPECT_EQ(tree.GetItemText(tree.GetChildItem(deep)), u"deeper");
  HTREEITEM calibrate = tree.GetNextSiblingItem(deep);
  EXPECT_EQ(tree.GetItemData(calibrate), reinterpret_cast<DWORD_PTR>(functions->FindByFunctionId(31)));
  parent.DestroyWindow();
}

TEST(FunctionsIcons, IconsComeFromTheDtmsModuleFile) {
  BoundFunctions bound;
  CDtmFunctionLeaf* monitor = bound.Leaf(102);
  // The test server carries the library's icons: 11003 is the monitor's.
  HICON icon = monitor->LoadIcon(16, 16);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(korvel::ui::IconImage(icon), korvel::ui::IconImage(korvel::ui::LoadSharedIcon(nullptr, 11003, 16, 16)));
  // A standard function first asks its control wrapper, which knows no toolbox entry of the class.
  EXPECT_EQ(bound.Leaf(0x2000000)->LoadIcon(16, 16), korvel::ui::LoadSharedIcon(nullptr, 11002, 16, 16));
  // No resource id, a text that is no number, a module that is no such file: no icon.
  EXPECT_EQ(bound.Leaf(7)->LoadIcon(16, 16), nullptr);
  monitor->GetIcon()->m_sResourceId = u"11003x";
  EXPECT_EQ(monitor->LoadIcon(16, 16), nullptr);
  monitor->GetIcon()->m_sResourceId = u"11003";
  SetText(bound.dtm, u"ModulePath", u"/proc/self/status");
  EXPECT_EQ(monitor->LoadIcon(16, 16), nullptr);
}

}  // namespace
