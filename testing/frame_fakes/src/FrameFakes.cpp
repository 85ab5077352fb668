/*
 * Keeps a test's firmware pool and project in plain containers and answers the frame's questions
 * from them. The XML methods check where the reader stands, read or write their part and, on
 * success, leave the reader where it stood, so that calls can follow each other on one Container.
 * A project goes through OpenProject, which makes the DTM list, then LoadDtmData per DTM and
 * FinishLoading for the windows; WriteNetwork, SaveDtmData and WriteContainerContent give the held
 * contents back. The helpers at the end make digests, user-level lists and files on disk.
 */
#include "testing/frame_fakes/FrameFakes.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/XmlReader.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"

namespace korvel::testing {

namespace {

using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;

bool StandsOn(CXmlReader& reader, const char16_t* name) {
  // The null checks come first, so a reader without a document or a position gives false and is
  // not followed further.
  return reader.GetDocument() != nullptr && reader.GetDocument()->GetCurrentNode() != nullptr &&
         reader.GetDocument()->GetElementName() == name;
}

// The element as text, in a document of its own.
std::string Print(const XML_PARSER::Node* node) {
  CXmlReader copy;
  // A rapidxml node lives in its document's memory pool and hangs in one tree only, so it is
  // cloned by the new document before it is appended there.
  XML_PARSER::Node* clone = copy.GetDocument()->CloneNode(node);
  copy.GetDocument()->GetDocument().append_node(clone);
  CStdStr<WCHAR> text;
  copy.GetDocument()->GetXmlText(text);
  return WideToUtf8(text);
}

// The texts of every "SystemTag" element below `node`, in document order.
void CollectSystemTags(const XML_PARSER::Node* node, std::vector<std::u16string>& tags) {
  for (const XML_PARSER::Node* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() != rapidxml::node_element) continue;
    // Names and values are taken with their sizes, since rapidxml does not promise a terminating
    // zero in every parse mode.
    if (std::string_view(child->name(), child->name_size()) == "SystemTag") {
      tags.push_back(Utf8ToUtf16(std::string_view(child->value(), child->value_size())));
    } else {
      // Nested items are reached by going down. An element with tag A followed by a child element
      // that holds tag B gives A, B.
      CollectSystemTags(child, tags);
    }
  }
}

// "<what> <four version words> [<path>]", as the pool's calls are recorded.
std::string VersionCall(const char* what, std::uint16_t software, std::uint16_t hardware, std::uint16_t number,
                        std::uint16_t version, const std::u16string* path = nullptr) {
  std::string call = korvel::text::Format("%s 0x%.4X 0x%.4X 0x%.4X 0x%.4X", what, static_cast<unsigned>(software),
                                          static_cast<unsigned>(hardware), static_cast<unsigned>(number),
                                          static_cast<unsigned>(version));
  if (path != nullptr) call += " " + Utf16ToUtf8(*path);
  return call;
}

}  // namespace

// --- application adjustment -----------------------------------------------------------------------------

bool FakeApplicationAdjustment::GetHardwareVersions(std::vector<std::uint16_t>& hardwareVersions) {
  calls.push_back("GetHardwareVersions");
  for (const RegisteredFirmwareInfo& info : pool) {
    // The caller's vector is not cleared, and versions already in it count as seen. Packages with
    // the versions 1, 2, 1 add 1 and 2 to an empty vector, in the order of their first package.
    if (std::find(hardwareVersions.begin(), hardwareVersions.end(), info.hardwareVersion) == hardwareVersions.end())
      hardwareVersions.push_back(info.hardwareVersion);
  }
  return true;
}

bool FakeApplicationAdjustment::CountFirmwareFiles(std::uint16_t hardwareVersion, int& count) {
  count = static_cast<int>(std::count_if(pool.begin(), pool.end(), [&](const RegisteredFirmwareInfo& info) {
    return info.hardwareVersion == hardwareVersion;
  }));
  return true;
}

bool FakeApplicationAdjustment::GetFirmwareInfo(std::uint16_t hardwareVersion, int index,
                                                RegisteredFirmwareInfo& info) {
  // Calls are counted only while failInfoAfter is not negative. With 2, the first two lookups go
  // through and the third and later ones fail. GetFirmwareFile comes through here too and uses up
  // the same count.
  if (failInfoAfter >= 0 && infoCalls_++ >= failInfoAfter) return false;
  for (const RegisteredFirmwareInfo& held : pool) {
    // The index counts only packages of the asked hardware version: it drops by one at each match,
    // and the match that finds it at 0 is the answer. An index past the last match gives false.
    if (held.hardwareVersion == hardwareVersion && index-- == 0) {
      info = held;
      return true;
    }
  }
  return false;
}

// All four words together are the key. The pointer goes into the pool's own storage and must not
// be kept once a package is added or removed.
RegisteredFirmwareInfo* FakeApplicationAdjustment::Find(std::uint16_t software, std::uint16_t hardware,
                                                        std::uint16_t number, std::uint16_t version) {
  for (RegisteredFirmwareInfo& info : pool) {
    if (info.softwareVersion == software && info.hardwareVersion == hardware && info.applicationNumber == number &&
        info.applicationVersion == version)
      return &info;
  }
  return nullptr;
}

bool FakeApplicationAdjustment::AddVersionFile(std::uint16_t software, std::uint16_t hardware,
                                               std::uint16_t applicationNumber, std::uint16_t applicationVersion,
                                               const std::u16string& path) {
  calls.push_back(VersionCall("Add", software, hardware, applicationNumber, applicationVersion, &path));
  // The call is already recorded here, so refused calls show up in the record too. A key that is
  // already held is refused, as is an empty path.
  if (Find(software, hardware, applicationNumber, applicationVersion) != nullptr || path.empty()) return false;
  // The path also serves as the package's name.
  pool.push_back({path, software, hardware, applicationNumber, applicationVersion, path});
  return true;
}

bool FakeApplicationAdjustment::DeleteVersionFile(std::uint16_t software, std::uint16_t hardware,
                                                  std::uint16_t applicationNumber, std::uint16_t applicationVersion) {
  calls.push_back(VersionCall("Delete", software, hardware, applicationNumber, applicationVersion));
  RegisteredFirmwareInfo* info = Find(software, hardware, applicationNumber, applicationVersion);
  if (info == nullptr) return false;
  // The distance of the found element from the start of the storage is its index, which gives the
  // iterator to erase.
  pool.erase(pool.begin() + (info - pool.data()));
  return true;
}

bool FakeApplicationAdjustment::GetVersionFile(std::uint16_t software, std::uint16_t hardware,
                                               std::uint16_t applicationNumber, std::uint16_t applicationVersion,
                                               std::u16string& path) {
  calls.push_back(VersionCall("Get", software, hardware, applicationNumber, applicationVersion));
  RegisteredFirmwareInfo* info = Find(software, hardware, applicationNumber, applicationVersion);
  if (info == nullptr) return false;
  path = info->path;
  return true;
}

bool FakeApplicationAdjustment::DeleteAllVersionFiles() {
  calls.push_back("DeleteAll");
  pool.clear();
  return true;
}

bool FakeApplicationAdjustment::GetFirmwareFile(std::uint16_t hardwareVersion, int index, std::u16string& path) {
  RegisteredFirmwareInfo info;
  if (!GetFirmwareInfo(hardwareVersion, index, info)) return false;
  path = info.path;
  return true;
}

bool FakeApplicationAdjustment::UpdateVersionFile(std::uint16_t software, std::uint16_t hardware,
                                                  std::uint16_t applicationNumber, std::uint16_t applicationVersion,
                                                  const std::u16string& path) {
  calls.push_back(VersionCall("Update", software, hardware, applicationNumber, applicationVersion, &path));
  RegisteredFirmwareInfo* info = Find(software, hardware, applicationNumber, applicationVersion);
  if (info == nullptr || path.empty()) return false;
  // Only the path changes; the name keeps what AddVersionFile or the XML gave it.
  info->path = path;
  return true;
}

bool FakeApplicationAdjustment::ReadRegisteredFirmware(CXmlReader& reader) {
  calls.push_back("ReadRegisteredFirmware");
  if (!StandsOn(reader, u"Container")) return false;
  // The old pool goes first: a Container without RegisteredFirmware is valid and means that the
  // pool is empty.
  pool.clear();
  if (!reader.GotoChild(u"RegisteredFirmware")) return true;
  bool ok = true;
  for (int i = 0; ok && reader.GotoChild(u"Firmware", i); ++i) {
    RegisteredFirmwareInfo info;
    CStdStr<WCHAR> name, path;
    std::uint32_t words[4] = {};
    const char16_t* wordNames[4] = {u"SoftwareVersion", u"HardwareVersion", u"ApplicationNumber",
                                    u"ApplicationVersion"};
    ok = reader.ReadElementText(u"Name", 0, name) && reader.ReadElementText(u"Path", 0, path);
    // Each word is read as 32 bits and must fit into 16, since the casts below would cut it:
    // 0x10001 would become 1.
    for (int w = 0; ok && w < 4; ++w) ok = reader.ReadElementValue(wordNames[w], 0, words[w]) && words[w] <= 0xFFFF;
    info = {name,
            static_cast<std::uint16_t>(words[0]),
            static_cast<std::uint16_t>(words[1]),
            static_cast<std::uint16_t>(words[2]),
            static_cast<std::uint16_t>(words[3]),
            path};
    // A package with a failed part is left out and ends the loop, while those before it stay in
    // the pool. The GotoParent calls run in either case, to bring the reader back up to Container.
    if (ok) pool.push_back(info);
    reader.GotoParent();
  }
  reader.GotoParent();
  return ok;
}

bool FakeApplicationAdjustment::WriteRegisteredFirmware(CXmlReader& reader) {
  calls.push_back("WriteRegisteredFirmware");
  if (!StandsOn(reader, u"Container")) return false;
  // An empty pool writes no element at all, which ReadRegisteredFirmware reads back as an empty
  // pool.
  if (pool.empty()) return true;
  bool ok = reader.AddElement(u"RegisteredFirmware");
  for (const RegisteredFirmwareInfo& info : pool) {
    // After the first failure ok keeps all further elements from being written. The GotoParent in
    // this chain leaves one Firmware; the one after the loop leaves RegisteredFirmware.
    ok = ok && reader.AddElement(u"Firmware") && reader.AddElementWithText(u"Name", info.name) &&
         reader.AddElementWithText(u"Path", info.path) &&
         reader.AddElementWithNumber(u"SoftwareVersion", info.softwareVersion, true) &&
         reader.AddElementWithNumber(u"HardwareVersion", info.hardwareVersion, true) &&
         reader.AddElementWithNumber(u"ApplicationNumber", info.applicationNumber, true) &&
         reader.AddElementWithNumber(u"ApplicationVersion", info.applicationVersion, true) && reader.GotoParent();
  }
  return ok && reader.GotoParent();
}

// --- framework ----------------------------------------------------------------------------------------

bool FakeFramework::GetOptionsProvider(COptionsProvider*& result) {
  result = provider;
  return provider != nullptr;
}

bool FakeFramework::GetApplicationAdjustment(IApplicationAdjustment*& result) {
  result = adjustment;
  return adjustment != nullptr;
}

void FakeFramework::BeginWaitCursor() {
  ++waitDepth;
  ++waitCursors;
}

void FakeFramework::EndWaitCursor() {
  // The flag stays set once an end came without a begin, even when later calls bring the depth
  // back to 0.
  if (waitDepth == 0) unbalancedWait = true;
  --waitDepth;
}

bool FakeFramework::ApplyActiveLanguage() {
  std::u16string language;
  // Without a provider an empty language is recorded, so each request still leaves one entry.
  if (provider != nullptr) provider->GetStringOption(u"Language", u"ActiveLanguage", language);
  appliedLanguages.push_back(language);
  return true;
}

// --- project manager ----------------------------------------------------------------------------------

bool FakeProjectManager::CloseProject() {
  calls.push_back("CloseProject");
  if (!hasProject || refuseClose) return false;
  // Only this flag changes; the DTM list, the network text and the windows stay for a test to look
  // at.
  hasProject = false;
  return true;
}

bool FakeProjectManager::ClearModified() {
  calls.push_back("ClearModified");
  if (!hasProject) return false;
  modified = false;
  return true;
}

bool FakeProjectManager::GetDtmList(std::vector<std::u16string>& systemTags) {
  calls.push_back("GetDtmList");
  // Without a project the caller's list is left as it was.
  if (!hasProject) return false;
  systemTags.clear();
  for (const Dtm& dtm : dtms) systemTags.push_back(dtm.systemTag);
  return true;
}

// For a repeated tag the first entry wins. The pointer is valid only until the list changes, as
// OpenProject does when it fills it anew.
FakeProjectManager::Dtm* FakeProjectManager::FindDtm(const std::u16string& systemTag) {
  for (Dtm& dtm : dtms) {
    if (dtm.systemTag == systemTag) return &dtm;
  }
  return nullptr;
}

bool FakeProjectManager::OpenProject(CXmlReader& container) {
  calls.push_back("OpenProject");
  if (!StandsOn(container, u"Container")) return false;
  XML_PARSER& document = *container.GetDocument();
  XML_PARSER::Node* start = document.GetCurrentNode();
  if (!container.GotoChild(u"ActiveController")) return false;
  const XML_PARSER::Node* active = document.GetCurrentNode();
  network = Print(active);
  std::vector<std::u16string> tags;
  CollectSystemTags(active, tags);
  // Going down to ActiveController moved the reader; FinishLoading expects to find it on Container
  // again.
  document.SetCurrentNode(start);
  dtms.clear();
  // Name and configuration stay empty until LoadDtmData fills them. The previous list is dropped
  // only after ActiveController was found, so a refused call keeps it.
  for (const std::u16string& tag : tags) dtms.push_back({tag, {}, {}});
  hasProject = true;
  return true;
}

bool FakeProjectManager::LoadDtmData(const std::u16string& systemTag, const CXmlDtmProjectData& data) {
  calls.push_back("LoadDtmData " + Utf16ToUtf8(systemTag));
  Dtm* dtm = FindDtm(systemTag);
  // The tag must be one that OpenProject listed, and the data must carry the same tag as the
  // argument.
  if (dtm == nullptr || data.GetSystemTag() != systemTag) return false;
  // The "Dtm" element must name the instance it belongs to.
  CXmlReader element;
  if (!element.GetDocument()->ParseText(CStdStr<char>(data.GetDtmElement().str()))) return false;
  element.GotoRootElement();
  CStdStr<WCHAR> name, tag;
  if (!element.GetDocument()->IsElementName(u"<Dtm>") || !element.ReadElementText(u"Name", 0, name) ||
      !element.ReadElementText(u"SystemTag", 0, tag) || tag != systemTag) {
    return false;
  }
  // Stored only after every check has passed, so a refused call leaves the DTM unchanged.
  dtm->name = name;
  dtm->configuration = data.GetConfiguration().str();
  return true;
}

bool FakeProjectManager::FinishLoading(CXmlReader& container) {
  calls.push_back("FinishLoading");
  if (!StandsOn(container, u"Container")) return false;
  windowFunctionIds.clear();
  // A container without window information is valid and leaves the list empty.
  if (!container.GotoChild(u"WindowInformation")) return true;
  bool ok = true;
  for (int i = 0; ok && container.GotoChild(u"ControlWindow", i); ++i) {
    std::int32_t id = 0;
    // A window without a readable FunctionId ends the loop and fails the call; the ids read before
    // it stay in the list.
    ok = container.HasChild(u"FunctionId") && container.ReadElementInt32(u"FunctionId", 0, id);
    if (ok) windowFunctionIds.push_back(id);
    container.GotoParent();
  }
  container.GotoParent();
  return ok;
}

bool FakeProjectManager::WriteNetwork(CXmlReader& activeController) {
  calls.push_back("WriteNetwork");
  if (!StandsOn(activeController, u"ActiveController")) return false;
  CXmlReader source;
  if (network.empty()) return true;
  if (!source.GetDocument()->ParseText(CStdStr<char>(network))) return false;
  const XML_PARSER::Node* held = source.GetDocument()->GotoRootElement();
  for (const XML_PARSER::Node* child = held->first_node(); child != nullptr; child = child->next_sibling()) {
    // The children are copied, not the held root, because the caller's reader already stands on an
    // ActiveController and would get a second one inside it. Text and comments between the
    // elements are left out. The target document makes each clone, as it must own the nodes in its
    // tree.
    if (child->type() == rapidxml::node_element)
      activeController.GetDocument()->GetCurrentNode()->append_node(activeController.GetDocument()->CloneNode(child));
  }
  return true;
}

bool FakeProjectManager::WriteContainerContent(CXmlReader& container) {
  calls.push_back("WriteContainerContent");
  if (!StandsOn(container, u"Container")) return false;
  // Written even when there are no windows, unlike RegisteredFirmware, which is left out for an
  // empty pool.
  bool ok = container.AddElement(u"WindowInformation");
  for (const std::int32_t id : windowFunctionIds) {
    ok = ok && container.AddElement(u"ControlWindow") && container.AddElementWithInt(u"FunctionId", id) &&
         container.GotoParent();
  }
  return ok && container.GotoParent();
}

bool FakeProjectManager::SaveDtmData(const std::u16string& systemTag, CXmlDtmProjectData& data) {
  calls.push_back("SaveDtmData " + Utf16ToUtf8(systemTag));
  Dtm* dtm = FindDtm(systemTag);
  // Tags in failSaveFor let a test make the save of chosen DTMs fail; the data is not touched
  // then.
  if (dtm == nullptr || failSaveFor.count(systemTag) != 0) return false;
  CXmlReader element;
  // The element has the shape LoadDtmData checks, a Dtm root with Name and SystemTag, so what is
  // saved here can be loaded into a project that lists the same tag.
  element.AddElement(u"Dtm");
  element.AddElementWithText(u"Name", dtm->name);
  element.AddElementWithText(u"SystemTag", systemTag);
  CStdStr<WCHAR> text;
  element.GetDocument()->GetXmlText(text);
  data.SetSystemTag(systemTag);
  data.GetDtmElement().str(WideToUtf8(text));
  data.GetConfiguration().str(dtm->configuration);
  return true;
}

// --- network item ---------------------------------------------------------------------------------------

bool FakeNetworkDtmItem::GetUserLevels(CUserLevels& levels) {
  // Counted before the check, so a request to an item without DTM counts as well.
  ++reads;
  return hasDtm && korvel::description::ReadUserLevelsImage(image, levels);
}

// --- user levels, languages, users ------------------------------------------------------------------------

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string text;
  // Two digits with a leading zero keep the text at a fixed length: the byte 0x0A gives 0a, not a.
  // SHA-256 has 32 bytes, hence 64 digits.
  for (unsigned int i = 0; i < length; ++i) text += korvel::text::Format("%02x", static_cast<unsigned>(digest[i]));
  return text;
}

CUserLevels MakeUserLevels(const std::vector<TestUserLevel>& levels) {
  CUserLevels list;
  for (const TestUserLevel& test : levels) {
    CUserLevel level;
    level.uniqueId = test.name;
    level.labels.SetLabel(u"en", test.label, false);
    level.labels.SetDescription(u"en", test.description, false);
    level.labels.SetLanguage(u"en");
    level.role = test.role;
    // The password bytes matter only for a protected level; otherwise they are ignored and no
    // password is assigned.
    if (test.protectedLevel) {
      std::string digest = Sha256Hex(test.passwordBytes);
      if (test.upperCaseDigest) {
        // The parameter is an unsigned char because toupper is undefined for negative values other
        // than EOF. Digits stay as they are and a to f become A to F.
        std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::toupper(c); });
      }
      level.password = Utf8ToUtf16(digest);
    }
    list.AddLevel(level);
  }
  return list;
}

std::vector<std::uint8_t> MakeUserLevelsImage(const std::vector<TestUserLevel>& levels) {
  CUserLevels list = MakeUserLevels(levels);
  return korvel::description::WriteUserLevelsImage(list);
}

std::string MakeLanguageTree(const std::string& root, const std::string& program,
                             const std::vector<LanguageFile>& files) {
  namespace fs = std::filesystem;
  const fs::path bin = fs::path(root) / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / program) << "program";
  // Cut at the last dot: app.exe gives app and my.app.exe gives my.app. A name without a dot is
  // kept whole, as rfind then gives npos.
  std::string title = program.substr(0, program.rfind('.'));
  for (const LanguageFile& file : files) {
    const fs::path folder = bin / file.folder;
    fs::create_directories(folder);
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before the next one is made. An existing folder is no error, so several languages may share
    // one.
    std::ofstream(folder / (title + "_" + file.code + ".dll")) << "pack";
  }
  return (bin / program).string();
}

std::string WritePasswordDatabase(const std::string& path, const std::vector<TestUser>& users) {
  std::ofstream file(path);
  unsigned id = 2000;
  for (const TestUser& user : users) {
    // The fields are name, password mark, user id, group id, an empty comment, home and shell. The
    // first user u1 with home /h/u1 gives u1:x:2000:2000::/h/u1:/bin/sh and the next one gets
    // 2001, so ids do not repeat within a file.
    file << user.name << ":x:" << id << ":" << id << "::" << user.home << ":/bin/sh\n";
    ++id;
  }
  // The stream is a local object, so it is flushed and closed on return, before the caller can
  // open the file.
  return path;
}

}  // namespace korvel::testing
