// Readers of the device identity and the device hardware sections.
#include <cstdint>

#include "ReaderHelpers.h"
#include "dtm/vantra/description/DeviceIdentity.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterReference.h"

using namespace korvel::description::detail;

namespace {

// A version text: hexadecimal after "0x", decimal otherwise, as an unsigned 16-bit number; anything else
// (no digits, stray characters, too large) is 0. The load runs on a worker thread and reports nothing.
std::uint32_t VersionNumber(const std::u16string& text) {
  std::size_t position = 0;
  int base = 10;
  // The prefix needs at least one character after it. A bare "0x" is therefore taken as decimal,
  // where the "x" is a stray character and gives 0, while "0x1F" gives 1 * 16 + 15 = 31.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    base = 16;
    position = 2;
  }
  // Reached with an empty text, which counts as no version.
  if (position >= text.size()) return 0;
  std::uint32_t value = 0;
  for (; position < text.size(); ++position) {
    const char16_t c = text[position];
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) return 0;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    // Testing after each digit also keeps the 32-bit value from wrapping: it is at most 65535
    // before a step, hence at most 65535 * 16 + 15 = 1048575 after it. "70000" passes at 7000 and
    // is turned down at the last digit.
    if (value > 0xFFFF) return 0;
  }
  return value;
}

}  // namespace

// Once the section is found, exactly ten steps are posted whether or not the fields exist: six for
// the texts, labels and order number and four for the versions. CountLoadSteps adds the same ten.
bool CEddFile::ReadDeviceIdentity(CDeviceIdentity* identity) {
  if (identity == nullptr) return false;
  BeginSection(korvel::description::kTextReadingIdentity);
  // Cleared before the section is searched, so a description without one answers false and leaves
  // no values of an earlier device.
  identity->Reset();
  CursorGuard guard(*this);
  if (!GotoChild(u"DeviceIdentity")) return false;

  std::u16string text;
  // The vendor name and the product family are emptied when their element is missing. The name,
  // picture and order number below are assigned on success only and otherwise keep what Reset
  // left.
  identity->vendorName = ReadChildText(*this, u"vendorName", text) ? text : std::u16string();
  PostProgressStep();
  // Labels go through a local, so a failed read leaves the target as it was. The inner guard
  // brings the cursor back to the identity section for the next field.
  const auto readLabelsOf = [&](const char16_t* element, CLabels& into) {
    CursorGuard inner(*this);
    if (!GotoChild(element)) return;
    CLabels labels;
    if (ReadLabels(labels)) into = labels;
  };
  readLabelsOf(u"deviceFamily", identity->deviceFamily);
  PostProgressStep();
  text.clear();
  identity->productFamily = ReadChildText(*this, u"productFamily", text) ? text : std::u16string();
  PostProgressStep();
  // Name and picture share one step; a second one here would make eleven.
  if (ReadChildText(*this, u"productName", text)) identity->productName = text;
  if (ReadChildText(*this, u"productPicture", text)) identity->productPicture = text;
  PostProgressStep();
  readLabelsOf(u"productText", identity->productText);
  PostProgressStep();
  if (ReadChildText(*this, u"orderNumber", text)) identity->orderNumber = Integer(text);
  PostProgressStep();
  // The attribute decides which number is set, so the order of the elements does not matter. Of
  // two elements with the same type the later wins, and an unknown type is skipped. The step is
  // posted even when there is no i-th element.
  for (int i = 0; i < 4; ++i) {
    CursorGuard inner(*this);
    if (GotoChild(u"version", i)) {
      const std::uint32_t value = VersionNumber(CurrentText(*this));
      std::u16string type;
      ReadAttributeText(*this, u"versionType", type);
      if (type == u"SW") {
        identity->softwareVersion = value;
      } else if (type == u"HW") {
        identity->hardwareVersion = value;
      } else if (type == u"APPNB") {
        identity->applicationNumber = value;
      } else if (type == u"APPVER") {
        identity->applicationVersion = value;
      }
    }
    PostProgressStep();
  }
  return true;
}

// One bad element turns the answer to false without stopping the read, so the hardware can hold
// the good parts although the result is false.
bool CEddFile::ReadDeviceHardware(CDeviceHardware* hardware) {
  if (hardware == nullptr) return false;
  BeginSection(korvel::description::kTextReadingHardware);
  hardware->Reset();
  CursorGuard guard(*this);
  if (!GotoChild(u"DeviceHardware")) return false;
  bool result = ReadPotentiometers(*hardware);
  CConnectorsList groups;
  if (!ReadConnectorsList(groups)) result = false;
  if (hardware->GetConnectorsList() != nullptr) {
    // The groups are handed over even when some failed to read; those are missing from the list.
    hardware->GetConnectorsList()->Assign(groups);
  } else {
    result = false;
  }
  return result;
}

bool CEddFile::ReadPotentiometers(CDeviceHardware& hardware) {
  CursorGuard guard(*this);
  // The section is optional: without it there is nothing to read and nothing has failed.
  if (!GotoChild(u"potentiometers")) return true;
  bool result = true;
  ForEachChild(*this, u"potentiometer", [&] {
    std::u16string uniqueId;
    std::u16string id;
    if (ReadAttributeText(*this, u"uniqueID", uniqueId) && ReadAttributeText(*this, u"id", id)) {
      if (!hardware.AddPotentiometer(CPotentiometer(uniqueId, id))) result = false;
    } else {
      result = false;
    }
    // Posted for a failed potentiometer too, since the step count was taken from the number of
    // elements.
    PostProgressStep();
  });
  return result;
}

bool CEddFile::ReadConnectorsList(CConnectorsList& groups) {
  // Emptied first, so a missing "connectorsList" answers true with an empty list.
  groups.Clear();
  CursorGuard guard(*this);
  if (!GotoChild(u"connectorsList")) return true;
  return ReadConnectorGroups(groups);
}

bool CEddFile::ReadConnectorGroups(CConnectorsList& groups) {
  bool result = true;
  ForEachChild(*this, u"connectors", [&] {
    CConnectors group;
    std::u16string uniqueId;
    std::u16string kind;
    // The chain stops at the first failure and adding comes last, so a group with a single
    // malformed connector is left out as a whole. The connectors have to be read before the group
    // is added.
    const bool ok = ReadAttributeText(*this, u"uniqueID", uniqueId) &&
                    ReadAttributeText(*this, u"kindOfAccess", kind) && ReadConnectors(group) &&
                    group.Set(uniqueId, kind) && groups.AddConnectors(group);
    if (!ok) result = false;
    PostProgressStep();
  });
  return result;
}

bool CEddFile::ReadConnectors(CConnectors& group) {
  bool result = true;
  ForEachChild(*this, u"connector", [&] {
    CConnector connector;
    CLabels labels;
    CParameterReference selection;
    std::u16string uniqueId;
    std::u16string id;
    std::u16string type;
    std::u16string index;
    // Adding is again the last link, so a connector with a missing attribute, label or reference
    // does not enter the group. The loop goes on with the next one, but the false result makes
    // ReadConnectorGroups drop the group.
    const bool ok = ReadAttributeText(*this, u"uniqueID", uniqueId) && ReadAttributeText(*this, u"id", id) &&
                    ReadAttributeText(*this, u"type", type) && ReadAttributeText(*this, u"index", index) &&
                    ReadLabels(labels) && ReadParameterReference(selection, u"functionalitySelection") &&
                    connector.Set(uniqueId, id, labels, Integer(index), selection, type) &&
                    group.AddConnector(connector);
    if (!ok) result = false;
  });
  return result;
}
