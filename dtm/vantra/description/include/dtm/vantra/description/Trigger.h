#pragma once
// Triggers of the data recorder. A trigger has a source (nothing, one recorder channel, or one
// parameter), optional modes, and a configuration made of conditions (which device parameters receive the
// trigger variable, the mode and the low, high and mask values) and attributes (values the user edits,
// bound to the source). Resolved pointers (channels, attributes of values, attribute users) are never
// copied or archived; the recorder's resolution rebuilds them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterConditions.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterReference.h"
#include "dtm/vantra/parameters/ParameterValue.h"

class CArchive;
class CRecorderChannel;
class CTriggerAttribute;

// A reference to a recorder channel by its identifier; the channel itself once resolved.
class CRecorderChannelReference {
 public:
  CRecorderChannelReference() = default;
  explicit CRecorderChannelReference(const std::u16string& channelId) : m_channelId(channelId) {}
  CRecorderChannelReference(const CRecorderChannelReference& other) : m_channelId(other.m_channelId) {}
  CRecorderChannelReference& operator=(const CRecorderChannelReference& other) {
    Assign(other);
    return *this;
  }
  virtual ~CRecorderChannelReference() = default;

  // Copies the identifier only; the copy is unresolved.
  void Assign(const CRecorderChannelReference& source) {
    m_channelId = source.m_channelId;
    m_channel = nullptr;
  }
  void SetChannelId(const std::u16string& id) {
    m_channelId = id;
    m_channel = nullptr;
  }
  const std::u16string& GetChannelId() const { return m_channelId; }
  void SetChannel(CRecorderChannel* channel) { m_channel = channel; }
  CRecorderChannel* GetChannel() const { return m_channel; }

 private:
  std::u16string m_channelId;
  CRecorderChannel* m_channel = nullptr;  // not owned
};

class CTriggerConditionValue {
 public:
  CTriggerConditionValue();
  CTriggerConditionValue(const CTriggerConditionValue& other);
  CTriggerConditionValue& operator=(const CTriggerConditionValue& other);
  virtual ~CTriggerConditionValue();
  CTriggerConditionValue* Clone() const { return new CTriggerConditionValue(*this); }

  void Clear();
  // The template form: the parameter that receives the value and its default text, converted as a
  // 32-bit number. An empty text fails (the parameter is kept all the same).
  bool SetTemplate(const CParameterReference& parameter, const std::u16string& text, const std::u16string& encoding);
  // The instance form: a fixed text, or else the identifier of the attribute that supplies the value.
  bool SetInstance(const std::u16string& text, const std::u16string& encoding, const std::u16string& attributeId);
  void Serialize(CArchive& ar);

  const std::u16string& GetText() const { return m_text; }
  CParameterValue* GetValue() const { return &m_value; }
  CParameterReference& GetParameter() { return m_parameter; }
  const CParameterReference& GetParameter() const { return m_parameter; }
  const std::u16string& GetAttributeId() const { return m_attributeId; }
  CTriggerAttribute* GetAttribute() const { return m_attribute; }
  void SetAttribute(CTriggerAttribute* attribute) { m_attribute = attribute; }

 private:
  bool TakeText(const std::u16string& text, const std::u16string& encoding);

  std::u16string m_text;
  // Held in place; the value's owner hands it out from const methods as the holder of a pointer would.
  mutable CParameterValue m_value;
  CParameterReference m_parameter;
  std::u16string m_attributeId;
  CTriggerAttribute* m_attribute = nullptr;  // not owned
};

class CTriggerAttribute {
 public:
  static constexpr std::uint32_t kTypeEdit = 0;

  CTriggerAttribute();
  CTriggerAttribute(const CTriggerAttribute& other);
  CTriggerAttribute& operator=(const CTriggerAttribute& other);
  virtual ~CTriggerAttribute();
  CTriggerAttribute* Clone() const { return new CTriggerAttribute(*this); }

  // "edit" (exact) is the one type; any other text fails and leaves the type.
  bool Set(const std::u16string& uniqueId, const CLabels& labels, const std::u16string& typeText);
  void Clear();
  void Serialize(CArchive& ar);
  // Replaces the value holder by a copy of the entry the attribute edits: the source channel's recorded
  // entry, or else the referenced parameter's entry.
  bool RefreshValueHolder();
  // The same, keeping the edited value across the refresh.
  bool RefreshValue();
  void AddUser(CTriggerConditionValue* value);
  void ClearUsers() { m_users.clear(); }

  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const CLabels& GetLabels() const { return m_labels; }
  std::uint32_t GetType() const { return m_type; }
  CParameterReference* GetParameter() const { return m_parameter.get(); }
  CRecorderChannelReference* GetChannel() const { return m_channel.get(); }
  CParameterEntry* GetValueHolder() const { return m_valueHolder.get(); }
  const std::vector<CTriggerConditionValue*>& GetUsers() const { return m_users; }

 private:
  std::u16string m_uniqueId;
  CLabels m_labels;
  std::uint32_t m_type = kTypeEdit;
  std::unique_ptr<CParameterReference> m_parameter;
  std::unique_ptr<CRecorderChannelReference> m_channel;
  std::unique_ptr<CParameterEntry> m_valueHolder;
  // Not owned: values of conditions of the same configuration. Valid until those conditions are
  // replaced; every resolution of the configuration rebuilds the list.
  std::vector<CTriggerConditionValue*> m_users;
};

class CTriggerCondition {
 public:
  CTriggerCondition();
  CTriggerCondition(const CTriggerCondition& other);
  CTriggerCondition& operator=(const CTriggerCondition& other);
  virtual ~CTriggerCondition();
  CTriggerCondition* Clone() const { return new CTriggerCondition(*this); }

  bool SetParameter(const std::u16string& uniqueId, const CParameterReference& triggerParameter);
  bool SetSelected(const CParameterReference* parameter, std::int32_t selectedChannel, std::int32_t selectedParameter);
  void SetModeId(const std::u16string& id) { m_modeId = id; }
  const std::u16string& GetModeId() const { return m_modeId; }
  bool SetModeValue(const CParameterEnumEntry& entry);
  void SetModeParameter(const CParameterReference& reference) { m_modeParameter = reference; }
  bool SetLowTemplate(const CParameterReference& parameter, const std::u16string& text, const std::u16string& encoding);
  bool SetHighTemplate(const CParameterReference& parameter, const std::u16string& text,
                       const std::u16string& encoding);
  bool SetMaskTemplate(const CParameterReference& parameter, const std::u16string& text,
                       const std::u16string& encoding);
  bool SetLowValue(const std::u16string& text, const std::u16string& encoding, const std::u16string& attributeId);
  bool SetHighValue(const std::u16string& text, const std::u16string& encoding, const std::u16string& attributeId);
  bool SetMaskValue(const std::u16string& text, const std::u16string& encoding, const std::u16string& attributeId);
  // Appends low, high and mask, in this order, skipping missing ones.
  void CollectValues(std::vector<CTriggerConditionValue*>& list) const;
  void Clear();
  void Serialize(CArchive& ar);

  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  CParameterReference* GetSelectedParameter() const { return m_selectedParameter.get(); }
  CRecorderChannelReference* GetSelectedChannel() const { return m_selectedChannel.get(); }
  // Creates the selected-channel reference when it is missing.
  CRecorderChannelReference& EnsureSelectedChannel();
  CParameterReference& EnsureSelectedParameter();
  std::int32_t GetSelectedChannelFlag() const { return m_selectedChannelFlag; }
  std::int32_t GetSelectedParameterFlag() const { return m_selectedParameterFlag; }
  CParameterReference& GetTriggerParameter() { return m_triggerParameter; }
  CParameterReference& GetModeParameter() { return m_modeParameter; }
  const CParameterEnumEntry* GetModeValue() const { return m_modeValue.get(); }
  CTriggerConditionValue* GetLow() const { return m_low.get(); }
  CTriggerConditionValue* GetHigh() const { return m_high.get(); }
  CTriggerConditionValue* GetMask() const { return m_mask.get(); }

 private:
  std::u16string m_uniqueId;
  std::unique_ptr<CParameterReference> m_selectedParameter;
  std::unique_ptr<CRecorderChannelReference> m_selectedChannel;
  std::int32_t m_selectedChannelFlag = 0;
  std::int32_t m_selectedParameterFlag = 0;
  CParameterReference m_triggerParameter;
  std::u16string m_modeId;
  std::unique_ptr<CParameterEnumEntry> m_modeValue;
  CParameterReference m_modeParameter;
  std::unique_ptr<CTriggerConditionValue> m_low;
  std::unique_ptr<CTriggerConditionValue> m_high;
  std::unique_ptr<CTriggerConditionValue> m_mask;
};

class CTriggerConfiguration {
 public:
  CTriggerConfiguration() = default;
  CTriggerConfiguration(const CTriggerConfiguration& other) { Assign(other); }
  CTriggerConfiguration& operator=(const CTriggerConfiguration& other) { return Assign(other); }
  virtual ~CTriggerConfiguration() = default;
  CTriggerConfiguration* Clone() const { return new CTriggerConfiguration(*this); }

  CTriggerConfiguration& Assign(const CTriggerConfiguration& source);
  CTriggerAttribute* FindAttribute(const std::u16string& id) const;
  CTriggerCondition* FindCondition(const std::u16string& id) const;
  bool AddAttributeIfMissing(const CTriggerAttribute& attribute);
  bool AddCondition(const CTriggerCondition& condition);
  void ClearConditions() { m_conditions.clear(); }
  bool BindChannel(const CRecorderChannelReference& channel);
  bool BindParameter(const CParameterReference& parameter);
  // Attributes (count and images), then conditions (count and images).
  void Serialize(CArchive& ar);

  const std::vector<std::unique_ptr<CTriggerCondition>>& GetConditions() const { return m_conditions; }
  const std::vector<std::unique_ptr<CTriggerAttribute>>& GetAttributes() const { return m_attributes; }

 private:
  std::vector<std::unique_ptr<CTriggerCondition>> m_conditions;
  std::vector<std::unique_ptr<CTriggerAttribute>> m_attributes;
};

class CTriggerMode {
 public:
  CTriggerMode() = default;
  CTriggerMode(const CTriggerMode& other) { Assign(other); }
  CTriggerMode& operator=(const CTriggerMode& other) { return Assign(other); }
  virtual ~CTriggerMode() = default;
  CTriggerMode* Clone() const { return new CTriggerMode(*this); }

  CTriggerMode& Assign(const CTriggerMode& source);
  void Set(const std::u16string& uniqueId, const CLabels& labels) {
    m_uniqueId = uniqueId;
    m_labels = labels;
  }
  bool SetConfiguration(const CTriggerConfiguration& configuration);
  // Takes `configuration` itself instead of a copy; false, and no change, for null.
  bool AdoptConfiguration(std::unique_ptr<CTriggerConfiguration> configuration);
  // Creates an empty configuration; false when there is one already.
  bool CreateConfiguration();
  void DeleteConfiguration() { m_configuration.reset(); }
  void Serialize(CArchive& ar);

  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const CLabels& GetLabels() const { return m_labels; }
  CTriggerConfiguration* GetConfiguration() const { return m_configuration.get(); }

 private:
  std::u16string m_uniqueId;
  CLabels m_labels;
  std::unique_ptr<CTriggerConfiguration> m_configuration;
};

class CTriggerBase {
 public:
  CTriggerBase();
  CTriggerBase(const CTriggerBase&) = delete;
  CTriggerBase& operator=(const CTriggerBase&) = delete;
  virtual ~CTriggerBase();

  virtual CTriggerBase* Clone() const { return nullptr; }
  virtual void Serialize(CArchive& ar);
  virtual std::u16string UpdateClassName();
  virtual bool BindSource() = 0;
  virtual bool HasSource() const = 0;
  virtual bool IsSourceValid() const = 0;
  virtual bool GetDisplayName(std::u16string& text) const;

  void ClearBase();
  void AssignBase(const CTriggerBase& source);
  bool SetConfiguration(const CTriggerConfiguration& configuration);
  void SetConditionalSupportId(const std::u16string& id) { m_conditionalSupportId = id; }
  const std::u16string& GetConditionalSupportId() const { return m_conditionalSupportId; }
  // Stores a copy; a null support, or one without an identifier, leaves none and fails.
  bool SetConditionalSupport(const CParameterConditionalSupport* support);
  bool AddMode(const CTriggerMode& mode);
  // Appends `mode` itself instead of a copy; false for null.
  bool AdoptMode(std::unique_ptr<CTriggerMode> mode);
  bool BindChannel(const CRecorderChannelReference& channel);
  bool BindParameter(const CParameterReference& parameter);

  const std::u16string& GetClassName() const { return m_className; }
  // Test support and the data recorder control: the class name as it was stored.
  void SetClassNameField(const std::u16string& name) { m_className = name; }
  const std::vector<std::unique_ptr<CTriggerMode>>& GetModes() const { return m_modes; }
  CTriggerConfiguration* GetConfiguration() const { return m_configuration.get(); }
  CParameterConditionalSupport* GetConditionalSupport() const { return m_conditionalSupport.get(); }

 protected:
  std::u16string m_className;

 private:
  std::vector<std::unique_ptr<CTriggerMode>> m_modes;
  std::unique_ptr<CTriggerConfiguration> m_configuration;
  std::unique_ptr<CParameterConditionalSupport> m_conditionalSupport;
  std::u16string m_conditionalSupportId;
};

// A trigger without a source.
class CTrigger : public CTriggerBase {
 public:
  CTrigger();
  CTrigger(const CTrigger& other);
  CTrigger* Clone() const override { return new CTrigger(*this); }
  void Serialize(CArchive& ar) override;
  std::u16string UpdateClassName() override;
  bool BindSource() override { return true; }
  bool HasSource() const override { return true; }
  bool IsSourceValid() const override { return true; }
  bool GetDisplayName(std::u16string& text) const override;

  void Set(const std::u16string& uniqueId, const CLabels& labels) {
    m_uniqueId = uniqueId;
    m_labels = labels;
  }
  void Assign(const CTrigger& source);
  void Clear();
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const CLabels& GetLabels() const { return m_labels; }

 private:
  std::u16string m_uniqueId;
  CLabels m_labels;
};

// A trigger on a recorder channel's recorded value.
class CTriggerChannel : public CTriggerBase {
 public:
  CTriggerChannel();
  CTriggerChannel(const CTriggerChannel& other);
  CTriggerChannel* Clone() const override { return new CTriggerChannel(*this); }
  void Serialize(CArchive& ar) override;
  std::u16string UpdateClassName() override;
  bool BindSource() override { return BindChannel(m_channel); }
  bool HasSource() const override { return m_channel.GetChannel() != nullptr; }
  bool IsSourceValid() const override;
  bool GetDisplayName(std::u16string& text) const override;

  CRecorderChannelReference& GetChannel() { return m_channel; }
  const CRecorderChannelReference& GetChannel() const { return m_channel; }

 private:
  CRecorderChannelReference m_channel;
};

// A trigger on a parameter's value.
class CTriggerParameter : public CTriggerBase {
 public:
  CTriggerParameter();
  CTriggerParameter(const CTriggerParameter& other);
  CTriggerParameter* Clone() const override { return new CTriggerParameter(*this); }
  void Serialize(CArchive& ar) override;
  std::u16string UpdateClassName() override;
  bool BindSource() override { return BindParameter(m_parameter); }
  bool HasSource() const override { return m_parameter.GetEntry() != nullptr; }
  bool IsSourceValid() const override { return m_parameter.GetEntry() != nullptr; }
  bool GetDisplayName(std::u16string& text) const override;

  CParameterReference& GetParameter() { return m_parameter; }
  const CParameterReference& GetParameter() const { return m_parameter; }

 private:
  CParameterReference m_parameter;
};

class CTriggerGroup {
 public:
  CTriggerGroup() = default;
  CTriggerGroup(const CTriggerGroup& other) { Assign(other); }
  CTriggerGroup& operator=(const CTriggerGroup& other) { return Assign(other); }
  virtual ~CTriggerGroup() = default;

  void Set(const std::u16string& uniqueId, const CLabels& labels) {
    m_uniqueId = uniqueId;
    m_labels = labels;
  }
  // Takes ownership; false for null.
  bool AddTrigger(CTriggerBase* trigger);
  void Clear();
  CTriggerGroup& Assign(const CTriggerGroup& source);
  // The trigger list: a count, then per trigger its class name and its image. Reading knows the three
  // kinds by their exact class names; any other name cannot be skipped and fails the read.
  void SerializeTriggers(CArchive& ar);

  // The trigger chosen in the group and its mode, by position (-1: none). A trigger with modes needs one
  // of them, a trigger without modes takes none (mode -1); choosing writes the conditions' mode and limit
  // values (the mode's, or those of a trigger without modes) into the recorder's trigger entries. False,
  // nothing changed, when refused.
  bool Select(int trigger, int mode);
  int GetSelectedTriggerIndex() const { return m_selectedTrigger; }
  int GetSelectedModeIndex() const { return m_selectedMode; }
  CTriggerBase* GetSelectedTrigger() const;
  CTriggerMode* GetSelectedMode() const;
  // The position of the trigger whose display name is `name`, -1 when none has it.
  int FindTrigger(const std::u16string& name) const;
  // The position of the trigger's mode labelled `name`, -1 when none is.
  static int FindMode(const CTriggerBase& trigger, const std::u16string& name);

  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const CLabels& GetLabels() const { return m_labels; }
  const std::vector<std::unique_ptr<CTriggerBase>>& GetTriggers() const { return m_triggers; }

 private:
  std::u16string m_uniqueId;
  CLabels m_labels;
  std::vector<std::unique_ptr<CTriggerBase>> m_triggers;
  int m_selectedTrigger = -1;
  int m_selectedMode = -1;
};
