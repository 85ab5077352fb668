#pragma once
// Controllers of each family as the exchange tests meet them: an object dictionary (entries with data
// type, access and value) and the matching fake controller holding the same objects.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "testing/exchange/FakeCommunicationModel.h"

namespace korvel::testing {

struct ImageObject {
  std::uint16_t index;
  std::uint8_t subIndex;
  std::int32_t dataType;
  std::int32_t access;
  std::string value;  // the file's value text; empty: no value
  std::string name;
};

// A plain object entry.
std::unique_ptr<CObjectEntry> MakeEntry(const ImageObject& object);
// A dictionary of the objects (entries of one index with subindexes above 0 become one structured
// entry when `grouped`).
std::unique_ptr<CObjectDictionary> MakeDictionary(const std::vector<ImageObject>& objects, bool grouped = false);
// The controller holds each object with the bytes of its value (zero bytes of the type's size when it
// has none).
void LoadController(FakeCommunicationModel& model, const std::vector<ImageObject>& objects, FakeNode* node = nullptr);
// The controller holds every visible entry of the dictionary (a file read in) the same way.
void LoadController(FakeCommunicationModel& model, CObjectDictionary& dictionary, FakeNode* node = nullptr);

// Images per family: versions in 0x2003 (Lirak families), 0x5003 (Tovix), sensor type and pulses in
// 0x2210, pole pairs in 0x6410, PDO mappings, communication objects, input and output configurations,
// configuration date and time; the Brontal motor objects 0x3000.
std::vector<ImageObject> LirakImage(std::uint16_t softwareVersion, std::uint16_t hardwareVersion);
std::vector<ImageObject> Lirak2Image(std::uint16_t softwareVersion);
std::vector<ImageObject> TovixImage();
std::vector<ImageObject> Tovix2Image();
std::vector<ImageObject> Lirak3Image();

}  // namespace korvel::testing
