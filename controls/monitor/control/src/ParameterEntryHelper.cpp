#include "controls/monitor/control/ParameterEntryHelper.h"

#include <vector>

#include "common/MessageDialog.h"
#include "controls/framework/FrameworkResources.h"
#include "controls/framework/ParameterViewConnections.h"
#include "controls/monitor/MonitorResources.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/resources/resources.h"

namespace {

namespace access = korvel::parameters;

constexpr int kVisibleString = korvel::parameters::kTypeVisibleString;
constexpr int kDomain = korvel::parameters::kTypeOctetString;

// The bytes a simple type copies; 0 for every type that is not copied.
int CopySize(int typeCode) {
  switch (typeCode) {
    case 1:
    case 5: return 1;
    case 2:
    case 6: return 2;
    case 3:
    case 7:
    case 9: return 4;
    case 4:
    case 8: return 8;
    default: return 0;
  }
}

void Tell(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text, korvel::resources::ThisModule());
  ShowMessageDialog(3, CStdStr<WCHAR>(text));
}

}  // namespace

int CParameterEntryHelper::Write(CParameterEntry* edited, CViewConnectedParameter* connected) {
  if (edited == nullptr || connected == nullptr) return 0;
  m_pEdited = edited;
  int accessKind = 0;
  int typeCode = 0;
  connected->WithEntry([&](CParameterEntry& entry) {
    accessKind = entry.GetAccess();
    if (!entry.GetDataTypeCode(typeCode)) typeCode = 0;
    return true;
  });
  if (accessKind == access::kAccessReadWrite) {
    if (typeCode == kVisibleString) {
      Tell(IDS_MONITOR_CANNOT_READ_STRING);
      return 0;
    }
    if (typeCode == kDomain) {
      Tell(IDS_MONITOR_CANNOT_READ_DOMAIN);
      return 0;
    }
    return CopyBytes(*edited, *connected, CopySize(typeCode));
  }
  if (accessKind == access::kAccessWrite) {
    int result = 0;
    if (typeCode == kVisibleString) {
      Tell(IDS_MONITOR_CANNOT_WRITE_STRING);
    } else {
      result = CopyBytes(*edited, *connected, CopySize(typeCode));
    }
    connected->WithEntry([](CParameterEntry& entry) { return entry.ClearValueData(); });
    return result;
  }
  return 0;
}

int CParameterEntryHelper::CopyBytes(CParameterEntry& edited, CViewConnectedParameter& connected, int size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!edited.GetRawValue(bytes.data(), size)) return 0;
  ULONG error = 0;
  if (!connected.ReadUnit(&error, false)) return 0;
  // The entry's value before the copy, put back when the device is not written.
  std::vector<std::uint8_t> previous;
  const bool set = connected.WithEntry([&](CParameterEntry& entry) {
    const std::uint8_t* data = nullptr;
    int held = 0;
    if (entry.GetValueData(data, held) && data != nullptr && held > 0) previous.assign(data, data + held);
    return entry.SetValueFromData(bytes.data(), size);
  });
  if (!set) return 0;
  if (connected.WriteValue(&error, false)) return 1;
  if (!previous.empty()) {
    connected.WithEntry([&](CParameterEntry& entry) {
      return entry.SetValueFromData(previous.data(), static_cast<int>(previous.size()));
    });
  }
  return 0;
}
