// The texts the DTM core reads from other DTMs and from the frame: the first byte picks which, the rest is
// the text. A child's DTM parameters document; a device list whose addresses are name=value pairs of
// decimal numbers; a function call naming a function of the DTM; the "Parameters" element of a stored
// configuration, whose values must be written and read back the same.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/XmlReader.h"
#include "dtm/core/DtmParameters.h"
#include "dtm/core/PrivateParameters.h"
#include "fdt/documents/DeviceList.h"
#include "fdt/documents/StringTokenizer.h"
#include "fdt/wrappers/DtmSideFunctions.h"
#include "fuzz_util.h"

namespace {

using namespace korvel::fuzz;

enum Kind : unsigned char { kChildParameters, kDeviceList, kFunctionCall, kPrivateParameters, kKinds };

void ChildParameters(const std::u16string& text) {
  auto parameters = std::make_unique<CDtmParameters>();
  if (!ParseXmlFromText(text.c_str(), parameters.get())) return;
  if (parameters->GetStorageState() < 0 || parameters->GetStorageState() > 1) std::abort();
  if (parameters->GetDataSetState() < 0 || parameters->GetDataSetState() > 3) std::abort();
  std::vector<CBusCategory*> categories;
  if (parameters->GetDeviceType()->GetBusCategories()) {
    (void)parameters->GetDeviceType()->GetBusCategories()->CopyTo(&categories, true);
  }
  for (CBusCategory* category : categories) delete category;
}

void DeviceList(const std::u16string& text) {
  auto list = std::make_unique<CDeviceList>();
  if (!list->Load(text.c_str())) return;
  for (const auto& device : list->GetDevices()) {
    std::vector<CStdStr<WCHAR>> names, values;
    if (!SplitNameValuePairs(device->GetBusAddress(), names, values)) {
      if (!names.empty() || !values.empty()) std::abort();
      continue;
    }
    if (names.size() != values.size()) std::abort();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i].empty()) std::abort();
      std::int64_t number = 0;
      if (korvel::dtm::ParseDecimal(values[i], INT32_MIN, INT32_MAX, number) &&
          (number < INT32_MIN || number > INT32_MAX)) {
        std::abort();
      }
    }
  }
}

void FunctionCall(const std::u16string& text) {
  static const std::unique_ptr<CDtmFunctionsImpl> root = [] {
    auto group = std::make_unique<CDtmFunctionsImpl>();
    for (LONG id : {0, 1, 7, -5, 2147483647}) {
      auto* function = new CDtmStandardFunctionImpl();
      function->SetFunctionId(id);
      group->Add(function);
    }
    return group;
  }();
  CDtmFunctionBaseImpl* found = FindByFunctionCall(root.get(), text.c_str());
  if (found == nullptr) return;
  CDtmFunctionCallImpl call;
  LONG id = 0, foundId = 1;
  if (!ParseXmlFromText(text.c_str(), &call) || !call.GetFunctionId(&id) || !found->GetFunctionId(&foundId) ||
      id != foundId) {
    std::abort();
  }
}

VARIANT Of(VARTYPE type) {
  VARIANT value;
  VariantInit(&value);
  value.vt = type;
  if (type == VT_BSTR) value.bstrVal = SysAllocString(u"");
  return value;
}

// A manager with one persistent entry of every type the element knows, and one it does not.
std::unique_ptr<CDtmPrivateParameterManager> Manager() {
  auto manager = std::make_unique<CDtmPrivateParameterManager>();
  const std::pair<const char16_t*, VARTYPE> entries[] = {
      {u"I1", VT_I1},   {u"I2", VT_I2},   {u"I4", VT_I4},     {u"Int", VT_INT}, {u"Bool", VT_BOOL}, {u"UI1", VT_UI1},
      {u"UI2", VT_UI2}, {u"UI4", VT_UI4}, {u"UInt", VT_UINT}, {u"R4", VT_R4},   {u"Text", VT_BSTR}, {u"Double", VT_R8},
  };
  for (const auto& [name, type] : entries) {
    VARIANT value = Of(type);
    manager->Add(name, value, true);
    VariantClear(&value);
  }
  return manager;
}

void PrivateParameters(const std::string& text) {
  auto reader = std::make_unique<CXmlReader>();
  if (!reader->LoadFromMemory(text.data(), static_cast<int>(text.size()))) return;
  reader->GotoRootElement();
  auto manager = Manager();
  (void)manager->Load(reader.get());
  // What was loaded is written and read back unchanged (the reals through their six decimals).
  auto writer = std::make_unique<CXmlReader>();
  writer->AddDeclaration();
  writer->AddElement(u"Settings");
  (void)manager->Save(writer.get());
  writer->GetDocument()->GotoRootElement();
  auto again = Manager();
  (void)again->Load(writer.get());
  auto check = std::make_unique<CXmlReader>();
  check->AddDeclaration();
  check->AddElement(u"Settings");
  (void)again->Save(check.get());
  CStdStr<WCHAR> first, second;
  writer->GetDocument()->GetXmlText(first);
  check->GetDocument()->GetXmlText(second);
  if (first != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::u16string text = Wide(data + 1, size - 1);
  switch (data[0] % kKinds) {
    case kChildParameters: ChildParameters(text); break;
    case kDeviceList: DeviceList(text); break;
    case kFunctionCall: FunctionCall(text); break;
    case kPrivateParameters: PrivateParameters(std::string(Text(data + 1, size - 1))); break;
  }
  return 0;
}
