#include "dtm/core/PersistenceManager.h"

#include <iostream>
#include <iterator>
#include <sstream>

#include "common/FileVersion.h"
#include "common/StreamText.h"
#include "common/XmlParser.h"
#include "common/XmlReader.h"
#include "dtm/core/DtmImpl.h"
#include "platform/system/folders.h"

const CRuntimeClass CDtmConfigurationFile::thisClass{"CDtmConfigurationFile", 0xFFFF, nullptr, nullptr};
const CRuntimeClass* CDtmConfigurationFile::GetRuntimeClass() const { return &thisClass; }
const CRuntimeClass CDtmStgConfigurationFile::thisClass{"CDtmStgConfigurationFile", 0xFFFF, nullptr,
                                                        &CDtmConfigurationFile::thisClass};
const CRuntimeClass* CDtmStgConfigurationFile::GetRuntimeClass() const { return &thisClass; }
const CRuntimeClass CDtmXmlConfigurationFile::thisClass{"CDtmXmlConfigurationFile", 0xFFFF, nullptr,
                                                        &CDtmConfigurationFile::thisClass};
const CRuntimeClass* CDtmXmlConfigurationFile::GetRuntimeClass() const { return &thisClass; }

namespace {

bool WriteAll(std::iostream& stream, const std::string& text) {
  stream.clear();
  stream.seekp(0);
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.flush();
  return static_cast<bool>(stream);
}

bool Parse(const std::string& text, XML_PARSER& document) { return !text.empty() && document.ParseText(text); }

std::string TextOf(XML_PARSER& document) {
  CStdStr<WCHAR> text;
  if (!document.GetXmlText(text)) return std::string();
  return WideToUtf8(text);
}

// The attribute of the current element, or its second spelling.
bool Attribute(XML_PARSER& document, std::u16string_view name, std::u16string_view other, CStdStr<WCHAR>& value) {
  if (document.FindAttribute(name) || document.FindAttribute(other)) {
    value = document.GetAttributeValue();
    return true;
  }
  return false;
}

}  // namespace

// --- the XML form ---------------------------------------------------------------------------------------

bool CDtmXmlConfigurationFile::ReadDocument(bool headerOnly) {
  if (!m_bRead) return true;
  if (m_pStream == nullptr) return false;
  XML_PARSER document;
  if (!Parse(korvel::common::ReadWhole(*m_pStream), document)) return false;
  XML_PARSER::Node* root = document.GotoRootElement();
  if (root == nullptr) return false;
  CStdStr<WCHAR> fileName;
  CStdStr<WCHAR> version;
  if (!Attribute(document, u"file", u"File", fileName) || !Attribute(document, u"version", u"Version", version)) {
    return false;
  }
  m_sFileName = fileName;
  m_sVersion = version;
  if (headerOnly) return true;

  XML_PARSER data;
  if (!data.ImportNode(document, u"/Configuration", 0, u"/")) return false;
  data.RemoveNodeAtPath(u"/Configuration/Controls");
  const std::string dataText = TextOf(data);
  if (dataText.empty()) return false;
  std::vector<ControlEntry> controls;
  for (int index = 0;; ++index) {
    XML_PARSER control;
    if (!control.ImportNode(document, u"/Configuration/Controls/Control", index, u"/")) break;
    ControlEntry entry;
    XML_PARSER::Node* invokeId = control.FindNodeAtPath(u"/Control/InvokeId", 0);
    if (invokeId == nullptr || control.FindNodeAtPath(u"/Control/Configuration", 0) == nullptr) return false;
    control.SelectPath(u"/Control/InvokeId", 0);
    entry.invokeId = control.GetElementText();
    entry.text = TextOf(control);
    controls.push_back(std::move(entry));
  }
  m_sConfigurationData = dataText;
  m_Controls = std::move(controls);
  return true;
}

bool CDtmXmlConfigurationFile::Read() { return ReadDocument(false); }

bool CDtmXmlConfigurationFile::ReadHeader() { return ReadDocument(true); }

bool CDtmXmlConfigurationFile::Write() {
  if (m_pStream == nullptr) return false;
  CXmlReader writer;
  if (!writer.AddDeclaration() || !writer.AddElement(u"Configuration") || !writer.SetAttribute(u"file", m_sFileName) ||
      !writer.SetAttribute(u"version", m_sVersion)) {
    return false;
  }
  XML_PARSER* document = writer.GetDocument();
  XML_PARSER data;
  if (Parse(m_sConfigurationData, data)) {
    for (const WCHAR* part : {u"/Configuration/DeviceType", u"/Configuration/DeviceTypeSettings"}) {
      if (!document->ImportNode(data, part, 0, u"/Configuration")) return false;
    }
  }
  document->SelectPath(u"/Configuration", 0);
  if (!writer.AddElement(u"Controls")) return false;
  for (const ControlEntry& entry : m_Controls) {
    XML_PARSER control;
    if (entry.invokeId.empty() || !Parse(entry.text, control)) continue;
    if (!document->ImportNode(control, u"/Control", 0, u"/Configuration/Controls")) return false;
  }
  const std::string text = TextOf(*document);
  return !text.empty() && WriteAll(*m_pStream, text);
}

const CDtmXmlConfigurationFile::ControlEntry* CDtmXmlConfigurationFile::FindControlData(
    const CStdStr<WCHAR>& invokeId) const {
  for (const ControlEntry& entry : m_Controls) {
    if (entry.invokeId == invokeId) return &entry;
  }
  return nullptr;
}

// --- the generic converters ------------------------------------------------------------------------------

bool CStgToXmlDtmConfigurationFileConverter::CanConvert(CDtmConfigurationFile& file) {
  return file.IsKindOf(&CDtmStgConfigurationFile::thisClass);
}

bool CStgToXmlDtmConfigurationFileConverter::Convert(std::unique_ptr<CDtmConfigurationFile>& /*file*/) { return false; }

bool CXmlToXmlDtmConfigurationFileConverter::CanConvert(CDtmConfigurationFile& file) {
  return file.IsKindOf(&CDtmXmlConfigurationFile::thisClass);
}

bool CXmlToXmlDtmConfigurationFileConverter::Convert(std::unique_ptr<CDtmConfigurationFile>& file) {
  return file != nullptr;
}

// --- factory ------------------------------------------------------------------------------------------

bool CDtmConfigurationFileFactory::IsXmlStream(std::iostream& stream) {
  XML_PARSER document;
  // White space alone parses, but a document has a root element.
  if (!Parse(korvel::common::ReadWhole(stream), document)) return false;
  const XML_PARSER::Node* root = document.GotoRootElement();
  return root != nullptr && root->type() == rapidxml::node_element;
}

std::unique_ptr<CDtmConfigurationFile> CDtmConfigurationFileFactory::CreateConfigurationFile(std::iostream& stream) {
  std::unique_ptr<CDtmConfigurationFile> file;
  if (IsXmlStream(stream)) {
    file = std::make_unique<CDtmXmlConfigurationFile>();
  } else {
    file = std::make_unique<CDtmStgConfigurationFile>();
  }
  file->SetStream(&stream);
  return file;
}

// --- manager ------------------------------------------------------------------------------------------

CDtmPersistenceManager::CDtmPersistenceManager() : m_pFactory(std::make_unique<CDtmConfigurationFileFactory>()) {
  AddConverter(new CStgToXmlDtmConfigurationFileConverter());
  AddConverter(new CXmlToXmlDtmConfigurationFileConverter());
}

CDtmPersistenceManager::~CDtmPersistenceManager() = default;

bool CDtmPersistenceManager::AddConverter(CDtmConfigurationFileConverter* converter) {
  std::unique_ptr<CDtmConfigurationFileConverter> owned(converter);
  if (!m_pFactory || !owned) return false;
  m_pFactory->Converters().push_back(std::move(owned));
  return true;
}

bool CDtmPersistenceManager::RemoveAllConverters() {
  if (!m_pFactory) return false;
  m_pFactory->Converters().clear();
  return true;
}

bool CDtmPersistenceManager::RunConverters(std::unique_ptr<CDtmConfigurationFile>& file) {
  auto& converters = m_pFactory->Converters();
  std::vector<bool> used(converters.size(), false);
  for (;;) {
    std::size_t chosen = converters.size();
    for (std::size_t index = 0; index < converters.size() && file; ++index) {
      if (!used[index] && converters[index]->CanConvert(*file)) {
        chosen = index;
        break;
      }
    }
    if (chosen == converters.size()) return file != nullptr;
    used[chosen] = true;
    if (!converters[chosen]->Convert(file) || !file) return false;
  }
}

bool CDtmPersistenceManager::Load(std::iostream& stream) {
  if (!m_pFactory) return false;
  std::unique_ptr<CDtmConfigurationFile> file = m_pFactory->CreateConfigurationFile(stream);
  if (!RunConverters(file)) return false;
  if (!file->IsKindOf(&CDtmXmlConfigurationFile::thisClass)) return false;
  return LoadXmlFile(static_cast<CDtmXmlConfigurationFile&>(*file));
}

bool CDtmPersistenceManager::LoadXmlFile(CDtmXmlConfigurationFile& file) {
  if (!file.Read() || file.GetConfigurationData().empty() || m_pOwner == nullptr) return false;
  XML_PARSER data;
  if (!Parse(file.GetConfigurationData(), data)) return false;
  // Every registered control finds its entry before anything of the DTM changes.
  std::vector<CStdStr<WCHAR>> invokeIds;
  if (!m_pOwner->GetControlInvokeIds(invokeIds)) return false;
  for (const CStdStr<WCHAR>& invokeId : invokeIds) {
    if (file.FindControlData(invokeId) == nullptr) return false;
  }
  CXmlReader reader(&data);
  if (!reader.GotoRootElement() || !m_pOwner->LoadDeviceType(&reader)) return false;
  m_pOwner->LoadDeviceTypeSettings(&reader);
  return true;
}

bool CDtmPersistenceManager::BuildConfigurationData(std::string& text) {
  CDtmDeviceTypeImpl* deviceType = m_pOwner != nullptr ? m_pOwner->GetDeviceTypeImpl() : nullptr;
  if (deviceType == nullptr || deviceType->GetDeviceType() == nullptr) return false;
  CXmlReader writer;
  if (!writer.AddDeclaration() || !writer.AddElement(u"Configuration")) return false;
  if (!deviceType->GetDeviceType()->WriteConfiguration(&writer)) return false;
  if (!m_pOwner->SaveDeviceTypeSettings(&writer)) return false;
  text = TextOf(*writer.GetDocument());
  return !text.empty();
}

bool CDtmPersistenceManager::Save(std::iostream& stream) {
  if (!m_pFactory || m_pOwner == nullptr) return false;
  const CStdStr<WCHAR> path = Utf8ToWide(CStdStr<char>(korvel::system::OwnModulePath()));
  if (path.empty()) return false;
  CDtmXmlConfigurationFile file;
  file.SetStream(&stream);
  file.SetHeader(GetFileVersionNumber(path), GetFileOriginalFilename(path));
  std::string data;
  if (!BuildConfigurationData(data)) return false;
  file.SetConfigurationData(data);
  // The registered controls must be listed; their entries stay empty and are not written.
  std::vector<CStdStr<WCHAR>> invokeIds;
  if (!m_pOwner->GetControlInvokeIds(invokeIds)) return false;
  return file.Write();
}
