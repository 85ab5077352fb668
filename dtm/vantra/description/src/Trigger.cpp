// Triggers: copies, the binding of a trigger's source into its configurations, attribute value holders
// and the archive images.
#include "dtm/vantra/description/Trigger.h"

#include "ModelArchive.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/archive/archive.h"

using namespace korvel::description::detail;

namespace {

// The three names are stored in front of each trigger record by CTriggerGroup::SerializeTriggers
// and compared again on reading, so changing a text makes archives that hold the old one fail with
// badClass.
constexpr const char16_t* kTriggerClass = u"CTrigger";
constexpr const char16_t* kTriggerChannelClass = u"CTriggerChannel";
constexpr const char16_t* kTriggerParameterClass = u"CTriggerParameter";

// Deep copy for optional parts: null stays null, and anything else becomes a new object through
// the copy constructor of T, so source and copy never share a part.
template <class T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& source) {
  return source != nullptr ? std::make_unique<T>(*source) : nullptr;
}

// A present flag and the object's image; reading creates the object when the flag is set and drops it
// when not.
template <class T, class Each>
void SerializeOptional(CArchive& ar, std::unique_ptr<T>& object, Each&& each) {
  // A null object on storing writes just the cleared flag and returns, so the image holds no body
  // for it.
  if (!SerializeFlag(ar, object != nullptr)) {
    if (ar.IsLoading()) object.reset();
    return;
  }
  // An object that already exists is read into rather than replaced, so the reading code of T has
  // to overwrite its old state.
  if (ar.IsLoading() && object == nullptr) object = std::make_unique<T>();
  each(*object);
}

// The image carries the channel's id and not the channel itself. The id goes through a local
// string because the reference offers it by getter and setter, and the setter runs on loading
// alone.
void SerializeChannelId(CArchive& ar, std::unique_ptr<CRecorderChannelReference>& channel) {
  SerializeOptional(ar, channel, [&](CRecorderChannelReference& reference) {
    std::u16string id = reference.GetChannelId();
    SerializeString(ar, id);
    if (ar.IsLoading()) reference.SetChannelId(id);
  });
}

}  // namespace

// --- condition values -------------------------------------------------------------------------------

CTriggerConditionValue::CTriggerConditionValue() = default;

// A copy builds its parts once, as the assignment leaves them.
CTriggerConditionValue::CTriggerConditionValue(const CTriggerConditionValue& other)
    : m_text(other.m_text),
      m_value(other.m_value),
      m_parameter(other.m_parameter),
      m_attributeId(other.m_attributeId) {}

// The link to an attribute is dropped, not copied: it points into the configuration of the other
// value. The attribute id is copied, so the copy still names its attribute but has none attached.
CTriggerConditionValue& CTriggerConditionValue::operator=(const CTriggerConditionValue& other) {
  if (&other == this) return *this;
  m_text = other.m_text;
  m_attributeId = other.m_attributeId;
  m_parameter = other.m_parameter;
  m_value = other.m_value;
  m_attribute = nullptr;
  return *this;
}

CTriggerConditionValue::~CTriggerConditionValue() = default;

// Resets the template part (parameter) as well as the instance part (text, value, attribute id),
// whereas SetInstance leaves the parameter in place.
void CTriggerConditionValue::Clear() {
  m_text.clear();
  m_attributeId.clear();
  m_parameter.Reset();
  m_value.Clear();
  m_attribute = nullptr;
}

// Shared by SetTemplate and SetInstance. The text is stored before it is parsed, so it stays
// available even when the value refuses it and the method returns false.
bool CTriggerConditionValue::TakeText(const std::u16string& text, const std::u16string& encoding) {
  m_text = text;
  if (!m_value.SetPlainText(text, encoding)) return false;
  // Trigger values are written to the controller as 32-bit numbers whatever the description says.
  CParameterSimpleDataType dword;
  // The type change comes after parsing because it converts the value already held; its result
  // decides the return value.
  dword.SetFromTypeName(u"DWORD");
  return m_value.SetDataType(&dword);
}

// The parameter is the controller object that CTriggerGroup::Select later writes to. It is stored
// before the text is looked at, so false with an empty text means that there is no default value,
// not that the call had no effect.
bool CTriggerConditionValue::SetTemplate(const CParameterReference& parameter, const std::u16string& text,
                                         const std::u16string& encoding) {
  m_parameter = parameter;
  if (text.empty()) return false;
  return TakeText(text, encoding);
}

// Fills in the value for one configuration and keeps the parameter set by SetTemplate. A literal
// text wins over an attribute: text "5" with id "A1" takes 5, an empty text with "A1" stores the
// id, and both empty returns false.
bool CTriggerConditionValue::SetInstance(const std::u16string& text, const std::u16string& encoding,
                                         const std::u16string& attributeId) {
  // The template's default is dropped first, so a value that refers to an attribute does not keep
  // the default text beside the id.
  m_text.clear();
  m_value.Clear();
  if (!text.empty()) return TakeText(text, encoding);
  if (attributeId.empty()) return false;
  m_attributeId = attributeId;
  return true;
}

// One sequence serves both directions, so the order of the calls is the archive format: text,
// attribute id, parameter, flag, value.
void CTriggerConditionValue::Serialize(CArchive& ar) {
  SerializeString(ar, m_text);
  SerializeString(ar, m_attributeId);
  m_parameter.Serialize(ar);
  // The value is always there: a record without one reads as an empty value.
  if (SerializeFlag(ar, true)) {
    m_value.Serialize(ar);
  } else {
    m_value.Clear();
  }
  // A pointer has no meaning in an image; after loading only the attribute id tells which
  // attribute the value belongs to.
  if (ar.IsLoading()) m_attribute = nullptr;
}

// --- attributes -------------------------------------------------------------------------------------

CTriggerAttribute::CTriggerAttribute()
    : m_parameter(std::make_unique<CParameterReference>()), m_channel(std::make_unique<CRecorderChannelReference>()) {}

// A copy builds its parts once, as the assignment leaves them.
CTriggerAttribute::CTriggerAttribute(const CTriggerAttribute& other)
    : m_uniqueId(other.m_uniqueId),
      m_labels(other.m_labels),
      m_type(other.m_type),
      m_parameter(other.m_parameter != nullptr ? std::make_unique<CParameterReference>(*other.m_parameter)
                                               : std::make_unique<CParameterReference>()),
      m_channel(other.m_channel != nullptr ? std::make_unique<CRecorderChannelReference>(*other.m_channel)
                                           : std::make_unique<CRecorderChannelReference>()),
      m_valueHolder(other.m_valueHolder != nullptr ? static_cast<CParameterEntry*>(other.m_valueHolder->Clone())
                                                   : nullptr) {}

// Both references exist after an assignment even if the source has none, which BindChannel and
// BindParameter of the configuration rely on to reach them.
CTriggerAttribute& CTriggerAttribute::operator=(const CTriggerAttribute& other) {
  if (&other == this) return *this;
  m_uniqueId = other.m_uniqueId;
  m_labels = other.m_labels;
  m_type = other.m_type;
  m_parameter = other.m_parameter != nullptr ? std::make_unique<CParameterReference>(*other.m_parameter)
                                             : std::make_unique<CParameterReference>();
  m_channel = other.m_channel != nullptr ? std::make_unique<CRecorderChannelReference>(*other.m_channel)
                                         : std::make_unique<CRecorderChannelReference>();
  // Clone returns a raw pointer that the holder takes over, so each attribute edits its own value.
  m_valueHolder.reset(other.m_valueHolder != nullptr ? static_cast<CParameterEntry*>(other.m_valueHolder->Clone())
                                                     : nullptr);
  // The users are condition values that were linked to this attribute before the assignment; they
  // do not belong to the new content, and those of the source belong to the source.
  m_users.clear();
  return *this;
}

CTriggerAttribute::~CTriggerAttribute() = default;

// "edit" is the one type text accepted. With another text the id and labels are already stored,
// the type keeps its former value and the result is false.
bool CTriggerAttribute::Set(const std::u16string& uniqueId, const CLabels& labels, const std::u16string& typeText) {
  m_uniqueId = uniqueId;
  m_labels = labels;
  if (typeText != u"edit") return false;
  m_type = kTypeEdit;
  return true;
}

// The references are replaced by empty ones instead of being reset, so they stay non-null as after
// construction.
void CTriggerAttribute::Clear() {
  m_uniqueId.clear();
  m_labels.Clear();
  m_type = kTypeEdit;
  m_parameter = std::make_unique<CParameterReference>();
  m_channel = std::make_unique<CRecorderChannelReference>();
  m_valueHolder.reset();
  m_users.clear();
}

// Keeps plain pointers without owning them, so a value has to outlive its entry here. Adding the
// same value twice leaves one entry.
void CTriggerAttribute::AddUser(CTriggerConditionValue* value) {
  for (const CTriggerConditionValue* user : m_users) {
    if (user == value) return;
  }
  m_users.push_back(value);
}

// Rebuilds the holder as a clone of the entry that the source currently resolves to. The old
// holder goes first, so each false return leaves the attribute without one.
bool CTriggerAttribute::RefreshValueHolder() {
  m_valueHolder.reset();
  // A channel id takes precedence over a parameter id. If the channel is named but cannot be
  // resolved or has no selected entry, the method fails here and does not fall back to the
  // parameter.
  if (m_channel != nullptr && !m_channel->GetChannelId().empty()) {
    CRecorderChannel* channel = m_channel->GetChannel();
    CParameterEntry* selected = nullptr;
    if (channel == nullptr || !channel->GetSelectedEntry(selected) || selected == nullptr) return false;
    m_valueHolder.reset(static_cast<CParameterEntry*>(selected->Clone()));
    return true;
  }
  if (m_parameter != nullptr && !m_parameter->GetUniqueId().empty()) {
    CParameterEntry* entry = m_parameter->GetEntry();
    if (entry == nullptr) return false;
    m_valueHolder.reset(static_cast<CParameterEntry*>(entry->Clone()));
    return true;
  }
  return false;
}

// Carries the edited number over a rebuild of the holder, which would otherwise show the value of
// the source entry. For example, a holder edited to 25 is read, replaced by a fresh clone and set
// to 25 again.
bool CTriggerAttribute::RefreshValue() {
  // The starting 1 is what a new holder receives when there was no holder to read from.
  std::int64_t saved = 1;
  bool result = true;
  if (m_valueHolder != nullptr) result = m_valueHolder->GetValue(saved);
  RefreshValueHolder();
  // If the source no longer resolves there is no holder to write to, and the result of the read
  // stands, or true if nothing was read.
  if (m_valueHolder != nullptr) result = m_valueHolder->SetValue(saved);
  return result;
}

void CTriggerAttribute::Serialize(CArchive& ar) {
  SerializeString(ar, m_uniqueId);
  m_labels.Serialize(ar);
  SerializeUInt32(ar, m_type);
  // The holder is always a copy of a plain parameter entry; the image does not name the class, so a
  // reader takes it into a new plain entry, which consumes exactly what the writer wrote.
  SerializeOptional(ar, m_valueHolder, [&](CParameterEntry& entry) { entry.Serialize(ar); });
  SerializeOptional(ar, m_parameter, [&](CParameterReference& reference) { reference.Serialize(ar); });
  SerializeChannelId(ar, m_channel);
  if (ar.IsLoading()) {
    // SerializeOptional drops an object whose flag is cleared, so the references are created again
    // here to keep them non-null.
    if (m_parameter == nullptr) m_parameter = std::make_unique<CParameterReference>();
    if (m_channel == nullptr) m_channel = std::make_unique<CRecorderChannelReference>();
    // Users point at condition values from before the load and are not part of the image.
    m_users.clear();
  }
}

// --- conditions -------------------------------------------------------------------------------------

CTriggerCondition::CTriggerCondition()
    : m_modeValue(std::make_unique<CParameterEnumEntry>()),
      m_low(std::make_unique<CTriggerConditionValue>()),
      m_high(std::make_unique<CTriggerConditionValue>()),
      m_mask(std::make_unique<CTriggerConditionValue>()) {}

// A copy builds its parts once, as the assignment leaves them.
CTriggerCondition::CTriggerCondition(const CTriggerCondition& other)
    : m_uniqueId(other.m_uniqueId),
      m_selectedParameter(CopyOf(other.m_selectedParameter)),
      m_selectedChannel(CopyOf(other.m_selectedChannel)),
      m_selectedChannelFlag(other.m_selectedChannelFlag),
      m_selectedParameterFlag(other.m_selectedParameterFlag),
      m_triggerParameter(other.m_triggerParameter),
      m_modeId(other.m_modeId),
      m_modeValue(CopyOf(other.m_modeValue)),
      m_modeParameter(other.m_modeParameter),
      m_low(CopyOf(other.m_low)),
      m_high(CopyOf(other.m_high)),
      m_mask(CopyOf(other.m_mask)) {}

// Each optional part is copied deeply, and a part missing in the source is missing here
// afterwards. Pointers obtained earlier from CollectValues refer to the replaced low, high and
// mask objects and are dangling after this.
CTriggerCondition& CTriggerCondition::operator=(const CTriggerCondition& other) {
  if (&other == this) return *this;
  m_uniqueId = other.m_uniqueId;
  m_selectedParameter = CopyOf(other.m_selectedParameter);
  m_selectedChannel = CopyOf(other.m_selectedChannel);
  m_selectedChannelFlag = other.m_selectedChannelFlag;
  m_selectedParameterFlag = other.m_selectedParameterFlag;
  m_triggerParameter = other.m_triggerParameter;
  m_modeId = other.m_modeId;
  m_modeValue = CopyOf(other.m_modeValue);
  m_modeParameter = other.m_modeParameter;
  m_low = CopyOf(other.m_low);
  m_high = CopyOf(other.m_high);
  m_mask = CopyOf(other.m_mask);
  return *this;
}

CTriggerCondition::~CTriggerCondition() = default;

bool CTriggerCondition::SetParameter(const std::u16string& uniqueId, const CParameterReference& triggerParameter) {
  m_uniqueId = uniqueId;
  m_triggerParameter = triggerParameter;
  return true;
}

// The two flags are kept as given and tested only for non-zero when a source is bound: the first
// makes BindChannel set this condition's channel, the second makes BindParameter set its
// parameter. A null parameter removes an earlier one.
bool CTriggerCondition::SetSelected(const CParameterReference* parameter, std::int32_t selectedChannel,
                                    std::int32_t selectedParameter) {
  m_selectedParameter = parameter != nullptr ? std::make_unique<CParameterReference>(*parameter) : nullptr;
  m_selectedChannelFlag = selectedChannel;
  m_selectedParameterFlag = selectedParameter;
  return true;
}

bool CTriggerCondition::SetModeValue(const CParameterEnumEntry& entry) {
  // The constructor creates the mode value, but loading a record with a cleared flag, or copying
  // such a condition, leaves it null.
  if (m_modeValue == nullptr) m_modeValue = std::make_unique<CParameterEnumEntry>();
  *m_modeValue = entry;
  return true;
}

namespace {

// Used by the setters below because low, high and mask may be null after loading or copying,
// although a new condition has all three.
CTriggerConditionValue& Ensure(std::unique_ptr<CTriggerConditionValue>& value) {
  if (value == nullptr) value = std::make_unique<CTriggerConditionValue>();
  return *value;
}

}  // namespace

// The template and value setters work on the same object: the template names the target parameter
// and a default, and the later SetLowValue replaces the default without touching the parameter.
// High and mask work alike.
bool CTriggerCondition::SetLowTemplate(const CParameterReference& parameter, const std::u16string& text,
                                       const std::u16string& encoding) {
  return Ensure(m_low).SetTemplate(parameter, text, encoding);
}

bool CTriggerCondition::SetHighTemplate(const CParameterReference& parameter, const std::u16string& text,
                                        const std::u16string& encoding) {
  return Ensure(m_high).SetTemplate(parameter, text, encoding);
}

bool CTriggerCondition::SetMaskTemplate(const CParameterReference& parameter, const std::u16string& text,
                                        const std::u16string& encoding) {
  return Ensure(m_mask).SetTemplate(parameter, text, encoding);
}

bool CTriggerCondition::SetLowValue(const std::u16string& text, const std::u16string& encoding,
                                    const std::u16string& attributeId) {
  return Ensure(m_low).SetInstance(text, encoding, attributeId);
}

bool CTriggerCondition::SetHighValue(const std::u16string& text, const std::u16string& encoding,
                                     const std::u16string& attributeId) {
  return Ensure(m_high).SetInstance(text, encoding, attributeId);
}

bool CTriggerCondition::SetMaskValue(const std::u16string& text, const std::u16string& encoding,
                                     const std::u16string& attributeId) {
  return Ensure(m_mask).SetInstance(text, encoding, attributeId);
}

// Appends the existing values in the order low, high, mask and skips null ones; the list's former
// content stays. The pointers remain owned by the condition, and the const_cast lets callers of
// this const method modify the values.
void CTriggerCondition::CollectValues(std::vector<CTriggerConditionValue*>& list) const {
  list.reserve(list.size() + 3);
  for (const auto* value : {m_low.get(), m_high.get(), m_mask.get()}) {
    if (value != nullptr) list.push_back(const_cast<CTriggerConditionValue*>(value));
  }
}

// Created on demand, because a new condition has no selected channel until one is bound or loaded.
CRecorderChannelReference& CTriggerCondition::EnsureSelectedChannel() {
  if (m_selectedChannel == nullptr) m_selectedChannel = std::make_unique<CRecorderChannelReference>();
  return *m_selectedChannel;
}

CParameterReference& CTriggerCondition::EnsureSelectedParameter() {
  if (m_selectedParameter == nullptr) m_selectedParameter = std::make_unique<CParameterReference>();
  return *m_selectedParameter;
}

// Assigning a new condition brings back the constructor's state: mode value, low, high and mask
// exist but are empty, while the selected parameter and channel are null.
void CTriggerCondition::Clear() { *this = CTriggerCondition(); }

// The order of these calls is the archive format for both directions; moving one makes existing
// images unreadable.
void CTriggerCondition::Serialize(CArchive& ar) {
  SerializeString(ar, m_uniqueId);
  SerializeOptional(ar, m_selectedParameter, [&](CParameterReference& reference) { reference.Serialize(ar); });
  m_triggerParameter.Serialize(ar);
  SerializeChannelId(ar, m_selectedChannel);
  SerializeInt32(ar, m_selectedChannelFlag);
  SerializeInt32(ar, m_selectedParameterFlag);
  SerializeOptional(ar, m_modeValue, [&](CParameterEnumEntry& entry) { entry.Serialize(ar); });
  SerializeString(ar, m_modeId);
  m_modeParameter.Serialize(ar);
  // The loop goes over the addresses of the owning pointers, not over the objects, since loading
  // may have to create or drop the member itself.
  for (auto* value : {&m_low, &m_high, &m_mask}) {
    SerializeOptional(ar, *value, [&](CTriggerConditionValue& v) { v.Serialize(ar); });
  }
}

// --- configurations and modes -------------------------------------------------------------------------

CTriggerConfiguration& CTriggerConfiguration::Assign(const CTriggerConfiguration& source) {
  if (&source == this) return *this;
  // The cloned condition values and attributes come without links to each other, because their
  // copies leave out both the attribute pointer and the user list.
  CloneList(m_conditions, source.m_conditions);
  CloneList(m_attributes, source.m_attributes);
  return *this;
}

// Returns the first match or null. The pointer stays owned by the list and is valid until that
// attribute is removed or replaced.
CTriggerAttribute* CTriggerConfiguration::FindAttribute(const std::u16string& id) const {
  for (const auto& attribute : m_attributes) {
    if (attribute->GetUniqueId() == id) return attribute.get();
  }
  return nullptr;
}

CTriggerCondition* CTriggerConfiguration::FindCondition(const std::u16string& id) const {
  for (const auto& condition : m_conditions) {
    if (condition->GetUniqueId() == id) return condition.get();
  }
  return nullptr;
}

// An attribute whose id is already present counts as success and the existing one is kept
// unchanged, including its edited value. With ids A and B in the list, adding B again leaves two
// attributes.
bool CTriggerConfiguration::AddAttributeIfMissing(const CTriggerAttribute& attribute) {
  if (FindAttribute(attribute.GetUniqueId()) != nullptr) return true;
  m_attributes.emplace_back(attribute.Clone());
  return true;
}

// Unlike attributes, conditions are appended without a look at their ids; FindCondition returns
// the first of several with the same id.
bool CTriggerConfiguration::AddCondition(const CTriggerCondition& condition) {
  m_conditions.emplace_back(condition.Clone());
  return true;
}

// Passes the trigger's channel on to the conditions that ask for it by their flag and to all
// attributes. The result turns false only for an attribute without a channel reference; the
// remaining ones are still bound.
bool CTriggerConfiguration::BindChannel(const CRecorderChannelReference& channel) {
  bool result = true;
  for (auto& condition : m_conditions) {
    if (condition->GetSelectedChannelFlag() != 0)
      condition->EnsureSelectedChannel().SetChannelId(channel.GetChannelId());
  }
  for (auto& attribute : m_attributes) {
    if (attribute->GetChannel() == nullptr) {
      result = false;
      continue;
    }
    attribute->GetChannel()->SetChannelId(channel.GetChannelId());
    // Has to follow SetChannelId, because the holder is cloned from the entry of the channel that
    // the new id names.
    attribute->RefreshValueHolder();
  }
  return result;
}

// The counterpart of BindChannel for a parameter source. An attribute that also has a channel id
// still gets its holder from the channel, as RefreshValueHolder looks there first.
bool CTriggerConfiguration::BindParameter(const CParameterReference& parameter) {
  bool result = true;
  for (auto& condition : m_conditions) {
    if (condition->GetSelectedParameterFlag() != 0) condition->EnsureSelectedParameter() = parameter;
  }
  for (auto& attribute : m_attributes) {
    if (attribute->GetParameter() == nullptr) {
      result = false;
      continue;
    }
    *attribute->GetParameter() = parameter;
    attribute->RefreshValueHolder();
  }
  return result;
}

// Attributes are stored before conditions; the reader has to keep this order.
void CTriggerConfiguration::Serialize(CArchive& ar) {
  SerializeOwnedList(
      ar, m_attributes, [] { return std::make_unique<CTriggerAttribute>(); },
      [&](CTriggerAttribute& attribute) { attribute.Serialize(ar); });
  SerializeOwnedList(
      ar, m_conditions, [] { return std::make_unique<CTriggerCondition>(); },
      [&](CTriggerCondition& condition) { condition.Serialize(ar); });
}

CTriggerMode& CTriggerMode::Assign(const CTriggerMode& source) {
  if (&source == this) return *this;
  m_uniqueId = source.m_uniqueId;
  m_labels = source.m_labels;
  m_configuration = CopyOf(source.m_configuration);
  return *this;
}

// Stores a copy, so the caller's object stays independent and the copy has no links between values
// and attributes. AdoptConfiguration takes the object itself and keeps such links intact.
bool CTriggerMode::SetConfiguration(const CTriggerConfiguration& configuration) {
  m_configuration = std::make_unique<CTriggerConfiguration>(configuration);
  return true;
}

bool CTriggerMode::AdoptConfiguration(std::unique_ptr<CTriggerConfiguration> configuration) {
  if (configuration == nullptr) return false;
  m_configuration = std::move(configuration);
  return true;
}

// Returns false when a configuration already exists and leaves it alone, so the call cannot wipe
// one that has been filled.
bool CTriggerMode::CreateConfiguration() {
  if (m_configuration != nullptr) return false;
  m_configuration = std::make_unique<CTriggerConfiguration>();
  return true;
}

// The labels come after the configuration here, while an attribute stores them directly behind its
// id.
void CTriggerMode::Serialize(CArchive& ar) {
  SerializeString(ar, m_uniqueId);
  SerializeOptional(ar, m_configuration, [&](CTriggerConfiguration& configuration) { configuration.Serialize(ar); });
  m_labels.Serialize(ar);
}

// --- triggers ---------------------------------------------------------------------------------------

CTriggerBase::CTriggerBase() : m_className(u"CTriggerBase") {}

CTriggerBase::~CTriggerBase() = default;

std::u16string CTriggerBase::UpdateClassName() {
  m_className = u"CTriggerBase";
  return m_className;
}

// The base has no name of its own: it reports success with an empty text.
bool CTriggerBase::GetDisplayName(std::u16string& text) const {
  text.clear();
  return true;
}

// Leaves the class name alone, since it describes the type of the object and not its content.
void CTriggerBase::ClearBase() {
  m_modes.clear();
  m_configuration.reset();
  m_conditionalSupport.reset();
  m_conditionalSupportId.clear();
}

// The class name is not copied; each constructor sets its own. Derived copies call this first and
// then add their own source or labels.
void CTriggerBase::AssignBase(const CTriggerBase& source) {
  if (&source == this) return;
  CloneList(m_modes, source.m_modes);
  if (source.m_configuration != nullptr) {
    // An existing configuration object is kept and refilled, so a pointer to it stays valid,
    // though pointers to its conditions and attributes do not.
    if (m_configuration == nullptr) m_configuration = std::make_unique<CTriggerConfiguration>();
    m_configuration->Assign(*source.m_configuration);
  } else {
    m_configuration.reset();
  }
  m_conditionalSupport.reset(source.m_conditionalSupport != nullptr ? source.m_conditionalSupport->Clone() : nullptr);
  m_conditionalSupportId = source.m_conditionalSupportId;
}

bool CTriggerBase::SetConfiguration(const CTriggerConfiguration& configuration) {
  m_configuration = std::make_unique<CTriggerConfiguration>(configuration);
  return true;
}

// The former support is dropped before the check, so a null support or one without an id removes
// it and returns false. The separate support id is not changed here.
bool CTriggerBase::SetConditionalSupport(const CParameterConditionalSupport* support) {
  m_conditionalSupport.reset();
  if (support == nullptr || support->GetUniqueID().empty()) return false;
  m_conditionalSupport.reset(support->Clone());
  return true;
}

bool CTriggerBase::AddMode(const CTriggerMode& mode) {
  m_modes.emplace_back(mode.Clone());
  return true;
}

// Takes over the mode object itself, where AddMode stores a clone. Null is refused, because the
// loops over the modes use their elements unchecked.
bool CTriggerBase::AdoptMode(std::unique_ptr<CTriggerMode> mode) {
  if (mode == nullptr) return false;
  m_modes.push_back(std::move(mode));
  return true;
}

bool CTriggerBase::BindChannel(const CRecorderChannelReference& channel) {
  bool result = true;
  for (auto& mode : m_modes) {
    // The call stands to the left of && on purpose: with the result first, one failed mode would
    // stop the binding of all later ones.
    if (mode->GetConfiguration() != nullptr) result = mode->GetConfiguration()->BindChannel(channel) && result;
  }
  // The trigger's own configuration is bound as well as those of the modes, since Select uses it
  // when the trigger has no modes.
  if (m_configuration != nullptr) result = m_configuration->BindChannel(channel) && result;
  return result;
}

bool CTriggerBase::BindParameter(const CParameterReference& parameter) {
  bool result = true;
  for (auto& mode : m_modes) {
    if (mode->GetConfiguration() != nullptr) result = mode->GetConfiguration()->BindParameter(parameter) && result;
  }
  if (m_configuration != nullptr) result = m_configuration->BindParameter(parameter) && result;
  return result;
}

void CTriggerBase::Serialize(CArchive& ar) {
  // Loading starts from an empty base, so nothing from the former content mixes with what is read.
  if (ar.IsLoading()) ClearBase();
  SerializeOptional(ar, m_configuration, [&](CTriggerConfiguration& configuration) { configuration.Serialize(ar); });
  SerializeOptional(ar, m_conditionalSupport, [&](CParameterConditionalSupport& support) { support.Serialize(ar); });
  SerializeString(ar, m_conditionalSupportId);
  SerializeOwnedList(
      ar, m_modes, [] { return std::make_unique<CTriggerMode>(); }, [&](CTriggerMode& mode) { mode.Serialize(ar); });
}

CTrigger::CTrigger() { m_className = kTriggerClass; }

// The delegated constructor sets the class name, which Assign does not copy.
CTrigger::CTrigger(const CTrigger& other) : CTrigger() { Assign(other); }

void CTrigger::Assign(const CTrigger& source) {
  if (&source == this) return;
  AssignBase(source);
  m_uniqueId = source.m_uniqueId;
  m_labels = source.m_labels;
}

void CTrigger::Clear() {
  ClearBase();
  m_uniqueId.clear();
  m_labels.Clear();
}

std::u16string CTrigger::UpdateClassName() {
  m_className = kTriggerClass;
  return m_className;
}

bool CTrigger::GetDisplayName(std::u16string& text) const {
  text = m_labels.GetLabel();
  return true;
}

// The base part comes first in the image of each trigger type and the type's own fields follow.
void CTrigger::Serialize(CArchive& ar) {
  CTriggerBase::Serialize(ar);
  SerializeString(ar, m_uniqueId);
  m_labels.Serialize(ar);
}

CTriggerChannel::CTriggerChannel() { m_className = kTriggerChannelClass; }

CTriggerChannel::CTriggerChannel(const CTriggerChannel& other) : CTriggerChannel() {
  AssignBase(other);
  m_channel.Assign(other.m_channel);
  // Binding comes last because it needs both the copied configurations and the channel.
  BindSource();
}

std::u16string CTriggerChannel::UpdateClassName() {
  m_className = kTriggerChannelClass;
  return m_className;
}

// Valid means that the id resolves to a channel and the channel yields a selected entry; a call
// that succeeds with a null entry does not count.
bool CTriggerChannel::IsSourceValid() const {
  CParameterEntry* entry = nullptr;
  return m_channel.GetChannel() != nullptr && m_channel.GetChannel()->GetSelectedEntry(entry) && entry != nullptr;
}

bool CTriggerChannel::GetDisplayName(std::u16string& text) const {
  // An unresolved channel gives an empty name but still returns true, so callers cannot tell it
  // from a channel without a label.
  text = m_channel.GetChannel() != nullptr ? m_channel.GetChannel()->GetLabels().GetLabel() : std::u16string();
  return true;
}

void CTriggerChannel::Serialize(CArchive& ar) {
  CTriggerBase::Serialize(ar);
  std::u16string id = m_channel.GetChannelId();
  SerializeString(ar, id);
  // Restores the id only; the configurations were read with the base and already contain their own
  // channel ids.
  if (ar.IsLoading()) m_channel.SetChannelId(id);
}

CTriggerParameter::CTriggerParameter() { m_className = kTriggerParameterClass; }

CTriggerParameter::CTriggerParameter(const CTriggerParameter& other) : CTriggerParameter() {
  AssignBase(other);
  m_parameter = other.m_parameter;
  // As for a channel trigger, the parameter has to be in place before it is bound into the copied
  // configurations.
  BindSource();
}

std::u16string CTriggerParameter::UpdateClassName() {
  m_className = kTriggerParameterClass;
  return m_className;
}

bool CTriggerParameter::GetDisplayName(std::u16string& text) const {
  // Clearing first ensures an empty name, not a stale one, when the parameter does not resolve to
  // an entry.
  text.clear();
  if (CParameterEntry* entry = m_parameter.GetEntry()) entry->GetLabel(text);
  return true;
}

void CTriggerParameter::Serialize(CArchive& ar) {
  CTriggerBase::Serialize(ar);
  m_parameter.Serialize(ar);
}

// --- groups -----------------------------------------------------------------------------------------

bool CTriggerGroup::AddTrigger(CTriggerBase* trigger) {
  if (trigger == nullptr) return false;
  // The group owns the trigger from here on, so the caller must not delete it.
  m_triggers.emplace_back(trigger);
  return true;
}

void CTriggerGroup::Clear() {
  m_uniqueId.clear();
  m_labels.Clear();
  m_triggers.clear();
  // An index of -1 stands for no selection; 0 would be the first trigger.
  m_selectedTrigger = -1;
  m_selectedMode = -1;
}

// Selects a trigger and mode by index and writes the values of the resulting configuration into
// the controller entries. Invalid indexes return false before anything changes, so the former
// selection survives.
bool CTriggerGroup::Select(int trigger, int mode) {
  if (trigger < 0 || static_cast<std::size_t>(trigger) >= m_triggers.size()) return false;
  const auto& modes = m_triggers[static_cast<std::size_t>(trigger)]->GetModes();
  // A trigger without modes accepts only -1, and one with modes needs a real index: with three
  // modes 0 to 2 pass, while -1 and 3 are refused.
  if (modes.empty() ? mode != -1 : (mode < 0 || static_cast<std::size_t>(mode) >= modes.size())) return false;
  // Stored before the configuration is looked up, because GetSelectedMode and GetSelectedTrigger
  // read these members.
  m_selectedTrigger = trigger;
  m_selectedMode = mode;
  // A trigger without modes brings its own conditions.
  CTriggerMode* chosen = GetSelectedMode();
  CTriggerConfiguration* configuration =
      chosen != nullptr ? chosen->GetConfiguration() : GetSelectedTrigger()->GetConfiguration();
  // Having nothing to write is not a failure; the selection itself has been made.
  if (configuration == nullptr) return true;
  // A value of the entry's own width goes in as it is; one of another width (an attribute's holder is often
  // narrower or wider than the controller's object) is converted to the entry's type, which refuses a number
  // outside its range. A value without data leaves its entry.
  auto put = [](CParameterEntry* entry, const CParameterValue& value) {
    const std::uint8_t* data = nullptr;
    int size = 0;
    if (entry == nullptr || !value.GetData(data, size) || data == nullptr || size <= 0) return;
    const std::uint8_t* own = nullptr;
    int ownSize = 0;
    const CParameterValue* actual = entry->GetActualValue();
    // The bytes are also taken as they are when the entry has no data of its own, as there is then
    // no width to compare with.
    if (actual == nullptr || !actual->GetData(own, ownSize) || ownSize == size) {
      entry->SetValueFromData(data, size);
      return;
    }
    // Starts as a copy of the entry's value to take over its type and width; the number is
    // replaced below.
    CParameterValue converted(*actual);
    std::int64_t whole = 0;
    std::uint64_t wide = 0;
    double number = 0;
    // Factor 1.0 and offset 0.0 leave the number unscaled. Signed 64-bit is tried first, then
    // unsigned, then double, so whole numbers do not pass through a double. The first form that
    // can be read decides: 300 read as signed but refused by a one-byte entry is not tried again
    // as another form.
    const bool ok = value.GetScaledInt64(1.0, 0.0, whole) ? converted.SetScaledInt64(1.0, 0.0, whole)
                    : value.GetScaledUInt64(1.0, 0.0, wide)
                        ? converted.SetScaledUInt64(1.0, 0.0, wide)
                        : value.GetScaledDouble(1.0, 0.0, number) && converted.SetScaledDouble(1.0, 0.0, number);
    // A refused conversion leaves the entry with its old value, and Select still returns true.
    if (ok && converted.GetData(own, ownSize) && own != nullptr) entry->SetValueFromData(own, ownSize);
  };
  for (const auto& condition : configuration->GetConditions()) {
    // The mode value may be null after loading, in which case the mode's entry is left alone.
    if (condition->GetModeValue() != nullptr)
      put(condition->GetModeParameter().GetEntry(), condition->GetModeValue()->GetValue());
    // The order is high, low, mask; if two of them name the same entry, the later one stands.
    for (const CTriggerConditionValue* value : {condition->GetHigh(), condition->GetLow(), condition->GetMask()}) {
      if (value == nullptr) continue;
      // A value the user edits through an attribute takes the attribute's value.
      CTriggerAttribute* attribute = value->GetAttribute();
      CParameterEntry* holder = attribute != nullptr ? attribute->GetValueHolder() : nullptr;
      // Without an attribute, or with one whose source did not resolve, the condition's own value
      // is used.
      put(value->GetParameter().GetEntry(), holder != nullptr ? *holder->GetActualValue() : *value->GetValue());
    }
  }
  return true;
}

// The range is checked at each call because SerializeTriggers replaces the list without resetting
// the selection, so a stored index may lie beyond the end.
CTriggerBase* CTriggerGroup::GetSelectedTrigger() const {
  if (m_selectedTrigger < 0 || static_cast<std::size_t>(m_selectedTrigger) >= m_triggers.size()) return nullptr;
  return m_triggers[static_cast<std::size_t>(m_selectedTrigger)].get();
}

// Null covers both no selected trigger and a trigger selected without a mode; Select then turns to
// the trigger's own configuration.
CTriggerMode* CTriggerGroup::GetSelectedMode() const {
  CTriggerBase* trigger = GetSelectedTrigger();
  if (trigger == nullptr || m_selectedMode < 0 ||
      static_cast<std::size_t>(m_selectedMode) >= trigger->GetModes().size())
    return nullptr;
  return trigger->GetModes()[static_cast<std::size_t>(m_selectedMode)].get();
}

// Compares display names, which need not be unique; the first match wins. The index can go
// directly to Select, which refuses the -1 of a failed search.
int CTriggerGroup::FindTrigger(const std::u16string& name) const {
  for (std::size_t i = 0; i < m_triggers.size(); ++i) {
    std::u16string text;
    if (m_triggers[i]->GetDisplayName(text) && text == name) return static_cast<int>(i);
  }
  return -1;
}

// Returns -1 if no mode has this label. For a trigger without modes that is exactly the mode index
// Select expects; for one with modes Select refuses it.
int CTriggerGroup::FindMode(const CTriggerBase& trigger, const std::u16string& name) {
  const auto& modes = trigger.GetModes();
  for (std::size_t i = 0; i < modes.size(); ++i) {
    if (modes[i]->GetLabels().GetLabel() == name) return static_cast<int>(i);
  }
  return -1;
}

CTriggerGroup& CTriggerGroup::Assign(const CTriggerGroup& source) {
  // Needed for correctness, not just speed: clearing the list below would empty the source as
  // well.
  if (&source == this) return *this;
  m_uniqueId = source.m_uniqueId;
  m_labels = source.m_labels;
  m_selectedTrigger = source.m_selectedTrigger;
  m_selectedMode = source.m_selectedMode;
  m_triggers.clear();
  for (const auto& trigger : source.m_triggers) {
    // A null clone is left out, as the other methods use the list's elements without a check.
    if (CTriggerBase* copy = trigger->Clone()) m_triggers.emplace_back(copy);
  }
  return *this;
}

// The image is a count followed by a class name and a record for each trigger; two triggers give
// 2, name, record, name, record. The name has to come first, because the reader needs it to create
// the right type.
void CTriggerGroup::SerializeTriggers(CArchive& ar) {
  if (ar.IsStoring()) {
    StoreInt32(ar, static_cast<std::int32_t>(m_triggers.size()));
    for (auto& trigger : m_triggers) {
      ar << trigger->GetClassName();
      trigger->Serialize(ar);
    }
    return;
  }
  m_triggers.clear();
  // A count of zero or below gives an empty group, since the loop does not run.
  const std::int32_t count = LoadInt32(ar);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::u16string className = ar.ReadWideString();
    std::unique_ptr<CTriggerBase> trigger;
    if (className == kTriggerClass) {
      trigger = std::make_unique<CTrigger>();
    } else if (className == kTriggerChannelClass) {
      trigger = std::make_unique<CTriggerChannel>();
    } else if (className == kTriggerParameterClass) {
      trigger = std::make_unique<CTriggerParameter>();
    } else {
      // The record's length is not stored, so it cannot be skipped.
      throw CArchiveException(CArchiveException::badClass);
    }
    // The trigger joins the list only once it is read completely. If reading throws, the local
    // pointer frees the partial one and the triggers read before it stay in the list.
    trigger->Serialize(ar);
    m_triggers.push_back(std::move(trigger));
  }
}
