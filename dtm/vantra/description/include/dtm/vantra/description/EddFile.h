#pragma once
// The reader of the controller's device description ("DeviceDescription.xdd"): a profile document whose
// body holds the device identity, the device manager, the device hardware and the application process.
// CEddFile reads a parsed description into model objects that belong to the caller, then links the
// references between them by identifier.
//
// Contract shared by every reading operation: it answers true or false and shows no message; it leaves
// the XML cursor where it found it; it builds each list item in a scratch object and appends a copy once
// the item is complete; element and attribute names compare exactly; elements it does not name are
// ignored; where one element is expected, the first of that name is used. Hostile text fails through
// these false results: nesting is bounded by the XML layer and by kMaxConfigurationDepth below.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/XmlReader.h"

class IProgressWindow;
class CApplicationProcess;
class CDeviceIdentity;
class CDeviceManager;
class CDeviceHardware;
class CLabels;
class CParameterCommError;
class CParameterDataTypes;
class CParameterDataType;
class CParameterSimpleDataType;
class CParameterEnumDataType;
class CParameterStructDataType;
class CParameterValue;
class CParameterReference;
class CParameterTemplates;
class CParameterAllowedValues;
class CParameterRange;
class CParameterConfigurationSet;
class CParameterConfiguration;
class CParameterDefaultConfiguration;
class CParameterDefaultCondition;
class CParameterCondition;
class CParameterConditionalSupport;
class CParameterConditionalSupportCase;
class CParameterFlags;
class CParameterDictionary;
class CParameterEntry;
class CParameterEntryBase;
class CParameterAccess;
class CParameterUnit;
class CParameterUnitsList;
class CParameterUnits;
class CParameterPhysicalQuantity;
class CParameterGroups;
class CParameterGroup;
class CConfiguration;
class CEsiDevice;
class CDeviceDiagnosis;
class CDeviceErrors;
class CEddDeviceErrorBitfield;
class CEddDeviceError;
class CEddDeviceErrorSolution;
class CCommErrors;
class CUserLevels;
class CInputsOutputsList;
class CInputsOutputs;
class CDigitalInputOutputDirection;
class CPotentiometerReference;
class CConnectorsList;
class CConnectors;
class CDataRecorderList;
class CDataRecorder;
class CRecorderTemplates;
class CRecorderBuffer;
class CRecorderChannel;
class CTriggerGroup;
class CTriggerBase;
class CTriggerMode;
class CTriggerConfiguration;
class CTriggerCondition;

namespace korvel::description {
// Value configurations nest inside each other; a real description uses a handful of levels. Deeper
// nesting is refused (the configuration fails) so that neither this reader nor the copies and links of
// the model recurse without bound on a crafted file.
inline constexpr int kMaxConfigurationDepth = 32;

// The reader's texts, by their string numbers.
inline constexpr unsigned kTextReadingIdentity = 1124;
inline constexpr unsigned kTextLoading = 1125;
inline constexpr unsigned kTextReadingManager = 1126;
inline constexpr unsigned kTextReadingHardware = 1127;
inline constexpr unsigned kTextReadingProcess = 1128;
// The text of one of the numbers above; empty for any other number.
std::u16string DescriptionText(unsigned id);
}  // namespace korvel::description

class CEddFile : public CXmlReader {
 public:
  // Finds a communication error of the device manager by identifier; null when there is none.
  using CommErrorLookup = std::function<const CParameterCommError*(const std::u16string&)>;

  CEddFile();
  virtual ~CEddFile();
  CEddFile(const CEddFile&) = delete;
  CEddFile& operator=(const CEddFile&) = delete;

  const std::u16string& GetLanguage() const { return m_language; }
  std::uint32_t GetStepCounter() const { return m_stepCounter; }

  // --- document frame --------------------------------------------------------------------------------
  // Checks the profile header's security code against the SHA-256 digest of the body text. `text` is the
  // whole file decoded to UTF-16 (byte-order mark dropped). This guards against hand-edited files only:
  // anyone can compute the code for an edited file.
  bool CheckProfileSecurityCode(const std::u16string& text);
  // The digest input: from the first "<ProfileBody" to the end of the first "</ProfileBody>"; empty when
  // either is missing.
  static std::u16string ExtractProfileBodyText(const std::u16string& text);
  // Enters "Profile" and "ProfileBody" and starts the progress report; false only without "Profile"
  // (then nothing is posted and the language is unchanged). `progress` may be null.
  bool ReadDeviceDescriptionProfile(const std::u16string& language, IProgressWindow* progress,
                                    CDeviceIdentity* identity, CDeviceManager* manager, CDeviceHardware* hardware,
                                    CApplicationProcess* process);
  // False for a null process or a missing "ApplicationProcess".
  bool ReadApplicationProcess(CApplicationProcess* process);
  // The link step of the application process: data types, entries, groups and the units list. All
  // steps run; true only when all succeed. Without `commErrors` a communication error reference does
  // not resolve.
  bool LinkApplicationProcess(CApplicationProcess* process, const CommErrorLookup& commErrors = {});
  // Ends the load: links the application process and the device manager (the manager's communication
  // errors serve when the caller gives no lookup), resolves the dictionary's references, relinks the first
  // data recorder, moves the cursor to the document element and empties the language. False when any object is null or
  // a link fails; a load whose references do not all resolve is still usable.
  bool LinkParts(CDeviceIdentity* identity, CDeviceManager* manager, CDeviceHardware* hardware,
                 CApplicationProcess* process, const CommErrorLookup& commErrors = {});

  // Progress: the total of the bar, and one step (message 1128 with the counter, then the counter + 1).
  std::uint16_t CountLoadSteps(CDeviceIdentity* identity, CDeviceManager* manager, CDeviceHardware* hardware,
                               CApplicationProcess* process);
  int CountDeviceManagerSteps();
  int CountDeviceHardwareSteps();
  int CountApplicationProcessSteps();
  void PostProgressStep();
  // Sets the processing text to the string `textId` and posts 1126; nothing without a window.
  void BeginSection(unsigned textId);

  // --- data types -------------------------------------------------------------------------------------
  bool ReadDataTypeList(CParameterDataTypes* types);
  bool ReadArrayTypes(CParameterDataTypes* types);
  bool ReadEnumTypes(CParameterDataTypes* types);
  bool ReadStructTypes(CParameterDataTypes* types);
  bool ReadEnumEntries(CParameterEnumDataType& type);
  bool ReadVarDeclarations(CParameterStructDataType& type);
  bool ReadDataTypeElement(CParameterSimpleDataType& type);
  bool ReadValue(CParameterValue& value, bool enter, std::u16string_view elementName);
  bool ReadTextElement(std::u16string_view elementName, std::u16string& valueText, std::u16string& encoding);
  bool ReadDataTypeIdRef(std::u16string& reference);
  bool ReadConditionalSupportIdRef(std::u16string& reference);
  bool ReadParameterReference(CParameterReference& reference, const std::u16string& elementName);
  bool ReadParamIdRef(CParameterGroup& group, int index, int order);
  bool ReadParameterRange(CParameterGroup& group, int index, int order);

  // --- templates --------------------------------------------------------------------------------------
  bool ReadTemplateList(CParameterTemplates* templates);
  bool ReadAllowedValues(CParameterAllowedValues& allowed);
  bool ReadRange(CParameterRange& range);
  bool ReadValueConfigurationSet(CParameterConfigurationSet& set);
  bool ReadValueConfiguration(CParameterConfiguration& configuration, int depth = 0);
  bool ReadDefaultValueConfiguration(CParameterDefaultConfiguration& configuration);
  bool ReadDefaultCondition(CParameterDefaultCondition& condition);
  bool ReadCondition(CParameterCondition& condition);
  bool ReadConditionalSupport(CParameterConditionalSupport& support, bool enter);
  bool ReadSupportCase(CParameterConditionalSupportCase& supportCase);
  bool ReadFlags(CParameterFlags& flags);

  // --- parameters -------------------------------------------------------------------------------------
  bool ReadParameterList(CParameterDictionary* dictionary);
  bool ReadParameter(CParameterEntry& entry);
  bool ReadSubIndexRange(CParameterEntry& entry, std::uint8_t& minSubIndex, std::uint8_t& maxSubIndex);
  // One entry per sub-index of the range, made from `entry` (which becomes the last of them).
  bool ExpandSubIndexRange(std::unique_ptr<CParameterEntry> entry, CParameterDictionary& dictionary,
                           std::uint8_t minSubIndex, std::uint8_t maxSubIndex);
  bool AddParameterToDictionary(const CParameterEntry& entry, CParameterDictionary& dictionary);
  bool ReadUnit(CParameterUnit& unit);
  bool ReadConfiguration(CConfiguration& configuration);

  // --- labels, units, groups --------------------------------------------------------------------------
  bool ReadLabels(CLabels& labels);
  bool ReadUnitsList(CParameterUnitsList* units);
  bool ReadParameterGroupList(CParameterGroups* groups);

  // --- linking ----------------------------------------------------------------------------------------
  bool LinkDataTypes(CParameterDataTypes* types);
  bool LinkEntries(CParameterDictionary* dictionary, CParameterDataTypes* types, CParameterTemplates* templates,
                   CParameterUnitsList* units, const CommErrorLookup& commErrors = {});
  bool LinkParameterGroups(CParameterGroups* groups, CParameterDictionary* dictionary);
  bool LinkUnitsList(CParameterUnitsList* units, CParameterDataTypes* types, CParameterTemplates* templates,
                     CParameterDictionary* dictionary, const CommErrorLookup& commErrors = {});

  // --- device identity, hardware and manager -------------------------------------------------------------
  bool ReadDeviceIdentity(CDeviceIdentity* identity);
  bool ReadDeviceHardware(CDeviceHardware* hardware);
  bool ReadPotentiometers(CDeviceHardware& hardware);
  bool ReadConnectorsList(CConnectorsList& groups);
  bool ReadConnectorGroups(CConnectorsList& groups);
  bool ReadConnectors(CConnectors& group);
  bool ReadDeviceManager(CDeviceManager* manager);
  bool ReadEsiDevice(CEsiDevice& esi);
  bool ReadDeviceDiagnosis(CDeviceDiagnosis& diagnosis);
  bool ReadDeviceErrorSolutions(std::vector<std::unique_ptr<CEddDeviceErrorSolution>>& holder);
  bool ReadEnumEntryReferences(CEddDeviceErrorSolution& solution);
  bool ReadDeviceErrors(CDeviceErrors& errors);
  bool ReadDeviceErrorList(CEddDeviceErrorBitfield& bitfield);
  bool ReadErrorWizards(CEddDeviceError& error);
  bool ReadCommunicationErrors(CCommErrors& errors);
  bool ReadDataRecorderList(CDataRecorderList& recorders);
  bool ReadUserLevels(CUserLevels& levels);

  // --- inputs and outputs -----------------------------------------------------------------------------
  bool ReadInputsOutputsList(CInputsOutputsList& list);
  bool ReadInputsOutputs(CInputsOutputsList& list);
  bool ReadDigitalInputOutputs(CInputsOutputs& set);
  bool ReadDigitalInputs(CInputsOutputs& set);
  bool ReadDigitalOutputs(CInputsOutputs& set);
  bool ReadAnalogInputs(CInputsOutputs& set);
  bool ReadAnalogOutputs(CInputsOutputs& set);
  bool ReadDirectionValue(CDigitalInputOutputDirection& direction, const std::u16string& name);
  bool ReadPotentiometerReference(CPotentiometerReference& reference);

  // --- data recorder ----------------------------------------------------------------------------------
  bool ReadDataRecorder(CDataRecorder& recorder);
  bool ReadRecorderTemplateList(CDataRecorder& recorder);
  bool ReadRecorderBuffer(CRecorderBuffer& buffer);
  bool ReadRecorderChannels(CDataRecorder& recorder);
  bool ReadTriggerGroupSelection(CDataRecorder& recorder);
  bool ReadTriggerSelection(CDataRecorder& recorder, CTriggerGroup& group);
  bool ReadTrigger(CDataRecorder& recorder, CTriggerBase& trigger);
  bool ReadTriggerModes(CDataRecorder& recorder, CTriggerBase& trigger);
  bool ReadTriggerConfiguration(const CRecorderTemplates& templates, CTriggerConfiguration& configuration);
  bool ReadTriggerConditionInstance(CTriggerCondition& condition);
  bool ReadTriggerConditionValue(const std::u16string& elementName, std::u16string& text, std::u16string& encoding,
                                 std::u16string& attributeId);
  bool ReadConfigurationList(CDataRecorder& recorder);

  // --- linking of the device manager ------------------------------------------------------------------
  bool LinkDeviceManager(CDeviceManager* manager, CDeviceHardware* hardware, CApplicationProcess* process,
                         const CommErrorLookup& commErrors = {});
  bool LinkInputsOutputs(CInputsOutputsList* list, CParameterDataTypes* types, CDeviceHardware* hardware);
  bool LinkDataRecorders(CDataRecorderList* recorders, CParameterTemplates* templates, CParameterDataTypes* types,
                         CParameterDictionary* dictionary, const CommErrorLookup& commErrors = {});
  // The single link operations, for the sections outside the application process.
  bool LinkReference(CParameterReference* reference, CParameterDataTypes* types);
  bool LinkValue(CParameterValue* value, CParameterEntry* entry, CParameterDataTypes* types);
  bool LinkConditionalSupport(CParameterConditionalSupport* support, CParameterDataTypes* types,
                              const CommErrorLookup& commErrors = {});

 private:
  bool ReadAllowedValuesParts(CParameterAllowedValues& allowed);
  bool ReadUnitsGroups(CParameterUnitsList& units);
  bool ReadPhysicalQuantities(CParameterUnits& units);
  bool ReadQuantityUnits(CParameterPhysicalQuantity& quantity);
  bool ReadParameterGroupMembers(CParameterGroup& group);
  bool ReadCurrentParamIdRef(CParameterGroup& group, int order);
  bool ReadCurrentParameterRange(CParameterGroup& group, int order);
  // The merge rule with the entry itself: the dictionary takes it over, as a top-level entry or a member.
  bool AddParameterToDictionary(std::unique_ptr<CParameterEntry> entry, CParameterDictionary& dictionary);
  bool ReadAccess(CParameterAccess& access);
  // ReadLabels on the children of `element`.
  bool ReadLabelsOf(const XML_PARSER::Node* element, CLabels& labels);
  // The children of one parameter element (see ParameterReader.cpp).
  struct ParameterChildren;
  bool ReadParameterOf(const XML_PARSER::Node* parameter, const ParameterChildren& children, CParameterEntry& entry);
  bool ReadParameterAttributesAndRefs(const ParameterChildren& children, CParameterEntry& entry);
  std::shared_ptr<CParameterDataType> ReadInlineDataType(const XML_PARSER::Node* element);

  std::u16string m_language;
  // The elementary types that inline "dataType" elements named, by the name's bytes in the document (see
  // ReadInlineDataType).
  std::vector<std::pair<std::string, std::shared_ptr<CParameterDataType>>> m_namedTypes;
  IProgressWindow* m_progress = nullptr;
  std::uint32_t m_stepCounter = 0;
};
