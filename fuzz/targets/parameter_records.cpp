// The records of the parameter model as a dictionary image brings them: values, data types of every
// kind, labels, communication errors, struct variables, string and callback lists. The first byte
// chooses the record; a record that loads is then converted to numbers and texts and stored again.
#include <cstdint>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "platform/archive/archive.h"

namespace {

template <class T>
bool LoadRecord(CArchive& ar, T& object) {
  object.Serialize(ar);
  return true;
}

void Exercise(CParameterValue& value) {
  double d = 0;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  (void)value.GetDouble(d);
  (void)value.GetInt64(i);
  (void)value.GetUInt64(u);
  // Text forms of large values only take time: a few kilobytes reach every path.
  const std::uint8_t* data = nullptr;
  int size = 0;
  const bool small = !value.GetData(data, size) || size <= 4096;
  for (int format = 0; small && format <= 7; ++format) {
    std::u16string text;
    if (value.FormatText(format, 3, text, 2.0, 1.0)) (void)value.ParseText(2.0, 1.0, text, format);
  }
  (void)value.SetScaledDouble(1.0, 0.0, 1.0);
  const auto bytes = korvel::archive::StoreToBytes([&](CArchive& ar) { value.Serialize(ar); });
  CParameterValue again;
  (void)korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { again.Serialize(ar); });
}

void ExerciseType(const CParameterDataType& type) {
  CParameterValue value;
  value.SetPlainText(u"0", u"");
  (void)value.SetDataType(&type);
  Exercise(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<BYTE> record(data + 1, data + size);
  switch (data[0] % 8) {
    case 0: {
      CParameterValue value;
      if (korvel::archive::LoadFromBytes(record, [&](CArchive& ar) { LoadRecord(ar, value); })) Exercise(value);
      break;
    }
    case 1: {
      CLabels labels;
      (void)korvel::archive::LoadFromBytes(record, [&](CArchive& ar) { LoadRecord(ar, labels); });
      break;
    }
    case 2: {
      CParameterCommError error;
      (void)korvel::archive::LoadFromBytes(record, [&](CArchive& ar) { LoadRecord(ar, error); });
      break;
    }
    case 3: {
      CParameterStructVariable variable;
      (void)korvel::archive::LoadFromBytes(record, [&](CArchive& ar) { LoadRecord(ar, variable); });
      break;
    }
    case 4: {
      std::vector<std::u16string> list;
      (void)korvel::archive::LoadFromBytes(record, [&](CArchive& ar) { korvel::parameters::ReadStringList(ar, list); });
      break;
    }
    case 5: {
      (void)korvel::archive::LoadFromBytes(record, [&](CArchive& ar) { korvel::parameters::SkipCallbackList(ar); });
      break;
    }
    default: {
      // A data type chosen by its stored code, as a value record chooses it.
      CParameterDataType* type = nullptr;
      const bool loaded = korvel::archive::LoadFromBytes(record, [&](CArchive& ar) {
        LONG code = 0;
        ar >> code;
        type = CreateDataType(code);
        type->Serialize(ar);
      });
      if (loaded && type != nullptr) ExerciseType(*type);
      delete type;
      break;
    }
  }
  return 0;
}
