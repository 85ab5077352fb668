#include "fdt/documents/DtmXmlControlData.h"

#include "common/XmlReader.h"

namespace {

// The document printed as UTF-8 into a new stream; null when printing fails.
std::unique_ptr<std::stringstream> Print(XML_PARSER& document) {
  CStdStr<WCHAR> text;
  if (!document.GetXmlText(text)) return nullptr;
  auto stream = std::make_unique<std::stringstream>();
  *stream << WideToUtf8(text);
  return stream;
}

// A new stream with a copy of the source's content (an empty one without source).
std::unique_ptr<std::stringstream> CopyOf(std::stringstream* source) {
  auto copy = std::make_unique<std::stringstream>();
  if (source != nullptr && !CPersistenceData::CopyStream(source, copy.get()))
    copy = std::make_unique<std::stringstream>();
  return copy;
}

// The invoke identifier that a control text holds.
bool ReadInvokeIdOf(std::stringstream& control, CStdStr<WCHAR>& invokeId) {
  control.clear();
  control.seekg(0);
  CXmlReader reader;
  if (!reader.LoadStream(&control)) return false;
  reader.GotoRootElement();
  return reader.ReadElementText(u"InvokeId", 0, invokeId);
}

}  // namespace

CDtmXmlControlData::CDtmXmlControlData()
    : m_pControl(std::make_unique<std::stringstream>()), m_pConfiguration(std::make_unique<std::stringstream>()) {}

CDtmXmlControlData& CDtmXmlControlData::operator=(const CDtmXmlControlData& source) {
  if (this == &source) return *this;
  m_pControl = CopyOf(source.m_pControl.get());
  m_pConfiguration = CopyOf(source.m_pConfiguration.get());
  return *this;
}

std::unique_ptr<CDtmXmlControlData> CDtmXmlControlData::Create(const CDtmXmlControlData& source) {
  auto data = std::make_unique<CDtmXmlControlData>();
  *data = source;
  return data;
}

bool CDtmXmlControlData::ReadInvokeId() { return m_pControl && ReadInvokeIdOf(*m_pControl, m_sInvokeId); }

bool CDtmXmlControlData::LoadFromConfiguration(CXmlReader* reader) {
  if (reader == nullptr || reader->GetDocument() == nullptr) return false;
  XML_PARSER* source = reader->GetDocument();
  CXmlReader scratch;
  XML_PARSER* copy = scratch.GetDocument();
  if (!copy->ImportNodeAtPath(source, u"/Control", 0, u"/")) return false;
  if (!copy->RemoveNodeAtPath(u"/Control/Configuration")) return false;
  std::unique_ptr<std::stringstream> control = Print(*copy);
  if (!control) return false;
  copy->Clear();
  if (!copy->ImportNodeAtPath(source, u"/Control/Configuration", 0, u"/")) return false;
  std::unique_ptr<std::stringstream> configuration = Print(*copy);
  if (!configuration) return false;
  CStdStr<WCHAR> invokeId;
  if (!ReadInvokeIdOf(*control, invokeId)) return false;
  m_pControl = std::move(control);
  m_pConfiguration = std::move(configuration);
  m_sInvokeId = invokeId;
  return true;
}

bool CDtmXmlControlData::SaveToConfiguration(CXmlReader* reader) {
  if (reader == nullptr || !m_pControl || !m_pConfiguration) return false;
  m_pControl->clear();
  m_pControl->seekg(0);
  m_pConfiguration->clear();
  m_pConfiguration->seekg(0);
  CXmlReader configuration;
  if (!reader->LoadStream(m_pControl.get()) || !configuration.LoadStream(m_pConfiguration.get())) return false;
  return reader->GetDocument()->ImportNodeAtPath(configuration.GetDocument(), u"/Configuration", 0, u"/Control");
}
