/*
 * Reads and writes a list of devices, each a system tag with one bus address. Loading parses a
 * text with the list itself as the visitor, and each Device element met on the way becomes a new
 * entry. Writing produces the same nesting again, so a written list can be loaded back.
 */
#include "fdt/documents/DeviceList.h"

void CDevice::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr || !korvel::fdt::IsElement(*parser, "Device")) return;
  korvel::fdt::ReadAttribute(*parser, u"fdt:systemTag", m_sSystemTag);
  // The address sits two levels down, and only the first BusAddress of the first BusAddressList is
  // read. If either element is missing, the address stays unchanged.
  korvel::fdt::WithFirstChild(*parser, u"BusAddressList", [&] {
    korvel::fdt::WithFirstChild(*parser, u"BusAddress",
                                [&] { korvel::fdt::ReadAttribute(*parser, u"fdt:busAddress", m_sBusAddress); });
  });
}

bool CDevice::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"Device");
  parser->SetAttribute(u"fdt:systemTag", m_sSystemTag);
  parser->AddChildElement(u"BusAddressList");
  parser->AddChildElement(u"BusAddress");
  parser->SetAttribute(u"fdt:busAddress", m_sBusAddress);
  // Three elements were opened inside one another, so three steps lead back to the caller's
  // element. With fewer, the next device would end up nested in this one.
  korvel::fdt::ReturnToParent(*parser);
  korvel::fdt::ReturnToParent(*parser);
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

bool CDeviceList::Add(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& busAddress) {
  auto device = std::make_unique<CDevice>();
  device->Set(systemTag, busAddress);
  m_Devices.push_back(std::move(device));
  return true;
}

// An index out of range gives null. The device stays owned by the list.
CDevice* CDeviceList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_Devices[static_cast<std::size_t>(index)].get() : nullptr;
}

bool CDeviceList::WriteXml(BSTR* out) const {
  return korvel::fdt::WriteDocument(
      out, {{u"xmlns", korvel::fdt::kSchemaDeviceList}, {u"xmlns:fdt", korvel::fdt::kSchemaDataTypes}},
      [this](XML_PARSER& document) {
        document.AddChildElement(u"DeviceList");
        for (const auto& device : m_Devices) {
          if (!device->WriteXml(&document)) return false;
        }
        korvel::fdt::ReturnToParent(document);
        return true;
      });
}

// Adds to the list and never clears it; Load does that before the parser starts its visit.
void CDeviceList::OnNode() {
  if (!korvel::fdt::IsElement(*this, "Device")) return;
  auto device = std::make_unique<CDevice>();
  device->ReadXml(this);
  m_Devices.push_back(std::move(device));
}

bool CDeviceList::Load(const WCHAR* text) {
  if (text == nullptr) return false;
  // The visit fills an empty list; a text that does not parse is never visited and gets the old list back.
  korvel::fdt::OwnedList<CDevice> previous = std::move(m_Devices);
  // A list that was moved from has no guaranteed content, so it is emptied explicitly before
  // parsing.
  m_Devices.clear();
  if (!ParseXmlFromText(text, this)) {
    m_Devices = std::move(previous);
    return false;
  }
  return true;
}

// Defined here, so that creating a document never clears its parser's memory block first.
CDeviceList::CDeviceList() = default;
