#include "fdt/documents/DeviceList.h"

void CDevice::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr || !korvel::fdt::IsElement(*parser, "Device")) return;
  korvel::fdt::ReadAttribute(*parser, u"fdt:systemTag", m_sSystemTag);
  korvel::fdt::WithFirstChild(*parser, u"BusAddressList", [&] {
    korvel::fdt::WithFirstChild(*parser, u"BusAddress",
                                [&] { korvel::fdt::ReadAttribute(*parser, u"fdt:busAddress", m_sBusAddress); });
  });
}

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
  m_Devices.clear();
  if (!ParseXmlFromText(text, this)) {
    m_Devices = std::move(previous);
    return false;
  }
  return true;
}

// Defined here, so that creating a document never clears its parser's memory block first.
CDeviceList::CDeviceList() = default;
