// A DTM's functions document and the function-call texts that name its functions, as they arrive from DTMs
// and from the frame: the first byte picks which, the rest is the text. Every function the document holds
// writes a call that both sides read back to its id, and that id finds a function of the document again.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fdt/documents/FdtXml.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/DtmSideFunctions.h"
#include "fdt/wrappers/FunctionText.h"
#include "fdt_fuzz.h"
#include "fuzz_util.h"

namespace {

using namespace korvel::fuzz;

std::unique_ptr<CDtmFunctions> Parse(const std::u16string& text) {
  auto functions = std::make_unique<CDtmFunctions>();
  BSTR bstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  const bool parsed = functions->ParseText(bstr);
  SysFreeString(bstr);
  return parsed ? std::move(functions) : nullptr;
}

// The members of a group and of the groups below it, depth first.
void CollectAll(CDtmFunctionBase* group, std::vector<CDtmFunctionBase*>& all) {
  std::vector<CDtmFunctionBase*> members;
  if (!group->CollectMembers(&members)) return;
  for (CDtmFunctionBase* member : members) {
    all.push_back(member);
    if (member->IsGroup()) CollectAll(member, all);
  }
}

// The call text must name `id` for the frame's reader and the DTM's.
void CallNames(const WCHAR* call, LONG id) {
  CDtmFunctionCall frameSide;
  if (!ParseXmlFromText(call, &frameSide) || frameSide.GetFunctionId() != id) std::abort();
  CDtmFunctionCallImpl dtmSide;
  LONG read = 0;
  if (!ParseXmlFromText(call, &dtmSide) || !dtmSide.GetFunctionId(&read) || read != id) std::abort();
}

void FunctionsDocument(const std::u16string& text) {
  const auto functions = Parse(text);
  if (!functions) return;
  std::vector<CDtmFunctionBase*> all;
  CollectAll(functions.get(), all);
  for (CDtmFunctionBase* member : all) {
    (void)member->GetDisplayText();
    BSTR call = nullptr;
    if (!member->WriteFunctionCall(&call)) continue;
    CallNames(call, member->GetFunctionId());
    SysFreeString(call);
    if (functions->FindByFunctionId(member->GetFunctionId()) == nullptr) std::abort();
  }
  // A second reading of the same text merged in, as a DTM's new functions are.
  if (const auto again = Parse(text)) (void)functions->MergeFrom(again.get());
  (void)functions->CanCloseAll();
  (void)functions->CloseAll();
}

void FunctionCall(const std::u16string& text) {
  CDtmFunctionCall frameSide;
  (void)ParseXmlFromText(text.c_str(), &frameSide);
  CDtmFunctionCallImpl dtmSide;
  LONG id = 0;
  if (!ParseXmlFromText(text.c_str(), &dtmSide) || !dtmSide.GetFunctionId(&id)) return;
  // What the DTM read, written by the frame for the same node, reads back the same.
  BSTR call = nullptr;
  if (!korvel::fdt::WriteFunctionCallText(dtmSide.GetNodeId(), id, &call)) std::abort();
  CallNames(call, id);
  SysFreeString(call);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::u16string text = Wide(data + 1, size - 1);
  switch (data[0] % kFdtFunctionsKinds) {
    case kFunctionsDocument: FunctionsDocument(text); break;
    case kFunctionCall: FunctionCall(text); break;
  }
  return 0;
}
