// The document frame of the device description: the profile, progress reporting and the step counts.
#include "dtm/vantra/description/EddFile.h"

#include <array>
#include <utility>

#include "dtm/vantra/description/ProgressWindow.h"

namespace korvel::description {

// A linear search of the table; an id that is not in it gives an empty text rather than an error.
std::u16string DescriptionText(unsigned id) {
  static constexpr std::array<std::pair<unsigned, const char16_t*>, 5> kTexts = {{
      {kTextReadingIdentity, u"Reading device identity"},
      {kTextLoading, u"Loading Device Description ..."},
      {kTextReadingManager, u"Reading device manager"},
      {kTextReadingHardware, u"Reading device hardware"},
      {kTextReadingProcess, u"Reading application process"},
  }};
  for (const auto& [number, text] : kTexts) {
    if (number == id) return text;
  }
  return {};
}

}  // namespace korvel::description

using namespace korvel::description;

CEddFile::CEddFile() = default;

CEddFile::~CEddFile() = default;

// Fails only without a "Profile" element; a missing header or body still answers true. The cursor
// is left inside "ProfileBody" when there is one, because the section readers look for their
// sections as children of the current element.
bool CEddFile::ReadDeviceDescriptionProfile(const std::u16string& language, IProgressWindow* progress,
                                            CDeviceIdentity* identity, CDeviceManager* manager,
                                            CDeviceHardware* hardware, CApplicationProcess* process) {
  GotoRootElement();
  if (!GotoChild(u"Profile")) return false;
  m_language = language;
  // The header is entered and left again at once, so that the search for the body starts from
  // "Profile".
  if (GotoChild(u"ProfileHeader")) GotoParent();
  // The cursor move has to stay the left operand: the body must be entered even when there is no
  // progress window.
  if (GotoChild(u"ProfileBody") && progress != nullptr) {
    m_stepCounter = 0;
    m_progress = progress;
    m_progress->SetTitleText(DescriptionText(kTextLoading));
    m_progress->PostMessage(kProgressTitle, 0, 0);
    m_progress->SetProcessingText(u"");
    m_progress->PostMessage(kProgressProcessing, 0, 0);
    // Counted here because the counting functions search from the body, and before the range is
    // posted because the range is this total.
    const std::uint16_t total = CountLoadSteps(identity, manager, hardware, process);
    m_progress->PostMessage(kProgressRange, 0, static_cast<std::int16_t>(total));
    m_progress->PostMessage(kProgressPosition, m_stepCounter, 0);
  }
  return true;
}

// Posts the counter before raising it, so the first step posts 0 and the tenth posts 9. Without a
// window neither the message nor the counter changes.
void CEddFile::PostProgressStep() {
  if (m_progress == nullptr) return;
  m_progress->PostMessage(kProgressPosition, m_stepCounter, 0);
  ++m_stepCounter;
}

void CEddFile::BeginSection(unsigned textId) {
  if (m_progress == nullptr) return;
  m_progress->SetProcessingText(DescriptionText(textId));
  m_progress->PostMessage(kProgressProcessing, 0, 0);
}

// A null object adds nothing. Each count has to match the steps that the section's reader posts,
// so a reader that gains or loses a PostProgressStep needs the same change here.
std::uint16_t CEddFile::CountLoadSteps(CDeviceIdentity* identity, CDeviceManager* manager, CDeviceHardware* hardware,
                                       CApplicationProcess* process) {
  int total = 0;
  // The identity read posts one step per field it reads, ten in all.
  if (identity != nullptr) total += 10;
  if (manager != nullptr) total += CountDeviceManagerSteps();
  if (hardware != nullptr) total += CountDeviceHardwareSteps();
  if (process != nullptr) total += CountApplicationProcessSteps();
  // The sum is formed as an int and narrowed to 16 bits at the end.
  return static_cast<std::uint16_t>(total);
}

namespace {

// The number of `child` elements of the first `list` child of the current element.
int CountInList(CXmlReader& reader, const char16_t* list, const char16_t* child) {
  // Leaves before GotoParent when the list is missing, since going up without having gone down
  // would move the cursor out of the caller's element.
  if (!reader.GotoChild(list)) return 0;
  const int count = reader.CountChildren(child);
  reader.GotoParent();
  return count;
}

}  // namespace

// Each GotoChild that succeeds is paired with a GotoParent, so the cursor ends where it began and
// the next section can be counted from the same place.
int CEddFile::CountDeviceManagerSteps() {
  if (!GotoChild(u"DeviceManager")) return 0;
  int count = 0;
  if (GotoChild(u"deviceErrors")) {
    count += CountNestedChildren(u"deviceErrorBitfield", u"deviceError");
    GotoParent();
  }
  count += CountInList(*this, u"communicationErrors", u"communicationError");
  if (GotoChild(u"inputsOutputs")) {
    for (const char16_t* kind :
         {u"digitalInputOutput", u"digitalInput", u"digitalOutput", u"analogInput", u"analogOutput"}) {
      count += CountChildren(kind);
    }
    count += CountNestedChildren(u"functionalities", u"functionality");
    GotoParent();
  }
  // The recorder is one step, whatever it contains.
  if (HasChild(u"dataRecorder")) ++count;
  count += CountInList(*this, u"userLevelList", u"userLevel");
  GotoParent();
  return count;
}

// A group below "connectorsList" is one step, as ReadConnectorGroups posts it; the connectors
// inside a group add none of their own.
int CEddFile::CountDeviceHardwareSteps() {
  if (!GotoChild(u"DeviceHardware")) return 0;
  const int count = CountInList(*this, u"connectors", u"connector") +
                    CountInList(*this, u"connectorsList", u"connectors") +
                    CountInList(*this, u"potentiometers", u"potentiometer") + CountInList(*this, u"cables", u"cable");
  GotoParent();
  return count;
}

int CEddFile::CountApplicationProcessSteps() {
  if (!GotoChild(u"ApplicationProcess")) return 0;
  int count = 0;
  // The type list is entered anew for each kind, because CountInList returns to the parent each
  // time. Two arrays, three enums and one struct give 2 + 3 + 1 = 6 steps.
  for (const char16_t* kind : {u"array", u"enum", u"struct"}) count += CountInList(*this, u"dataTypeList", kind);
  count += CountInList(*this, u"unitsList", u"units");
  for (const char16_t* kind : {u"allowedValues", u"valueConfigurationSet", u"conditionalSupport", u"flags"}) {
    count += CountInList(*this, u"templateList", kind);
  }
  count += CountInList(*this, u"parameterList", u"parameter");
  count += CountInList(*this, u"parameterGroupList", u"parameterGroup");
  GotoParent();
  return count;
}
