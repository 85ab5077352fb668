/*
 * Implements a parameter entry that is addressed by index and sub-index and holds a data type, a
 * default and an actual value, units, allowed value sets and links to dependents and observers.
 * Reads and writes of the whole value first ask for the scaling of the unit in force, which may
 * evaluate configurations that read other entries; structure members are read and written without
 * scaling. A successful write updates dependents first and then tells callbacks if the data
 * changed. Range, list and default queries share one order of sources: a fixed value, then the
 * applicable allowed value set, then the data type. Entries and callbacks each keep a list of the
 * other, so both sides must be updated on removal and destruction.
 */
#include "dtm/vantra/parameters/ParameterEntry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "BlockPool.h"
#include "ModelUtil.h"
#include "common/Sanitizers.h"
#include "common/XmlReader.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterFilter.h"
#include "dtm/vantra/parameters/StructuredParameterEntry.h"

using namespace std::string_view_literals;
using namespace korvel::parameters;
using namespace korvel::parameters::detail;

namespace {
// Fills the digits from the right, so short numbers keep leading zeros: Hex(0x1A, 4) gives
// "0x001A" and Hex(5, 2) gives "0x05". Digits beyond the requested count are dropped, so the
// caller must pass a count that covers the type: 4 for a 16-bit index, 2 for an 8-bit sub-index.
std::u16string Hex(unsigned value, int digits) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text(static_cast<std::size_t>(digits), u'0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return u"0x" + text;
}

// The member variables of a structure type (their observer lists are changed through them).
std::vector<CParameterStructVariable*> MembersOf(const CParameterDataType* type) {
  std::vector<CParameterStructVariable*> members;
  if (type == nullptr || type->GetTypeCode() != kTypeStruct) return members;
  const auto* structure = dynamic_cast<const CParameterStructDataType*>(type);
  if (structure == nullptr) return members;
  for (const auto& variable : structure->GetVariables()) members.push_back(variable.get());
  return members;
}

// No type code is tested here, unlike in AsEnum and AsStruct, so callers that treat enumerations
// or structures differently test for those first. A null type gives null, because dynamic_cast
// passes null through.
const CParameterSimpleDataType* AsSimple(const CParameterDataType* type) {
  return dynamic_cast<const CParameterSimpleDataType*>(type);
}
const CParameterEnumDataType* AsEnum(const CParameterDataType* type) {
  return type != nullptr && type->GetTypeCode() == kTypeEnum ? dynamic_cast<const CParameterEnumDataType*>(type)
                                                             : nullptr;
}
const CParameterStructDataType* AsStruct(const CParameterDataType* type) {
  return type != nullptr && type->GetTypeCode() == kTypeStruct ? dynamic_cast<const CParameterStructDataType*>(type)
                                                               : nullptr;
}

// A double bound as an integer of the list's kind, saturated at the kind's limits.
template <class T>
T Saturated(double x) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it, so it is
  // taken out first.
  if (std::isnan(x)) return 0;
  if (x <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  // The upper limit is compared as a power of two because the largest 64-bit integer has no exact
  // double. For std::uint64_t, digits is 64, so every x from 2^64 upwards becomes the maximum and
  // the cast below sees only numbers that fit. For example -5 gives 0, 2.5 gives 3 and 1e30 gives
  // the maximum.
  if (x >= std::ldexp(1.0, std::numeric_limits<T>::digits)) return std::numeric_limits<T>::max();
  return static_cast<T>(std::round(x));
}
}  // namespace

// ---- callbacks ----------------------------------------------------------------------------------

CParameterEntryCallback::~CParameterEntryCallback() {
  // Unregister from everything still observed, so that no entry or member calls a destroyed observer.
  const std::vector<CParameterEntry*> entries = std::move(m_observedEntries);
  // Both lists are moved into locals before anything is called, because RemoveCallback of an entry
  // comes back through RemoveObservedEntry and erases from m_observedEntries. Walking the member
  // list itself would invalidate the loop's iterators.
  const std::vector<CParameterStructVariable*> members = std::move(m_observedMembers);
  m_observedEntries.clear();
  m_observedMembers.clear();
  for (CParameterEntry* entry : entries) entry->RemoveCallback(this);
  for (CParameterStructVariable* member : members) member->RemoveCallback(this);
  m_observedEntries.clear();
  m_observedMembers.clear();
}

// Keeps this side of the link free of duplicates and does not register the callback with the
// entry. CParameterEntry::AddCallback is the call that sets up both sides; it calls this one.
bool CParameterEntryCallback::AddObservedEntry(CParameterEntry* entry) {
  if (std::find(m_observedEntries.begin(), m_observedEntries.end(), entry) == m_observedEntries.end())
    m_observedEntries.push_back(entry);
  return true;
}

bool CParameterEntryCallback::AddObservedMember(CParameterStructVariable* member) {
  if (std::find(m_observedMembers.begin(), m_observedMembers.end(), member) == m_observedMembers.end())
    m_observedMembers.push_back(member);
  return true;
}

// Drops the entry from this side of the link only and does not call the entry back, so the entry
// can use it while it is removing the callback itself. An entry that is not listed is ignored.
bool CParameterEntryCallback::RemoveObservedEntry(CParameterEntry* entry) {
  std::erase(m_observedEntries, entry);
  return true;
}

bool CParameterEntryCallback::RemoveObservedMember(CParameterStructVariable* member) {
  std::erase(m_observedMembers, member);
  return true;
}

// Watched entries are a filter for IsExcluded and are separate from the observed ones: adding one
// here does not register the callback with it.
bool CParameterEntryCallback::AddWatchedEntry(CParameterEntry* entry) {
  if (std::find(m_watchedEntries.begin(), m_watchedEntries.end(), entry) == m_watchedEntries.end())
    m_watchedEntries.push_back(entry);
  return true;
}

// An empty watch list excludes nothing. Otherwise an entry passes if it is a watched one or has
// the same index and sub-index as one, so a clone of a watched entry passes too. With one watched
// entry at index 5, sub-index 1, a change of index 5, sub-index 2 is excluded. A null entry is
// excluded as soon as anything is watched, unless null itself is in the list.
bool CParameterEntryCallback::IsExcluded(const CParameterEntry* entry) const {
  if (m_watchedEntries.empty()) return false;
  for (const CParameterEntry* watched : m_watchedEntries) {
    if (watched == entry || (entry != nullptr && watched->IsSameObject(entry))) return false;
  }
  return true;
}

// ---- allocation ---------------------------------------------------------------------------------

namespace {

// Under the address sanitizer every entry keeps a block of the heap of its own, so that a use after
// deletion is found.
constexpr bool kPooled = !korvel::common::kAddressSanitizer;

// The pool of blocks of `size` bytes, for the sizes of the two entry classes; none for other sizes. The
// pools are never destroyed: an entry that a static object holds may be deleted after them at exit.
BlockPool* PoolFor(std::size_t size) {
  // The pool is chosen by exact block size, so allocation and release reach the same pool as long
  // as both pass the same size. A derived class of another size gets null here and lives on the
  // ordinary heap.
  if (!kPooled) return nullptr;
  static BlockPool* const parameters = new BlockPool(sizeof(CParameterEntry));
  static BlockPool* const structured = new BlockPool(sizeof(CStructuredParameterEntry));
  if (size == sizeof(CParameterEntry)) return parameters;
  if (size == sizeof(CStructuredParameterEntry)) return structured;
  return nullptr;
}

}  // namespace

namespace {
// A list node holds its two links and the entry's pointer.
constexpr std::size_t kListNodeBytes = 4 * sizeof(void*);

// The pool of the dictionary's list nodes, for requests of up to a node's size; as the entries' pools,
// never destroyed.
BlockPool* NodePoolFor(std::size_t size) {
  if (!kPooled || size > kListNodeBytes) return nullptr;
  static BlockPool* const nodes = new BlockPool(kListNodeBytes);
  return nodes;
}
}  // namespace

// FreeListNode picks the pool again from the byte count, so a block must be released with the
// count it was requested with. A count on the other side of the node size would hand a heap block
// to the pool or a pool block to the heap.
void* korvel::parameters::detail::AllocateListNode(std::size_t bytes) {
  BlockPool* pool = NodePoolFor(bytes);
  return pool != nullptr ? pool->Allocate() : ::operator new(bytes);
}

void korvel::parameters::detail::FreeListNode(void* block, std::size_t bytes) noexcept {
  if (BlockPool* pool = NodePoolFor(bytes)) {
    pool->Free(block);
  } else {
    ::operator delete(block);
  }
}

// Derived classes inherit this operator, and size is then the size of the derived object. That is
// why the pool is looked up per call instead of being fixed to this class.
void* CParameterEntryBase::operator new(std::size_t size) {
  BlockPool* pool = PoolFor(size);
  return pool != nullptr ? pool->Allocate() : ::operator new(size);
}

// The size is the only thing that tells a pooled block from a heap block. When an entry is deleted
// through a base pointer, the virtual destructor makes the compiler pass the size of the real
// object, which matches the one given to operator new.
void CParameterEntryBase::operator delete(void* block, std::size_t size) noexcept {
  if (BlockPool* pool = PoolFor(size)) {
    pool->Free(block);
  } else {
    ::operator delete(block);
  }
}

// ---- base entry ---------------------------------------------------------------------------------

CParameterEntryBase::CParameterEntryBase() { m_classTag = u"CParameterEntryBase"sv; }
CParameterEntryBase::~CParameterEntryBase() = default;

// Field order and widths are the stored format: the unique id, the index as a 16-bit word, then
// the labels. Storing and loading must change together. The holder is told on loading because both
// keys are replaced.
void CParameterEntryBase::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWideString(m_uniqueId);
    ar << static_cast<WORD>(m_index);
  } else {
    m_uniqueId = ar.ReadWideString();
    WORD index = 0;
    ar >> index;
    m_index = index;
    KeysChanged();
  }
  m_labels.Serialize(ar);
}

// Labels and keys are copied, while the filter pointer is shared with the source. The holder is
// not copied: the target stays with its own holder, which is told that the keys are new.
void CParameterEntryBase::CopyFrom(const CParameterEntryBase& source) {
  if (this == &source) return;
  m_uniqueId = source.m_uniqueId;
  m_index = source.m_index;
  m_labels = source.m_labels;
  m_filter = source.m_filter;
  KeysChanged();
}

// Clears the keys and the labels but leaves the filter and the holder, so an entry that is reset
// in place keeps its visibility rule and stays with its dictionary.
bool CParameterEntryBase::Reset() {
  m_uniqueId.clear();
  m_index = 0;
  m_labels.Clear();
  KeysChanged();
  return true;
}

// Called after every change of the unique id, the index or the sub-index, so that a holder which
// looks entries up by these keys does not work with old ones. A new setter for one of them must
// call it as well, after the assignment. Without a holder there is nobody to tell.
void CParameterEntryBase::KeysChanged() {
  if (m_holder != nullptr) m_holder->EntryKeysChanged();
}

void CParameterEntryBase::SetIndex(std::uint16_t index) {
  m_index = index;
  KeysChanged();
}

void CParameterEntryBase::SetClassName() { m_classTag = u"CParameterEntryBase"sv; }

// The pointer is stored as it is and used later by IsVisible, so the filter has to outlive the
// entry and each copy made from it, or be replaced before it goes.
bool CParameterEntryBase::SetFilter(const CParameterFilter* filter) {
  m_filter = filter;
  return true;
}

// Compares with the one tag of the object, not with a chain of base classes. The constructor of
// CParameterEntry replaces the base tag, so an entry answers to "CParameterEntry" and no longer to
// "CParameterEntryBase". Letter case is ignored; the exact comparison comes first as the cheaper
// one.
bool CParameterEntryBase::IsKindOf(std::u16string_view className) const {
  return m_classTag == className || korvel::parameters::detail::EqualsNoCase(m_classTag, className);
}

bool CParameterEntryBase::Set(const std::u16string& uniqueId, std::uint16_t index, const CLabels& labels) {
  m_uniqueId = uniqueId;
  m_index = index;
  m_labels = labels;
  KeysChanged();
  return true;
}

bool CParameterEntryBase::SetUniqueId(std::u16string uniqueId) {
  m_uniqueId = std::move(uniqueId);
  KeysChanged();
  return true;
}

bool CParameterEntryBase::GetLabel(std::u16string& text) const {
  text = m_labels.GetLabel();
  return true;
}

bool CParameterEntryBase::AppendToLabels(const std::u16string& suffix) { return m_labels.AppendToAllLabels(suffix); }

bool CParameterEntryBase::GetIndexText(std::u16string& text) const {
  text = Hex(m_index, 4);
  return true;
}

const CParameterEntry::LinkIds& CParameterEntry::NoLinkIds() {
  static const LinkIds kNone;
  return kNone;
}

// Creates the id block on first use, so entries without link ids hold just an empty pointer. Use
// it for writing; calling it merely to read would allocate a block for nothing.
CParameterEntry::LinkIds& CParameterEntry::OwnIds() {
  if (!m_linkIds) m_linkIds = std::make_unique<LinkIds>();
  return *m_linkIds;
}

// ---- entry: life cycle --------------------------------------------------------------------------

// The members start as Reset leaves them.
CParameterEntry::CParameterEntry() { CParameterEntry::SetClassName(); }

CParameterEntry::~CParameterEntry() {
  // The list is moved out and emptied before the dependencies are told, so a RemoveDependent call
  // coming back from one of them works on the empty member list and cannot disturb the loop.
  const std::vector<CParameterDependencies*> dependents = std::move(m_dependents);
  m_dependents.clear();
  for (CParameterDependencies* dependency : dependents) dependency->ForgetEntry(this);
  CParameterEntry::RemoveAllCallbacks();
  // Nothing depends on the entry any more and no callback observes it: its members go as they are. A
  // dictionary that still holds it (as a member deleted behind its back) learns of it.
  KeysChanged();
}

void CParameterEntry::SetClassName() { m_classTag = u"CParameterEntry"sv; }

// Returns the entry to its initial state while its holder, filter and dependents stay attached.
// Loading and CopyFrom both start with it, so a new field needs a line here or it would carry its
// old content into the next use.
bool CParameterEntry::Reset() {
  CParameterEntryBase::Reset();
  m_fixed = 0;
  m_persistent = 0;
  m_debugOnly = 0;
  m_subIndex = 0;
  KeysChanged();
  m_defaultFits = true;
  m_actualFits = true;
  // The callbacks are told, so that none keeps this entry among what it observes.
  RemoveAllCallbacks();
  // The type goes after the callbacks have been removed: unregistering walks the member variables
  // of this type, and with the type gone first the members would keep callbacks that the entry no
  // longer lists.
  m_dataType.reset();
  m_linkIds.reset();
  m_access.SetKind(kAccessNone);
  m_defaultValue.Clear();
  m_actualValue.Clear();
  m_units.clear();
  m_fallbackUnit = 0;
  m_allowedValues.clear();
  m_conditionalSupport.reset();
  return true;
}

// Resets the target first, which also removes its former callbacks, and then copies field by
// field. Dependents are not copied, so a dependency registered with the source does not follow the
// copy. Copying an entry onto itself returns at once; otherwise Reset would wipe the source before
// it was read.
CParameterEntry& CParameterEntry::CopyFrom(const CParameterEntry& source) {
  if (this == &source) return *this;
  Reset();
  CParameterEntryBase::CopyFrom(source);
  m_persistent = source.m_persistent;
  m_debugOnly = source.m_debugOnly;
  m_subIndex = source.m_subIndex;
  KeysChanged();
  m_defaultFits = source.m_defaultFits;
  m_actualFits = source.m_actualFits;
  m_dataType = CopyDataType(source.m_dataType.get());
  m_linkIds = source.m_linkIds ? std::make_unique<LinkIds>(*source.m_linkIds) : nullptr;
  m_access = source.m_access;
  m_defaultValue = source.m_defaultValue;
  m_actualValue = source.m_actualValue;
  // Units and allowed value sets are owned by each entry, so the objects are duplicated and not
  // just their pointers. The copied sets are then given this entry as owner, because they must not
  // go on referring to the source.
  m_units = DeepCopy(source.m_units);
  m_allowedValues = DeepCopy(source.m_allowedValues);
  for (auto& set : m_allowedValues) set->SetOwner(this);
  m_fallbackUnit = source.m_fallbackUnit;
  m_conditionalSupport = CopyOf(source.m_conditionalSupport);
  // The copy is observed by the same callbacks. Registering tells them, so a callback destroyed before
  // the copy unregisters from it as well.
  for (CParameterEntryCallback* callback : source.m_callbacks) AddCallback(callback);
  return *this;
}

// Returns an entry that the caller owns. Its callbacks are those of the source, so changing the
// clone tells the same observers.
CParameterEntryBase* CParameterEntry::Clone() const {
  auto* copy = new CParameterEntry;
  copy->CopyFrom(*this);
  return copy;
}

// Overwrites the stored bytes with the same number of zeros: a 4-byte value stays 4 bytes long. It
// goes straight to the value, so no allowed value check takes place and neither dependents nor
// callbacks are told. A value that refers to another one is refused, as is one without data.
bool CParameterEntry::ClearValueData() {
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (m_actualValue.IsReferring() || !m_actualValue.GetData(data, size) || size <= 0) return false;
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(size), 0);
  return m_actualValue.SetData(size, zeros.data());
}

int CParameterEntry::GetSize(int unit) const { return m_dataType ? m_dataType->GetSize(unit) : 0; }

CParameterEntryBase* CParameterEntry::FindByUniqueId(const std::u16string& uniqueId) {
  return uniqueId == m_uniqueId ? this : nullptr;
}

CParameterEntry* CParameterEntry::FindByIndex(std::uint16_t index, std::uint16_t subIndex) {
  return index == m_index && subIndex == m_subIndex ? this : nullptr;
}

// An entry without a filter counts as not visible.
bool CParameterEntry::IsVisible() const { return m_filter != nullptr && m_filter->IsVisible(m_index, m_subIndex); }

// Two entries are the same object when index and sub-index agree; the unique id plays no part.
// Conditions and watch lists rely on this to recognise an entry through a copy of it.
bool CParameterEntry::IsSameObject(const CParameterEntry* other) const {
  return other == this || (other != nullptr && other->m_index == m_index && other->m_subIndex == m_subIndex);
}

// ---- entry: archive -----------------------------------------------------------------------------

void CParameterEntry::Serialize(CArchive& ar) {
  // The two helpers choose between reading and writing per field, so that the common part below
  // lists each field once and the order of storing and loading cannot drift apart.
  const auto strings = [&](std::vector<std::u16string>& list) {
    if (ar.IsStoring()) {
      WriteStringList(ar, list);
    } else {
      ReadStringList(ar, list);
    }
  };
  const auto int32 = [&](std::int32_t& value) {
    if (ar.IsStoring()) {
      WriteInt32(ar, value);
    } else {
      value = ReadInt32(ar);
    }
  };
  if (ar.IsStoring()) {
    CParameterEntryBase::Serialize(ar);
    WriteInt32(ar, m_persistent);
    WriteInt32(ar, m_debugOnly);
    ar << static_cast<BYTE>(m_subIndex);
    // A presence flag comes first, then the type code, then the type's own data. The reader needs
    // the code before the data, because it decides which kind of type object has to be created for
    // reading.
    WriteInt32(ar, m_dataType ? 1 : 0);
    if (m_dataType) {
      WriteInt32(ar, m_dataType->GetTypeCode());
      m_dataType->Serialize(ar);
    }
  } else {
    // Loading starts from an empty entry. This also releases the old link ids, so a record with
    // nothing but empty ids leaves the entry without an id block.
    Reset();
    CParameterEntryBase::Serialize(ar);
    m_persistent = ReadInt32(ar);
    m_debugOnly = ReadInt32(ar);
    BYTE subIndex = 0;
    ar >> subIndex;
    m_subIndex = subIndex;
    KeysChanged();
    if (ReadInt32(ar) != 0) {
      const std::int32_t code = ReadInt32(ar);
      m_dataType = korvel::parameters::detail::ReadDataType(ar, code);
    }
  }
  const LoadNesting nesting(ar);
  // A stored entry without ids writes empty ones; a loaded one reads them aside and keeps them only when
  // one is set (what was read of them also when the record ends early).
  struct KeepReadIds {
    CParameterEntry& entry;
    bool loading;
    LinkIds read;
    void Keep() {
      // Clearing the loading mark after the move makes a second call do nothing, so the destructor
      // does not overwrite the kept ids with the emptied ones after the normal call at the end.
      if (loading && !read.empty()) entry.OwnIds() = std::move(read);
      loading = false;
    }
    // A record that ends early keeps what was read, as far as memory allows on the way out.
    ~KeepReadIds() {
      // This may run while an exception from the archive is already on its way out. A second
      // exception leaving the destructor would end the program, so a failed allocation is
      // swallowed here.
      try {
        Keep();
      } catch (...) {
      }
    }
  } aside{*this, !ar.IsStoring(), {}};
  // When storing without an id block, the reference goes to the empty set in the helper, and the
  // same fields are written as empty strings and lists. When loading it goes there in every case,
  // so the entry's own block is not touched before Keep.
  LinkIds& ids = ar.IsStoring() && m_linkIds ? *m_linkIds : aside.read;
  SerializeString(ar, ids.dataTypeId);
  m_access.Serialize(ar);
  m_defaultValue.Serialize(ar);
  m_actualValue.Serialize(ar);
  SerializeString(ar, ids.flagsId);
  SerializeOwnedList(ar, m_units);
  strings(ids.unitIds);
  strings(ids.quantityIds);
  int32(m_fallbackUnit);
  SerializeOwnedList(ar, m_allowedValues);
  // The owner is not part of the record, so loaded sets are attached to this entry here. When
  // storing, this merely sets the same owner again.
  for (auto& set : m_allowedValues) set->SetOwner(this);
  strings(ids.allowedValuesIds);
  strings(ids.userLevelIds);
  SerializeOptional(ar, m_conditionalSupport);
  SerializeString(ar, ids.conditionalSupportId);
  // Called on the normal path so that a failed allocation is reported to the caller; the
  // destructor would hide it.
  aside.Keep();
  if (ar.IsStoring()) {
    // Of each callback only the sizes of its three lists are written, not the entries or members
    // in them. This keeps the layout of the record while the observers themselves stay in this
    // process.
    std::vector<CallbackShape> shapes;
    for (const CParameterEntryCallback* callback : m_callbacks) {
      shapes.push_back(CallbackShape{callback->GetObservedEntries().size(), callback->GetWatchedEntries().size(),
                                     callback->GetObservedMembers().size()});
    }
    WriteCallbackList(ar, shapes);
  } else {
    // Observers belong to the process that wrote the image: read and dropped.
    SkipCallbackList(ar);
  }
}

// ---- entry: filling -----------------------------------------------------------------------------

bool CParameterEntry::InitFromDescription(const CLabels& labels, const Description& record) {
  CLabels ownLabels(labels);
  Description ownRecord(record);
  return InitFromDescription(std::move(ownLabels), std::move(ownRecord));
}

// Copies the default value out of the record, because the record only points to it. A null pointer
// gives an empty value. Callers that already own a value can use the next overload and avoid this
// copy.
bool CParameterEntry::InitFromDescription(CLabels&& labels, Description&& record) {
  CParameterValue defaultValue;
  if (record.defaultValue != nullptr) defaultValue = *record.defaultValue;
  return InitFromDescription(std::move(labels), std::move(record), std::move(defaultValue));
}

// Takes over strings and labels by moving, so the record should not be used afterwards. It fills
// in keys, type, access, default value and condition, and does not touch units or allowed value
// sets, which are added by separate calls.
bool CParameterEntry::InitFromDescription(CLabels&& labels, Description&& record, CParameterValue&& defaultValue) {
  m_uniqueId = std::move(record.uniqueId);
  m_index = record.index;
  m_labels = std::move(labels);
  // Only the exact lower-case text "true" sets the flag; "True", "1" and an empty text all give 0.
  m_persistent = record.persistentText == u"true" ? 1 : 0;
  m_debugOnly = record.debugOnlyText == u"true" ? 1 : 0;
  m_subIndex = record.subIndex;
  KeysChanged();
  m_dataType.reset();
  // A shared type has priority and is referenced, not duplicated. If it is given with type code 0
  // the entry gets no type, even when the record also carries an unshared one. The unshared type
  // is copied.
  if (record.sharedDataType != nullptr) {
    if (record.sharedDataType->GetTypeCode() != 0) m_dataType = ShareDataType(record.sharedDataType);
  } else if (record.dataType != nullptr && record.dataType->GetTypeCode() != 0) {
    m_dataType = CopyDataType(record.dataType);
  }
  m_access = record.access;
  m_defaultValue = std::move(defaultValue);
  m_defaultValue.SetDisplayFormat(record.displayFormatText);
  m_actualValue.SetDisplayFormat(record.displayFormatText);
  // The actual value is given its text afterwards (SetDescribedActualValue, or the default).
  m_actualFits = true;
  m_defaultFits = true;
  // The default value's fit is recorded because its text has already been taken over and must now
  // suit the type. For the actual value only the type is prepared, so m_actualFits stays true
  // until a value is given.
  if (m_dataType) {
    m_defaultFits = m_defaultValue.SetDataType(m_dataType);
    m_actualValue.SetDataType(m_dataType);
  }
  m_conditionalSupport.reset();
  if (record.conditionalSupport != nullptr && !record.conditionalSupport->GetUniqueID().empty())
    m_conditionalSupport = std::make_unique<CParameterConditionalSupport>(*record.conditionalSupport);
  // An existing block is entered even if the new ids are empty, so that ids from an earlier
  // filling are overwritten. If nothing is left in the block afterwards it is released again.
  if (m_linkIds || !record.dataTypeId.empty() || !record.flagsId.empty() || !record.conditionalSupportId.empty()) {
    LinkIds& ids = OwnIds();
    ids.dataTypeId = std::move(record.dataTypeId);
    ids.flagsId = std::move(record.flagsId);
    ids.conditionalSupportId = std::move(record.conditionalSupportId);
    if (ids.empty()) m_linkIds.reset();
  }
  return true;
}

// The entry works with its own copy of the type. Both values are converted to it and the outcome
// is kept in m_defaultFits and m_actualFits, not in the result, so true does not mean that the
// values fit. A type with code 0 gives false and leaves the entry without a type.
bool CParameterEntry::SetDataType(const CParameterDataType& type) {
  m_dataType.reset();
  if (type.GetTypeCode() == 0) return false;
  m_dataType = CopyDataType(&type);
  m_defaultFits = m_defaultValue.SetDataType(m_dataType);
  m_actualFits = m_actualValue.SetDataType(m_dataType);
  for (auto& set : m_allowedValues) set->SetValueTypes(m_dataType);
  return true;
}

// Without a type the value is taken as it is. With one, bytes are copied if both sides have the
// same size; otherwise the text of the value is parsed into the entry's type. With a 2-byte type,
// a 2-byte value is copied directly and a 4-byte one goes through its text.
bool CParameterEntry::SetDefaultValue(const CParameterValue& value) {
  if (!m_dataType) {
    m_defaultValue = value;
    return true;
  }
  m_defaultValue.SetDataType(m_dataType);
  const std::uint8_t* data = nullptr;
  int size = 0;
  const std::uint8_t* own = nullptr;
  int ownSize = 0;
  if (value.GetData(data, size) && m_defaultValue.GetData(own, ownSize) && size == ownSize) {
    m_defaultFits = m_defaultValue.SetData(size, data);
  } else {
    m_defaultFits = value.ParseTextInto(m_defaultValue);
  }
  return m_defaultFits;
}

// Does the full SetActualValue, including the notifications, and additionally remembers in
// m_actualFits whether the described value was accepted.
bool CParameterEntry::SetDescribedActualValue(const CParameterValue& value) {
  m_actualFits = SetActualValue(value);
  return m_actualFits;
}

// Leaves the entry unchanged when the flags give no access text. Otherwise the persistent mark is
// set first and stays set even if the text is not a known access kind.
bool CParameterEntry::ApplyFlags(const CParameterFlags& flags) {
  std::u16string text;
  if (!flags.GetPreOpAccessText(text)) return false;
  m_persistent = flags.GetBackup() ? 1 : 0;
  return m_access.SetFromText(text);
}

bool CParameterEntry::AddUnitId(const std::u16string& id) {
  OwnIds().unitIds.push_back(id);
  return true;
}
bool CParameterEntry::AddPhysicalQuantityId(const std::u16string& id) {
  OwnIds().quantityIds.push_back(id);
  return true;
}
bool CParameterEntry::AddAllowedValuesId(const std::u16string& id) {
  OwnIds().allowedValuesIds.push_back(id);
  return true;
}
bool CParameterEntry::AddUserLevelId(const std::u16string& id) {
  OwnIds().userLevelIds.push_back(id);
  return true;
}

bool CParameterEntry::AddAllowedValues(const CParameterAllowedValues& set) {
  return AdoptAllowedValues(std::make_unique<CParameterAllowedValues>(set));
}

// Takes ownership of the set and makes this entry its owner. A set that names a structure member
// does not get the entry's type here, since that is the type of the whole structure and not of the
// member. Null is refused.
bool CParameterEntry::AdoptAllowedValues(std::unique_ptr<CParameterAllowedValues> set) {
  if (set == nullptr) return false;
  set->SetOwner(this);
  if (m_dataType && set->GetMemberReference().empty()) set->SetValueTypes(m_dataType);
  m_allowedValues.push_back(std::move(set));
  return true;
}

bool CParameterEntry::AddUnit(const CParameterUnit& unit) {
  return AdoptUnit(std::unique_ptr<CParameterUnit>(unit.Clone()));
}

bool CParameterEntry::AdoptUnit(std::unique_ptr<CParameterUnit> unit) {
  if (unit == nullptr) return false;
  m_units.push_back(std::move(unit));
  return true;
}

// Each entry gets clones, because the evaluation of a unit's configuration and support changes
// marks in the unit that must not be shared between entries.
bool CParameterEntry::AddUnitsOfQuantity(const CParameterPhysicalQuantity& quantity) {
  for (const auto& unit : quantity.GetUnits()) m_units.emplace_back(unit->Clone());
  return true;
}

// The old condition is dropped in every case, so passing null or a condition without a unique id
// makes the entry unconditional and returns false.
bool CParameterEntry::SetConditionalSupport(const CParameterConditionalSupport* support) {
  m_conditionalSupport.reset();
  if (support == nullptr || support->GetUniqueID().empty()) return false;
  m_conditionalSupport = std::make_unique<CParameterConditionalSupport>(*support);
  return true;
}

// Links both sides: the dependency learns of the entry and the entry keeps the pointer for
// NotifyDependents. Adding the same one twice changes nothing and returns true, so an update does
// not run twice per write. The entry does not own the dependency, which has to be removed with
// RemoveDependent before it goes away.
bool CParameterEntry::AddDependent(CParameterDependencies* dependency) {
  if (dependency == nullptr) return false;
  if (std::find(m_dependents.begin(), m_dependents.end(), dependency) != m_dependents.end()) return true;
  dependency->AddDependencyOnEntry(this);
  m_dependents.push_back(dependency);
  return true;
}

bool CParameterEntry::AddStructMemberDependent(const std::u16string& member, CParameterDependencies* dependency) {
  CParameterStructVariable* variable = FindStructMember(member);
  return variable != nullptr && variable->AddDependent(dependency);
}

// Changes the entry's list only and does not call the dependency back. NotifyDependents works on a
// copy of the list, so this may be called from within an update.
void CParameterEntry::RemoveDependent(CParameterDependencies* dependency) { std::erase(m_dependents, dependency); }

// ---- entry: queries -----------------------------------------------------------------------------

std::u16string CParameterEntry::GetSubIndexText() const { return Hex(m_subIndex, 2); }

void CParameterEntry::SetSubIndex(std::uint8_t subIndex) {
  m_subIndex = subIndex;
  KeysChanged();
}

bool CParameterEntry::GetDataTypeCode(int& code) const {
  if (!m_dataType) return false;
  code = m_dataType->GetTypeCode();
  return true;
}

bool CParameterEntry::GetValueData(const std::uint8_t*& data, int& size) const {
  return m_actualValue.GetData(data, size);
}

void CParameterEntry::GetFormatAndDecimals(int& format, int& decimals) {
  format = m_actualValue.GetFormat();
  GetUnitDecimalPlaces(decimals);
}

// An entry without a condition is supported. With one, the condition is evaluated anew on each
// call.
bool CParameterEntry::IsSupported() { return m_conditionalSupport ? m_conditionalSupport->Evaluate() : true; }

bool CParameterEntry::HasUserLevel(const std::u16string& id) const {
  const auto& levels = Ids().userLevelIds;
  return std::find(levels.begin(), levels.end(), id) != levels.end();
}

int CParameterEntry::GetStructMemberCount() const {
  const CParameterStructDataType* structure = AsStruct(m_dataType.get());
  return structure != nullptr ? static_cast<int>(structure->GetVariables().size()) : 0;
}

// Returns an empty name for a number out of range and for an entry that is not a structure, so a
// caller may loop up to GetStructMemberCount without testing the type.
std::u16string CParameterEntry::GetStructMemberName(int n) const {
  const CParameterStructDataType* structure = AsStruct(m_dataType.get());
  if (structure == nullptr || n < 0 || n >= static_cast<int>(structure->GetVariables().size())) return {};
  return structure->GetVariables()[static_cast<std::size_t>(n)]->GetUniqueId();
}

CParameterStructVariable* CParameterEntry::FindStructMember(const std::u16string& name) const {
  const CParameterStructDataType* structure = AsStruct(m_dataType.get());
  if (structure == nullptr) return nullptr;
  // The type hands out its variables as const, but callers register dependents and callbacks on
  // the member, which changes it. The variable belongs to the data type; the pointer is valid only
  // as long as that type is.
  return const_cast<CParameterStructVariable*>(structure->FindVariable(name));
}

// ---- entry: units -------------------------------------------------------------------------------

namespace {
// Choosing a unit evaluates configurations and supports, which read other entries, which choose their
// own units. The entries on the way are marked; the depth is limited as well, so that a long chain of
// entries cannot exhaust the stack either.
constexpr int kMaxUnitChoiceDepth = 64;
thread_local int t_unitChoiceDepth = 0;

// Marks an entry as choosing its unit for the lifetime of the object, and counts the nesting per
// thread. If entry A's unit depends on B and B's unit on A, the second attempt on A does not enter
// and works with the marks already there, which ends the recursion. A chain of different entries
// ends at 64 levels.
class UnitChoice {
 public:
  explicit UnitChoice(bool& busy) : m_busy(busy), m_entered(!busy && t_unitChoiceDepth < kMaxUnitChoiceDepth) {
    if (!m_entered) return;
    m_busy = true;
    ++t_unitChoiceDepth;
  }
  ~UnitChoice() {
    // An object that did not enter leaves the mark alone. If it cleared the mark, the outer choice
    // for the same entry would lose its protection while still running.
    if (!m_entered) return;
    m_busy = false;
    --t_unitChoiceDepth;
  }
  UnitChoice(const UnitChoice&) = delete;
  UnitChoice& operator=(const UnitChoice&) = delete;
  // False when the choice is already under way for this entry (or too deep): use the marks as they are.
  bool Entered() const { return m_entered; }

 private:
  bool& m_busy;
  bool m_entered;
};
}  // namespace

// Guards SelectUnitNow against re-entry. False means either that no unit could be selected or that
// a selection for this entry is already under way.
bool CParameterEntry::SelectUnit(const std::u16string& member) {
  const UnitChoice choice(m_choosingUnit);
  if (!choice.Entered()) return false;
  return SelectUnitNow(member);
}

// Evaluates all units of the member and reports whether one applies. If none does and no
// configuration refers to a resolved parameter, the first unit of the member is used as a
// fallback. The loop does not stop at the first hit, because the evaluation results of the other
// units are read later by FindUnit and must be up to date too.
bool CParameterEntry::SelectUnitNow(const std::u16string& member) {
  m_fallbackUnit = 0;
  CParameterUnit* firstMatch = nullptr;
  bool qualified = false;
  for (const auto& unit : m_units) {
    if (unit->GetMemberName() != member) continue;
    if (firstMatch == nullptr) firstMatch = unit.get();
    bool applies = true;
    if (CConfiguration* configuration = unit->GetConfiguration()) applies = configuration->Evaluate();
    if (CParameterConditionalSupport* support = unit->GetConditionalSupport()) {
      // Evaluated into a variable before the two results are combined, so the support is brought
      // up to date even when the configuration has already failed. FindUnit relies on IsSupported
      // afterwards.
      const bool supported = support->Evaluate();
      applies = applies && supported;
    }
    qualified = qualified || applies;
  }
  if (qualified) return true;
  // If a configuration does refer to a resolved parameter, the failure is a real answer, namely
  // that no unit applies at the moment. Falling back would then show the value with a wrong
  // scaling.
  if (firstMatch == nullptr || HasUnitConfigurationReferences()) return false;
  // Nothing decides the unit (no configuration names a linked parameter): the first one stands in.
  m_fallbackUnit = 1;
  // In fallback mode FindUnit ignores configurations but still asks the support, so the chosen
  // unit has to be marked as supported or it would be skipped.
  if (CParameterConditionalSupport* support = firstMatch->GetConditionalSupport()) support->SetSupported(true);
  return true;
}

// Returns the first unit of the member whose configuration and support both hold, or null. If this
// entry is already choosing, nothing is evaluated and the last known results are used. Once the
// fallback is on, it is kept and no new selection takes place until SelectUnit is called.
CParameterUnit* CParameterEntry::FindUnit(const std::u16string& member) {
  if (m_units.empty()) return nullptr;
  const UnitChoice choice(m_choosingUnit);
  const bool evaluate = choice.Entered();
  if (evaluate && m_fallbackUnit == 0) SelectUnitNow(member);
  for (const auto& unit : m_units) {
    if (unit->GetMemberName() != member) continue;
    if (m_fallbackUnit == 0) {
      if (CConfiguration* configuration = unit->GetConfiguration()) {
        const bool valid = evaluate ? configuration->Evaluate() : configuration->IsValid();
        if (!valid) continue;
      }
    }
    // The support is only read here; it was evaluated by SelectUnitNow, set by
    // SelectUnitByScaling, or is left from an earlier evaluation.
    if (const CParameterConditionalSupport* support = unit->GetConditionalSupport();
        support != nullptr && !support->IsSupported())
      continue;
    return unit.get();
  }
  return nullptr;
}

// Forces a unit by its numbers instead of by its conditions. Fallback mode switches the
// configurations off, and the support marks are set to select the match. The comparison of the
// doubles is exact, so the numbers should come from the unit itself and not from a calculation.
bool CParameterEntry::SelectUnitByScaling(double multiplier, double offset, const std::u16string& member) {
  m_fallbackUnit = 1;
  bool found = false;
  for (const auto& unit : m_units) {
    const bool match =
        unit->GetMultiplier() == multiplier && unit->GetOffset() == offset && unit->GetMemberName() == member;
    if (CParameterConditionalSupport* support = unit->GetConditionalSupport()) support->SetSupported(match);
    found = found || match;
  }
  if (found) return true;
  // Without a match, the identity scaling of the whole value still counts as success: it means
  // that no unit is wanted, and FindUnit's callers use 1.0 and 0.0 when there is no unit.
  return multiplier == 1.0 && offset == 0.0 && member.empty();
}

// Succeeds in every case. Without a unit in force it gives multiplier 1.0, offset 0.0 and an empty
// text, so callers can apply the scaling without testing for a unit.
bool CParameterEntry::GetUnitScaling(const std::u16string& member, double& multiplier, double& offset,
                                     std::u16string& unitText) {
  if (const CParameterUnit* unit = FindUnit(member)) {
    multiplier = unit->GetMultiplier();
    offset = unit->GetOffset();
    unitText = unit->GetLabelText();
  } else {
    multiplier = 1.0;
    offset = 0.0;
    unitText.clear();
  }
  return true;
}

bool CParameterEntry::GetUnitDecimalPlaces(int& decimals) {
  const CParameterUnit* unit = GetCurrentUnit();
  decimals = unit != nullptr ? unit->GetDecimalPlaces() : 0;
  return true;
}

bool CParameterEntry::HasUnitConfigurationReferences() const {
  for (const auto& unit : m_units) {
    if (const CConfiguration* configuration = unit->GetConfiguration();
        configuration != nullptr && configuration->RefersToResolvedParameter())
      return true;
  }
  return false;
}

void CParameterEntry::GetUnitScaling(double& multiplier, double& offset, int& decimals) {
  std::u16string text;
  GetCurrentUnitScaling(multiplier, offset, text);
  GetUnitDecimalPlaces(decimals);
}

// ---- entry: allowed value sets and dependencies -------------------------------------------------

bool CParameterEntry::EvaluateAllowedValueConditions() {
  for (auto& set : m_allowedValues) set->EvaluateConditions();
  return true;
}

// Gives the first set in list order that belongs to the member and whose support holds; an empty
// member name stands for the whole value. Sets without a condition apply unconditionally, so one
// placed before a conditional set for the same member hides it.
CParameterAllowedValues* CParameterEntry::FindAllowedValues(const std::u16string& member) {
  if (m_allowedValues.empty()) return nullptr;
  EvaluateAllowedValueConditions();
  for (const auto& set : m_allowedValues) {
    if (set->GetMemberReference() != member) continue;
    const CParameterConditionalSupport* support = set->GetConditionalSupport();
    if (support == nullptr || support->IsSupported()) return set.get();
  }
  return nullptr;
}

// Appends to the list without clearing it, since the same list is passed on through the chain of
// entries. False also tells that the depth limit was reached, in which case the list may be
// incomplete.
bool CParameterEntry::CollectUnitDependencies(std::vector<CParameterEntry*>* list) {
  if (list == nullptr) return false;
  // Each entry added here adds what its own units depend on; a long chain ends at a fixed depth.
  static thread_local int depth = 0;
  if (depth >= kMaxRecordNesting) return false;
  ++depth;
  // Lowers the depth on every way out, including an exception. A missed decrement would add up
  // over calls until this thread refuses every collection.
  struct Leave {
    ~Leave() { --depth; }
  } leave;
  bool ok = true;
  for (const auto& unit : m_units) {
    if (CConfiguration* configuration = unit->GetConfiguration()) {
      for (const auto& value : configuration->GetValues()) value->GetReference().AddReferencedEntry(list);
    }
    if (const CParameterConditionalSupport* support = unit->GetConditionalSupport())
      ok = support->CollectDependencies(*list) && ok;
  }
  return ok;
}

// Starts with an empty list, unlike the collection for units. Each set fills a list of its own and
// the results are merged without duplicates, so an entry used by several sets appears once.
bool CParameterEntry::CollectAllowedValuesDependencies(std::vector<CParameterEntry*>& list) {
  list.clear();
  bool ok = true;
  for (const auto& set : m_allowedValues) {
    std::vector<CParameterEntry*> more;
    ok = set->CollectDependencies(more) && ok;
    for (CParameterEntry* entry : more) AddEntryOnce(list, entry);
  }
  return ok;
}

// ---- entry: reading -----------------------------------------------------------------------------

bool CParameterEntry::ValueToDouble(const CParameterValue& value, double& out, std::u16string& unitText) {
  double m = 1.0;
  double o = 0.0;
  GetCurrentUnitScaling(m, o, unitText);
  return value.GetScaledDouble(m, o, out);
}

bool CParameterEntry::ValueToInt64(const CParameterValue& value, std::int64_t& out, std::u16string& unitText) {
  double m = 1.0;
  double o = 0.0;
  GetCurrentUnitScaling(m, o, unitText);
  return value.GetScaledInt64(m, o, out);
}

bool CParameterEntry::ValueToUInt64(const CParameterValue& value, std::uint64_t& out, std::u16string& unitText) {
  double m = 1.0;
  double o = 0.0;
  GetCurrentUnitScaling(m, o, unitText);
  return value.GetScaledUInt64(m, o, out);
}

bool CParameterEntry::GetValueAsDouble(double& out) {
  std::u16string unitText;
  return ValueToDouble(m_actualValue, out, unitText);
}

bool CParameterEntry::GetValue(std::int64_t& out) {
  std::u16string unitText;
  return ValueToInt64(m_actualValue, out, unitText);
}

bool CParameterEntry::GetValueUInt64(std::uint64_t& out) {
  std::u16string unitText;
  return ValueToUInt64(m_actualValue, out, unitText);
}

bool CParameterEntry::FormatValueText(const CParameterValue& value, std::u16string& text, std::u16string& unitText,
                                      int format) {
  double m = 1.0;
  double o = 0.0;
  int decimals = 0;
  GetCurrentUnitScaling(m, o, unitText);
  GetUnitDecimalPlaces(decimals);
  return value.FormatText(format, decimals, text, m, o);
}

bool CParameterEntry::GetValueText(std::u16string& text, std::u16string& unitText, int format) {
  return FormatValueText(m_actualValue, text, unitText, format);
}

// Copies the stored bytes without scaling, and only for the access kinds const, read and
// read-write. The buffer size must be exactly that of the value: asking for 4 bytes of a 2-byte
// value fails instead of filling part of the buffer. A referring value passes the request on to
// its reference.
bool CParameterEntry::GetRawValue(std::uint8_t* out, int size) {
  const int access = m_access.GetKind();
  if (access != kAccessConst && access != kAccessRead && access != kAccessReadWrite) return false;
  if (m_actualValue.IsReferring()) {
    const CParameterReference* reference = m_actualValue.GetReference();
    return reference != nullptr && reference->GetRawValue(out, size);
  }
  const std::uint8_t* data = nullptr;
  int ownSize = 0;
  if (out == nullptr || !m_actualValue.GetData(data, ownSize) || size != ownSize) return false;
  std::copy(data, data + ownSize, out);
  return true;
}

// ---- entry: writing -----------------------------------------------------------------------------

bool CParameterEntry::ValueChangedSince(const CParameterValue& old) const {
  if (m_actualValue.IsReferring()) {
    const CParameterReference* reference = m_actualValue.GetReference();
    CParameterReferenceTarget* target = reference != nullptr ? reference->GetTarget() : nullptr;
    const CParameterValue* referenced = target != nullptr ? target->GetActualValue() : nullptr;
    return referenced == nullptr || !referenced->HasEqualData(old);
  }
  return !m_actualValue.HasEqualData(old);
}

// Dependents are updated on every call, callbacks only when the data differs from old. The order
// matters: a callback that reads other parameters finds them already updated. The answers of both
// are not passed on, because the write itself has succeeded.
bool CParameterEntry::FinishWrite(const CParameterValue& old) {
  NotifyDependents();
  if (ValueChangedSince(old)) NotifyCallbacks();
  return true;
}

// Common frame of the scaled writes: find the scaling, keep the old value, convert, notify. The
// copy must be made before convert runs, or ValueChangedSince would compare the new data with
// itself. If convert fails, nobody is notified.
template <class Convert>
bool CParameterEntry::WritePath(Convert&& convert) {
  double m = 1.0;
  double o = 0.0;
  std::u16string unitText;
  GetCurrentUnitScaling(m, o, unitText);
  const CParameterValue old(m_actualValue);
  if (!convert(m, o)) return false;
  FinishWrite(old);
  return true;
}

// The number is in the unit shown to the user and so is the range it is checked against; WritePath
// hands the scaling to the conversion into raw data. The check is done only when m_valueCheck is
// set, while the setters for structure members check in every case.
bool CParameterEntry::SetValueDouble(double x) {
  if (m_valueCheck != 0 && !IsValueAllowedDouble(x)) return false;
  return WritePath([&](double m, double o) { return m_actualValue.SetScaledDouble(m, o, x); });
}

bool CParameterEntry::SetValue(std::int64_t x) {
  if (m_valueCheck != 0 && !IsValueAllowed(x)) return false;
  return WritePath([&](double m, double o) { return m_actualValue.SetScaledInt64(m, o, x); });
}

bool CParameterEntry::SetValueUInt64(std::uint64_t x) {
  if (m_valueCheck != 0 && !IsValueAllowedUInt64(x)) return false;
  return WritePath([&](double m, double o) { return m_actualValue.SetScaledUInt64(m, o, x); });
}

// With the check on, the text must equal one of the texts that GetAllowedValueTexts offers for the
// same format. A different spelling of the same number is not recognised.
bool CParameterEntry::SetValueFromText(const std::u16string& text, int format) {
  if (m_valueCheck != 0 && !IsAllowedValueText(text, format)) return false;
  return WritePath([&](double m, double o) { return m_actualValue.ParseText(m, o, text, format); });
}

// Takes over a complete value instead of a number in the current unit. As in SetDefaultValue, data
// of equal size is copied and anything else goes through its text. Without a type on the entry the
// given value replaces the old one entirely.
bool CParameterEntry::SetActualValue(const CParameterValue& value) {
  const CParameterValue old(m_actualValue);
  bool result = true;
  if (m_dataType) {
    m_actualValue.SetDataType(m_dataType);
    const std::uint8_t* data = nullptr;
    int size = 0;
    const std::uint8_t* own = nullptr;
    int ownSize = 0;
    if (value.GetData(data, size) && m_actualValue.GetData(own, ownSize) && size == ownSize) {
      result = m_actualValue.SetData(size, data);
    } else {
      result = value.ParseTextInto(m_actualValue);
    }
  } else {
    m_actualValue = value;
  }
  double number = 0;
  // The check comes after the write, because the number can only be read once the data is in the
  // entry's type. A refused number restores the old value. A value that cannot be read as a number
  // is not checked.
  if (result && m_valueCheck != 0 && GetValueAsDouble(number) && !IsValueAllowedDouble(number)) {
    m_actualValue = old;
    result = false;
  }
  // Reached after a refusal too: the dependents are then updated again from the value now in
  // place.
  FinishWrite(old);
  return result;
}

// Accepts raw bytes of exactly the value's size, with no conversion through text as in
// SetActualValue. A referring value writes to what it refers to.
bool CParameterEntry::SetValueFromData(const std::uint8_t* data, int size) {
  const CParameterValue old(m_actualValue);
  if (m_actualValue.IsReferring()) {
    CParameterReference* reference = m_actualValue.GetReference();
    if (reference == nullptr || !reference->SetValueFromData(size, data)) return false;
  } else {
    const std::uint8_t* own = nullptr;
    int ownSize = 0;
    if (data == nullptr || size == 0 || !m_actualValue.GetData(own, ownSize) || size != ownSize) return false;
    if (!m_actualValue.SetData(size, data)) return false;
  }
  if (m_valueCheck != 0) {
    double number = 0;
    if (!GetValueAsDouble(number)) return false;
    if (!IsValueAllowedDouble(number)) {
      old.CopyDataTo(m_actualValue);
      return false;
    }
  }
  FinishWrite(old);
  return true;
}

// ---- entry: structure members -------------------------------------------------------------------

bool CParameterEntry::MemberToDouble(const std::u16string& member, const CParameterValue* value, double& out) const {
  return value != nullptr && value->GetMemberDouble(member, out);
}

bool CParameterEntry::MemberToInt64(const std::u16string& member, const CParameterValue* value,
                                    std::int64_t& out) const {
  return value != nullptr && value->GetMemberInt64(member, out);
}

bool CParameterEntry::GetStructMemberValueDouble(const std::u16string& member, double& out) {
  return m_actualValue.GetMemberDouble(member, out);
}

bool CParameterEntry::GetStructMemberValue(const std::u16string& member, std::int64_t& out) {
  return m_actualValue.GetMemberInt64(member, out);
}

bool CParameterEntry::GetStructMemberValueUInt64(const std::u16string& member, std::uint64_t& out) {
  return m_actualValue.GetMemberUInt64(member, out);
}

bool CParameterEntry::GetStructMemberValueText(const std::u16string& member, std::u16string& text, int format) {
  return m_actualValue.FormatMemberText(member, text, format);
}

// Counterpart of FinishWrite for one member: the member's dependents first, then the callbacks if
// the data changed. The propagation mark is borrowed from the entry, so that a dependent which
// writes this entry again does not start another round. Both callback lists are told even if the
// first one reports a failure.
bool CParameterEntry::NotifyMemberWrite(CParameterStructVariable* member, const CParameterValue& old) {
  // Member dependents belong to the same propagation as the entry's own.
  if (!m_propagating) {
    m_propagating = true;
    member->NotifyDependents();
    m_propagating = false;
  }
  if (!ValueChangedSince(old)) return true;
  const bool entryResult = NotifyCallbacks();
  const bool memberResult = member->NotifyCallbacks(this);
  return entryResult && memberResult;
}

// The member is looked up before the write, so an unknown name changes nothing. The whole
// structure is kept as the old value, since the comparison works on all its data. The result tells
// of the write and not of what the observers answered.
template <class Write>
bool CParameterEntry::MemberWrite(const std::u16string& member, Write&& write) {
  CParameterStructVariable* variable = FindStructMember(member);
  if (variable == nullptr) return false;
  const CParameterValue old(m_actualValue);
  if (!write()) return false;
  NotifyMemberWrite(variable, old);
  return true;
}

// Member writes are checked regardless of m_valueCheck, and the number is raw because members have
// no unit scaling.
bool CParameterEntry::SetStructMemberValueDouble(const std::u16string& member, double x) {
  if (!IsStructMemberValueAllowedDouble(member, x)) return false;
  return MemberWrite(member, [&] { return m_actualValue.SetMemberDouble(member, x); });
}

bool CParameterEntry::SetStructMemberValue(const std::u16string& member, std::int64_t x) {
  if (!IsStructMemberValueAllowed(member, x)) return false;
  return MemberWrite(member, [&] { return m_actualValue.SetMemberInt64(member, x); });
}

bool CParameterEntry::SetStructMemberValueUInt64(const std::u16string& member, std::uint64_t x) {
  if (!IsStructMemberValueAllowedUInt64(member, x)) return false;
  return MemberWrite(member, [&] { return m_actualValue.SetMemberUInt64(member, x); });
}

bool CParameterEntry::SetStructMemberValueFromText(const std::u16string& member, const std::u16string& text,
                                                   int format) {
  if (!IsAllowedStructMemberText(member, text, format)) return false;
  return MemberWrite(member, [&] { return m_actualValue.ParseMemberText(member, text, format); });
}

// ---- entry: ranges and allowed values -----------------------------------------------------------

const CParameterDataType* CParameterEntry::MemberDataType(const std::u16string& member) const {
  if (member.empty()) return m_dataType.get();
  const CParameterStructVariable* variable = FindStructMember(member);
  return variable != nullptr ? variable->GetDataType() : nullptr;
}

bool CParameterEntry::MemberFixed(const std::u16string& member) const {
  if (member.empty()) return m_fixed != 0;
  const CParameterStructVariable* variable = FindStructMember(member);
  return variable != nullptr && variable->IsFixed();
}

namespace {
// Scaling of the whole value (the unit in force) or of a member (none).
struct Scaling {
  double m = 1.0;
  double o = 0.0;
  int decimals = 0;
};

bool ReadCurrent(CParameterEntry& entry, const std::u16string& member, const Scaling& s, double& out) {
  if (member.empty()) return entry.ActualValue().GetScaledDouble(s.m, s.o, out);
  return entry.ActualValue().GetMemberDouble(member, out);
}
bool ReadCurrent(CParameterEntry& entry, const std::u16string& member, const Scaling& s, std::int64_t& out) {
  if (member.empty()) return entry.ActualValue().GetScaledInt64(s.m, s.o, out);
  return entry.ActualValue().GetMemberInt64(member, out);
}
bool ReadCurrent(CParameterEntry& entry, const std::u16string& member, const Scaling& s, std::uint64_t& out) {
  if (member.empty()) return entry.ActualValue().GetScaledUInt64(s.m, s.o, out);
  return entry.ActualValue().GetMemberUInt64(member, out);
}

// Members keep the identity scaling even if the entry has units for them. The whole value takes
// the unit in force, which may evaluate the unit conditions.
Scaling ScalingFor(CParameterEntry& entry, const std::u16string& member) {
  Scaling s;
  if (member.empty()) {
    std::u16string text;
    entry.GetCurrentUnitScaling(s.m, s.o, text);
    entry.GetUnitDecimalPlaces(s.decimals);
  }
  return s;
}

// An enumeration has no range and returns false, which sends callers to its list of entries. It is
// tested before the simple type so that it cannot be given a natural range. A structure as a whole
// answers with the range of its bit fields.
bool TypeRange(const CParameterDataType* type, const Scaling& s, double& minimum, double& maximum) {
  if (const CParameterStructDataType* structure = AsStruct(type))
    return structure->GetBitFieldRange(minimum, maximum, s.m, s.o);
  if (AsEnum(type) != nullptr) return false;
  const CParameterSimpleDataType* simple = AsSimple(type);
  return simple != nullptr && simple->GetNaturalRange(minimum, maximum, s.m, s.o);
}
bool TypeRange(const CParameterDataType* type, const Scaling& s, std::int64_t& minimum, std::int64_t& maximum) {
  if (const CParameterStructDataType* structure = AsStruct(type))
    return structure->GetBitFieldRangeInt64(minimum, maximum, s.m, s.o);
  if (AsEnum(type) != nullptr) return false;
  const CParameterSimpleDataType* simple = AsSimple(type);
  return simple != nullptr && simple->GetNaturalRangeInt64(minimum, maximum, s.m, s.o);
}
// Goes through the double range and saturates each bound. A range from -32768 to 32767 becomes 0
// to 32767, and an upper bound of 2^64 becomes the largest 64-bit number. Bounds above 2^53 carry
// the precision of a double.
bool TypeRange(const CParameterDataType* type, const Scaling& s, std::uint64_t& minimum, std::uint64_t& maximum) {
  double low = 0;
  double high = 0;
  if (!TypeRange(type, s, low, high)) return false;
  minimum = Saturated<std::uint64_t>(low);
  maximum = Saturated<std::uint64_t>(high);
  return true;
}
}  // namespace

// Shared search for a range in all three number types. A fixed value gives a range of one number:
// with the value 7, minimum and maximum are both 7. An applicable allowed value set has the last
// word; if it has no range the query fails and does not fall back to the wider range of the type.
template <class T, class FromSet, class FromType>
bool CParameterEntry::RangeOf(const std::u16string& member, T& minimum, T& maximum, FromSet&& fromSet,
                              FromType&& fromType) {
  const CParameterDataType* type = MemberDataType(member);
  if (type == nullptr) return false;
  const Scaling s = ScalingFor(*this, member);
  if (MemberFixed(member)) {
    T current{};
    if (!ReadCurrent(*this, member, s, current)) return false;
    minimum = current;
    maximum = current;
    return true;
  }
  if (const CParameterAllowedValues* set = FindAllowedValues(member)) return fromSet(*set, s);
  return fromType(type, s);
}

bool CParameterEntry::GetRange(double& minimum, double& maximum) {
  return GetStructMemberRange(std::u16string(), minimum, maximum);
}
bool CParameterEntry::GetRangeInt64(std::int64_t& minimum, std::int64_t& maximum) {
  return GetStructMemberRangeInt64(std::u16string(), minimum, maximum);
}
bool CParameterEntry::GetRangeUInt64(std::uint64_t& minimum, std::uint64_t& maximum) {
  return GetStructMemberRangeUInt64(std::u16string(), minimum, maximum);
}

bool CParameterEntry::GetStructMemberRange(const std::u16string& member, double& minimum, double& maximum) {
  return RangeOf(
      member, minimum, maximum,
      [&](const CParameterAllowedValues& set, const Scaling& s) { return set.GetRange(s.m, s.o, minimum, maximum); },
      [&](const CParameterDataType* type, const Scaling& s) { return TypeRange(type, s, minimum, maximum); });
}

bool CParameterEntry::GetStructMemberRangeInt64(const std::u16string& member, std::int64_t& minimum,
                                                std::int64_t& maximum) {
  return RangeOf(
      member, minimum, maximum,
      [&](const CParameterAllowedValues& set, const Scaling& s) {
        return set.GetRangeInt64(s.m, s.o, minimum, maximum);
      },
      [&](const CParameterDataType* type, const Scaling& s) { return TypeRange(type, s, minimum, maximum); });
}

bool CParameterEntry::GetStructMemberRangeUInt64(const std::u16string& member, std::uint64_t& minimum,
                                                 std::uint64_t& maximum) {
  return RangeOf(
      member, minimum, maximum,
      [&](const CParameterAllowedValues& set, const Scaling& s) {
        return set.GetRangeUInt64(s.m, s.o, minimum, maximum);
      },
      [&](const CParameterDataType* type, const Scaling& s) { return TypeRange(type, s, minimum, maximum); });
}

// Same order of sources as RangeOf, but for single values: the fixed value, the applicable set,
// the entries of an enumeration, and finally the Boolean values of a simple type. A set that fails
// ends the search here as well.
template <class T, class FromSet, class FromEnum, class FromSimple>
bool CParameterEntry::AllowedList(const std::u16string& member, std::vector<T>& list, FromSet&& fromSet,
                                  FromEnum&& fromEnum, FromSimple&& fromSimple) {
  const CParameterDataType* type = MemberDataType(member);
  if (type == nullptr) return false;
  const Scaling s = ScalingFor(*this, member);
  if (MemberFixed(member)) {
    T current{};
    // Cleared before the read, so that a failed read leaves an empty list and not the values of an
    // earlier call.
    list.clear();
    if (!ReadCurrent(*this, member, s, current)) return false;
    list.push_back(current);
    return true;
  }
  if (const CParameterAllowedValues* set = FindAllowedValues(member)) return fromSet(*set, s);
  if (const CParameterEnumDataType* enumeration = AsEnum(type)) return fromEnum(*enumeration, s);
  if (const CParameterSimpleDataType* simple = AsSimple(type)) return fromSimple(*simple, s);
  return false;
}

bool CParameterEntry::GetAllowedValuesDouble(std::vector<double>& list) {
  return GetStructMemberAllowedValuesDouble(std::u16string(), list);
}
bool CParameterEntry::GetAllowedValues(std::vector<std::int64_t>& list) {
  return GetStructMemberAllowedValues(std::u16string(), list);
}
bool CParameterEntry::GetAllowedValuesUInt64(std::vector<std::uint64_t>& list) {
  return GetStructMemberAllowedValuesUInt64(std::u16string(), list);
}

bool CParameterEntry::GetStructMemberAllowedValuesDouble(const std::u16string& member, std::vector<double>& list) {
  return AllowedList(
      member, list,
      [&](const CParameterAllowedValues& set, const Scaling& s) { return set.GetValueNumbers(this, s.m, s.o, list); },
      [&](const CParameterEnumDataType& e, const Scaling& s) { return e.GetEntryValues(list, s.m, s.o); },
      [&](const CParameterSimpleDataType& t, const Scaling& s) { return t.GetBooleanValues(list, s.m, s.o); });
}

bool CParameterEntry::GetStructMemberAllowedValues(const std::u16string& member, std::vector<std::int64_t>& list) {
  return AllowedList(
      member, list,
      [&](const CParameterAllowedValues& set, const Scaling& s) {
        return set.GetValueNumbersInt64(this, s.m, s.o, list);
      },
      [&](const CParameterEnumDataType& e, const Scaling& s) { return e.GetEntryValuesInt64(list, s.m, s.o); },
      [&](const CParameterSimpleDataType& t, const Scaling& s) { return t.GetBooleanValuesInt64(list, s.m, s.o); });
}

bool CParameterEntry::GetStructMemberAllowedValuesUInt64(const std::u16string& member,
                                                         std::vector<std::uint64_t>& list) {
  return AllowedList(
      member, list,
      [&](const CParameterAllowedValues& set, const Scaling& s) {
        return set.GetValueNumbersUInt64(this, s.m, s.o, list);
      },
      [&](const CParameterEnumDataType& e, const Scaling& s) { return e.GetEntryValuesUInt64(list, s.m, s.o); },
      [&](const CParameterSimpleDataType& t, const Scaling& s) { return t.GetBooleanValuesUInt64(list, s.m, s.o); });
}

namespace {
// Compares exactly, also for doubles. A number that was calculated and differs in the last bit is
// not found, so both sides should come from the same scaling.
template <class T>
bool Contains(const std::vector<T>& list, T x) {
  return std::find(list.begin(), list.end(), x) != list.end();
}

// A number of a type that is no enumeration: inside the range when there is one. Allowed values given as
// single values only (no range) name the numbers the object takes; without this every write is refused.
template <class T, class Range, class List>
bool InRangeOrListed(T x, Range&& range, List&& list) {
  T minimum{};
  T maximum{};
  // Both bounds belong to the range, and a range decides alone: with 10 to 20, the number 20
  // passes, 21 does not, and the list is not asked. Without a range and with the list 1 and 4, the
  // number 4 passes and 2 does not.
  if (range(minimum, maximum)) return minimum <= x && x <= maximum;
  std::vector<T> values;
  return list(values) && Contains(values, x);
}
}  // namespace

bool CParameterEntry::IsValueAllowedDouble(double x) { return IsStructMemberValueAllowedDouble(std::u16string(), x); }
bool CParameterEntry::IsValueAllowed(std::int64_t x) { return IsStructMemberValueAllowed(std::u16string(), x); }
bool CParameterEntry::IsValueAllowedUInt64(std::uint64_t x) {
  return IsStructMemberValueAllowedUInt64(std::u16string(), x);
}

// An enumeration is checked against its list at once, since numbers between two entries are not
// valid even when they lie between the smallest and the largest. The integer variants below work
// alike in their own number type and so avoid the rounding of large numbers to double.
bool CParameterEntry::IsStructMemberValueAllowedDouble(const std::u16string& member, double x) {
  const CParameterDataType* type = MemberDataType(member);
  if (type == nullptr) return false;
  if (AsEnum(type) != nullptr) {
    std::vector<double> list;
    return GetStructMemberAllowedValuesDouble(member, list) && Contains(list, x);
  }
  return InRangeOrListed(
      x, [&](double& minimum, double& maximum) { return GetStructMemberRange(member, minimum, maximum); },
      [&](std::vector<double>& list) { return GetStructMemberAllowedValuesDouble(member, list); });
}

bool CParameterEntry::IsStructMemberValueAllowed(const std::u16string& member, std::int64_t x) {
  const CParameterDataType* type = MemberDataType(member);
  if (type == nullptr) return false;
  if (AsEnum(type) != nullptr) {
    std::vector<std::int64_t> list;
    return GetStructMemberAllowedValues(member, list) && Contains(list, x);
  }
  return InRangeOrListed(
      x,
      [&](std::int64_t& minimum, std::int64_t& maximum) { return GetStructMemberRangeInt64(member, minimum, maximum); },
      [&](std::vector<std::int64_t>& list) { return GetStructMemberAllowedValues(member, list); });
}

bool CParameterEntry::IsStructMemberValueAllowedUInt64(const std::u16string& member, std::uint64_t x) {
  const CParameterDataType* type = MemberDataType(member);
  if (type == nullptr) return false;
  if (AsEnum(type) != nullptr) {
    std::vector<std::uint64_t> list;
    return GetStructMemberAllowedValuesUInt64(member, list) && Contains(list, x);
  }
  return InRangeOrListed(
      x,
      [&](std::uint64_t& minimum, std::uint64_t& maximum) {
        return GetStructMemberRangeUInt64(member, minimum, maximum);
      },
      [&](std::vector<std::uint64_t>& list) { return GetStructMemberAllowedValuesUInt64(member, list); });
}

bool CParameterEntry::GetAllowedValueTexts(std::vector<std::u16string>& list, int format) {
  return GetMemberValueTexts(std::u16string(), list, format);
}

// Follows the order of AllowedList but gives texts, with the unit's decimals applied to the whole
// value. The list is cleared once the type is known; for an unknown member it stays as it was.
bool CParameterEntry::GetMemberValueTexts(const std::u16string& member, std::vector<std::u16string>& list, int format) {
  const CParameterDataType* type = MemberDataType(member);
  if (type == nullptr) return false;
  const Scaling s = ScalingFor(*this, member);
  list.clear();
  if (MemberFixed(member)) {
    std::u16string text;
    const bool ok = member.empty() ? m_actualValue.FormatText(format, s.decimals, text, s.m, s.o)
                                   : m_actualValue.FormatMemberText(member, text, format);
    if (!ok) return false;
    list.push_back(text);
    return true;
  }
  if (const CParameterAllowedValues* set = FindAllowedValues(member))
    return set->GetValueTexts(list, this, s.m, s.o, s.decimals, format);
  if (const CParameterEnumDataType* enumeration = AsEnum(type))
    return enumeration->GetEntryTexts(list, s.m, s.o, s.decimals, format);
  if (const CParameterSimpleDataType* simple = AsSimple(type)) return simple->GetBooleanTexts(list, s.m, s.o);
  return false;
}

bool CParameterEntry::IsAllowedValueText(const std::u16string& text, int format) {
  return IsAllowedStructMemberText(std::u16string(), text, format);
}

// Structures and unknown members are refused, as they have no list of texts. The result of the
// list query need not be tested: the list starts empty, and a text that is not in it is refused.
bool CParameterEntry::IsAllowedStructMemberText(const std::u16string& member, const std::u16string& text, int format) {
  const CParameterDataType* type = MemberDataType(member);
  if (AsEnum(type) == nullptr && AsSimple(type) == nullptr) return false;
  std::vector<std::u16string> list;
  GetMemberValueTexts(member, list, format);
  return Contains(list, text);
}

// ---- entry: correction and defaults -------------------------------------------------------------

bool CParameterEntry::ClampToRange() {
  double minimum = 0;
  double maximum = 0;
  double value = 0;
  if (!GetRange(minimum, maximum) || !GetValueAsDouble(value)) return false;
  if (value > maximum) return SetValueDouble(maximum);
  if (value < minimum) return SetValueDouble(minimum);
  return true;
}

bool CParameterEntry::ClampStructMemberToRange(const std::u16string& member) {
  double minimum = 0;
  double maximum = 0;
  double value = 0;
  if (!GetStructMemberRange(member, minimum, maximum) || !GetStructMemberValueDouble(member, value)) return false;
  if (value > maximum) return SetStructMemberValueDouble(member, maximum);
  if (value < minimum) return SetStructMemberValueDouble(member, minimum);
  return true;
}

// Enumerations go back to their default because a nearest bound has no meaning for them; all other
// types are clamped. The result is true in every case and does not tell whether the value was
// changed.
bool CParameterEntry::CorrectValue() {
  if (AsEnum(m_dataType.get()) != nullptr) {
    CorrectEnumValue();
  } else {
    ClampToRange();
  }
  return true;
}

void CParameterEntry::CorrectEnumValue() {
  std::vector<double> allowed;
  double current = 0;
  // Without a list or a readable value there is nothing to judge by, so the value is left as it
  // is.
  if (!GetAllowedValuesDouble(allowed) || !GetValueAsDouble(current) || Contains(allowed, current)) return;
  ApplyDefaultValue();
}

// An enumeration member that cannot be read is given its default, whereas CorrectEnumValue leaves
// an unreadable value of the whole entry alone.
bool CParameterEntry::CorrectStructMemberValue(const std::u16string& member) {
  const CParameterStructVariable* variable = FindStructMember(member);
  if (variable == nullptr) return false;
  if (AsEnum(variable->GetDataType()) != nullptr) {
    std::vector<double> allowed;
    double current = 0;
    if (GetStructMemberAllowedValuesDouble(member, allowed) && GetStructMemberValueDouble(member, current) &&
        Contains(allowed, current))
      return true;
    return ApplyStructMemberDefaultValue(member);
  }
  return ClampStructMemberToRange(member);
}

namespace {
// The default that a default value configuration gives `entry` (and `member`).
const CParameterDefaultCondition* ConfiguredDefault(const CParameterDefaultConfiguration* configuration,
                                                    const CParameterEntry* entry, const std::u16string& member) {
  if (configuration == nullptr) return nullptr;
  for (const auto& condition : configuration->GetDefaultConditions()) {
    if (!condition) continue;
    const CParameterEntry* referenced = condition->GetReference().GetEntry();
    // The entry is compared by index and sub-index, so a condition that refers to another copy of
    // the entry matches too. The member id must agree as well, and the first matching condition is
    // used.
    if (referenced != nullptr && referenced->IsSameObject(entry) && condition->GetReference().GetMemberId() == member)
      return condition.get();
  }
  return nullptr;
}
}  // namespace

// Tries the sources in order: the default configured in the applicable set, the entry's own
// default value, the first allowed value, the lower end of the range. With the allowed values 3, 5
// and 9 and no explicit default the result is 3; with a range of -10 to 50 and no list it is -10.
// The unit text is filled only by the last two sources.
bool CParameterEntry::GetDefaultNumber(double& out, std::u16string& unitText) {
  if (const CParameterAllowedValues* set = FindAllowedValues(std::u16string())) {
    const CParameterDefaultCondition* condition =
        ConfiguredDefault(set->FindDefaultConfiguration(this), this, set->GetMemberReference());
    if (condition != nullptr) {
      std::u16string ignored;
      if (condition->GetValue() != nullptr) return ValueToDouble(*condition->GetValue(), out, ignored);
      if (condition->GetEnumEntry() != nullptr) return condition->GetEnumEntry()->GetValue().GetDouble(out);
    }
  }
  if (m_defaultValue.GetDataType() != nullptr && m_defaultValue.GetReference() != nullptr) {
    std::u16string ignored;
    return ValueToDouble(m_defaultValue, out, ignored);
  }
  std::vector<double> allowed;
  if (GetAllowedValuesDouble(allowed)) {
    // A list that was found but is empty ends the search; the range is not tried after it.
    if (allowed.empty()) return false;
    out = allowed.front();
    if (const CParameterUnit* unit = GetCurrentUnit()) unitText = unit->GetLabelText();
    return true;
  }
  double minimum = 0;
  double maximum = 0;
  if (GetRange(minimum, maximum)) {
    out = minimum;
    if (const CParameterUnit* unit = GetCurrentUnit()) unitText = unit->GetLabelText();
    return true;
  }
  return false;
}

// Same order of sources as GetDefaultNumber, but the numbers are read without a unit.
bool CParameterEntry::GetStructMemberDefaultNumber(const std::u16string& member, double& out) {
  if (const CParameterAllowedValues* set = FindAllowedValues(member)) {
    const CParameterDefaultCondition* condition =
        ConfiguredDefault(set->FindDefaultConfiguration(this), this, set->GetMemberReference());
    if (condition != nullptr) {
      if (condition->GetValue() != nullptr) return condition->GetValue()->GetDouble(out);
      if (condition->GetEnumEntry() != nullptr) return condition->GetEnumEntry()->GetValue().GetDouble(out);
    }
  }
  if (m_defaultValue.GetDataType() != nullptr && m_defaultValue.GetReference() != nullptr)
    return MemberToDouble(member, &m_defaultValue, out);
  std::vector<double> allowed;
  if (GetStructMemberAllowedValuesDouble(member, allowed)) {
    if (allowed.empty()) return false;
    out = allowed.front();
    return true;
  }
  double minimum = 0;
  double maximum = 0;
  if (GetStructMemberRange(member, minimum, maximum)) {
    out = minimum;
    return true;
  }
  return false;
}

// A default configuration in the applicable set takes over completely, and its result is returned
// even if it is false. Otherwise the default number is checked here regardless of m_valueCheck and
// written like any other number, with notifications.
bool CParameterEntry::ApplyDefaultValue() {
  if (const CParameterAllowedValues* set = FindAllowedValues(std::u16string())) {
    if (const CParameterDefaultConfiguration* configuration = set->FindDefaultConfiguration(this))
      return ApplyConfiguredValues(configuration, std::u16string());
  }
  double number = 0;
  std::u16string unitText;
  if (!GetDefaultNumber(number, unitText) || !IsValueAllowedDouble(number)) return false;
  return SetValueDouble(number);
}

bool CParameterEntry::ApplyStructMemberDefaultValue(const std::u16string& member) {
  double number = 0;
  if (!GetStructMemberDefaultNumber(member, number) || !IsStructMemberValueAllowedDouble(member, number)) return false;
  return SetStructMemberValueDouble(member, number);
}

// Writes each matching condition in list order, so with several matches the last successful one
// determines the value. Conditions for other entries or members are skipped. An empty slot makes
// the result false but does not stop the remaining conditions from being applied.
bool CParameterEntry::ApplyConfiguredValues(const CParameterDefaultConfiguration* configuration,
                                            const std::u16string& member) {
  if (configuration == nullptr) return false;
  bool result = true;
  bool emptySlot = false;
  for (const auto& condition : configuration->GetDefaultConditions()) {
    if (!condition) {
      emptySlot = true;
      continue;
    }
    const CParameterEntry* referenced = condition->GetReference().GetEntry();
    if (referenced == nullptr || !referenced->IsSameObject(this) || condition->GetReference().GetMemberId() != member)
      continue;
    double number = 0;
    if (!condition->GetDefaultValue(number)) {
      result = false;
      continue;
    }
    result = member.empty() ? SetValueDouble(number) : SetStructMemberValueDouble(member, number);
  }
  return result && !emptySlot;
}

// ---- entry: propagation and observers -----------------------------------------------------------

bool CParameterEntry::NotifyDependents() {
  // A description whose dependencies form a cycle leads back to an entry that is still telling its
  // dependents; that entry does not start again, so the write completes.
  if (m_propagating) return true;
  m_propagating = true;
  bool ok = true;
  // The loop runs over a copy because an update may add or remove dependents. One added meanwhile
  // is not told in this round.
  const std::vector<CParameterDependencies*> dependents = m_dependents;
  for (CParameterDependencies* dependency : dependents) {
    // A dependent may have gone away while an earlier one was told.
    if (std::find(m_dependents.begin(), m_dependents.end(), dependency) == m_dependents.end()) continue;
    ok = dependency->Update() && ok;
  }
  m_propagating = false;
  return ok;
}

// A callback receives the entry whether or not it passed a check elsewhere; its own watch list is
// asked just before the call. All remaining callbacks are told even if one reports a failure,
// since the call stands before the &&.
bool CParameterEntry::NotifyCallbacks() {
  bool ok = true;
  const std::vector<CParameterEntryCallback*> callbacks = m_callbacks;
  for (CParameterEntryCallback* callback : callbacks) {
    // A callback may have been removed (or destroyed) by an earlier one.
    if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) == m_callbacks.end()) continue;
    if (callback->IsExcluded(this)) continue;
    ok = callback->ValueChanged(this) && ok;
  }
  return ok;
}

// Registers on both sides, and for a structure also with each member variable of the current type,
// so a type has to be in place before the callbacks are added. Adding a callback twice changes
// nothing and returns true.
bool CParameterEntry::AddCallback(CParameterEntryCallback* callback) {
  if (callback == nullptr) return false;
  if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) != m_callbacks.end()) return true;
  callback->AddObservedEntry(this);
  for (CParameterStructVariable* member : MembersOf(m_dataType.get())) member->AddCallback(callback);
  m_callbacks.push_back(callback);
  return true;
}

namespace {
// Covers all the places where a callback may be registered below the entry: the member variables
// of the type and the members held by the actual and the default value. The type must still exist
// when this is called.
void UnregisterFromMembers(CParameterEntryCallback* callback, const CParameterDataType* type, CParameterValue& actual,
                           CParameterValue& defaults) {
  for (CParameterStructVariable* member : MembersOf(type)) member->RemoveCallback(callback);
  actual.UnregisterMemberCallback(callback);
  defaults.UnregisterMemberCallback(callback);
}
}  // namespace

// A callback that is not registered, null included, is no error. This early return also ends the
// mutual calls between an entry and a callback that is being destroyed.
bool CParameterEntry::RemoveCallback(CParameterEntryCallback* callback) {
  if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) == m_callbacks.end()) return true;
  UnregisterFromMembers(callback, m_dataType.get(), m_actualValue, m_defaultValue);
  std::erase(m_callbacks, callback);
  // The callback forgets this entry too: it must never reach back into an entry that no longer has it.
  callback->RemoveObservedEntry(this);
  return true;
}

bool CParameterEntry::RemoveAllCallbacks() {
  bool result = true;
  const std::vector<CParameterEntryCallback*> callbacks = std::move(m_callbacks);
  // Emptied before the callbacks are told, so a RemoveCallback for this entry that arrives during
  // the loop finds nothing to do and returns.
  m_callbacks.clear();
  for (CParameterEntryCallback* callback : callbacks) {
    UnregisterFromMembers(callback, m_dataType.get(), m_actualValue, m_defaultValue);
    result = callback->RemoveObservedEntry(this);
  }
  return result;
}
