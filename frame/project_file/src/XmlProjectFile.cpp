#include "frame/project_file/XmlProjectFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string_view>

#include "common/StreamText.h"
#include "common/XmlReader.h"
#include "platform/resources/resources.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"

namespace {

using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;

constexpr WORD kDefaultSettingsResource = 382;
constexpr std::string_view kResourceDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr std::string_view kRootEnd = "</VantraPlandek>";

// A document of its own for `node` (of another document), printed as UTF-8 text.
std::string PrintNode(const XML_PARSER::Node* node, const char16_t* removeChildren = nullptr) {
  CXmlReader copy;
  XML_PARSER& document = *copy.GetDocument();
  XML_PARSER::Node* clone = document.CloneNode(node);
  if (clone == nullptr) return {};
  document.GetDocument().append_node(clone);
  if (removeChildren != nullptr) {
    document.SetCurrentNode(clone);
    document.RemoveChildElements(removeChildren);
  }
  CStdStr<WCHAR> text;
  if (!document.GetXmlText(text)) return {};
  return WideToUtf8(text);
}

// Parses `text` and clones its top-level element named `name` into `target` below `parent`; the clone, or
// null.
XML_PARSER::Node* CloneTopElement(const std::string& text, const char16_t* name, XML_PARSER& target,
                                  XML_PARSER::Node* parent) {
  if (text.empty() || parent == nullptr) return nullptr;
  CXmlReader source;
  if (!source.GetDocument()->ParseText(CStdStr<char>(text))) return nullptr;
  XML_PARSER::Node* node = source.GetDocument()->FindNodeAtPath(CStdStr<WCHAR>(u"/") + name, 0);
  XML_PARSER::Node* clone = node == nullptr ? nullptr : target.CloneNode(node);
  if (clone != nullptr) parent->append_node(clone);
  return clone;
}

std::string ProgramFolder() {
  const std::string program = korvel::system::ProgramPath();
  const auto slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

CProjectFile::~CProjectFile() = default;

bool CProjectFile::IsReadOnly() const {
  struct stat info {};
  return !m_Path.empty() && stat(Utf16ToUtf8(m_Path).c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

CXmlDtmProjectData::CXmlDtmProjectData(const CXmlDtmProjectData& other)
    : m_SystemTag(other.m_SystemTag),
      m_DtmElement(other.m_DtmElement.str()),
      m_Configuration(other.m_Configuration.str()) {}

CXmlDtmProjectData& CXmlDtmProjectData::operator=(const CXmlDtmProjectData& other) {
  if (this != &other) {
    m_SystemTag = other.m_SystemTag;
    m_DtmElement.str(other.m_DtmElement.str());
    m_DtmElement.clear();
    m_Configuration.str(other.m_Configuration.str());
    m_Configuration.clear();
  }
  return *this;
}

bool CXmlDtmProjectData::ReadFrom(CXmlReader& document) {
  XML_PARSER* parser = document.GetDocument();
  if (parser == nullptr) return false;
  const XML_PARSER::Node* dtm = parser->FindNodeAtPath(u"/Dtm", 0);
  const XML_PARSER::Node* tag = parser->FindNodeAtPath(u"/Dtm/SystemTag", 0);
  if (dtm == nullptr || tag == nullptr) return false;
  // The configuration is kept apart, so that writing the part back gives the element once.
  m_DtmElement.str(PrintNode(dtm, u"Configuration"));
  m_DtmElement.clear();
  const XML_PARSER::Node* configuration = parser->FindNodeAtPath(u"/Dtm/Configuration", 0);
  m_Configuration.str(configuration != nullptr ? PrintNode(configuration) : std::string());
  m_Configuration.clear();
  m_SystemTag = Utf8ToUtf16(std::string_view(tag->value(), tag->value_size()));
  return true;
}

bool CXmlDtmProjectData::WriteTo(CXmlReader& writer) const {
  XML_PARSER* parser = writer.GetDocument();
  if (parser == nullptr) return false;
  XML_PARSER::Node* parent = parser->GetCurrentNode() != nullptr ? parser->GetCurrentNode() : &parser->GetDocument();
  XML_PARSER::Node* dtm = CloneTopElement(m_DtmElement.str(), u"Dtm", *parser, parent);
  if (dtm == nullptr) return false;
  CloneTopElement(m_Configuration.str(), u"Configuration", *parser, dtm);
  return true;
}

CXmlProjectFile::CXmlProjectFile() : m_ProgramFolder(Utf8ToUtf16(ProgramFolder())) {}

CXmlProjectFile::~CXmlProjectFile() = default;

bool CXmlProjectFile::SetPath(const std::u16string& path) {
  m_Path = path;
  return true;
}

bool CXmlProjectFile::OpenForReading() {
  m_Stream.close();
  m_Stream.clear();
  m_Open = 0;
  if (m_Path.empty()) return false;
  m_Stream.open(Utf16ToUtf8(m_Path), std::ios::in | std::ios::binary);
  if (!m_Stream.is_open()) return false;
  m_Open = 1;
  return true;
}

bool CXmlProjectFile::OpenForWriting() {
  m_Stream.close();
  m_Stream.clear();
  m_Open = m_Path.empty() ? 0 : 1;
  return m_Open != 0;
}

bool CXmlProjectFile::Close() {
  if (!m_Open) return false;
  m_Stream.close();
  m_Stream.clear();
  m_Open = 0;
  return true;
}

bool CXmlProjectFile::CheckHeader() {
  if (!m_Open || !m_Stream.is_open()) return false;
  m_Stream.clear();
  m_Stream.seekg(0);
  const std::string text = korvel::common::ReadRemaining(m_Stream);
  m_Stream.clear();
  m_Stream.seekg(0);
  CXmlReader reader;
  if (!reader.GetDocument()->ParseText(CStdStr<char>(text))) return false;
  reader.GotoRootElement();
  CStdStr<WCHAR> file, version;
  if (!reader.ReadAttribute(u"file", file) || !reader.ReadAttribute(u"version", version)) return false;
  m_File = file;
  m_Version = version;
  return true;
}

bool CXmlProjectFile::Read() {
  if (!m_Open || !m_Stream.is_open()) return false;
  m_Stream.clear();
  m_Stream.seekg(0);
  return ReadDocument(m_Stream);
}

bool CXmlProjectFile::ReadDocument(std::istream& stream) {
  Clear();
  CXmlReader reader;
  if (!reader.GetDocument()->ParseText(CStdStr<char>(korvel::common::ReadRemaining(stream)))) return false;
  XML_PARSER& document = *reader.GetDocument();
  reader.GotoRootElement();
  CStdStr<WCHAR> file, version;
  if (!reader.ReadAttribute(u"file", file) || !reader.ReadAttribute(u"version", version)) return false;
  m_File = file;
  m_Version = version;

  XML_PARSER::Node* root = document.GetCurrentNode();
  if (!reader.GotoChild(u"Container")) return false;
  m_ContainerData = PrintNode(document.GetCurrentNode());
  document.SetCurrentNode(root);

  for (int index = 0; reader.GotoChild(u"Dtm", index); ++index) {
    CXmlReader part;
    XML_PARSER::Node* clone = part.GetDocument()->CloneNode(document.GetCurrentNode());
    document.SetCurrentNode(root);
    part.GetDocument()->GetDocument().append_node(clone);
    auto data = std::make_unique<CXmlDtmProjectData>();
    if (!data->ReadFrom(part)) return false;
    m_DtmData.push_back(std::move(data));
  }
  return true;
}

bool CXmlProjectFile::Write() {
  if (!m_Open) return false;
  CXmlReader writer;
  if (!writer.AddDeclaration() || !writer.AddElement(u"VantraPlandek") || !writer.SetAttribute(u"file", m_File) ||
      !writer.SetAttribute(u"version", m_Version)) {
    return false;
  }
  XML_PARSER& document = *writer.GetDocument();
  XML_PARSER::Node* root = document.GetCurrentNode();
  // Container data that do not parse are left out.
  if (m_ContainerData) CloneTopElement(*m_ContainerData, u"Container", document, root);
  for (const auto& data : m_DtmData) {
    document.SetCurrentNode(root);
    if (!data->WriteTo(writer)) return false;
  }
  CStdStr<WCHAR> text;
  if (!document.GetXmlText(text)) return false;
  return WriteFileAtomically(WideToUtf8(text));
}

bool CXmlProjectFile::Clear() {
  m_ContainerData.reset();
  m_DtmData.clear();
  return true;
}

bool CXmlProjectFile::CreateFromDefaults() {
  const std::string path = Utf16ToUtf8(m_Path);
  if (path.empty()) return false;
  if (!m_ProgramFolder.empty() && !Exists(path)) {
    std::ifstream defaults(Utf16ToUtf8(m_ProgramFolder) + "/DefaultSettings.xml", std::ios::binary);
    if (defaults) WriteFileAtomically(korvel::common::ReadRemaining(defaults));
  }
  if (OpenForReading() && CheckHeader()) return true;
  Close();

  const korvel::resources::FileResource* resource = korvel::resources::FindFile(
      korvel::resources::ResId::Named(u"XML"), kDefaultSettingsResource, korvel::resources::ThisModule());
  if (resource == nullptr) return false;
  std::string text(reinterpret_cast<const char*>(resource->data.data()), resource->data.size());
  text.resize(std::char_traits<char>::length(text.c_str()));
  if (const auto start = text.find(kResourceDeclaration); start != std::string::npos) text.erase(0, start);
  if (const auto end = text.find(kRootEnd); end != std::string::npos) text.resize(end + kRootEnd.size());
  CXmlReader check;
  if (!check.GetDocument()->ParseText(CStdStr<char>(text))) return false;
  return WriteFileAtomically(text) && OpenForReading();
}

bool CXmlProjectFile::SetHeader(const std::u16string& version, const std::u16string& file) {
  m_Version = version;
  m_File = file;
  return true;
}

bool CXmlProjectFile::GetContainerData(CXmlReader& part) const {
  if (!m_ContainerData || part.GetDocument() == nullptr) return false;
  if (!part.GetDocument()->ParseText(CStdStr<char>(*m_ContainerData))) return false;
  part.GotoRootElement();
  return true;
}

bool CXmlProjectFile::SetContainerData(CXmlReader& part) {
  CStdStr<WCHAR> text;
  if (part.GetDocument() == nullptr || !part.GetDocument()->GetXmlText(text)) return false;
  m_ContainerData = WideToUtf8(text);
  return true;
}

bool CXmlProjectFile::AddDtmData(const CXmlDtmProjectData& data) {
  m_DtmData.push_back(std::make_unique<CXmlDtmProjectData>(data));
  return true;
}

bool CXmlProjectFile::FindDtmData(const std::u16string& systemTag, CXmlDtmProjectData& data) const {
  for (const auto& held : m_DtmData) {
    if (held->GetSystemTag() == systemTag) {
      data = *held;
      return true;
    }
  }
  return false;
}

bool CXmlProjectFile::IsValidXmlFile(const std::u16string& path) {
  std::ifstream file(Utf16ToUtf8(path), std::ios::binary);
  if (!file) return false;
  CXmlReader reader;
  return reader.GetDocument()->ParseText(CStdStr<char>(korvel::common::ReadRemaining(file)));
}

bool CXmlProjectFile::WriteFileAtomically(const std::string& bytes) {
  if (IsReadOnly()) return false;
  const std::string path = Utf16ToUtf8(m_Path);
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = folder + "/." + name + ".XXXXXX";

  const int fd = Step(SaveStep::CreateTemporary) ? mkostemp(temporary.data(), O_CLOEXEC) : -1;
  if (fd < 0) return false;
  // The new file keeps the permissions of the one it replaces.
  struct stat old {};
  if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);

  bool ok = Step(SaveStep::WriteText);
  for (std::size_t written = 0; ok && written < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<std::size_t>(n);
  }
  ok = ok && Step(SaveStep::Flush) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  ok = ok && Step(SaveStep::Close) && closed;
  ok = ok && Step(SaveStep::Rename) && rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}
