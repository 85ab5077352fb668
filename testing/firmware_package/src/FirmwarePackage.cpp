/*
 * Turns a description of firmware entries into a compound file on disk, one top-level storage for
 * each entry. The manifest comes from the entry's fields as INI text, the device description is
 * read from a reference file, and both can be replaced by literal text. Failure travels upward as
 * false from the stream helpers through the entry writer to the package writer, which commits the
 * root only after the last entry succeeded. Named variants start from the default entry and change
 * the few fields that matter to their case, so a change to those defaults reaches the variants
 * too.
 */
#include "testing/firmware_package/FirmwarePackage.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/com/atl.h"
#include "platform/storage/storage.h"
#include "platform/text/codec.h"

namespace korvel::testing {

namespace {

using korvel::com::CComPtr;

std::u16string Wide(const std::string& text) { return korvel::text::Utf8ToUtf16(text); }

// Four digits are a minimum width, and a 16-bit value never needs more: 0x0150 gives "0x0150", six
// characters plus the terminator, which fits the buffer.
std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

void Line(std::string& text, const std::string& key, const std::string& value) { text += key + "=" + value + "\r\n"; }

// Keys are numbered from 0 without gaps, so two names under "BinaryFile" give BinaryFile0 and
// BinaryFile1. An empty list still writes its section header.
void List(std::string& text, const char* section, const char* key, const std::vector<std::string>& names) {
  text += std::string("[") + section + "]\r\n";
  for (std::size_t index = 0; index < names.size(); ++index) Line(text, key + std::to_string(index), names[index]);
}

bool AddStream(IStorage* storage, const std::string& name, const std::string& content) {
  CComPtr<IStream> stream;
  if (storage->CreateStream(Wide(name).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, 0, &stream) !=
          S_OK ||
      !stream) {
    return false;
  }
  ULONG written = 0;
  // Empty content skips the write but leaves a stream of length zero, so the name still exists in
  // the package. A short write counts as a failure.
  return content.empty() || (stream->Write(content.data(), static_cast<ULONG>(content.size()), &written) == S_OK &&
                             written == content.size());
}

// The result of the call is dropped; a failure shows as a null pointer, which callers must test
// before use.
CComPtr<IStorage> AddStorage(IStorage* parent, const std::string& name) {
  CComPtr<IStorage> storage;
  parent->CreateStorage(Wide(name).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, 0, &storage);
  return storage;
}

// Manifest lists and stored streams are not compared: an entry may list a file it does not hold,
// or hold one it does not list.
bool AddEntry(IStorage* root, const FirmwarePackageEntry& entry) {
  CComPtr<IStorage> storage = AddStorage(root, entry.name);
  if (!storage || !AddStream(storage, "Summary.txt", entry.manifest ? *entry.manifest : FirmwareManifest(entry))) {
    return false;
  }
  // Created even when the entry has no description, so that case differs by the missing stream
  // alone.
  CComPtr<IStorage> parameter = AddStorage(storage, "Parameter");
  if (!parameter) return false;
  if (entry.description) {
    // A replacement text wins over the wrong-code flag, which then has no effect. The byte order
    // mark is put in front of either text.
    std::string description =
        entry.descriptionText ? *entry.descriptionText : ReferenceDeviceDescription(entry.wrongSecurityCode);
    if (entry.descriptionByteOrderMark) description.insert(0, "\xEF\xBB\xBF");
    if (!AddStream(parameter, "DeviceDescription.xdd", description)) return false;
  }
  CComPtr<IStorage> binaries = AddStorage(storage, "BinaryFiles");
  CComPtr<IStorage> documents = AddStorage(storage, "DocFiles");
  if (!binaries || !documents) return false;
  for (const auto& [name, content] : entry.images) {
    if (!AddStream(binaries, name, content)) return false;
  }
  for (const auto& [name, content] : entry.documents) {
    if (!AddStream(documents, name, content)) return false;
  }
  return true;
}

}  // namespace

std::string FirmwareManifest(const FirmwarePackageEntry& entry) {
  std::string text = "[Header]\r\n";
  if (!entry.date.empty()) Line(text, "Date", entry.date);
  if (!entry.visum.empty()) Line(text, "Visum", entry.visum);
  if (!entry.meaning.empty()) Line(text, "Meaning", entry.meaning);
  text += "[Version]\r\n";
  Line(text, "SoftwareVersion", Hex(entry.softwareVersion));
  Line(text, "HardwareVersion", Hex(entry.hardwareVersion));
  Line(text, "ApplicationNumber", Hex(entry.applicationNumber));
  Line(text, "ApplicationVersion", Hex(entry.applicationVersion));
  if (entry.baseVersion) Line(text, "BaseVersion", Hex(*entry.baseVersion));
  // Presence decides here, not content: a sample number set to an empty string still writes
  // "SampleNumber=", unlike the header keys above.
  if (entry.sampleNumber) Line(text, "SampleNumber", *entry.sampleNumber);
  if (entry.minGuiCompatibilityVersion)
    Line(text, "MinGuiCompatibilityVersion", Hex(*entry.minGuiCompatibilityVersion));
  List(text, "BinaryFiles", "BinaryFile", entry.binaryFiles);
  List(text, "ParameterFiles", "ParameterFile", entry.parameterFiles);
  List(text, "DocFiles", "DocFile", entry.docFiles);
  List(text, "VariousFiles", "VariousFile", entry.variousFiles);
  return text;
}

// Only the first SecurityCode element is touched; without one the text comes back unchanged.
std::string ReferenceDeviceDescription(bool wrongSecurityCode) {
  std::ifstream file(VANTRA_REFERENCE_DESCRIPTION, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (wrongSecurityCode) {
    const std::string open = "<SecurityCode>";
    const auto start = text.find(open);
    if (start != std::string::npos) {
      // The first digit changes: still 64 hex digits, but not the code of this text.
      char& digit = text[start + open.size()];
      digit = digit == '0' ? '1' : '0';
    }
  }
  return text;
}

bool WriteFirmwarePackage(const std::string& path, const std::vector<FirmwarePackageEntry>& entries) {
  // The result is ignored because the file may not exist yet. Removing it first keeps an earlier
  // package from being mistaken for the new one if creation fails.
  std::remove(path.c_str());
  CComPtr<IStorage> root;
  if (StgCreateDocfile(Wide(path).c_str(), STGM_READWRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, &root) != S_OK ||
      !root) {
    return false;
  }
  for (const FirmwarePackageEntry& entry : entries) {
    if (!AddEntry(root, entry)) return false;
  }
  return root->Commit(STGC_DEFAULT) == S_OK;
}

FirmwarePackageEntry VariantEntry(FirmwarePackageVariant variant) {
  FirmwarePackageEntry entry;
  switch (variant) {
    case FirmwarePackageVariant::Reference:
    case FirmwarePackageVariant::NotCompoundFile: break;
    case FirmwarePackageVariant::OldVersionWrongCode:
      entry.softwareVersion = 0x0100;
      entry.wrongSecurityCode = true;
      break;
    case FirmwarePackageVariant::WrongCode:
      entry.softwareVersion = 0x0101;
      entry.wrongSecurityCode = true;
      break;
    // 0x011F and 0x0120 are neighbours, so this pair pins the exact version at which the recorder
    // function appears.
    case FirmwarePackageVariant::RecorderRefused: entry.softwareVersion = 0x011F; break;
    case FirmwarePackageVariant::RecorderAllowed: entry.softwareVersion = 0x0120; break;
    // One above the default of 0x0002.
    case FirmwarePackageVariant::GuiTooNew: entry.minGuiCompatibilityVersion = 0x0003; break;
    case FirmwarePackageVariant::WithoutDescription: entry.description = false; break;
    case FirmwarePackageVariant::SimulationIdentity:
      // Object 0x5002 subindexes 1 to 4 of simulator/app/data/Vantra.sim.
      entry.softwareVersion = 0x0102;
      entry.hardwareVersion = 0x0003;
      entry.applicationNumber = 0x0001;
      entry.applicationVersion = 0x0100;
      break;
    case FirmwarePackageVariant::OtherHardware:
      entry.hardwareVersion = 0x6020;
      // The manifest list and the stored document change together, so the package stays consistent
      // under the new name.
      entry.docFiles = {"ReadMe_en.txt"};
      entry.documents = {{"ReadMe_en.txt", "Vantra firmware for hardware 6020\r\n"}};
      break;
    case FirmwarePackageVariant::OtherFamily: entry.name = "LirakFirmware1"; break;
    case FirmwarePackageVariant::HardwareSectionFails: {
      // Checked without the security code, so that the section alone refuses it.
      entry.softwareVersion = 0x0100;
      std::string text = ReferenceDeviceDescription();
      const std::size_t start = text.find("<DeviceHardware>");
      const std::size_t end = text.find("</DeviceHardware>");
      if (start != std::string::npos && end != std::string::npos) {
        // The length runs from the opening tag through the 17 characters of the closing one: with
        // start 100 and end 400, 317 characters go. If either tag is missing, the text stays
        // whole.
        text.erase(start, end + std::string("</DeviceHardware>").size() - start);
      }
      entry.descriptionText = text;
      break;
    }
  }
  return entry;
}

bool WriteFirmwarePackage(const std::string& path, FirmwarePackageVariant variant) {
  if (variant == FirmwarePackageVariant::NotCompoundFile) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // The content is a valid manifest as plain text, so the container format is what differs.
    file << FirmwareManifest(VariantEntry(FirmwarePackageVariant::Reference));
    return static_cast<bool>(file);
  }
  return WriteFirmwarePackage(path, std::vector<FirmwarePackageEntry>{VariantEntry(variant)});
}

}  // namespace korvel::testing
