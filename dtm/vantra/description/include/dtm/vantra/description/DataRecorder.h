#pragma once
// The controller's data recorder: a ring buffer held in device parameters, a fixed set of channels,
// templates (what a channel may record, which trigger attributes and conditions exist), trigger groups
// and named configurations. The model works only on parameter references; values are read and written
// through the dictionary's entries, never from the device directly.
//
// The recorder crosses to the data recorder control as an archive image (Serialize). The image comes
// from another program, so readers take it element by element, allocate nothing from a stored count and
// fail cleanly at its end; ReadDataRecorderImage is the form that keeps the archive's exception inside.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dtm/vantra/description/Trigger.h"
#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterReference.h"
#include "dtm/vantra/parameters/ParameterUnit.h"

class CArchive;
class CDataRecorder;
class CParameterDictionary;
class CParameterEntry;

// Which parameters a channel may record, and for which user levels the choice is offered.
class CParameterSelection {
 public:
  CParameterSelection() = default;
  CParameterSelection(const CParameterSelection& other) { Assign(other); }
  CParameterSelection& operator=(const CParameterSelection& other) { return Assign(other); }
  virtual ~CParameterSelection() = default;

  void Clear();
  CParameterSelection& Assign(const CParameterSelection& source);
  void SetUniqueId(const std::u16string& id) { m_uniqueId = id; }
  bool AddParameter(const CParameterReference& reference);
  bool AddUserLevel(const std::u16string& id);
  bool HasUserLevel(const std::u16string& id) const;
  // Identifier, parameter references (count and images), user levels (string list).
  void Serialize(CArchive& ar);

  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const std::vector<std::unique_ptr<CParameterReference>>& GetParameters() const { return m_parameters; }
  const std::vector<std::u16string>& GetUserLevels() const { return m_userLevels; }

 private:
  std::u16string m_uniqueId;
  std::vector<std::unique_ptr<CParameterReference>> m_parameters;
  std::vector<std::u16string> m_userLevels;
};

class CRecorderChannelSelection {
 public:
  CRecorderChannelSelection() = default;
  CRecorderChannelSelection(const CRecorderChannelSelection& other) { Assign(other); }
  CRecorderChannelSelection& operator=(const CRecorderChannelSelection& other) { return Assign(other); }
  virtual ~CRecorderChannelSelection() = default;
  CRecorderChannelSelection* Clone() const { return new CRecorderChannelSelection(*this); }

  CRecorderChannelSelection& Assign(const CRecorderChannelSelection& source);
  void Clear() {
    m_uniqueId.clear();
    m_channels.clear();
  }
  void SetUniqueId(const std::u16string& id) { m_uniqueId = id; }
  bool AddChannelReference(const CRecorderChannelReference& reference);
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const std::vector<std::unique_ptr<CRecorderChannelReference>>& GetChannels() const { return m_channels; }

 private:
  std::u16string m_uniqueId;
  std::vector<std::unique_ptr<CRecorderChannelReference>> m_channels;
};

class CRecorderTemplates {
 public:
  CRecorderTemplates() = default;
  CRecorderTemplates(const CRecorderTemplates& other) { Assign(other); }
  CRecorderTemplates& operator=(const CRecorderTemplates& other) { return Assign(other); }
  CRecorderTemplates(CRecorderTemplates&&) noexcept = default;
  CRecorderTemplates& operator=(CRecorderTemplates&&) noexcept = default;
  virtual ~CRecorderTemplates() = default;

  CRecorderTemplates& Assign(const CRecorderTemplates& source);
  void Clear();
  bool AddChannelSelection(const CRecorderChannelSelection& selection);
  bool AddParameterSelection(const CParameterSelection& selection);
  bool AddTriggerAttribute(const CTriggerAttribute& attribute);
  bool AddTriggerCondition(const CTriggerCondition& condition);
  // The same, taking the object over; false for null.
  bool AdoptChannelSelection(std::unique_ptr<CRecorderChannelSelection> selection);
  bool AdoptParameterSelection(std::unique_ptr<CParameterSelection> selection);
  bool AdoptTriggerAttribute(std::unique_ptr<CTriggerAttribute> attribute);
  bool AdoptTriggerCondition(std::unique_ptr<CTriggerCondition> condition);
  CTriggerAttribute* FindTriggerAttribute(const std::u16string& id) const;
  CParameterSelection* FindParameterSelection(const std::u16string& id) const;
  CRecorderChannelSelection* FindChannelSelection(const std::u16string& id) const;
  void Serialize(CArchive& ar);

  const std::vector<std::unique_ptr<CRecorderChannelSelection>>& GetChannelSelections() const {
    return m_channelSelections;
  }
  const std::vector<std::unique_ptr<CParameterSelection>>& GetParameterSelections() const {
    return m_parameterSelections;
  }
  const std::vector<std::unique_ptr<CTriggerAttribute>>& GetTriggerAttributes() const { return m_triggerAttributes; }
  const std::vector<std::unique_ptr<CTriggerCondition>>& GetTriggerConditions() const { return m_triggerConditions; }

 private:
  std::vector<std::unique_ptr<CRecorderChannelSelection>> m_channelSelections;
  std::vector<std::unique_ptr<CParameterSelection>> m_parameterSelections;
  std::vector<std::unique_ptr<CTriggerAttribute>> m_triggerAttributes;
  std::vector<std::unique_ptr<CTriggerCondition>> m_triggerConditions;
};

// The six parameters that describe the controller's sample memory.
class CRecorderBuffer {
 public:
  enum Role {
    kBuffer = 0,                 // the raw sample memory
    kSamplingPeriod = 1,         // time between two samples
    kPrecedingSamplesRatio = 2,  // share of samples recorded before the trigger
    kMaxNbOfSamples = 3,         // samples per channel (M)
    kNbOfRecordedSamples = 4,    // samples recorded (N)
    kStartOffset = 5,            // ring position of the first sample (S)
    kRoleCount = 6
  };

  CRecorderBuffer() = default;
  CRecorderBuffer(const CRecorderBuffer& other) = default;
  CRecorderBuffer& operator=(const CRecorderBuffer& other) = default;
  virtual ~CRecorderBuffer() = default;

  bool Set(const std::array<CParameterReference, kRoleCount>& references);
  // The same, taking the references over.
  bool Set(std::array<CParameterReference, kRoleCount>&& references);
  void Assign(const CRecorderBuffer& source) {
    if (&source != this) m_references = source.m_references;
  }
  void Reset();
  CParameterReference& Get(int role) { return m_references.at(static_cast<std::size_t>(role)); }
  const CParameterReference& Get(int role) const { return m_references.at(static_cast<std::size_t>(role)); }

  std::int32_t GetMaxNbOfSamples() const;
  std::int32_t GetNbOfRecordedSamples() const;
  bool SetNbOfRecordedSamplesText(const std::u16string& text);
  bool GetSamplingPeriod(double& value, std::int32_t& unitCode) const;
  bool SetSamplingPeriodText(const std::u16string& text);

  // The time base, in the sampling period's display unit. The total time of a recording is (samples - 1)
  // x sampling period, rounded half up to the unit's decimals (0 for fewer than one sample); false without
  // a sampling period.
  bool GetTotalTime(double& total, std::u16string& unit) const;
  // The totals the sampling period's range allows; false without a period or with fewer than two samples.
  bool GetTotalTimeRange(double& minimum, double& maximum) const;
  // Writes the sampling period that gives `total`; false, nothing written, when none can (fewer than two
  // samples, a period outside the period's range).
  bool SetTotalTime(double total);
  // The share of samples recorded before the trigger, 0 to 100 (the value as the controller holds it).
  bool GetPrecedingRatio(std::int32_t& percent) const;
  bool SetPrecedingRatio(std::int32_t percent);
  // The time from the start of the recording to the trigger: that share of the total time.
  bool GetTimeDelay(double& delay, std::u16string& unit) const;

  // A sample of a channel lies in the 4-byte slot (sample + S) mod M of the channel's block of M slots in
  // the raw memory. M, N and S come from the controller and the channel and sample numbers from the
  // caller: every one is checked and every byte offset is computed in 64 bits and checked against the
  // raw block before it is touched; a refused request fails.
  bool ReadSample(std::int32_t channel, std::int32_t sample, CParameterEntry* target, CParameterEntry** period) const;
  bool PutSample(std::int32_t channel, std::int32_t sample, CParameterEntry* source);

  void Serialize(CArchive& ar);

 private:
  // The byte offset of the slot and the number of bytes of the value; false when refused.
  bool LocateSample(std::int32_t channel, std::int32_t sample, const CParameterEntry& entry, CParameterValue*& raw,
                    std::size_t& offset, int& valueSize) const;

  std::array<CParameterReference, kRoleCount> m_references;
};

class CRecorderChannel {
 public:
  CRecorderChannel();
  CRecorderChannel(const CRecorderChannel& other);
  CRecorderChannel& operator=(const CRecorderChannel& other);
  virtual ~CRecorderChannel();

  bool Set(const std::u16string& uniqueId, std::int32_t number, const CLabels& labels,
           const CParameterReference& selector);
  bool AddSelectionId(const std::u16string& id);
  bool AddSelection(const CParameterSelection& selection);
  void Clear();
  void Assign(const CRecorderChannel& source);
  void Serialize(CArchive& ar);

  // The resolved entries of the channel's selections offered to `userLevel` (every selection for an
  // empty level), in order, duplicates kept.
  void CollectSelectableEntries(const std::u16string& userLevel, std::vector<CParameterEntry*>& list) const;
  // The selectable entry whose index and subindex the selector's value names; false, `entry` unchanged,
  // when none does.
  bool GetSelectedEntry(CParameterEntry*& entry) const;
  bool SetSelectedParameter(std::uint16_t index, std::uint8_t subIndex);
  // Records `entry` (one of the channel's selectable entries); false when the channel cannot.
  bool Activate(const CParameterEntry& entry);
  // Records nothing (selector 0).
  bool Deactivate();
  bool IsActive() const {
    CParameterEntry* entry = nullptr;
    return GetSelectedEntry(entry) && entry != nullptr;
  }
  bool SetSelectedParameterText(const std::u16string& indexText, const std::u16string& subIndexText);
  bool UpdateMaxNbOfSamples();
  bool RefreshValueHolder();
  // The number of recorded samples, 0 when the channel cannot be read.
  std::int32_t OpenSamples();
  bool GetSampleText(std::int32_t sample, std::u16string& valueText, std::u16string& timeText);
  bool SetSampleText(std::int32_t sample, const std::u16string& text);
  void AddDependent(CTriggerAttribute* attribute);
  void ClearDependents() { m_dependents.clear(); }
  bool RefreshDependents();
  void Link(CDataRecorder* recorder, CRecorderBuffer* buffer) {
    m_recorder = recorder;
    m_buffer = buffer;
  }

  std::int32_t GetNumber() const { return m_number; }
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const CLabels& GetLabels() const { return m_labels; }
  CParameterReference* GetSelector() const { return m_selector.get(); }
  CDataRecorder* GetRecorder() const { return m_recorder; }
  CRecorderBuffer* GetBuffer() const { return m_buffer; }
  const std::vector<std::u16string>& GetSelectionIds() const { return m_selectionIds; }
  const std::vector<std::unique_ptr<CParameterSelection>>& GetSelections() const { return m_selections; }
  const std::vector<CTriggerAttribute*>& GetDependents() const { return m_dependents; }
  CParameterEntry* GetValueHolder() const { return m_valueHolder.get(); }

 private:
  std::int32_t m_number = 0;
  std::u16string m_uniqueId;
  CLabels m_labels;
  std::unique_ptr<CParameterReference> m_selector;
  CDataRecorder* m_recorder = nullptr;  // not owned
  CRecorderBuffer* m_buffer = nullptr;  // not owned
  std::vector<std::u16string> m_selectionIds;
  std::vector<std::unique_ptr<CParameterSelection>> m_selections;
  std::vector<CTriggerAttribute*> m_dependents;  // not owned
  std::unique_ptr<CParameterEntry> m_valueHolder;
};

class CDataRecorder {
 public:
  CDataRecorder();
  CDataRecorder(const CDataRecorder& other);
  CDataRecorder& operator=(const CDataRecorder& other);
  virtual ~CDataRecorder();

  void Clear();
  CDataRecorder& Assign(const CDataRecorder& source);
  bool SetTemplates(const CRecorderTemplates& source);
  // The same, taking the templates over instead of copying them.
  bool SetTemplates(CRecorderTemplates&& source);
  bool AddChannel(const CRecorderChannel& channel);
  // The same, taking the channel over; false for null.
  bool AdoptChannel(std::unique_ptr<CRecorderChannel> channel);
  bool AddTriggerGroup(const CTriggerGroup& group);
  // Takes `group` itself; false, and nothing added, for null.
  bool AdoptTriggerGroup(std::unique_ptr<CTriggerGroup> group);
  bool AddConfiguration(const CConfiguration& configuration);
  CRecorderChannel* GetChannel(std::size_t index) const;
  CRecorderChannel* FindChannelById(const std::u16string& id) const;
  int CountSelectedChannels() const;
  // The resolved entries of every trigger condition of the templates: its parameter, its mode and its
  // high, low and mask values, condition by condition.
  void CollectTriggerConditionEntries(std::vector<CParameterEntry*>& list) const;
  // The resolved entries a recorder configuration consists of, in the order the controller takes them:
  // the buffer's maximum samples, sampling period and preceding share, each channel's selector, then the
  // trigger conditions' entries.
  void CollectConfigurationEntries(std::vector<CParameterEntry*>& list) const;
  // Links every channel to this recorder and resolves the triggers' channels (no dictionary).
  bool Relink();
  // Resolves every reference against the dictionary; every step runs, the result is the AND.
  bool Resolve(const CParameterDictionary* dictionary);
  void Serialize(CArchive& ar);

  static bool ResolveTrigger(CDataRecorder* recorder, CTriggerBase* trigger, const CParameterDictionary* dictionary);
  static bool ResolveTriggerConfiguration(const CParameterDictionary* dictionary, CTriggerConfiguration* configuration,
                                          CDataRecorder* recorder);
  static bool ResolveTriggerCondition(const CParameterDictionary* dictionary, CTriggerCondition* condition);
  static bool ResolveConditionalSupport(CParameterConditionalSupport* support, const CParameterDictionary* dictionary);

  CRecorderTemplates* GetTemplates() const { return m_templates.get(); }
  CRecorderBuffer* GetBuffer() const { return m_buffer.get(); }
  const std::vector<std::unique_ptr<CRecorderChannel>>& GetChannels() const { return m_channels; }
  const std::vector<std::unique_ptr<CTriggerGroup>>& GetTriggerGroups() const { return m_triggerGroups; }
  const std::vector<std::unique_ptr<CConfiguration>>& GetConfigurations() const { return m_configurations; }
  CConfiguration* GetConfiguration() const { return m_configuration.get(); }

 private:
  std::unique_ptr<CRecorderTemplates> m_templates;
  std::unique_ptr<CRecorderBuffer> m_buffer;
  std::vector<std::unique_ptr<CRecorderChannel>> m_channels;
  std::vector<std::unique_ptr<CTriggerGroup>> m_triggerGroups;
  std::vector<std::unique_ptr<CConfiguration>> m_configurations;
  std::unique_ptr<CConfiguration> m_configuration;
};

class CDataRecorderList {
 public:
  CDataRecorderList() = default;
  CDataRecorderList(const CDataRecorderList& other) { Assign(other); }
  CDataRecorderList& operator=(const CDataRecorderList& other) { return Assign(other); }
  virtual ~CDataRecorderList() = default;

  CDataRecorderList& Assign(const CDataRecorderList& source);
  bool AddRecorder(const CDataRecorder& recorder);
  // Takes `recorder` itself, as its copy would be: relinked to its own channels. False for null.
  bool AdoptRecorder(std::unique_ptr<CDataRecorder> recorder);
  void Swap(CDataRecorderList& other) { m_recorders.swap(other.m_recorders); }
  void Clear() { m_recorders.clear(); }
  const std::vector<std::unique_ptr<CDataRecorder>>& GetRecorders() const { return m_recorders; }
  CDataRecorder* GetAt(std::size_t index) const {
    return index < m_recorders.size() ? m_recorders[index].get() : nullptr;
  }

 private:
  std::vector<std::unique_ptr<CDataRecorder>> m_recorders;
};

namespace korvel::description {
// The recorder's archive image as bytes, and back. Reading fails (false) on an image that ends early or
// holds what the recorder cannot be; the recorder then holds what was read before the fault.
std::vector<std::uint8_t> WriteDataRecorderImage(CDataRecorder& recorder);
bool ReadDataRecorderImage(std::span<const std::uint8_t> image, CDataRecorder& recorder);
}  // namespace korvel::description
