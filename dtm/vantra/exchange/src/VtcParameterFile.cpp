/*
 * Reads a device configuration with a ProfileContainer root and can cut its parsed document down
 * to the parameters marked persistent. ReadTemplate loads the file and, when asked, also builds a
 * description model from its text. GetDictionary then answers from the document or from that
 * model, so the model variant needs a ReadTemplate with the model first. The device versions come
 * straight from the identity in the parsed document.
 */
#include "dtm/vantra/exchange/VtcParameterFile.h"

#include "XmlNodes.h"
#include "common/XmlParser.h"
#include "common/XmlReader.h"
#include "dtm/vantra/description/DescriptionLoad.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"

using namespace korvel::exchange::xml;

CVtcParameterFile::CVtcParameterFile() : CProfileContainerParameterFile(Family::Persistent) {
  SetFormat(u"CVtcParameterFile", u"Vantra Device Configuration", u"vtc", true);
}

CVtcParameterFile::~CVtcParameterFile() = default;

int CVtcParameterFile::Reduce() {
  if (!m_pDocument) return 0;
  XML_PARSER& document = *m_pDocument;
  document.GotoRootElement();
  for (const char16_t* path :
       {u"/ProfileContainer/Profile/ProfileHeader/SecurityCode", u"/ProfileContainer/Profile/ProfileBody/DeviceManager",
        u"/ProfileContainer/Profile/ProfileBody/DeviceHardware",
        u"/ProfileContainer/Profile/ProfileBody/ApplicationProcess/templateList",
        u"/ProfileContainer/Profile/ProfileBody/ApplicationProcess/parameterGroupList"}) {
    // Every copy of the section: a file that gives one twice is reduced, and stored, as it is read again.
    while (document.RemoveNodeAtPath(path)) {
    }
  }
  Node* list = document.FindNodeAtPath(u"/ProfileContainer/Profile/ProfileBody/ApplicationProcess/parameterList", 0);
  Node* node = Child(list, "parameter");
  while (node != nullptr) {
    CStdStr<WCHAR> persistent;
    // Only the exact text "true" keeps a parameter; a missing attribute, "false" or "True" removes
    // it.
    if (node->type() == rapidxml::node_element && ReadAttribute(node, "persistent", persistent) &&
        persistent == u"true") {
      for (const char* name : {"allowedValuesIDRef", "allowedValues"}) {
        while (Node* child = Child(node, name)) node->remove_node(child);
      }
      for (const char* name : {"userLevels", "displayFormat"}) {
        if (Node* child = Child(node, name)) node->remove_node(child);
      }
      node = NextNamed(node, "parameter");
      continue;
    }
    // The successor is taken before the removal, because rapidxml unlinks the node and it can no
    // longer be asked for its sibling. The successor may be of any node type, so a comment right
    // behind a removed parameter goes as well.
    Node* next = node->next_sibling();
    list->remove_node(node);
    node = next;
  }
  return 1;
}

int CVtcParameterFile::ReadTemplate(CParameterProcessBase* process, CFile* file, bool withModel) {
  std::string text;
  if (!LoadAndReduce(process, file, withModel ? &text : nullptr)) return 0;
  return withModel ? ReadDescriptionModel(text) : 1;
}

int CVtcParameterFile::ReadDescriptionModel(const std::string& text) {
  // The model is built once per object: a later call gives 0 and leaves the first model in place.
  if (m_pModel) return 0;
  korvel::description::DescriptionLoadOptions options;
  options.language = u"en-TT";
  m_pModel = korvel::description::LoadDeviceDescriptionBytes(text, options);
  return m_pModel ? 1 : 0;
}

int CVtcParameterFile::GetDictionary(CParameterDictionary& dictionary, bool fromModel) {
  if (!fromModel) return ReadDocumentDictionary(dictionary);
  // Until a model with a dictionary is loaded this gives 0 and leaves the caller's dictionary as
  // it was.
  if (!m_pModel || m_pModel->process.GetDictionary() == nullptr) return 0;
  dictionary = *m_pModel->process.GetDictionary();
  return 1;
}

int CVtcParameterFile::ReadDeviceVersions(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion,
                                          std::uint16_t& applicationNumber, std::uint16_t& applicationVersion) {
  if (!m_pDocument) return 0;
  // The first node of the document can be the XML declaration or a comment; the root is the first
  // element.
  Node* root = m_pDocument->GetDocument().first_node();
  while (root != nullptr && root->type() != rapidxml::node_element) root = root->next_sibling();
  Node* version = Child(Path(root, {"Profile", "ProfileBody", "DeviceIdentity"}), "version");
  int result = 0;
  for (; version != nullptr; version = NextNamed(version, "version")) {
    result = 1;
    CStdStr<WCHAR> type;
    const CStdStr<WCHAR> text = TextOf(version);
    if (!ReadAttribute(version, "versionType", type) || text.empty()) {
      result = 0;
      continue;
    }
    // Stays null for a type that is none of the four, whose text is then ignored. An output whose
    // type the file does not give keeps the caller's value.
    std::uint16_t* word = nullptr;
    if (CompareNoCase(type, u"SW") == 0) word = &softwareVersion;
    if (CompareNoCase(type, u"HW") == 0) word = &hardwareVersion;
    if (CompareNoCase(type, u"APPNB") == 0) word = &applicationNumber;
    if (CompareNoCase(type, u"APPVER") == 0) word = &applicationVersion;
    if (word != nullptr) *word = static_cast<std::uint16_t>(Hex(text));
  }
  return result;
}
