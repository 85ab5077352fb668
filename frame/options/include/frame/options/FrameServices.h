#pragma once
// What the options and the settings persistence ask of the frame objects that come later (framework,
// project manager, status manager, application adjustment, network DTM item). Those classes implement
// these interfaces; the options never link them. Every operation answers true on success.
#include <cstdint>
#include <string>
#include <vector>

class COptionsProvider;
class CUserLevels;
class CXmlDtmProjectData;
class CXmlReader;

// One registered firmware package of the frame's firmware file pool.
struct RegisteredFirmwareInfo {
  std::u16string name;
  std::uint16_t softwareVersion = 0;
  std::uint16_t hardwareVersion = 0;
  std::uint16_t applicationNumber = 0;
  std::uint16_t applicationVersion = 0;
  std::u16string path;
};

// The frame's version and firmware file pool.
class IApplicationAdjustment {
 public:
  // The distinct hardware versions of all registered packages, in pool order.
  virtual bool GetHardwareVersions(std::vector<std::uint16_t>& hardwareVersions) = 0;
  virtual bool CountFirmwareFiles(std::uint16_t hardwareVersion, int& count) = 0;
  // The `index`-th registered package with that hardware version; false past the end.
  virtual bool GetFirmwareInfo(std::uint16_t hardwareVersion, int index, RegisteredFirmwareInfo& info) = 0;
  // Version words in the order software, hardware, application number, application version.
  virtual bool AddVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                              std::uint16_t applicationVersion, const std::u16string& path) = 0;
  virtual bool DeleteVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                                 std::uint16_t applicationVersion) = 0;
  virtual bool UpdateVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                                 std::uint16_t applicationVersion, const std::u16string& path) = 0;
  // The package path registered for the words; false when none is.
  virtual bool GetVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                              std::uint16_t applicationVersion, std::u16string& path) = 0;
  virtual bool DeleteAllVersionFiles() = 0;
  // The package path of the `index`-th registered package with that hardware version; false past the end.
  virtual bool GetFirmwareFile(std::uint16_t hardwareVersion, int index, std::u16string& path) = 0;
  // "RegisteredFirmware" inside the reader's current element: read, or appended.
  virtual bool ReadRegisteredFirmware(CXmlReader& reader) = 0;
  virtual bool WriteRegisteredFirmware(CXmlReader& reader) = 0;

 protected:
  ~IApplicationAdjustment() = default;
};

// The frame's framework object.
class IPlandekFramework {
 public:
  // False when none exists (yet).
  virtual bool GetOptionsProvider(COptionsProvider*& provider) = 0;
  virtual bool GetApplicationAdjustment(IApplicationAdjustment*& adjustment) = 0;
  // Shown around loading and saving.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // After the options are loaded: the satellite resources of the active language are taken.
  virtual bool ApplyActiveLanguage() = 0;

 protected:
  ~IPlandekFramework() = default;
};

// The frame's project manager: the open project (the network of controllers) and its DTM data.
class IProjectManager {
 public:
  virtual bool HasProject() = 0;
  // Closes and destroys the open project; false when none is open or closing is refused.
  virtual bool CloseProject() = 0;
  // Marks the open project as not modified; false when none is open.
  virtual bool ClearModified() = 0;
  // The system tags of the project's DTM instances in project order; false without a project.
  virtual bool GetDtmList(std::vector<std::u16string>& systemTags) = 0;
  // Reads its content of the "Container" element (the network below "ActiveController"); the reader
  // stands on "Container".
  virtual bool OpenProject(CXmlReader& container) = 0;
  // One DTM's part, handed to the DTM of that system tag.
  virtual bool LoadDtmData(const std::u16string& systemTag, const CXmlDtmProjectData& data) = 0;
  // After the DTM parts: removes the items whose DTM did not start and reads the rest of "Container"
  // (the windows).
  virtual bool FinishLoading(CXmlReader& container) = 0;
  // Fills "ActiveController" (the reader stands on it) with the network.
  virtual bool WriteNetwork(CXmlReader& activeController) = 0;
  // Appends its further content to "Container" (the windows); the reader stands on "Container".
  virtual bool WriteContainerContent(CXmlReader& container) = 0;
  // Fills one DTM's part: its "Dtm" element and its configuration.
  virtual bool SaveDtmData(const std::u16string& systemTag, CXmlDtmProjectData& data) = 0;

 protected:
  ~IProjectManager() = default;
};

// The frame's status manager; the persistence manager only keeps it, the FDT container asks it to mark the
// open project as modified.
class IStatusManager {
 public:
  // False without project manager or open project, or when the project does not track modifications.
  virtual bool MarkProjectModified() = 0;

 protected:
  ~IStatusManager() = default;
};

// A DTM instance of the network.
class INetworkDtmItem {
 public:
  // The user levels the item's device DTM defines (read from its archive image with the archive's bounds
  // checks); false when the item has no DTM or the image cannot be read.
  virtual bool GetUserLevels(CUserLevels& levels) = 0;

 protected:
  ~INetworkDtmItem() = default;
};
