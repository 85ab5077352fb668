// Labels, value bindings and status lines of a block diagram.
#include "controls/schema/DiagramItems.h"

#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/schema/SchemaDocuments.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

namespace {

// The format the entries' texts are shown in (the value as the device description presents it).
constexpr int kDisplayFormat = 1;

// Cuts trailing blanks, tabs and line ends; leading ones stay, and a text made up of them alone
// becomes empty.
std::u16string TrimRight(std::u16string text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' || text.back() == u'\n'))
    text.pop_back();
  return text;
}

}  // namespace

// Leaves shown untouched when the entry gives no text, so a caller keeps what it had. The trim
// removes the joining blank when there is no unit: "12.5" with "mA" gives "12.5 mA", while "12.5"
// with an empty unit gives "12.5".
bool FormatValueWithUnit(CParameterEntry& entry, std::u16string& shown) {
  std::u16string text, unit;
  if (!entry.GetValueText(text, unit, kDisplayFormat)) return false;
  shown = TrimRight(text + u" " + unit);
  return true;
}

// A text that matches none of the three keywords is no error and gives None.
EDiagramStatus DiagramStatusFromText(std::u16string_view text) {
  using korvel::schema::SameKeyword;
  if (SameKeyword(text, u"EDiagramStatus_Enabled")) return EDiagramStatus::Enabled;
  if (SameKeyword(text, u"EDiagramStatus_Disabled")) return EDiagramStatus::Disabled;
  if (SameKeyword(text, u"EDiagramStatus_Warning")) return EDiagramStatus::Warning;
  return EDiagramStatus::None;
}

EDiagramValue DiagramValueFromText(std::u16string_view text) {
  using korvel::schema::SameKeyword;
  if (SameKeyword(text, u"EDiagramValue_Upright")) return EDiagramValue::Upright;
  if (SameKeyword(text, u"EDiagramValue_Downright")) return EDiagramValue::Downright;
  return EDiagramValue::Standard;
}

// ---------------------------------------------------------------------------------------------------------
// CDiagramObject

CDiagramObject::CDiagramObject(bool write, bool active, std::u16string defaultText, const DiagramWindows& windows,
                               CControllerMonitorUpdateThread* thread)
    : m_bWrite(write),
      m_bActive(active),
      m_pThread(thread),
      m_displayText(std::move(defaultText)),
      m_windows(windows) {}

// Without a thread the key stays empty, and an empty key is what the other methods take as "not
// registered".
void CDiagramObject::Register(const std::u16string& index, const std::u16string& subIndex) {
  if (m_pThread == nullptr) return;
  m_key = m_pThread->RegisterObject(index, subIndex, std::vector<HWND>(m_windows.begin(), m_windows.end()));
}

// The entry is asked from the thread on each call and not kept, so callers must be ready for null.
CParameterEntry* CDiagramObject::GetEntry() const {
  if (m_pThread == nullptr || m_key.empty()) return nullptr;
  return m_pThread->GetObjectEntry(m_key);
}

// When there is no entry, or it gives no text, the last text shown (at first the default text)
// stays. The result refers to the member that the next call may overwrite.
const std::u16string& CDiagramObject::GetDisplayText() {
  if (CParameterEntry* entry = GetEntry()) {
    if (FormatValueWithUnit(*entry, m_displayText)) m_bHasValue = true;
  }
  return m_displayText;
}

bool CDiagramObject::Refresh() {
  // This must be a copy: GetDisplayText changes m_displayText in place, and a reference would
  // compare equal to itself.
  const std::u16string before = m_displayText;
  if (m_pThread != nullptr && !m_key.empty()) {
    m_pThread->RegisterObjectKey(m_key, std::vector<HWND>(m_windows.begin(), m_windows.end()));
  }
  return GetDisplayText() != before;
}

// As long as no value has been read, each call goes through Refresh and so registers the key
// again; the answer is false while there is still none.
bool CDiagramObject::HasChanged() {
  if (!m_bHasValue) {
    Refresh();
    if (!m_bHasValue) return false;
  }
  const std::u16string before = m_displayText;
  return GetDisplayText() != before;
}

void CDiagramObject::Unregister() {
  if (m_pThread == nullptr || m_key.empty()) return;
  for (HWND window : m_windows) m_pThread->UnregisterWindow(m_key, window);
}

// ---------------------------------------------------------------------------------------------------------
// CDiagramValue

CDiagramValue::CDiagramValue(std::u16string defaultText, EDiagramValue image)
    : m_defaultText(std::move(defaultText)), m_image(image) {}

CDiagramValue::~CDiagramValue() {
  // The objects give up their registrations at the thread before they are destroyed.
  for (const auto& object : m_objects) object->Unregister();
  m_objects.clear();
}

// A disabled object is not added. One without thread, index or sub-index is added but not
// registered, so it has no entry and shows its default text.
bool CDiagramValue::AddObject(bool active, const std::u16string& index, const std::u16string& subIndex,
                              const std::u16string& defaultText, bool write, bool disabled,
                              CControllerMonitorUpdateThread* thread) {
  if (disabled) return false;
  auto object = std::make_unique<CDiagramObject>(write, active, defaultText, m_windows, thread);
  if (thread != nullptr && !index.empty() && !subIndex.empty()) object->Register(index, subIndex);
  m_objects.push_back(std::move(object));
  return true;
}

// If several objects are active, the one added first wins.
CDiagramObject* CDiagramValue::GetActiveObject() const {
  for (const auto& object : m_objects) {
    if (object->IsActive()) return object.get();
  }
  return nullptr;
}

// The default text of the value itself is used only without an active object; an active object
// that has no value yet shows its own default text.
std::u16string CDiagramValue::GetDisplayText() const {
  CDiagramObject* active = GetActiveObject();
  return active != nullptr ? active->GetDisplayText() : m_defaultText;
}

// A value without objects reports true. Otherwise the loop ends at the first object whose text
// changed, and the objects behind it are not refreshed in that call.
bool CDiagramValue::Refresh() {
  if (m_objects.empty()) return true;
  for (const auto& object : m_objects) {
    if (object->Refresh()) return true;
  }
  return false;
}

// This is the write flag of the binding, not the access right of the entry, which a caller has to
// check as well.
bool CDiagramValue::IsWritable() const {
  const CDiagramObject* active = GetActiveObject();
  return active != nullptr && active->IsWrite();
}

CParameterEntry* CDiagramValue::GetParameterEntry() const {
  const CDiagramObject* active = GetActiveObject();
  return active != nullptr ? active->GetEntry() : nullptr;
}

std::u16string CDiagramValue::GetActiveObjectKey() const {
  const CDiagramObject* active = GetActiveObject();
  return active != nullptr ? active->GetKey() : std::u16string();
}

void CDiagramValue::RemoveWindow(HWND window) {
  m_windows.erase(window);
  for (const auto& object : m_objects) {
    if (object->GetUpdateThread() != nullptr && !object->GetKey().empty()) {
      object->GetUpdateThread()->UnregisterWindow(object->GetKey(), window);
    }
  }
}

// Compares what the value is bound to, not the live texts or the windows. Objects are compared by
// position, so the same ones in another order are unequal.
bool CDiagramValue::operator==(const CDiagramValue& other) const {
  if (m_defaultText != other.m_defaultText || m_image != other.m_image || m_objects.size() != other.m_objects.size())
    return false;
  for (std::size_t i = 0; i < m_objects.size(); ++i) {
    const CDiagramObject& a = *m_objects[i];
    const CDiagramObject& b = *other.m_objects[i];
    if (a.IsWrite() != b.IsWrite() || a.IsActive() != b.IsActive() || a.GetKey() != b.GetKey()) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// CDiagramLabel

const std::u16string& CDiagramLabel::GetText() {
  // Takes the value without its unit. Without a binding, an entry or a text, the last m_text
  // stays.
  if (m_pBinding != nullptr) {
    if (CParameterEntry* entry = m_pBinding->GetParameterEntry()) {
      std::u16string text, unit;
      if (entry->GetValueText(text, unit, kDisplayFormat)) m_text = text;
    }
  }
  return m_text;
}

bool CDiagramLabel::SameAs(const CDiagramLabel& newer) const {
  if (m_direction != newer.m_direction || m_text != newer.m_text) return false;
  // The comparison is one-sided: a newer label without a binding matches whatever this one is
  // bound to, but a newer label with a binding needs an equal one here.
  if (newer.m_pBinding == nullptr) return true;
  return m_pBinding != nullptr && *m_pBinding == *newer.m_pBinding;
}
