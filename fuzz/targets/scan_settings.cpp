// The stored scanning settings of a channel: the element "NetworkScanning" read into a setting tree of a
// channel, written again, and read back into a fresh tree. The stored text decides nothing about the
// tree's shape; whatever it holds, writing a tree read from a written form gives that form again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/XmlReader.h"
#include "dtm/core/scanning/CommSettingTree.h"
#include "fuzz_util.h"

namespace {

void FillTree(CCommSettingTree& tree) {
  CPortSetting* usb = tree.AddProtocolStack(u"KORVEL SERIAL V2")->AddInterface(u"USB")->AddPort(u"USB0");
  usb->AddTransferRate(1000000, 500);
  CInterfaceSetting* can = tree.AddProtocolStack(u"CANopen")->AddInterface(u"USB");
  for (const char16_t* port : {u"USB0", u"USB1"}) {
    CPortSetting* node = can->AddPort(port);
    for (std::int32_t rate : {-1, 1000000, 500000, 125000}) node->AddTransferRate(rate, 100);
  }
}

std::u16string Written(const CNetworkScanningSetting& setting) {
  CXmlReader writer;
  if (!writer.AddElement(u"NetworkScanning") || !setting.WriteXml(&writer)) std::abort();
  CStdStr<WCHAR> text;
  writer.GetDocument()->GetXmlText(text);
  return text;
}

// Reads `xml` into a setting over a fresh tree; false when the text is no document.
bool ReadInto(CNetworkScanningSetting& setting, const CStdStr<char>& xml) {
  FillTree(*setting.GetTree());
  CXmlReader reader;
  if (!reader.GetDocument()->ParseText(xml)) return false;
  reader.GotoRootElement();
  if (!setting.ReadXml(&reader)) std::abort();
  return true;
}

CStdStr<char> Narrow(const std::u16string& text) { return CStdStr<char>(korvel::text::Utf16ToUtf8(text)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CNetworkScanningSetting stored;
  if (!ReadInto(stored, CStdStr<char>(std::string(korvel::fuzz::Text(data, size))))) return 0;
  CNetworkScanningSetting once;
  if (!ReadInto(once, Narrow(Written(stored)))) std::abort();
  const std::u16string form = Written(once);
  CNetworkScanningSetting twice;
  if (!ReadInto(twice, Narrow(form)) || Written(twice) != form) std::abort();
  return 0;
}
