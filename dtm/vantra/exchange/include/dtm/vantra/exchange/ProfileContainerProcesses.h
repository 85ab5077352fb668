#pragma once
// The exports and imports of the Vantra and Brontal controllers, whose parameter files are reduced device
// descriptions: the parameter dictionary, brcf and braf processes of the Brontal family, which work with a
// dictionary the caller gives or takes, and the vtc processes of the Vantra family, which read the
// controller into a file and write a file into the controller.
//
// Every run follows the process frame. A run whose device or file is missing (or, for an export, whose
// description stream was never prepared) still sends its start and end notices and ends in the error
// state, so nothing waits for an end that never comes. The file object is built anew at the start and at
// the end of each run: nothing loaded stays between runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "dtm/vantra/exchange/BrafParameterFile.h"
#include "dtm/vantra/exchange/BrcfParameterFile.h"
#include "dtm/vantra/exchange/CANopenParameterProcesses.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/ParameterDictionaryParameterFile.h"
#include "dtm/vantra/exchange/ParameterProcess.h"
#include "dtm/vantra/exchange/ProfileContainerParameterFile.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterFilter.h"

class CEddFileInfo;
class CParameterEntry;

namespace korvel::exchange {

// The name of the account the process runs as (the effective user's entry, else $USER), at most 256
// characters; empty when neither is known.
CStdStr<WCHAR> GetLogonUserName();

// The header of a file an export writes: its file name part, today's date (the time of day stays) and the
// logged-on user as creator, each while running. 0 (header unchanged) when the process has no factory.
int FillFileHeader(CParameterProcessBase* process, CEddFileInfo& header, const CStdStr<WCHAR>& path,
                   RunningFlag* running);

// The device's restore of its defaults for the braf and vtc imports: the message 9306 on success, the
// error message 9234 on failure; 0 without device.
int RestoreWithMessages(CParameterProcessBase& process, CParameterDevice* device, bool showMessages);

}  // namespace korvel::exchange

namespace korvel::exchange {

// The label the manager of the process's report was given (the language of the parameter labels).
CStdStr<WCHAR> ManagerLabel(const CParameterProcessBase& process);
// `to` becomes a copy of `from` with its references resolved.
void CopyDictionary(const CParameterDictionary& from, CParameterDictionary& to);

}  // namespace korvel::exchange

// What the exports and imports of the XML parameter files share: the device of their family (tested by its
// class name), the file built anew at the start and at the end of each run with the manager's label as its
// language, the report opened with the device's name, and the summary message at the end of the run. An
// export needs the description of the controller's firmware (the base's Prepare reads it for the device's
// version words); an import prepares nothing and reads only its file.
template <class Base, class File>
class CProfileContainerProcess : public Base {
 public:
  static constexpr bool kExport = std::is_base_of_v<CParameterExport, Base>;

  ~CProfileContainerProcess() override { CZubThread::Stop(); }

  // A device of the family only; 0 for null or any other device.
  int SetParameterDevice(CParameterDevice* device) override {
    if (!CParameterDevice::IsKindOf(device, m_deviceClass)) return 0;
    m_pParameterDevice = device;
    return 1;
  }
  int GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) override {
    return korvel::exchange::FileFormatOf(m_pFile.get(), description, ending);
  }
  int Prepare() override { return kExport ? Base::Prepare() : 1; }
  // An export's: the version words of the device's controller; an import's: 0.
  int GetDeviceVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion, std::uint16_t& applicationNumber,
                       std::uint16_t& applicationVersion) override {
    if (!kExport) return 0;
    return korvel::exchange::ControllerVersion(m_pParameterDevice, softwareVersion, hardwareVersion, applicationNumber,
                                               applicationVersion);
  }

  CParameterDevice* GetParameterDevice() const { return m_pParameterDevice; }

 protected:
  explicit CProfileContainerProcess(const char16_t* deviceClass) : m_deviceClass(deviceClass) {
    CProfileContainerProcess::RenewFiles();
  }
  bool CanRun() override {
    return m_pParameterDevice != nullptr && m_pFile != nullptr && (!kExport || this->GetDescriptionStream() != nullptr);
  }
  void RenewFiles() override {
    m_pFile = std::make_unique<File>();
    m_pFile->SetLabelLanguage(korvel::exchange::ManagerLabel(*this));
  }
  void OpenRunReport() override {
    korvel::exchange::OpenProcessReport(*this, m_pParameterDevice, {m_pFile.get()}, ReportFileText(),
                                        korvel::exchange::ReportDeviceText::DeviceName, true);
  }
  // What the report's header names as the file: the path.
  virtual CStdStr<WCHAR> ReportFileText() const { return this->m_sPath; }

  const char16_t* m_deviceClass;
  CParameterDevice* m_pParameterDevice = nullptr;
  std::unique_ptr<File> m_pFile;
};

// What the Brontal exports and imports add: a flags-family file, the dictionary the caller gives or takes
// and the filter that goes into the next file (not into the brcf and braf imports' files).
template <class Base, class File>
class CFlagsParameterProcess : public CProfileContainerProcess<Base, File> {
 public:
  // The caller's dictionary becomes a copy of the process's; 1.
  int GetParameterDictionary(CParameterDictionary* dictionary) override {
    if (dictionary == nullptr) return 0;
    korvel::exchange::CopyDictionary(m_dictionary, *dictionary);
    return 1;
  }
  // The process's filter becomes a copy; the next file receives it. 1 (0 for null).
  int SetParameterFilter(CParameterFilter* filter) override {
    if (filter == nullptr) return 0;
    m_filter = *filter;
    return 1;
  }

  const CParameterDictionary& GetDictionary() const { return m_dictionary; }

 protected:
  CFlagsParameterProcess(const char16_t* className, bool fileTakesFilter)
      : CProfileContainerProcess<Base, File>(u"CBrontalParameterDevice"), m_bFileTakesFilter(fileTakesFilter) {
    this->AddClassTag(className);
    this->CloseWithSummary();
    CFlagsParameterProcess::RenewFiles();
  }
  void RenewFiles() override {
    CProfileContainerProcess<Base, File>::RenewFiles();
    if (m_bFileTakesFilter) this->m_pFile->SetFilter(m_filter);
  }
  // SetParameterDictionary of the processes that take one: a copy of it; 1 (0 for null).
  int CopyDictionaryIn(CParameterDictionary* dictionary) {
    if (dictionary == nullptr) return 0;
    korvel::exchange::CopyDictionary(*dictionary, m_dictionary);
    return 1;
  }

  const bool m_bFileTakesFilter;
  CParameterDictionary m_dictionary;
  CParameterFilter m_filter;
};

// The parameter dictionary export reads the controller into the process's dictionary (no file).
class CParameterDictionaryParameterExport
    : public CFlagsParameterProcess<CParameterExport, CParameterDictionaryParameterFile> {
 public:
  CParameterDictionaryParameterExport() : CFlagsParameterProcess(u"CParameterDictionaryParameterExport", true) {}

 protected:
  int Work() override;
  CStdStr<WCHAR> ReportFileText() const override { return u"Parameter Dictionary"; }
};

// The parameter dictionary import writes the dictionary the caller gave into the controller and stores it.
class CParameterDictionaryParameterImport
    : public CFlagsParameterProcess<CParameterImport, CParameterDictionaryParameterFile> {
 public:
  CParameterDictionaryParameterImport() : CFlagsParameterProcess(u"CParameterDictionaryParameterImport", true) {}
  int SetParameterDictionary(CParameterDictionary* dictionary) override { return CopyDictionaryIn(dictionary); }

 protected:
  int Work() override;
  CStdStr<WCHAR> ReportFileText() const override { return u"Parameter Dictionary"; }
};

// The brcf and braf processes: an export writes the dictionary the caller gave into a file, an import
// reads a file into the process's dictionary (the controller is not touched). `ClassName` names the class.
template <class Base, class File, const char16_t* ClassName>
class CFlagsFileProcess : public CFlagsParameterProcess<Base, File> {
 public:
  CFlagsFileProcess() : CFlagsParameterProcess<Base, File>(ClassName, CProfileContainerProcess<Base, File>::kExport) {}
  int SetParameterDictionary(CParameterDictionary* dictionary) override { return this->CopyDictionaryIn(dictionary); }

 protected:
  int Work() override;
};

inline constexpr char16_t kBrcfExportName[] = u"CBrcfParameterExport";
inline constexpr char16_t kBrafExportName[] = u"CBrafParameterExport";
inline constexpr char16_t kBrcfImportName[] = u"CBrcfParameterImport";
inline constexpr char16_t kBrafImportName[] = u"CBrafParameterImport";
using CBrcfParameterExport = CFlagsFileProcess<CParameterExport, CBrcfParameterFile, kBrcfExportName>;
using CBrafParameterExport = CFlagsFileProcess<CParameterExport, CBrafParameterFile, kBrafExportName>;
using CBrcfParameterImport = CFlagsFileProcess<CParameterImport, CBrcfParameterFile, kBrcfImportName>;

class CBrafParameterImport : public CFlagsFileProcess<CParameterImport, CBrafParameterFile, kBrafImportName> {
 public:
  // The device's restore of its defaults with the message 9306 or, failing, the error message 9234.
  int RestoreDefaultParameters(bool showMessages) override;
};

// The vtc export reads the controller into the reduced description and writes it as the file.
class CVtcParameterExport : public CProfileContainerProcess<CParameterExport, CVtcParameterFile> {
 public:
  CVtcParameterExport();

 protected:
  int Work() override;
};

// The vtc import converts the file's parameters to the controller's version, makes sure no digital input
// enables the drive while they go in, restores the defaults, writes the file and stores it. After a failed
// restore or write it does not store: the controller keeps what it had stored, and the report says so.
class CVtcParameterImport : public CProfileContainerProcess<CParameterImport, CVtcParameterFile> {
 public:
  CVtcParameterImport();
  ~CVtcParameterImport() override;
  // The device's restore with the message 9306 or, failing, the error message 9234.
  int RestoreDefaultParameters(bool showMessages) override;

  // 1 when the import may go on: the enable object is written as 0 and no input would enable the drive
  // (the user is asked to change the inputs until none does or Cancel restores the enable value).
  int SafeguardDigitalInputs(CParameterDictionary& dictionary);
  void SaveEnableValue(CParameterDictionary& dictionary);
  // 1 when no digital input would enable the drive; else 0 and `text` names the highest such input.
  int CheckDigitalInputs(CParameterDictionary& dictionary, CStdStr<WCHAR>& text);
  int RestoreEnableValue(CParameterDictionary& dictionary);

  // The question shown while inputs would enable the drive (the shared message box by default); it answers
  // the button code.
  using InputsQuestion = std::function<int(const CStdStr<WCHAR>& inputText)>;
  void SetInputsQuestion(InputsQuestion question) { m_question = std::move(question); }

 protected:
  int Work() override;

 private:
  // Sets the enable object of the dictionary to 0, writes it and sets it back to the saved file value.
  int WriteEnableOff(CParameterDictionary& dictionary);

  std::uint16_t m_savedFileValue = 0;
  std::uint16_t m_savedControllerValue = 0;
  InputsQuestion m_question;
};

namespace korvel::exchange {
// The number of the highest set bit of `bits`, counted from 1 (1 for bit 0); 0 for no bit.
int HighestInputNumber(std::uint32_t bits);
}  // namespace korvel::exchange
