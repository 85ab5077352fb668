#include "dtm/vantra/exchange/ExchangeReport.h"

#include <algorithm>

#include "common/MessageDialog.h"
#include "common/XmlParser.h"
#include "common/XmlReader.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/support/XmlTransform.h"
#include "platform/archive/archive.h"

namespace {

CStdStr<WCHAR> Text(unsigned id) { return CStdStr<WCHAR>(id); }

CStdStr<WCHAR> TitleOf(std::int32_t kind, std::initializer_list<unsigned> ids) {
  if (kind < 1 || kind > static_cast<std::int32_t>(ids.size())) return CStdStr<WCHAR>();
  return Text(*(ids.begin() + (kind - 1)));
}

CStdStr<WCHAR> IndexText(std::uint16_t index) {
  CStdStr<WCHAR> text;
  if (index != 0xFFFF) text.Format(u"0x%.4X", static_cast<unsigned>(index));
  return text;
}

CStdStr<WCHAR> SubIndexText(std::uint8_t subIndex) {
  CStdStr<WCHAR> text;
  if (subIndex != 0xFF) text.Format(u"0x%.2X", static_cast<unsigned>(subIndex));
  return text;
}

CStdStr<WCHAR> VersionText(std::uint16_t version, const char16_t* format = u"0x%.4X") {
  CStdStr<WCHAR> text;
  if (version != 0xFFFF) text.Format(format, static_cast<unsigned>(version));
  return text;
}

CStdStr<WCHAR> ErrorCodeText(std::int32_t code) {
  CStdStr<WCHAR> text;
  if (code != -1) text.Format(u"0x%.8X", static_cast<std::uint32_t>(code));
  return text;
}

// Writes elements below the current one; a step that fails marks the whole document as failed and the
// following steps still run.
class ReportWriter {
 public:
  explicit ReportWriter(XML_PARSER& document) : document_(document) {}

  void Open(const char16_t* name) { ok_ = document_.AddChildElement(name) && ok_; }
  void Close() { ok_ = document_.GotoParent() && ok_; }
  void Text(const char16_t* name, const CStdStr<WCHAR>& text) {
    Open(name);
    if (!text.empty()) document_.SetText(text);
    Close();
  }
  void Label(const char16_t* element, const CStdStr<WCHAR>& text) {
    Open(u"Label");
    ok_ = document_.SetAttribute(u"element", element) && ok_;
    if (!text.empty()) document_.SetText(text);
    Close();
  }
  // Labels of a section, in order: the element each labels and the string of its text.
  void Labels(std::initializer_list<std::pair<const char16_t*, unsigned>> labels) {
    for (const auto& [element, id] : labels) Label(element, CStdStr<WCHAR>(id));
  }
  // The texts of an element, in order: each element's name and its text.
  void Texts(std::initializer_list<std::pair<const char16_t*, CStdStr<WCHAR>>> texts) {
    for (const auto& [name, text] : texts) Text(name, text);
  }
  bool Ok() const { return ok_; }

 private:
  XML_PARSER& document_;
  bool ok_ = true;
};

template <typename Record>
void SortByObject(std::vector<std::unique_ptr<Record>>& records) {
  std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    return a->index != b->index ? a->index < b->index : a->subIndex < b->subIndex;
  });
}

}  // namespace

CStdStr<WCHAR> CParameterExportImportDeviceError::GetTitle() const {
  return TitleOf(kind, {IDS_EXCHANGE_ERROR_SAVING_PARAMETERS, IDS_EXCHANGE_ERROR_RESTORING_PARAMETERS});
}

CStdStr<WCHAR> CParameterExportImportFileError::GetTitle() const {
  return TitleOf(kind, {IDS_EXCHANGE_ERROR_LOADING_FILE, IDS_EXCHANGE_ERROR_STORING_FILE});
}

CStdStr<WCHAR> CParameterExportImportObjectError::GetTitle() const {
  return TitleOf(kind, {IDS_EXCHANGE_ERROR_WRITING_DEVICE, IDS_EXCHANGE_ERROR_READING_DEVICE,
                        IDS_EXCHANGE_ERROR_WRITING_FILE, IDS_EXCHANGE_ERROR_READING_FILE});
}

CStdStr<WCHAR> CParameterExportImportFileMessage::GetTitle() const {
  return TitleOf(kind, {IDS_EXCHANGE_FILE_NOT_READ, IDS_EXCHANGE_FILE_REMARKS});
}

CParameterExportImportReportHandling::CParameterExportImportReportHandling()
    : m_clock(&korvel::exchange::CurrentTime) {}
CParameterExportImportReportHandling::~CParameterExportImportReportHandling() = default;

bool CParameterExportImportReportHandling::SetHeader(const CStdStr<WCHAR>& fileText, const CStdStr<WCHAR>& deviceText,
                                                     const CStdStr<WCHAR>& title) {
  m_sFileText = fileText;
  m_sDeviceText = deviceText;
  m_sTitle = title;
  return true;
}

bool CParameterExportImportReportHandling::SetCurrentNetworkName(const CStdStr<WCHAR>& name) {
  m_sCurrentNetworkName = name;
  return true;
}

bool CParameterExportImportReportHandling::Reset() {
  m_networks.clear();
  m_pFileError.reset();
  m_pDeviceError.reset();
  return true;
}

bool CParameterExportImportReportHandling::SetDeviceError(std::int32_t kind, const CStdStr<WCHAR>& description) {
  if (m_pDeviceError) return false;
  m_pDeviceError =
      std::make_unique<CParameterExportImportDeviceError>(CParameterExportImportDeviceError{kind, description});
  return true;
}

bool CParameterExportImportReportHandling::SetFileError(std::int32_t kind, const CStdStr<WCHAR>& fileName,
                                                        const CStdStr<WCHAR>& description) {
  if (m_pFileError) return false;
  m_pFileError =
      std::make_unique<CParameterExportImportFileError>(CParameterExportImportFileError{kind, fileName, description});
  return true;
}

CParameterExportImportNetwork& CParameterExportImportReportHandling::CurrentNetwork() {
  for (auto& network : m_networks) {
    if (network->name == m_sCurrentNetworkName) return *network;
  }
  m_networks.push_back(std::make_unique<CParameterExportImportNetwork>());
  m_networks.back()->name = m_sCurrentNetworkName;
  return *m_networks.back();
}

bool CParameterExportImportReportHandling::AddObjectError(std::int32_t kind, std::uint16_t index, std::uint8_t subIndex,
                                                          const CStdStr<WCHAR>& parameterName,
                                                          const CStdStr<WCHAR>& value, std::int32_t errorCode,
                                                          const CStdStr<WCHAR>& errorDescription) {
  CParameterExportImportNetwork& network = CurrentNetwork();
  network.objectErrors.push_back(std::make_unique<CParameterExportImportObjectError>(
      CParameterExportImportObjectError{kind, index, subIndex, parameterName, value, errorCode, errorDescription}));
  SortByObject(network.objectErrors);
  return true;
}

void CParameterExportImportReportHandling::SetVersions(std::uint16_t oldVersion, std::uint16_t newVersion) {
  CParameterExportImportNetwork& network = CurrentNetwork();
  network.oldVersion = oldVersion;
  network.newVersion = newVersion;
}

bool CParameterExportImportReportHandling::AddObjectConversion(std::uint16_t index, std::uint8_t subIndex,
                                                               const CStdStr<WCHAR>& parameterName,
                                                               std::uint16_t oldVersion, std::uint16_t newVersion,
                                                               const CStdStr<WCHAR>& oldValue,
                                                               const CStdStr<WCHAR>& newValue) {
  CParameterExportImportNetwork& network = CurrentNetwork();
  auto& list = network.objectConversions;
  auto same = [&](const auto& c) { return c->index == index && c->subIndex == subIndex; };
  auto last = std::find_if(list.rbegin(), list.rend(), same);
  if (last != list.rend()) {
    (*last)->newVersion = newVersion;
    (*last)->newValue = newValue;
    if ((*last)->oldValue == (*last)->newValue) list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
    return true;
  }
  list.push_back(std::make_unique<CParameterExportImportObjectConversion>(CParameterExportImportObjectConversion{
      index, subIndex, parameterName, oldVersion, newVersion, oldValue, newValue}));
  SortByObject(list);
  return true;
}

bool CParameterExportImportReportHandling::AddRemark(const CStdStr<WCHAR>& text) {
  CurrentNetwork().remarks.push_back(text);
  return true;
}

bool CParameterExportImportReportHandling::AddFileMessage(const CParameterExportImportFileMessage& message) {
  auto& list = CurrentNetwork().fileMessages;
  const bool known = std::any_of(list.begin(), list.end(), [&](const auto& m) {
    return m->kind == message.kind && m->index == message.index && m->subIndex == message.subIndex &&
           m->place == message.place && m->text == message.text && m->fileName == message.fileName;
  });
  if (!known) list.push_back(std::make_unique<CParameterExportImportFileMessage>(message));
  return true;
}

bool CParameterExportImportReportHandling::AddDirectAddressConversion(
    const CStdStr<WCHAR>& oldName, std::uint16_t oldIndex, std::uint8_t oldSubIndex, const CStdStr<WCHAR>& oldAddress,
    const CStdStr<WCHAR>& newName, std::uint16_t newIndex, std::uint8_t newSubIndex, const CStdStr<WCHAR>& newAddress) {
  CurrentNetwork().directAddressConversions.push_back(
      std::make_unique<CParameterExportImportDirectAddressConversion>(CParameterExportImportDirectAddressConversion{
          oldName, oldAddress, oldIndex, oldSubIndex, newName, newAddress, newIndex, newSubIndex}));
  return true;
}

bool CParameterExportImportReportHandling::HasReport() const {
  if (m_pFileError || m_pDeviceError) return true;
  return std::any_of(m_networks.begin(), m_networks.end(), [](const auto& n) { return n->HasRecords(); });
}

bool CParameterExportImportReportHandling::BuildReportXml(CStdStr<WCHAR>& xml) const {
  auto document = std::make_unique<XML_PARSER>();
  CXmlReader declaration(document.get(), true);
  declaration.AddDeclaration();
  document->SetCurrentNode(&document->GetDocument());
  ReportWriter w(*document);
  const bool indexColumns = showIndexColumns == 1;

  w.Open(u"ParameterExportImportReport");
  w.Open(u"ReportHeader");
  w.Text(u"Title", m_sTitle);
  w.Open(u"Date");
  w.Label(u"Date", Text(IDS_EXCHANGE_DATE));
  w.Text(u"Value", korvel::exchange::FormatLocalTime(m_clock(), korvel::exchange::kReportDateFormat));
  w.Close();
  w.Open(u"File");
  w.Label(u"File", Text(IDS_EXCHANGE_FILE));
  w.Text(u"Value", m_sFileText);
  w.Close();
  w.Open(u"Device");
  w.Label(u"Device", Text(IDS_EXCHANGE_DEVICE));
  w.Text(u"Value", m_sDeviceText);
  w.Close();
  w.Close();
  if (m_pFileError) {
    w.Open(u"FileErrorReport");
    w.Text(u"Title", m_pFileError->GetTitle());
    // The header names the file of the process; another file (a conversion's target) is named here.
    if (!m_pFileError->fileName.empty() && m_pFileError->fileName != m_sFileText) {
      w.Text(u"FileName", m_pFileError->fileName);
    }
    w.Text(u"Description", m_pFileError->description);
    w.Close();
  }
  if (m_pDeviceError) {
    w.Open(u"DeviceErrorReport");
    w.Texts({{u"Title", m_pDeviceError->GetTitle()}, {u"Description", m_pDeviceError->description}});
    w.Close();
  }
  // The index and sub-index cells of a record, when the report shows them.
  const auto indexCells = [&](std::uint16_t index, std::uint8_t subIndex) {
    if (!indexColumns) return;
    w.Text(u"Index", IndexText(index));
    w.Text(u"SubIndex", SubIndexText(subIndex));
  };
  auto indexLabels = [&] {
    if (!indexColumns) return;
    w.Labels({{u"Index", IDS_EXCHANGE_INDEX}, {u"SubIndex", IDS_EXCHANGE_SUB}});
  };
  auto sectionVersions = [&](const CParameterExportImportNetwork& network) {
    w.Text(u"OldVersion", VersionText(network.oldVersion, u"0x%.4x"));
    w.Text(u"NewVersion", VersionText(network.newVersion, u"0x%.4x"));
  };
  for (const auto& network : m_networks) {
    if (!network->HasRecords()) continue;
    w.Open(u"Network");
    w.Text(u"Name", network->name);
    // What the files told, first what was not read, then the remarks on what was.
    for (const std::int32_t kind : {1, 2}) {
      const auto& messages = network->fileMessages;
      if (std::none_of(messages.begin(), messages.end(), [kind](const auto& m) { return m->kind == kind; })) continue;
      w.Open(u"FileMessageReport");
      w.Text(u"Title", TitleOf(kind, {IDS_EXCHANGE_FILE_NOT_READ, IDS_EXCHANGE_FILE_REMARKS}));
      w.Labels({{u"File", IDS_EXCHANGE_FILE}, {u"Place", IDS_EXCHANGE_PLACE}});
      indexLabels();
      w.Labels({{u"Description", IDS_EXCHANGE_REASON}});
      for (const auto& message : messages) {
        if (message->kind != kind) continue;
        w.Open(u"FileMessage");
        w.Texts({{u"File", message->fileName}, {u"Place", message->place}});
        indexCells(message->index, message->subIndex);
        w.Text(u"Description", message->text);
        w.Close();
      }
      w.Close();
    }
    if (!network->objectErrors.empty()) {
      const auto& first = *network->objectErrors.front();
      // A first record of a kind outside 1 to 4 opens a reading section: its rows carry no value column.
      w.Open(first.kind == 1 || first.kind == 3 ? u"WriteObjectErrorReport" : u"ReadObjectErrorReport");
      w.Text(u"Title", first.GetTitle());
      indexLabels();
      w.Labels({{u"ParameterName", IDS_EXCHANGE_PARAMETER_NAME},
                {u"Value", IDS_EXCHANGE_VALUE},
                {u"ErrorCode", IDS_EXCHANGE_ERROR_CODE},
                {u"ErrorDescription", IDS_EXCHANGE_ERROR_DESCRIPTION}});
      for (const auto& error : network->objectErrors) {
        w.Open(u"ObjectError");
        indexCells(error->index, error->subIndex);
        w.Texts({{u"ParameterName", error->parameterName},
                 {u"Value", error->value},
                 {u"ErrorCode", ErrorCodeText(error->errorCode)},
                 {u"ErrorDescription", error->errorDescription}});
        w.Close();
      }
      w.Close();
    }
    if (!network->objectConversions.empty()) {
      w.Open(u"ObjectConversionReport");
      w.Text(u"Title", Text(IDS_EXCHANGE_VALUES_CONVERTED));
      indexLabels();
      w.Labels({{u"ParameterName", IDS_EXCHANGE_PARAMETER_NAME},
                {u"Version", IDS_EXCHANGE_SOFTWARE_VERSION},
                {u"OldVersion", IDS_EXCHANGE_OLD_VERSION},
                {u"NewVersion", IDS_EXCHANGE_NEW_VERSION},
                {u"OldValue", IDS_EXCHANGE_OLD_VALUE},
                {u"NewValue", IDS_EXCHANGE_NEW_VALUE}});
      sectionVersions(*network);
      for (const auto& conversion : network->objectConversions) {
        w.Open(u"ObjectConversion");
        indexCells(conversion->index, conversion->subIndex);
        w.Texts({{u"ParameterName", conversion->parameterName},
                 {u"OldVersion", VersionText(conversion->oldVersion)},
                 {u"NewVersion", VersionText(conversion->newVersion)},
                 {u"OldValue", conversion->oldValue},
                 {u"NewValue", conversion->newValue}});
        w.Close();
      }
      if (!network->remarks.empty()) {
        w.Text(u"RemarkTitle", Text(IDS_EXCHANGE_REMARKS) + u":");
        for (const auto& remark : network->remarks) {
          w.Open(u"ObjectConversionRemark");
          w.Text(u"Remark", remark);
          w.Close();
        }
      }
      w.Close();
    }
    if (!network->directAddressConversions.empty()) {
      w.Open(u"DirectAddressConversionReport");
      w.Text(u"Title", Text(IDS_EXCHANGE_ADDRESSES_CONVERTED));
      w.Labels({{u"Version", IDS_EXCHANGE_SOFTWARE_VERSION},
                {u"OldName", IDS_EXCHANGE_OLD_PROCESS_OBJECT},
                {u"NewName", IDS_EXCHANGE_NEW_PROCESS_OBJECT},
                {u"OldAddress", IDS_EXCHANGE_OLD_DIRECT_ADDRESS},
                {u"NewAddress", IDS_EXCHANGE_NEW_DIRECT_ADDRESS}});
      sectionVersions(*network);
      for (const auto& conversion : network->directAddressConversions) {
        w.Open(u"DirectAddressConversion");
        w.Texts({{u"OldName", conversion->oldName},
                 {u"OldAddress", conversion->oldAddress},
                 {u"NewName", conversion->newName},
                 {u"NewAddress", conversion->newAddress}});
        w.Close();
      }
      w.Close();
    }
    w.Close();
  }
  w.Close();
  CStdStr<WCHAR> text;
  if (!w.Ok() || !document->GetXmlText(text)) return false;
  xml = text;
  return true;
}

bool CParameterExportImportReportHandling::BuildReportText(CStdStr<WCHAR>& html) const {
  CStdStr<WCHAR> xml;
  if (!BuildReportXml(xml)) return false;
  try {
    CXmlWinDocumentFile source;
    CXmlWinDocumentFile stylesheet;
    CXmlWinDocumentFile result;
    CreateXmlDocumentParser(source);
    CreateXmlDocumentParser(stylesheet);
    CreateXmlDocumentParser(result);
    if (!LoadXmlDocumentText(xml, source) || !LoadXslResourceDocument(stylesheet)) return false;
    return TransformXmlDocument(source, stylesheet, result, html);
  } catch (const korvel::common::XmlDomError&) {
    return false;
  }
}

bool CParameterExportImportReportHandling::BuildPlainText(CStdStr<WCHAR>& text) const {
  CStdStr<WCHAR> out;
  auto line = [&out](const CStdStr<WCHAR>& l) { out += l + u"\r\n"; };
  line(m_sTitle);
  line(Text(IDS_EXCHANGE_DATE) + u": " +
       korvel::exchange::FormatLocalTime(m_clock(), korvel::exchange::kReportDateFormat));
  line(Text(IDS_EXCHANGE_FILE) + u": " + m_sFileText);
  line(Text(IDS_EXCHANGE_DEVICE) + u": " + m_sDeviceText);
  if (m_pFileError) {
    const bool named = !m_pFileError->fileName.empty() && m_pFileError->fileName != m_sFileText;
    line(m_pFileError->GetTitle() + u": " + (named ? m_pFileError->fileName + u": " : CStdStr<WCHAR>()) +
         m_pFileError->description);
  }
  if (m_pDeviceError) line(m_pDeviceError->GetTitle() + u": " + m_pDeviceError->description);
  const bool indexColumns = showIndexColumns == 1;
  auto where = [indexColumns](std::uint16_t index, std::uint8_t subIndex) {
    return indexColumns ? IndexText(index) + u" " + SubIndexText(subIndex) + u" " : CStdStr<WCHAR>();
  };
  for (const auto& network : m_networks) {
    if (!network->HasRecords()) continue;
    line(CStdStr<WCHAR>());
    if (!network->name.empty()) line(network->name);
    for (const auto& m : network->fileMessages) {
      line(m->GetTitle() + u": " + m->fileName + u" " + m->place + u" " + where(m->index, m->subIndex) + m->text);
    }
    for (const auto& e : network->objectErrors) {
      line(e->GetTitle() + u": " + where(e->index, e->subIndex) + e->parameterName + u" " + e->value + u" " +
           ErrorCodeText(e->errorCode) + u" " + e->errorDescription);
    }
    for (const auto& c : network->objectConversions) {
      line(Text(IDS_EXCHANGE_VALUES_CONVERTED) + u": " + where(c->index, c->subIndex) + c->parameterName + u" " +
           c->oldValue + u" -> " + c->newValue);
    }
    for (const auto& r : network->remarks) line(Text(IDS_EXCHANGE_REMARKS) + u": " + r);
    for (const auto& d : network->directAddressConversions) {
      line(Text(IDS_EXCHANGE_ADDRESSES_CONVERTED) + u": " + d->oldName + u" " + d->oldAddress + u" -> " + d->newName +
           u" " + d->newAddress);
    }
  }
  text = out;
  return true;
}

bool CParameterExportImportReportHandling::ShowReport() {
  const bool html = htmlDisplay != 0;
  CStdStr<WCHAR> page;
  const bool built = html ? BuildReportText(page) : BuildPlainText(page);
  bool shown = false;
  if (built && m_viewer) {
    CMemFile file(1024);
    for (const WCHAR c : page) {
      const BYTE bytes[2] = {static_cast<BYTE>(c & 0xFF), static_cast<BYTE>(c >> 8)};
      file.Write(bytes, 2);
    }
    file.SeekToBegin();
    shown = m_viewer(file, Text(IDS_EXCHANGE_REPORT_TITLE), 800, 500, html);
  }
  if (!shown) ShowMessageDialog(0, Text(IDS_EXCHANGE_REPORT_FAILED));
  return shown;
}
