/*
 * Carries the settings document between the disk and separate parts in memory. Reading parses the
 * whole file and clones the container and each DTM element into a document or text buffer of its
 * own, so the parts outlive the parsed tree. Saving goes the other way: a fresh document is built
 * from the header texts and the parts, printed to one string, and only then handed to the step
 * that replaces the file. An object has to be opened before it reads or writes, and reading also
 * needs the stream that only opening for reading provides. Creating the file from defaults uses
 * the same replacing step, so the refusal of read-only files holds there too.
 */
#include "frame/project_file/XmlProjectFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <string_view>

#include "common/StreamText.h"
#include "common/XmlReader.h"
#include "platform/archive/DiskFile.h"
#include "platform/resources/resources.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"

namespace {

using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;
using Node = XML_PARSER::Node;

constexpr WORD kDefaultSettingsResource = 382;
constexpr std::string_view kResourceDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr std::string_view kRootEnd = "</VantraPlandek>";

// The text of a file as the parser takes it: UTF-8 as it is, and a file beginning with a UTF-16 byte-order
// mark (either order) as the UTF-8 form of what follows it. A UTF-16 file of an odd length is cut.
std::string DocumentText(std::string bytes) {
  if (bytes.size() < 2) return bytes;
  const auto first = static_cast<unsigned char>(bytes[0]);
  const auto second = static_cast<unsigned char>(bytes[1]);
  // The bytes FF FE mean the low byte of each unit comes first, FE FF the high byte. After FF FE
  // the bytes 3C 00 give low 0x3C and high 0x00, hence the unit 0x003C, which is '<'.
  const bool little = first == 0xFF && second == 0xFE;
  if (!little && !(first == 0xFE && second == 0xFF)) return bytes;
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Starts behind the mark, so that it does not become a character in front of the document. The
  // bound needs a full pair: with 7 bytes the pairs at 2 and 4 are read and the byte at 6 is
  // dropped.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const auto high = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    units.push_back(static_cast<char16_t>(high << 8 | low));
  }
  return Utf16ToUtf8(units);
}

// Reads from the stream's current position, so code that reuses an open stream has to rewind it
// first.
std::string ReadText(std::istream& stream) { return DocumentText(korvel::common::ReadRemaining(stream)); }

// A single child never counts as mixed, whatever its type; from two children on, one text node is
// enough. So "<a>x<b/></a>" is mixed, while "<a>x</a>" and "<a><b/><c/></a>" are not.
bool HasMixedContent(const Node* element) {
  if (element->first_node() == nullptr || element->first_node()->next_sibling() == nullptr) return false;
  for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_data) return true;
  }
  return false;
}

// The printer of the file: the library's, one tab of indentation per level, except inside an element whose
// text is mixed with other nodes (or split into runs), which is printed as it stands: indentation there
// would become part of its text at the next read.
void PrintTo(std::string& out, const Node* node, int indent) {
  auto sink = std::back_inserter(out);
  // The document node prints nothing itself and passes its own depth on, so top-level nodes start
  // without indentation.
  if (node->type() == rapidxml::node_document) {
    for (const Node* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
      PrintTo(out, child, indent);
    }
    return;
  }
  // True for an element whose children are anything but one lone text node. "<a/>" and "<a>x</a>"
  // are not nested, and the library prints them on one line.
  const bool nested =
      node->type() == rapidxml::node_element && node->first_node() != nullptr &&
      !(node->first_node()->type() == rapidxml::node_data && node->first_node()->next_sibling() == nullptr);
  if (!nested) {
    rapidxml::internal::print_node(sink, node, 0, indent);
    return;
  }
  out.append(static_cast<std::size_t>(indent), '\t');
  // The tabs already written stand before the start tag and so outside the element's text. Without
  // indenting, the library also leaves out the final line break, which is therefore added by hand.
  if (HasMixedContent(node)) {
    rapidxml::print(sink, *node, rapidxml::print_no_indenting);
    out.push_back('\n');
    return;
  }
  out.push_back('<');
  out.append(node->name(), node->name_size());
  // The library puts a space before each attribute, so none is needed after the name. Its returned
  // iterator can be ignored because the sink appends to the string.
  rapidxml::internal::print_attributes(sink, node, 0);
  out.append(">\n");
  for (const Node* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
    PrintTo(out, child, indent + 1);
  }
  out.append(static_cast<std::size_t>(indent), '\t');
  out.append("</");
  out.append(node->name(), node->name_size());
  out.append(">\n");
}

// On failure the text may hold a partly printed document, so callers must use it only after a true
// result.
bool Print(XML_PARSER& document, std::string& text) {
  try {
    text.clear();
    PrintTo(text, &document.GetDocument(), 0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A document of its own for `node` (of another document), printed as UTF-8 text.
std::string PrintNode(const Node* node, const char16_t* removeChildren = nullptr) {
  // Working on a clone lets the named children be removed without changing the document the node
  // came from. An empty string stands for failure, which CloneTopElement later treats as no
  // element.
  CXmlReader copy;
  XML_PARSER& document = *copy.GetDocument();
  Node* clone = document.CloneNode(node);
  if (clone == nullptr) return {};
  document.GetDocument().append_node(clone);
  if (removeChildren != nullptr) {
    document.SetCurrentNode(clone);
    document.RemoveChildElements(removeChildren);
  }
  std::string text;
  return Print(document, text) ? text : std::string();
}

// Text that a comment or an instruction split (the parser keeps neither) is one text again, below
// `element`: every reader of a part then reads the whole text, as it will after the part was saved.
void MergeTextRuns(XML_PARSER::Document& document, Node* element) {
  // Only neighbouring runs are joined; text on either side of a child element stays apart. For
  // "Pl<!-- x -->an" the parser leaves the runs "Pl" and "an", and the first becomes "Plan" while
  // the second is removed.
  for (Node* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_element) {
      MergeTextRuns(document, child);
      continue;
    }
    if (child->type() != rapidxml::node_data) continue;
    Node* next = child->next_sibling();
    if (next == nullptr || next->type() != rapidxml::node_data) continue;
    std::string text(child->value(), child->value_size());
    // The next sibling is fetched from the surviving node each time, because the node just removed
    // no longer leads on to the rest.
    for (; next != nullptr && next->type() == rapidxml::node_data; next = child->next_sibling()) {
      text.append(next->value(), next->value_size());
      element->remove_node(next);
    }
    // In rapidxml an element's own value points at the text of its first text child, so equal
    // pointers identify that child. The test must come before the child gets its new text;
    // otherwise the element would go on showing only the first run.
    const bool first = element->value() == child->value();
    // Nodes do not own their text. The joined string is copied into the document's memory because
    // the local one ends with this pass of the loop.
    child->value(document.allocate_string(text.data(), text.size()), text.size());
    if (first) element->value(child->value(), child->value_size());
  }
}

// An element's whole text: its text runs (and CDATA sections) in order, whatever stands between them.
std::string WholeText(const Node* element) {
  std::string text;
  bool runs = false;
  for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_data || child->type() == rapidxml::node_cdata) {
      text.append(child->value(), child->value_size());
      runs = true;
    }
  }
  // Without a text child the element's own value is the answer. With children "A" as CDATA
  // followed by the text "1", the result is "A1".
  return runs ? text : std::string(element->value(), element->value_size());
}

Node* TopElement(XML_PARSER& document, const char16_t* name) {
  return document.FindNodeAtPath(CStdStr<WCHAR>(u"/") + name, 0);
}

// Parses `text` and clones its top-level element named `name` into `target` below `parent`; the clone, or
// null.
Node* CloneTopElement(const std::string& text, const char16_t* name, XML_PARSER& target, Node* parent) {
  // The source document ends with this function, so the result has to be a clone that belongs to
  // the target. Empty text, text that does not parse and a missing element all give null, and the
  // parent then stays unchanged.
  if (text.empty() || parent == nullptr) return nullptr;
  CXmlReader source;
  if (!source.GetDocument()->ParseText(CStdStr<char>(text))) return nullptr;
  Node* node = TopElement(*source.GetDocument(), name);
  Node* clone = node == nullptr ? nullptr : target.CloneNode(node);
  if (clone != nullptr) parent->append_node(clone);
  return clone;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string ProgramFolder() {
  const std::string program = korvel::system::ProgramPath();
  // "/opt/app/plan" gives "/opt/app". A path without a slash gives an empty folder, which makes
  // CreateFromDefaults skip the copy of the default file.
  const auto slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

// lstat does not follow links, so a link whose target is gone still counts as a name in use.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The local time as the name of a kept file takes it: 20260131-235959.
std::string TimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof(text), "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

CProjectFile::~CProjectFile() = default;

// Looks at the owner's mode bit and not at what the running process may do, so a process with
// wider rights gets the same answer. An empty path or a missing file is not read-only, which lets
// a first save go ahead.
bool CProjectFile::IsReadOnly() const {
  struct stat info {};
  return !m_Path.empty() && stat(Utf16ToUtf8(m_Path).c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

// The streams cannot be copied, so their text is. The new streams start at the beginning, however
// far the other's had been read.
CXmlDtmProjectData::CXmlDtmProjectData(const CXmlDtmProjectData& other)
    : m_SystemTag(other.m_SystemTag),
      m_DtmElement(other.m_DtmElement.str()),
      m_Configuration(other.m_Configuration.str()) {}

CXmlDtmProjectData& CXmlDtmProjectData::operator=(const CXmlDtmProjectData& other) {
  if (this != &other) {
    m_SystemTag = other.m_SystemTag;
    m_DtmElement.str(other.m_DtmElement.str());
    // str() replaces the text but keeps the state flags; without clear() a stream once read to its
    // end would refuse to read the new text.
    m_DtmElement.clear();
    m_Configuration.str(other.m_Configuration.str());
    m_Configuration.clear();
  }
  return *this;
}

bool CXmlDtmProjectData::ReadFrom(CXmlReader& document) {
  XML_PARSER* parser = document.GetDocument();
  if (parser == nullptr) return false;
  const Node* dtm = parser->FindNodeAtPath(u"/Dtm", 0);
  const Node* tag = parser->FindNodeAtPath(u"/Dtm/SystemTag", 0);
  // Both elements are checked before any member changes, so a refused document leaves the earlier
  // content in place.
  if (dtm == nullptr || tag == nullptr) return false;
  // The configuration is kept apart, so that writing the part back gives the element once.
  m_DtmElement.str(PrintNode(dtm, u"Configuration"));
  m_DtmElement.clear();
  const Node* configuration = parser->FindNodeAtPath(u"/Dtm/Configuration", 0);
  // Without a "Configuration" the buffer is emptied, so that the one of an earlier read does not
  // stay with this DTM.
  m_Configuration.str(configuration != nullptr ? PrintNode(configuration) : std::string());
  m_Configuration.clear();
  m_SystemTag = Utf8ToUtf16(WholeText(tag));
  return true;
}

bool CXmlDtmProjectData::WriteTo(CXmlReader& writer) const {
  XML_PARSER* parser = writer.GetDocument();
  if (parser == nullptr) return false;
  // With no current element the document itself is the parent, and "Dtm" becomes a top-level
  // element.
  Node* parent = parser->GetCurrentNode() != nullptr ? parser->GetCurrentNode() : &parser->GetDocument();
  Node* dtm = CloneTopElement(m_DtmElement.str(), u"Dtm", *parser, parent);
  if (dtm == nullptr) return false;
  const std::string configuration = m_Configuration.str();
  // An empty or whitespace-only buffer means that the DTM has no configuration, which is a
  // success.
  if (IsBlank(configuration)) return true;
  if (CloneTopElement(configuration, u"Configuration", *parser, dtm) != nullptr) return true;
  // Takes the element back out, so that a failed call does not leave the writer with a DTM that
  // lacks its configuration.
  parent->remove_node(dtm);
  return false;
}

CXmlProjectFile::CXmlProjectFile() : m_ProgramFolder(Utf8ToUtf16(ProgramFolder())) {}

CXmlProjectFile::~CXmlProjectFile() = default;

bool CXmlProjectFile::SetPath(const std::u16string& path) {
  m_Path = path;
  return true;
}

bool CXmlProjectFile::OpenForReading() {
  // Closing a stream that is not open sets its fail flag, hence the clear() after it. The open
  // mark is dropped before any check, so each failure below leaves the object closed.
  m_Stream.close();
  m_Stream.clear();
  m_Open = 0;
  if (m_Path.empty()) return false;
  m_Stream.open(Utf16ToUtf8(m_Path), std::ios::in | std::ios::binary);
  if (!m_Stream.is_open()) return false;
  m_Open = 1;
  return true;
}

// The stream stays closed in this state: Write asks only for the open mark, while CheckHeader and
// Read also need the stream and return false.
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
  // The flags are cleared before each seek because a failed stream does not move. Rewinding again
  // after the read leaves the stream ready for the next reader.
  m_Stream.clear();
  m_Stream.seekg(0);
  const std::string text = ReadText(m_Stream);
  m_Stream.clear();
  m_Stream.seekg(0);
  CXmlReader reader;
  // The whole file is parsed, so damage far behind the root's attributes also fails the header
  // check.
  if (!reader.GetDocument()->ParseText(CStdStr<char>(text))) return false;
  reader.GotoRootElement();
  CStdStr<WCHAR> file, version;
  if (!reader.ReadAttribute(u"file", file) || !reader.ReadAttribute(u"version", version)) return false;
  // The header texts change only once both attributes have been read.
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
  // The old parts go first, so after a failure there are none, not those of the previous document.
  // The header texts may be the new ones by then.
  Clear();
  CXmlReader reader;
  if (!reader.GetDocument()->ParseText(CStdStr<char>(ReadText(stream)))) return false;
  XML_PARSER& document = *reader.GetDocument();
  reader.GotoRootElement();
  CStdStr<WCHAR> file, version;
  if (!reader.ReadAttribute(u"file", file) || !reader.ReadAttribute(u"version", version)) return false;
  m_File = file;
  m_Version = version;

  Node* root = document.GetCurrentNode();
  // Must run before the cloning below, so that the container and the DTM parts receive the joined
  // text.
  MergeTextRuns(document.GetDocument(), root);
  if (!reader.GotoChild(u"Container")) return false;
  auto container = std::make_unique<CXmlReader>();
  container->GetDocument()->GetDocument().append_node(container->GetDocument()->CloneNode(document.GetCurrentNode()));
  document.SetCurrentNode(root);

  // The parts gather here and reach the members only when all were read: if the third of three
  // fails, the first two are dropped as well.
  std::vector<std::unique_ptr<CXmlDtmProjectData>> parts;
  for (int index = 0; reader.GotoChild(u"Dtm", index); ++index) {
    CXmlReader part;
    Node* clone = part.GetDocument()->CloneNode(document.GetCurrentNode());
    // GotoChild moved to the "Dtm" element. Without the step back to the root, the next search
    // would look among that element's children.
    document.SetCurrentNode(root);
    part.GetDocument()->GetDocument().append_node(clone);
    auto data = std::make_unique<CXmlDtmProjectData>();
    if (!data->ReadFrom(part)) return false;
    parts.push_back(std::move(data));
  }
  m_Container = std::move(container);
  m_DtmData = std::move(parts);
  return true;
}

bool CXmlProjectFile::PrintDocument(std::string& text) const {
  CXmlReader writer;
  if (!writer.AddDeclaration() || !writer.AddElement(u"VantraPlandek") || !writer.SetAttribute(u"file", m_File) ||
      !writer.SetAttribute(u"version", m_Version)) {
    return false;
  }
  XML_PARSER& document = *writer.GetDocument();
  Node* root = document.GetCurrentNode();
  // A missing container part is no error here, although ReadDocument refuses a document without
  // one.
  if (m_Container) {
    if (const Node* container = TopElement(*m_Container->GetDocument(), u"Container")) {
      root->append_node(document.CloneNode(container));
    }
  }
  for (const auto& data : m_DtmData) {
    // WriteTo appends below the current element, so the root is made current before each part.
    document.SetCurrentNode(root);
    if (!data->WriteTo(writer)) return false;
  }
  return Print(document, text);
}

bool CXmlProjectFile::Write() {
  if (!m_Open) return false;
  std::string text;
  // The text is complete before the disk is touched; a DTM part that cannot be written leaves the
  // file as it was.
  return PrintDocument(text) && WriteFileAtomically(text);
}

bool CXmlProjectFile::WriteDocument(std::ostream& stream) const {
  std::string text;
  if (!PrintDocument(text)) return false;
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(stream);
}

bool CXmlProjectFile::Clear() {
  m_Container.reset();
  m_DtmData.clear();
  return true;
}

bool CXmlProjectFile::CreateFromDefaults() {
  const std::string path = Utf16ToUtf8(m_Path);
  if (path.empty()) return false;
  if (!m_ProgramFolder.empty() && !Exists(path)) {
    std::ifstream defaults(Utf16ToUtf8(m_ProgramFolder) + "/DefaultSettings.xml", std::ios::binary);
    // The result is not checked, since opening the file and reading its header right below decides
    // whether the copy is usable. Writing a new file, not copying the old one with its mode, keeps
    // a write-protected default from passing that on.
    if (defaults) WriteFileAtomically(korvel::common::ReadRemaining(defaults));
  }
  if (OpenForReading() && CheckHeader()) return true;
  Close();

  const korvel::resources::FileResource* resource = korvel::resources::FindFile(
      korvel::resources::ResId::Named(u"XML"), kDefaultSettingsResource, korvel::resources::ThisModule());
  if (resource == nullptr) return false;
  std::string text(reinterpret_cast<const char*>(resource->data.data()), resource->data.size());
  // Cuts at the first zero byte. The two steps below then drop what stands before the declaration
  // and behind the root's end tag: an end tag found at 1000 has 16 characters, so 1016 remain.
  text.resize(std::char_traits<char>::length(text.c_str()));
  if (const auto start = text.find(kResourceDeclaration); start != std::string::npos) text.erase(0, start);
  if (const auto end = text.find(kRootEnd); end != std::string::npos) text.resize(end + kRootEnd.size());
  // Parsed before it is written, so a resource that is not XML does not replace the file at the
  // path.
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
  if (!m_Container || part.GetDocument() == nullptr) return false;
  const Node* container = TopElement(*m_Container->GetDocument(), u"Container");
  if (container == nullptr) return false;
  XML_PARSER& target = *part.GetDocument();
  // Cleared only after the container was found, so a false result leaves the caller's document
  // alone. The caller gets a copy, and changes to it count only once they are passed to
  // SetContainerData.
  target.Clear();
  target.GetDocument().append_node(target.CloneNode(container));
  part.GotoRootElement();
  return true;
}

bool CXmlProjectFile::SetContainerData(CXmlReader& part) {
  if (part.GetDocument() == nullptr) return false;
  const Node* container = TopElement(*part.GetDocument(), u"Container");
  if (container == nullptr) return false;
  auto copy = std::make_unique<CXmlReader>();
  copy->GetDocument()->GetDocument().append_node(copy->GetDocument()->CloneNode(container));
  m_Container = std::move(copy);
  return true;
}

// Equal system tags are not rejected: both parts are saved, and FindDtmData returns the one added
// first.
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

// Unlike CheckHeader this asks for neither the root's attributes nor an open object. UTF-16 files
// with a byte-order mark pass too, as they are converted first.
bool CXmlProjectFile::IsValidXmlFile(const std::u16string& path) {
  std::ifstream file(Utf16ToUtf8(path), std::ios::binary);
  if (!file) return false;
  CXmlReader reader;
  return reader.GetDocument()->ParseText(CStdStr<char>(ReadText(file)));
}

bool CXmlProjectFile::KeepDamagedFile(std::u16string& keptAs) {
  const std::string path = Utf16ToUtf8(m_Path);
  struct stat info {};
  // lstat looks at the name itself, so a link is moved as a link, and a directory is refused.
  if (path.empty() || lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || IsReadOnly()) return false;
  const std::string base = path + ".damaged-" + TimeText();
  // The time is taken once, so the tries differ only in the number: none, then "-2" up to "-99".
  // When all are taken the file stays where it is.
  for (int number = 1; number < 100; ++number) {
    const std::string kept = number == 1 ? base : base + "-" + std::to_string(number);
    // A kept file is never replaced: the new name must be free.
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
      keptAs = Utf8ToUtf16(kept);
      return true;
    }
    if (errno == EEXIST) continue;
    // These two codes say that the exclusive rename is not supported, and the plain rename below
    // is tried. Another error would meet the next name as well, so it ends the search.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the exclusive rename: the name is taken when it is free.
    if (Exists(kept)) continue;
    if (rename(path.c_str(), kept.c_str()) != 0) return false;
    keptAs = Utf8ToUtf16(kept);
    return true;
  }
  return false;
}

bool CXmlProjectFile::WriteFileAtomically(const std::string& bytes) {
  // A rename needs write permission on the folder, not on the file it replaces, so the system
  // would not stop the save; this check does.
  if (IsReadOnly()) return false;
  const std::string path = Utf16ToUtf8(m_Path);
  CDiskFile file;
  // A new settings file is the user's alone, as the registry's hives are.
  if (!Step(SaveStep::CreateTemporary) || !file.CreateBeside(path, CDiskFile::Access::Private)) return false;
  try {
    // A refused step throws what a failing disk would, so both take the same way out.
    if (!Step(SaveStep::WriteText)) throw CFileException(CFileException::hardIO);
    // Write takes its length as a UINT, so large text goes in pieces of 1 GiB: 2.5 GiB are written
    // as 1, 1 and 0.5.
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    for (std::size_t written = 0; written < bytes.size(); written += kChunk) {
      file.Write(bytes.data() + written, static_cast<UINT>(std::min(kChunk, bytes.size() - written)));
    }
  } catch (const CFileException&) {
    file.Discard();
    return false;
  }
  // The three steps are asked in order before CommitOver, so a refusal at one of them comes while
  // the old file is still in place. The first refusal ends the questions.
  if (!Step(SaveStep::Flush) || !Step(SaveStep::Close) || !Step(SaveStep::Rename)) {
    file.Discard();
    return false;
  }
  return file.CommitOver(path);
}
