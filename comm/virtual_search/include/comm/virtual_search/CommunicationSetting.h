#pragma once
// One way to talk to a controller: the five names that open a virtual device plus the baud rate and
// time-out of its protocol stack. The search keeps its candidates, the start setting and the result in
// this form.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/StdString.h"
#include "platform/text/wintypes.h"

class CCommunicationSetting {
 public:
  CCommunicationSetting() = default;
  CCommunicationSetting(const CCommunicationSetting&) = default;
  CCommunicationSetting& operator=(const CCommunicationSetting&) = default;
  virtual ~CCommunicationSetting() = default;

  // True when all five names are equal without regard to letter case; baud rate and time-out are not
  // compared (they are changed on an open handle).
  bool SameNames(const CCommunicationSetting& other) const;

  CStdStr<WCHAR> m_strVirtualDeviceName;
  CStdStr<WCHAR> m_strDeviceName;
  CStdStr<WCHAR> m_strProtocolStackName;
  CStdStr<WCHAR> m_strInterfaceName;
  CStdStr<WCHAR> m_strPortName;
  std::uint32_t m_dBaudrate = 0;
  std::uint32_t m_dTimeout = 0;
};

using CCommunicationSettingList = std::vector<std::unique_ptr<CCommunicationSetting>>;

// Equal without regard to the letters A-Z being upper or lower case.
bool EqualNoCase(const CStdStr<WCHAR>& a, const CStdStr<WCHAR>& b);
