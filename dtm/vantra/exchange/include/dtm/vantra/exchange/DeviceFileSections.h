#pragma once
// The descriptive blocks of the CANopen and XML parameter files beside the object dictionary: file
// identification, device identification with its baud rates, commissioning, comment lines, tool
// version, dummy usage and the header of the XML parameter files. Times are 64-bit seconds in local
// time (ExchangeTime.h); setting a date never moves the time of day and setting a time never moves the
// date, so a reader may apply a date key and a time key in either order.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/exchange/ExchangeTime.h"

class CFileInfo {
 public:
  CFileInfo();
  virtual ~CFileInfo() = default;

  // The stored time keeps its date and takes the hour and minute of `time` (seconds 0).
  void SetCreationTime(const korvel::exchange::TimeValue* time);
  void SetModificationTime(const korvel::exchange::TimeValue* time);
  // The stored time keeps its hour, minute and second and takes the date of `time`.
  void SetCreationDate(const korvel::exchange::TimeValue* time);
  void SetModificationDate(const korvel::exchange::TimeValue* time);

  std::uint8_t FileRevision = 0;
  std::uint8_t FileVersion = 0;
  CStdStr<WCHAR> CreatedBy;
  CStdStr<WCHAR> Description;
  CStdStr<WCHAR> EDSVersion;
  CStdStr<WCHAR> FileName;
  CStdStr<WCHAR> ModifiedBy;
  korvel::exchange::TimeValue CreationTime;
  korvel::exchange::TimeValue ModificationTime;
};

class CCanBaudrate {
 public:
  explicit CCanBaudrate(std::int32_t rate = 0) : Baudrate(rate) {}
  virtual ~CCanBaudrate() = default;
  std::int32_t Baudrate;  // kbit/s
};

class CDeviceInfo {
 public:
  virtual ~CDeviceInfo() = default;

  // Supported: appends an entry (a rate may then be listed twice); not supported: removes the first
  // entry with that rate.
  void SetBaudrate(std::int32_t rate, bool supported);
  bool IsBaudrateSupported(std::int32_t rate) const;

  std::uint32_t VendorNumber = 0;
  std::uint32_t ProductNumber = 0;
  std::uint32_t RevisionNumber = 0;
  CStdStr<WCHAR> VendorName;
  CStdStr<WCHAR> ProductName;
  CStdStr<WCHAR> OrderCode;
  int DynamicChannelsSupported = 0;
  int GroupMessaging = 0;
  int LSS_Supported = 0;
  int SimpleBootUpMaster = 0;
  int SimpleBootUpSlave = 0;
  std::uint8_t Granularity = 0;
  std::uint16_t NrOfRXPDO = 0;
  std::uint16_t NrOfTXPDO = 0;
  std::vector<std::unique_ptr<CCanBaudrate>> Baudrates;
};

class CDeviceCommissioning {
 public:
  virtual ~CDeviceCommissioning() = default;
  std::uint8_t CANopenManager = 0;
  std::uint8_t NodeID = 0;
  CStdStr<WCHAR> NetworkName;
  CStdStr<WCHAR> NodeName;
  std::uint32_t LSS_SerialNumber = 0;
  std::uint32_t NetNumber = 0;
  std::uint32_t Baudrate = 0;
};

class CComments {
 public:
  virtual ~CComments() = default;

  void Clear() { m_lines.clear(); }
  void AddLine(const CStdStr<WCHAR>& text) { m_lines.push_back(text); }
  // The line (counted from 0); empty beyond the last line.
  CStdStr<WCHAR> GetLine(std::uint16_t index) const;
  // The first line containing `search`: the whole line, or with `rest` the line without as many leading
  // characters as `search` has; trimmed. False, `out` unchanged, when no line contains it.
  bool FindLine(const CStdStr<WCHAR>& search, bool rest, CStdStr<WCHAR>& out) const;
  std::size_t GetLineCount() const { return m_lines.size(); }

  std::uint16_t Lines = 0;  // the count a reader found; writers take the list

 private:
  std::vector<CStdStr<WCHAR>> m_lines;
};

class CToolInfos {
 public:
  virtual ~CToolInfos() = default;
  CStdStr<WCHAR> ToolVersion;
};

class CDummyUsage {
 public:
  virtual ~CDummyUsage() = default;
  std::uint8_t Dummy[7] = {};  // Dummy0001 .. Dummy0007
};

class CEddFileInfo {
 public:
  CEddFileInfo() { Reset(); }
  virtual ~CEddFileInfo() = default;

  void Reset();
  void SetCreationDate(const korvel::exchange::TimeValue* time);

  CStdStr<WCHAR> FileCreator;
  CStdStr<WCHAR> FileName;
  korvel::exchange::TimeValue CreationTime = 0;
};
