// The device DTM's functions as the frame reaches them through the DTM object: the functions document, the
// controls of the control functions, and an invocation refused while no firmware is adjusted.
#include <gtest/gtest.h>

#include "ModuleTestRig.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "platform/com/guid.h"

namespace module_tests {
namespace {

std::u16string Call(int functionId) {
  const std::string id = std::to_string(functionId);
  return u"<FDT><FDTFunctionCall func:functionId=\"" + std::u16string(id.begin(), id.end()) + u"\"/></FDT>";
}

TEST_F(DtmObject, TheFrameListsOpensAndInvokesTheFunctions) {
  Drive(7);
  if (HasFatalFailure()) return;
  BSTR functions = nullptr;
  ASSERT_EQ(dtm_->GetFunctions(nullptr, &functions), S_OK);
  const std::u16string document = Take(functions);
  EXPECT_NE(document.find(u"fdt:name=\"diagnostics\" help=\"\" helpId=\"805568512\" functionId=\"205\""),
            std::u16string::npos);
  EXPECT_NE(document.find(u"<StandardFunction fdt:name=\"About Vantra Controller\" help=\"Vantra Properties\""),
            std::u16string::npos);

  // The controls the frame hosts for the control functions; the other functions have none.
  BSTR text = nullptr;
  ASSERT_EQ(As<IDtmActiveXInformation>()->GetActiveXGuid(Bstr(Call(102)), &text), S_OK);
  EXPECT_EQ(Take(text), korvel::com::GuidToString(CLSID_ControllerMonitorCtrl));
  ASSERT_EQ(As<IDtmActiveXInformation>()->GetActiveXProgId(Bstr(Call(104)), &text), S_OK);
  EXPECT_EQ(Take(text), kProgIdDataRecorderCtrl);
  ASSERT_EQ(As<IDtmActiveXInformation>()->GetActiveXGuid(Bstr(Call(7)), &text), S_OK);
  EXPECT_EQ(Take(text), u"");

  // Clear Errors needs the adjusted firmware: with no firmware adjusted the frame's request is refused with
  // the adjustment's message and nothing is reported; a control function cannot be invoked.
  korvel::common::ScriptedMessagePresenter user;
  VARIANT_BOOL result = VARIANT_TRUE;
  ASSERT_EQ(dtm_->InvokeFunctionRequest(Bstr(u"Invoke-1"), Bstr(Call(6)), &result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(user.Requests().size(), 1u);
  EXPECT_TRUE(project_.Calls(u"OnInvokedFunctionFinished").empty());
  result = VARIANT_TRUE;
  dtm_->InvokeFunctionRequest(Bstr(u"Invoke-2"), Bstr(Call(102)), &result);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_TRUE(project_.Calls(u"OnInvokedFunctionFinished").empty());

  // No control is registered: nothing to close.
  EXPECT_EQ(As<IPrivateAdjustmentServer>()->CloseAllNonValidControls(), S_OK);
}

TEST_F(DtmObject, TheDictionarysSaveRequestsAskTheControllersStateFirst) {
  // An enabled controller (statusword bit 0x0200).
  Drive(7, kObjectController + "2001/00=2:0237\n");
  if (HasFatalFailure()) return;
  korvel::common::ScriptedMessagePresenter user;
  VARIANT_BOOL result = VARIANT_FALSE;
  // The checked save without the disable-state message: true, nothing shown.
  ASSERT_EQ(As<IParameterDictionary2>()->ParameterDictionary2Request(&result, VARIANT_TRUE, VARIANT_FALSE), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  EXPECT_TRUE(user.Requests().empty());
  // With it, and the plain save and restore with messages off: false, each with the dialog.
  ASSERT_EQ(As<IParameterDictionary2>()->ParameterDictionary2Request(&result, VARIANT_TRUE, VARIANT_TRUE), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  result = VARIANT_TRUE;
  ASSERT_EQ(As<IParameterDictionary>()->SaveAllParameters(&result, VARIANT_FALSE), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  result = VARIANT_TRUE;
  ASSERT_EQ(As<IParameterDictionary>()->RestoreDefaultParameters(&result, VARIANT_FALSE), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  const auto boxes = user.Requests();
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& box : boxes) EXPECT_EQ(box.text, u"Controller is not in disable state.");
  EXPECT_EQ(As<IParameterDictionary>()->SaveAllParameters(nullptr, VARIANT_FALSE), E_FAIL);
}

}  // namespace
}  // namespace module_tests
