#pragma once
// What an export, import or conversion left to tell: a file error, a device error, and per network
// section the objects whose writing or reading failed, the values converted between firmware versions,
// remarks and the process objects whose direct addresses were converted. After the run the content is
// written as an XML document and turned into an HTML page by the module's stylesheet.
//
// The process thread adds records while it runs; the user-interface thread reads them after the end
// notice. The two phases do not overlap, so the handler takes no lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/exchange/ExchangeTime.h"

class CMemFile;

// The records of a report are plain values, built whole where they are added.

// What the report handling and the processes read of their manager.
class IParameterExportImportManagerView {
 public:
  // 0: the built-in English texts; 1: the string table's texts ("Upload" and "Download").
  virtual int GetTextMode() const = 0;
  // The label text the caller set (the language of the parameter labels).
  virtual CStdStr<WCHAR> GetLabel() const = 0;

 protected:
  ~IParameterExportImportManagerView() = default;
};

struct CParameterExportImportDeviceError {
  CStdStr<WCHAR> GetTitle() const;
  std::int32_t kind = 1;  // 1 saving, 2 restoring
  CStdStr<WCHAR> description;
};

struct CParameterExportImportFileError {
  CStdStr<WCHAR> GetTitle() const;
  std::int32_t kind = 1;  // 1 loading, 2 storing
  CStdStr<WCHAR> fileName;
  CStdStr<WCHAR> description;
};

struct CParameterExportImportObjectError {
  CStdStr<WCHAR> GetTitle() const;
  // 1 writing to the device, 2 reading from it, 3 writing to the file, 4 reading from it.
  std::int32_t kind = 1;
  std::uint16_t index = 0xFFFF;  // 0xFFFF: none
  std::uint8_t subIndex = 0xFF;  // 0xFF: none
  CStdStr<WCHAR> parameterName;
  CStdStr<WCHAR> value;
  std::int32_t errorCode = -1;  // -1: none
  CStdStr<WCHAR> errorDescription;
};

// What a file's reader or writer tells of the file itself, in the user's words: a part of the file that was
// not taken (kind 1: not read, up to the whole file) or a part that was, with what the user should know of it
// (kind 2: an inconsistency the reader settled, or an assumption it made). The file is named as the user
// gave it, the place as the file writes it (a section such as "[1018sub3]", an element), with the object's
// index and sub-index where there is one.
struct CParameterExportImportFileMessage {
  CStdStr<WCHAR> GetTitle() const;
  std::int32_t kind = 1;  // 1 not read, 2 read with a remark
  CStdStr<WCHAR> fileName;
  CStdStr<WCHAR> place;
  std::uint16_t index = 0xFFFF;  // 0xFFFF: none
  std::uint8_t subIndex = 0xFF;  // 0xFF: none
  CStdStr<WCHAR> text;
};

struct CParameterExportImportObjectConversion {
  std::uint16_t index = 0xFFFF;
  std::uint8_t subIndex = 0xFF;
  CStdStr<WCHAR> parameterName;
  std::uint16_t oldVersion = 0xFFFF;
  std::uint16_t newVersion = 0xFFFF;
  CStdStr<WCHAR> oldValue;
  CStdStr<WCHAR> newValue;
};

struct CParameterExportImportDirectAddressConversion {
  CStdStr<WCHAR> oldName;
  CStdStr<WCHAR> oldAddress;
  std::uint16_t oldIndex = 0;
  std::uint8_t oldSubIndex = 0;
  CStdStr<WCHAR> newName;
  CStdStr<WCHAR> newAddress;
  std::uint16_t newIndex = 0;
  std::uint8_t newSubIndex = 0;
};

class CParameterExportImportNetwork {
 public:
  virtual ~CParameterExportImportNetwork() = default;
  bool HasRecords() const {
    return !objectErrors.empty() || !objectConversions.empty() || !directAddressConversions.empty() ||
           !fileMessages.empty();
  }

  CStdStr<WCHAR> name;
  std::vector<std::unique_ptr<CParameterExportImportObjectError>> objectErrors;            // by index, subindex
  std::vector<std::unique_ptr<CParameterExportImportObjectConversion>> objectConversions;  // likewise
  std::vector<std::unique_ptr<CParameterExportImportDirectAddressConversion>> directAddressConversions;
  std::vector<std::unique_ptr<CParameterExportImportFileMessage>> fileMessages;  // in the order they came
  std::vector<CStdStr<WCHAR>> remarks;
  std::uint16_t oldVersion = 0;
  std::uint16_t newVersion = 0;
};

class CParameterExportImportReportHandling {
 public:
  // Shows a page (HTML, or the plain text form) held as UTF-16 in `file`; the user-interface layer
  // gives it. False when nothing could be shown.
  using Viewer = std::function<bool(CMemFile& file, const CStdStr<WCHAR>& title, int width, int height, bool html)>;

  CParameterExportImportReportHandling();
  virtual ~CParameterExportImportReportHandling();
  CParameterExportImportReportHandling(const CParameterExportImportReportHandling&) = delete;
  CParameterExportImportReportHandling& operator=(const CParameterExportImportReportHandling&) = delete;

  void SetManager(const IParameterExportImportManagerView* manager) { m_pManager = manager; }
  const IParameterExportImportManagerView* GetManager() const { return m_pManager; }

  bool SetHeader(const CStdStr<WCHAR>& fileText, const CStdStr<WCHAR>& deviceText, const CStdStr<WCHAR>& title);
  bool SetCurrentNetworkName(const CStdStr<WCHAR>& name);
  const CStdStr<WCHAR>& GetCurrentNetworkName() const { return m_sCurrentNetworkName; }
  bool Reset();
  // The first device error (and the first file error) of a run wins: a second one answers false.
  bool SetDeviceError(std::int32_t kind, const CStdStr<WCHAR>& description);
  bool SetFileError(std::int32_t kind, const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& description);
  bool AddObjectError(std::int32_t kind, std::uint16_t index, std::uint8_t subIndex,
                      const CStdStr<WCHAR>& parameterName, const CStdStr<WCHAR>& value, std::int32_t errorCode,
                      const CStdStr<WCHAR>& errorDescription);
  void SetVersions(std::uint16_t oldVersion, std::uint16_t newVersion);
  // A second conversion of an object takes the new version and value; when its value is then back to
  // the old one, the object leaves the list.
  bool AddObjectConversion(std::uint16_t index, std::uint8_t subIndex, const CStdStr<WCHAR>& parameterName,
                           std::uint16_t oldVersion, std::uint16_t newVersion, const CStdStr<WCHAR>& oldValue,
                           const CStdStr<WCHAR>& newValue);
  bool AddRemark(const CStdStr<WCHAR>& text);
  // A message of a file into the current network's section; the same message twice is kept once.
  bool AddFileMessage(const CParameterExportImportFileMessage& message);
  bool AddDirectAddressConversion(const CStdStr<WCHAR>& oldName, std::uint16_t oldIndex, std::uint8_t oldSubIndex,
                                  const CStdStr<WCHAR>& oldAddress, const CStdStr<WCHAR>& newName,
                                  std::uint16_t newIndex, std::uint8_t newSubIndex, const CStdStr<WCHAR>& newAddress);
  // A file or device error, or any object error, conversion or file message; remarks and versions alone do
  // not count.
  bool HasReport() const;
  // Builds the page and shows it through the viewer; without success "Failed Creating Report".
  bool ShowReport();
  // The report document as XML text; false when a step failed.
  bool BuildReportXml(CStdStr<WCHAR>& xml) const;
  // The HTML page of the report; false when the document, the stylesheet or the transformation failed.
  bool BuildReportText(CStdStr<WCHAR>& html) const;
  // The plain-text form of the same content.
  bool BuildPlainText(CStdStr<WCHAR>& text) const;

  void SetViewer(Viewer viewer) { m_viewer = std::move(viewer); }
  // The clock of the report's date (tests fix it).
  void SetClock(std::function<korvel::exchange::TimeValue()> clock) { m_clock = std::move(clock); }

  std::int32_t htmlDisplay = 0;
  std::int32_t showIndexColumns = 1;

  const CStdStr<WCHAR>& GetTitle() const { return m_sTitle; }
  const CStdStr<WCHAR>& GetFileText() const { return m_sFileText; }
  const CStdStr<WCHAR>& GetDeviceText() const { return m_sDeviceText; }
  const CParameterExportImportFileError* GetFileError() const { return m_pFileError.get(); }
  const CParameterExportImportDeviceError* GetDeviceError() const { return m_pDeviceError.get(); }
  const std::vector<std::unique_ptr<CParameterExportImportNetwork>>& GetNetworks() const { return m_networks; }

 private:
  CParameterExportImportNetwork& CurrentNetwork();

  const IParameterExportImportManagerView* m_pManager = nullptr;
  CStdStr<WCHAR> m_sFileText;
  CStdStr<WCHAR> m_sDeviceText;
  CStdStr<WCHAR> m_sTitle;
  std::unique_ptr<CParameterExportImportFileError> m_pFileError;
  std::unique_ptr<CParameterExportImportDeviceError> m_pDeviceError;
  std::vector<std::unique_ptr<CParameterExportImportNetwork>> m_networks;
  CStdStr<WCHAR> m_sCurrentNetworkName;
  Viewer m_viewer;
  std::function<korvel::exchange::TimeValue()> m_clock;
};
