// The FDT documents as they arrive from other DTMs, the frame and project files: the first byte picks the
// document class, the rest is its text. What loads is written again, and every text the library writes must
// load again.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/XmlReader.h"
#include "fdt/documents/CallContext.h"
#include "fdt/documents/ChannelProtocols.h"
#include "fdt/documents/DeviceIdentification.h"
#include "fdt/documents/DeviceList.h"
#include "fdt/documents/DtmInformation.h"
#include "fdt/documents/DtmXmlControlData.h"
#include "fdt/documents/ScanIdentification.h"
#include "fdt/documents/SystemTagList.h"
#include "fdt_fuzz.h"
#include "fuzz_util.h"

namespace {

using namespace korvel::fuzz;

// A written text: it must load again into a document of the same kind. The text is freed and cleared.
void Reloads(bool written, BSTR& text, XML_PARSER* document) {
  // False from a writer skips the parse, so a refused write is no failure here. The text comes by
  // reference: callers fill it in the same argument list, and it is read here, after every
  // argument has been evaluated.
  if (written && !ParseXmlFromText(text, document)) std::abort();
  SysFreeString(text);
  // Cleared because DeviceType passes the same variable to a second write.
  text = nullptr;
}

// The supported protocols a channel reads: its bus categories.
class CProtocolsReader : public XML_PARSER {
 public:
  // An element of another name is passed over, so a text without bus categories can parse and
  // leave the list empty.
  void OnNode() override {
    if (korvel::fdt::IsElement(*this, "fdt:BusCategories")) m_Categories.ReadXml(this);
  }
  CBusCategories m_Categories;
};

// The assigned copy is written, not the parsed object, so a value lost in the assignment is
// missing from the text as well. The result of the lookups is dropped: a device type without a
// match is no failure.
void DtmInformation(const std::u16string& text) {
  auto information = std::make_unique<CDtmInformation>();
  if (!ParseXmlFromText(text.c_str(), information.get())) return;
  auto copy = std::make_unique<CDtmInformation>();
  *copy = *information;
  for (const auto& deviceType : copy->GetDeviceTypes()) (void)copy->FindMatchingDeviceType(deviceType.get());
  BSTR written = nullptr;
  // The temporary document lives until the end of the full expression, so the raw pointer stays
  // valid throughout the call.
  Reloads(copy->GetXml(&written), written, std::make_unique<CDtmInformation>().get());
}

void DeviceType(const std::u16string& text) {
  auto deviceType = std::make_unique<CDtmDeviceType>();
  if (!ParseXmlFromText(text.c_str(), deviceType.get())) return;
  const auto clone = deviceType->Clone();
  // A clone must match its source. Both texts below are then written from the clone.
  if (!CDtmDeviceType::Matches(deviceType.get(), clone.get())) std::abort();
  BSTR written = nullptr;
  Reloads(clone->GetInitXml(&written), written, std::make_unique<CDtmDeviceType>().get());
  Reloads(clone->GetTypeRequestXml(&written), written, std::make_unique<CDtmDeviceType>().get());
}

void DeviceIdentifications(const std::u16string& text) {
  auto identifications = std::make_unique<CDeviceIdentifications>();
  if (!ParseXmlFromText(text.c_str(), identifications.get())) return;
  auto copy = std::make_unique<CDeviceIdentifications>();
  identifications->CopyTo(copy.get());
  // The sizes are compared, not the contents.
  if (copy->GetIdentifications().size() != identifications->GetIdentifications().size()) std::abort();
}

void SupportedProtocols(const std::u16string& text) {
  auto reader = std::make_unique<CProtocolsReader>();
  if (!ParseXmlFromText(text.c_str(), reader.get())) return;
  CFdtChannelProtocolsImpl protocols;
  for (const auto& category : reader->m_Categories.GetCategories()) {
    // The category is copied, so the new protocol does not point into the reader's list.
    protocols.Add(new CFdtChannelProtocolImpl(new CBusCategory(*category), new CFdtChannelParametersImpl));
  }
  BSTR written = nullptr;
  Reloads(protocols.GetXml(&written), written, std::make_unique<CProtocolsReader>().get());
  // Index 0 needs this test, since a document may parse without giving a category. The parameters
  // text is read by the plain parser, so this checks that it parses, not what it holds.
  if (!protocols.GetProtocols().empty()) {
    Reloads(protocols.GetParameters(u"", protocols.GetProtocols()[0]->GetBusCategory()->GetBusCategory(), &written),
            written, std::make_unique<XML_PARSER>().get());
  }
}

// The same text is tried as a list and then as a single identification; a refusal by the first
// does not stop the second.
void ScanIdentifications(const std::u16string& text) {
  auto list = std::make_unique<CScanIdentifications>();
  if (ParseXmlFromText(text.c_str(), list.get())) {
    BSTR written = nullptr;
    Reloads(list->GetXml(&written), written, std::make_unique<CScanIdentifications>().get());
  }
  auto single = std::make_unique<CScanIdentification>();
  if (ParseXmlFromText(text.c_str(), single.get())) {
    BSTR written = nullptr;
    Reloads(single->GetXml(&written), written, std::make_unique<CScanIdentification>().get());
  }
}

void DeviceList(const std::u16string& text) {
  // Both loads go into one object, so the second one meets whatever the first left behind, even
  // after a refusal.
  auto list = std::make_unique<CDeviceList>();
  (void)list->Load(text.c_str());
  (void)list->Load(text.c_str());
}

void ControlData(const std::u16string& text) {
  CXmlReader reader;
  if (!ParseXmlFromText(text.c_str(), reader.GetDocument())) return;
  CDtmXmlControlData data;
  if (!data.LoadFromConfiguration(&reader)) return;
  // Once the data has loaded, its copy must save, and the saved reader must load again. That
  // reader is handed over directly, with no text in between, and the values are not compared.
  const auto copy = CDtmXmlControlData::Create(data);
  CXmlReader saved;
  if (!copy->SaveToConfiguration(&saved)) std::abort();
  CDtmXmlControlData reloaded;
  if (!reloaded.LoadFromConfiguration(&saved)) std::abort();
}

void SystemTagList(const std::u16string& text) {
  auto list = std::make_unique<CDtmSystemTagList>();
  if (!ParseXmlFromText(text.c_str(), list.get())) return;
  std::vector<CStdStr<WCHAR>> tags;
  if (list->GetChildList() != nullptr) (void)list->GetChildList()->GetSystemTags(&tags);
  // The channel references of every element that holds them.
  CChannelReferences references;
  // The references are read through the same parser object, so it is put on the root before they
  // are looked for.
  list->GotoRootElement();
  (void)references.ReadXml(list.get());
}

// The context documents are only written: their values come from the text, and what is written must load.
void ContextDocument(bool userInformation, const std::u16string& text) {
  BSTR written = nullptr;
  if (userInformation) {
    CUserInformation user;
    // The first character also picks the level, 0 to 5: 'A' is 65 and gives 5, while an empty text
    // gives 0.
    user.SetUserLevel(text.empty() ? 0 : static_cast<LONG>(text[0] % 6));
    // Rounded down, so five characters give two to the project name and three to the user name.
    // The names can hold markup characters, which the writer has to cope with for the text to load
    // again.
    const std::size_t half = text.size() / 2;
    user.SetProjectName(text.substr(0, half));
    user.SetUserName(text.substr(half));
    Reloads(user.GetXml(&written), written, std::make_unique<XML_PARSER>().get());
  } else {
    COperationPhase phase;
    // The phase runs from 0 to 4, so 'A' gives 0 here.
    phase.SetPhase(text.empty() ? 0 : static_cast<LONG>(text[0] % 5));
    Reloads(phase.GetXml(&written), written, std::make_unique<XML_PARSER>().get());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no kind to pick, and size - 1 would wrap around. A single byte
  // is enough and gives an empty text.
  if (size == 0) return 0;
  const std::u16string text = Wide(data + 1, size - 1);
  // The remainder maps any byte value to a kind below the count.
  switch (data[0] % kFdtDocumentKinds) {
    case kDtmInformation: DtmInformation(text); break;
    case kDeviceType: DeviceType(text); break;
    case kDeviceIdentifications: DeviceIdentifications(text); break;
    case kSupportedProtocols: SupportedProtocols(text); break;
    case kScanIdentifications: ScanIdentifications(text); break;
    case kDeviceList: DeviceList(text); break;
    case kControlData: ControlData(text); break;
    case kSystemTagList: SystemTagList(text); break;
    case kOperationPhase: ContextDocument(false, text); break;
    case kUserInformation: ContextDocument(true, text); break;
  }
  // Refused texts end here too; a broken expectation is reported by the abort calls, not by the
  // return value.
  return 0;
}
