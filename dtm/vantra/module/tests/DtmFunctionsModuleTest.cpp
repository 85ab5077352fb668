// The device DTM's functions as the frame reaches them through the DTM object: the functions document, the
// controls of the control functions and an invocation with its end reported to the frame.
#include <gtest/gtest.h>

#include "ModuleTestRig.h"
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

  // Clear Errors runs at once and the frame hears of its end; a control function cannot be invoked.
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(dtm_->InvokeFunctionRequest(Bstr(u"Invoke-1"), Bstr(Call(6)), &result), S_OK);
  EXPECT_EQ(project_.Calls(u"OnInvokedFunctionFinished"),
            std::vector<std::u16string>{u"OnInvokedFunctionFinished Invoke-1 0"});
  result = VARIANT_TRUE;
  dtm_->InvokeFunctionRequest(Bstr(u"Invoke-2"), Bstr(Call(102)), &result);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(project_.Calls(u"OnInvokedFunctionFinished").size(), 1u);

  // No control is registered: nothing to close.
  EXPECT_EQ(As<IPrivateAdjustmentServer>()->CloseAllNonValidControls(), S_OK);
}

}  // namespace
}  // namespace module_tests
