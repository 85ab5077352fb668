#pragma once
// Fakes of the frame objects behind FrameServices.h. They are strict: each checks where the reader stands
// and what a part holds before it answers, records what it was asked in order, and fails what a real
// object would refuse.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dtm/vantra/description/UserLevels.h"
#include "frame/options/FrameServices.h"
#include "frame/options/OptionsProvider.h"
#include "frame/project_file/XmlProjectFile.h"

namespace korvel::testing {

// The firmware file pool: packages in pool order, "RegisteredFirmware" with one "Firmware" per package
// (absent when none is registered).
class FakeApplicationAdjustment : public IApplicationAdjustment {
 public:
  bool GetHardwareVersions(std::vector<std::uint16_t>& hardwareVersions) override;
  bool CountFirmwareFiles(std::uint16_t hardwareVersion, int& count) override;
  bool GetFirmwareInfo(std::uint16_t hardwareVersion, int index, RegisteredFirmwareInfo& info) override;
  bool AddVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                      std::uint16_t applicationVersion, const std::u16string& path) override;
  bool DeleteVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                         std::uint16_t applicationVersion) override;
  bool UpdateVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                         std::uint16_t applicationVersion, const std::u16string& path) override;
  bool GetVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                      std::uint16_t applicationVersion, std::u16string& path) override;
  bool DeleteAllVersionFiles() override;
  bool GetFirmwareFile(std::uint16_t hardwareVersion, int index, std::u16string& path) override;
  // The reader must stand on "Container".
  bool ReadRegisteredFirmware(CXmlReader& reader) override;
  bool WriteRegisteredFirmware(CXmlReader& reader) override;

  std::vector<RegisteredFirmwareInfo> pool;
  std::vector<std::string> calls;
  // Fails the pool's package lookup (GetFirmwareInfo) once the pool was asked this many times.
  int failInfoAfter = -1;

 private:
  RegisteredFirmwareInfo* Find(std::uint16_t software, std::uint16_t hardware, std::uint16_t number,
                               std::uint16_t version);
  int infoCalls_ = 0;
};

class FakeFramework : public IPlandekFramework {
 public:
  bool GetOptionsProvider(COptionsProvider*& provider) override;
  bool GetApplicationAdjustment(IApplicationAdjustment*& adjustment) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  bool ApplyActiveLanguage() override;

  COptionsProvider* provider = nullptr;
  IApplicationAdjustment* adjustment = nullptr;
  int waitDepth = 0;
  int waitCursors = 0;
  bool unbalancedWait = false;
  // The active language each time the framework was asked to apply it.
  std::vector<std::u16string> appliedLanguages;
};

// The project: its network is the "ActiveController" content as read (the system tags of its DTM items
// in document order are the DTM list), its windows the "WindowInformation" content, and per DTM the name
// and the configuration text it was given.
class FakeProjectManager : public IProjectManager {
 public:
  struct Dtm {
    std::u16string systemTag;
    std::u16string name;
    std::string configuration;  // the "Configuration" element as text; empty: none
  };

  bool HasProject() override { return hasProject; }
  bool CloseProject() override;
  bool ClearModified() override;
  bool GetDtmList(std::vector<std::u16string>& systemTags) override;
  bool OpenProject(CXmlReader& container) override;
  bool LoadDtmData(const std::u16string& systemTag, const CXmlDtmProjectData& data) override;
  bool FinishLoading(CXmlReader& container) override;
  bool WriteNetwork(CXmlReader& activeController) override;
  bool WriteContainerContent(CXmlReader& container) override;
  bool SaveDtmData(const std::u16string& systemTag, CXmlDtmProjectData& data) override;

  Dtm* FindDtm(const std::u16string& systemTag);

  bool hasProject = true;
  bool modified = true;
  bool refuseClose = false;
  std::string network;  // the printed "ActiveController" element
  std::vector<Dtm> dtms;
  // "FunctionId" of every "ControlWindow" as read (decimal, or hexadecimal with "0x").
  std::vector<std::int32_t> windowFunctionIds;
  std::set<std::u16string> failSaveFor;
  std::vector<std::string> calls;
};

// Marks the project as modified only while it tracks modifications; counts what it was asked.
class FakeStatusManager : public IStatusManager {
 public:
  bool MarkProjectModified() override {
    ++markRequests;
    if (!tracking) return false;
    modified = true;
    return true;
  }

  bool tracking = true;
  bool modified = false;
  int markRequests = 0;
};

// A network item whose device DTM hands over a user-level archive image.
class FakeNetworkDtmItem : public INetworkDtmItem {
 public:
  // Read with the archive's bounds checks; false without DTM or for a damaged image.
  bool GetUserLevels(CUserLevels& levels) override;

  bool hasDtm = true;
  std::vector<std::uint8_t> image;
  int reads = 0;
};

// SHA-256 of `bytes` as 64 lower-case hexadecimal digits, by OpenSSL.
std::string Sha256Hex(const std::string& bytes);

// One user level of a test list; `passwordBytes` are the Windows-1252 bytes of the test password (no
// password when `protectedLevel` is false). The digest is stored in upper case when `upperCaseDigest`.
struct TestUserLevel {
  TestUserLevel(std::u16string name, std::u16string label, std::u16string role, std::string passwordBytes = {},
                bool protectedLevel = false, bool upperCaseDigest = false, std::u16string description = {})
      : name(std::move(name)),
        label(std::move(label)),
        role(std::move(role)),
        passwordBytes(std::move(passwordBytes)),
        protectedLevel(protectedLevel),
        upperCaseDigest(upperCaseDigest),
        description(std::move(description)) {}

  std::u16string name;
  std::u16string label;
  std::u16string role;
  std::string passwordBytes;
  bool protectedLevel = false;
  bool upperCaseDigest = false;
  std::u16string description;
};
CUserLevels MakeUserLevels(const std::vector<TestUserLevel>& levels);
std::vector<std::uint8_t> MakeUserLevelsImage(const std::vector<TestUserLevel>& levels);

// A program folder "<root>/bin" with the program file "<root>/bin/<program>" and, per code, a language
// file "<root>/bin/<folder>/<program title>_<code>.dll" in the folder "_<code>" (or the given folder name).
struct LanguageFile {
  std::string folder;
  std::string code;
};
std::string MakeLanguageTree(const std::string& root, const std::string& program,
                             const std::vector<LanguageFile>& files);

// A password database (the system's file format) with one entry per user and home folder.
struct TestUser {
  std::string name;
  std::string home;
};
std::string WritePasswordDatabase(const std::string& path, const std::vector<TestUser>& users);

}  // namespace korvel::testing
