#include "testing/exchange/ControllerImages.h"

#include <map>

#include "platform/text/codec.h"

using namespace korvel::exchange;

namespace korvel::testing {

std::unique_ptr<CObjectEntry> MakeEntry(const ImageObject& object) {
  auto entry = std::make_unique<CObjectEntry>();
  entry->SetIndex(object.index);
  entry->SetSubIndex(object.subIndex);
  entry->SetObjectType(7);
  entry->SetDataTypeFromCode(object.dataType);
  entry->SetAccessType(object.access);
  entry->SetObjFlags(u"0");
  entry->SetName(korvel::text::Utf8ToUtf16(object.name));
  if (!object.value.empty()) entry->SetValueFromText(korvel::text::Utf8ToUtf16(object.value));
  return entry;
}

std::unique_ptr<CObjectDictionary> MakeDictionary(const std::vector<ImageObject>& objects, bool grouped) {
  auto dictionary = std::make_unique<CObjectDictionary>();
  std::map<std::uint16_t, int> members;
  for (const ImageObject& o : objects) ++members[o.index];
  std::unique_ptr<CStructuredObjectEntry> record;
  auto flush = [&] {
    if (record) dictionary->AddEntry(record.get());
    record.reset();
  };
  for (const ImageObject& o : objects) {
    if (!grouped || members[o.index] < 2) {
      flush();
      dictionary->AddEntry(MakeEntry(o).get());
      continue;
    }
    if (!record || record->GetIndex() != o.index) {
      flush();
      record = std::make_unique<CStructuredObjectEntry>();
      record->SetIndex(o.index);
      record->SetObjectType(9);
      record->SetName(korvel::text::Utf8ToUtf16(o.name + " record"));
    }
    record->AddSubEntry(MakeEntry(o).get());
  }
  flush();
  return dictionary;
}

void LoadController(FakeCommunicationModel& model, const std::vector<ImageObject>& objects, FakeNode* node) {
  FakeNode& target = node != nullptr ? *node : model.Controller();
  for (const ImageObject& o : objects) {
    auto entry = MakeEntry(o);
    FakeObject& object = target.objects[{o.index, o.subIndex}];
    if (entry->HasValue()) {
      object.bytes.assign(entry->GetValue(), entry->GetValue() + entry->GetValueSize());
    } else {
      const ObjectDataTypeInfo* type = FindObjectDataType(o.dataType);
      object.bytes.assign(type != nullptr ? type->storedSize : 0, 0);
    }
    object.readOnly = o.access == kAccessRO || o.access == kAccessConst;
    object.writeOnly = o.access == kAccessWO;
  }
}

void LoadController(FakeCommunicationModel& model, CObjectDictionary& dictionary, FakeNode* node) {
  FakeNode& target = node != nullptr ? *node : model.Controller();
  std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    CObjectEntry* entry = walker->Current();
    FakeObject& object = target.objects[{entry->GetIndex(), entry->GetSubIndex()}];
    if (entry->HasValue()) {
      object.bytes.assign(entry->GetValue(), entry->GetValue() + entry->GetValueSize());
    } else {
      const ObjectDataTypeInfo* type = FindObjectDataType(entry->GetDataType());
      object.bytes.assign(type != nullptr ? type->storedSize : 0, 0);
    }
    object.readOnly = entry->GetAccessType() == kAccessRO || entry->GetAccessType() == kAccessConst;
    object.writeOnly = entry->GetAccessType() == kAccessWO;
  }
}

namespace {

std::string Hex(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "0x%X", value);
  return buffer;
}

void Versions(std::vector<ImageObject>& image, std::uint16_t index, std::uint16_t software, std::uint16_t hardware) {
  image.push_back({index, 1, kTypeUInt16, kAccessRO, Hex(software), "Software Version"});
  image.push_back({index, 2, kTypeUInt16, kAccessRO, Hex(hardware), "Hardware Version"});
  image.push_back({index, 3, kTypeUInt16, kAccessRO, "0", "Application Number"});
  image.push_back({index, 4, kTypeUInt16, kAccessRO, "0", "Application Version"});
}

void Mapping(std::vector<ImageObject>& image, std::uint16_t index) {
  image.push_back({index, 0, kTypeUInt8, kAccessRW, "2", "Number of Mapped Objects"});
  image.push_back({index, 1, kTypeUInt32, kAccessRW, "0x60410010", "Mapped Object 1"});
  image.push_back({index, 2, kTypeUInt32, kAccessRW, "0x60640020", "Mapped Object 2"});
}

void Communication(std::vector<ImageObject>& image, std::initializer_list<std::uint16_t> indexes) {
  for (std::uint16_t index : indexes)
    image.push_back({index, 0, kTypeUInt16, kAccessRW, "1", "Communication " + Hex(index)});
}

void Regulation(std::vector<ImageObject>& image) {
  image.push_back({0x2210, 1, kTypeUInt32, kAccessRW, "500", "Pulse Number"});
  image.push_back({0x2210, 2, kTypeUInt16, kAccessRW, "1", "Sensor Type"});
  image.push_back({0x607F, 0, kTypeUInt32, kAccessRW, "25000", "Max Profile Velocity"});
  image.push_back({0x6081, 0, kTypeUInt32, kAccessRW, "1000", "Profile Velocity"});
  image.push_back({0x6402, 0, kTypeUInt16, kAccessRW, "10", "Motor Type"});
  image.push_back({0x6410, 3, kTypeUInt8, kAccessRW, "4", "Pole Pairs"});
  image.push_back({0x6410, 4, kTypeUInt16, kAccessRW, "100", "Thermal Time Constant"});
  for (std::uint8_t sub = 1; sub <= 5; ++sub) image.push_back({0x60FB, sub, kTypeUInt16, kAccessRW, "100", "Gain"});
  image.push_back({0x60F9, 1, kTypeUInt16, kAccessRW, "800", "Current P Gain"});
  image.push_back({0x60F9, 2, kTypeUInt16, kAccessRW, "200", "Current I Gain"});
}

void InputsOutputs(std::vector<ImageObject>& image) {
  image.push_back({0x2070, 0, kTypeUInt8, kAccessRO, "3", "Inputs"});
  image.push_back({0x2070, 1, kTypeUInt16, kAccessRW, "5", "Input 1 Function"});
  image.push_back({0x2070, 2, kTypeUInt16, kAccessRW, "6", "Input 2 Function"});
  image.push_back({0x2070, 3, kTypeUInt16, kAccessRW, "4", "Input 3 Function"});
  image.push_back({0x2071, 1, kTypeUInt16, kAccessRW, "7", "Input Mask"});
}

}  // namespace

std::vector<ImageObject> LirakImage(std::uint16_t softwareVersion, std::uint16_t hardwareVersion) {
  std::vector<ImageObject> image;
  image.push_back({0x1003, 0, kTypeUInt8, kAccessRW, "0", "Error History"});
  image.push_back({0x1010, 1, kTypeUInt32, kAccessRW, "0", "Store Parameters"});
  image.push_back({0x1020, 1, kTypeUInt32, kAccessRW, "0x12345678", "Configuration Date"});
  image.push_back({0x1020, 2, kTypeUInt32, kAccessRW, "0x00010203", "Configuration Time"});
  Mapping(image, 0x1600);
  Communication(image, {0x2000, 0x2001, 0x2002, 0x2005});
  Versions(image, 0x2003, softwareVersion, hardwareVersion);
  InputsOutputs(image);
  Regulation(image);
  image.push_back({0x6041, 0, kTypeUInt16, kAccessRO, "0x0237", "Statusword"});
  image.push_back({0x3000, 0, kTypeInt32, kAccessRW, "-5", "Offset"});
  return image;
}

std::vector<ImageObject> Lirak2Image(std::uint16_t softwareVersion) {
  std::vector<ImageObject> image;
  image.push_back({0x1020, 1, kTypeUInt32, kAccessRW, "0x12345678", "Configuration Date"});
  image.push_back({0x1020, 2, kTypeUInt32, kAccessRW, "0x00010203", "Configuration Time"});
  Mapping(image, 0x1A00);
  Communication(image, {0x2000, 0x2001, 0x2002, 0x2005});
  Versions(image, 0x2003, softwareVersion, 0x2100);
  InputsOutputs(image);
  image.push_back({0x207D, 1, kTypeUInt16, kAccessRW, "3", "Output Mask"});
  image.push_back({0x2220, 0, kTypeUInt16, kAccessRW, "1", "Regulation Mode"});
  for (std::uint8_t sub = 1; sub <= 3; ++sub)
    image.push_back({0x2230, sub, kTypeUInt16, kAccessRW, "1", "Sensor Setting"});
  Regulation(image);
  image.push_back({0x60F9, 4, kTypeUInt16, kAccessRW, "64", "Feed Forward 1"});
  image.push_back({0x60F9, 5, kTypeUInt16, kAccessRW, "64", "Feed Forward 2"});
  image.push_back({0x6060, 0, kTypeInt8, kAccessRW, "-1", "Modes of Operation"});
  image.push_back({0x1008, 0, kTypeString, kAccessConst, "LIRAK2 Drive", "Device Name"});
  return image;
}

std::vector<ImageObject> TovixImage() {
  std::vector<ImageObject> image;
  image.push_back({0x1011, 1, kTypeUInt32, kAccessRW, "0", "Restore Parameters"});
  Mapping(image, 0x1600);
  Communication(image, {0x5000, 0x5001, 0x2002, 0x5005});
  Versions(image, 0x5003, 0x1234, 0x1100);
  image.push_back({0x6065, 0, kTypeUInt32, kAccessRW, "2000", "Following Error Window"});
  return image;
}

std::vector<ImageObject> Tovix2Image() {
  std::vector<ImageObject> image;
  Mapping(image, 0x1A01);
  Communication(image, {0x2000, 0x2001, 0x2002, 0x2005, 0x2006, 0x2007});
  Versions(image, 0x2003, 0x3000, 0x3000);
  image.push_back({0x5280, 1, kTypeUInt16, kAccessRW, "12", "Axis 1 Data"});
  image.push_back({0x5281, 1, kTypeUInt16, kAccessRW, "34", "Axis 2 Data"});
  image.push_back({0x6065, 0, kTypeUInt32, kAccessRW, "2000", "Following Error Window"});
  return image;
}

std::vector<ImageObject> Lirak3Image() {
  std::vector<ImageObject> image;
  image.push_back({0x1C12, 0, kTypeUInt8, kAccessRW, "1", "RxPDO Assign"});
  image.push_back({0x1C12, 1, kTypeUInt16, kAccessRW, "0x1600", "RxPDO Assign 1"});
  Versions(image, 0x2003, 0x0400, 0x0400);
  image.push_back({0x2F20, 1, kTypeUInt32, kAccessRW, "0x12345678", "Configuration Date"});
  image.push_back({0x2F20, 2, kTypeUInt32, kAccessRW, "0x00010203", "Configuration Time"});
  image.push_back({0x2220, 0, kTypeUInt16, kAccessRW, "0", "Regulation Mode"});
  image.push_back({0x6065, 0, kTypeUInt32, kAccessRW, "2000", "Following Error Window"});
  return image;
}

}  // namespace korvel::testing
