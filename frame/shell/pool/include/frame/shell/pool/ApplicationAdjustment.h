#pragma once
// The frame's pool of registered firmware packages. The installation scan fills it at start-up, the settings
// file keeps it between runs and the device DTM registers the packages its user picks; the DTM asks it for
// the package of a controller's four version words through the FDT container's private pool interfaces.
//
// The class lives in the frame's namespace: the device DTM has a class of the same name for its own
// adjustment, and a binary may hold both.
//
// Packages come from outside: they are opened as compound files and read as data (never run), and one that
// cannot be opened, holds no selectable firmware or whose summary or device description cannot be read is
// not registered. Settings texts are checked before use: a missing element or a version word outside 16
// bits ends the loading with false.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dtm/vantra/support/FirmwareInfo.h"
#include "frame/options/FrameServices.h"

class CNetworkDtmItem;
class CProject;
class CXmlReader;

namespace korvel::frame {

// The four version words of a firmware, in the order every pool operation takes them.
struct FirmwareVersionWords {
  std::uint16_t softwareVersion = 0;
  std::uint16_t hardwareVersion = 0;
  std::uint16_t applicationNumber = 0;
  std::uint16_t applicationVersion = 0;

  bool operator==(const FirmwareVersionWords&) const = default;
};

// The folder walk of the installation scan. The progress callback sees it with event
// kFirmwareScanListingFiles each time a folder's subfolders are done and its files come next; the folder
// is then the current path. Cancel stops the walk; what was found so far is kept.
class CFirmwareScanFinder {
 public:
  CFirmwareScanFinder() = default;
  CFirmwareScanFinder(const CFirmwareScanFinder&) = delete;
  CFirmwareScanFinder& operator=(const CFirmwareScanFinder&) = delete;

  const std::u16string& GetCurrentPath() const { return m_sCurrentPath; }
  void Cancel() { m_bCancelled = true; }
  bool IsCancelled() const { return m_bCancelled; }

 private:
  friend class CApplicationAdjustment;
  using Callback = void (*)(CFirmwareScanFinder* finder, int event, void* context);

  // Appends the files "*.<extension>" of `folder` (and with `subfolders` of all folders below it, theirs
  // first) to `paths` unless the list holds that text already. A directory link into a folder that is
  // being walked (a loop) is not followed.
  void FindFiles(const std::u16string& folder, const std::u16string& extension, bool subfolders,
                 std::vector<std::u16string>& paths, Callback callback, void* context);
  void WalkFolder(const std::u16string& folder, const std::u16string& extension, bool subfolders,
                  std::vector<std::u16string>& paths, Callback callback, void* context);
  // The directories directly in `folder` (into `folders` unless null) and its files "*.<extension>", the
  // extension without regard to case; links count as what they point to. Each list in name order.
  static void ListFolder(const std::u16string& folder, const std::u16string& extension,
                         std::vector<std::u16string>* folders, std::vector<std::u16string>& files);
  // The directories directly in `folder` whose names begin with `prefix` without regard to case, in
  // name order.
  static std::vector<std::u16string> ListFolders(const std::u16string& folder, const std::u16string& prefix);

  std::u16string m_sCurrentPath;
  bool m_bCancelled = false;
  std::set<std::pair<std::uint64_t, std::uint64_t>> m_Walking;  // (device, inode) of the folders being walked
};

inline constexpr int kFirmwareScanListingFiles = 2;
using FirmwareScanCallback = void (*)(CFirmwareScanFinder* finder, int event, void* context);

// What the pool asks of a device item of the project: its identification and its DTM's adjustment server.
class IFirmwareDeviceItem {
 public:
  // The four words the DTM last reported, with the item's conditional-adjustment flag; false when the item
  // cannot give them (no DTM).
  virtual bool GetIdentification(FirmwareVersionWords& words, bool& adjustConditionally) = 0;
  virtual bool GetVersionFile(const FirmwareVersionWords& words, std::u16string& path) = 0;
  virtual bool AddVersionFile(const FirmwareVersionWords& words, const std::u16string& path) = 0;
  // False when the adjustment cannot be started or fails, or the item has no DTM.
  virtual bool DoAdjustment(bool adjustConditionally) = 0;
  virtual bool CloseAllNonValidControls() = 0;

 protected:
  ~IFirmwareDeviceItem() = default;
};

// A device item of the network, through the DTM its wrapper holds.
class CDtmItemFirmwareDevice : public IFirmwareDeviceItem {
 public:
  explicit CDtmItemFirmwareDevice(CNetworkDtmItem& item) : m_Item(item) {}
  bool GetIdentification(FirmwareVersionWords& words, bool& adjustConditionally) override;
  bool GetVersionFile(const FirmwareVersionWords& words, std::u16string& path) override;
  bool AddVersionFile(const FirmwareVersionWords& words, const std::u16string& path) override;
  bool DoAdjustment(bool adjustConditionally) override;
  bool CloseAllNonValidControls() override;

 private:
  CNetworkDtmItem& m_Item;
};

// Splits a package path at its last '/' or '\' into folder and file name (the folder empty when there is
// no separator) and joins them back with '/' (the name alone for an empty folder).
std::pair<std::u16string, std::u16string> SplitPackagePath(const std::u16string& path);
std::u16string JoinPackagePath(const std::u16string& folder, const std::u16string& name);

class CApplicationAdjustment : public IApplicationAdjustment {
 public:
  CApplicationAdjustment() = default;
  virtual ~CApplicationAdjustment();
  CApplicationAdjustment(const CApplicationAdjustment&) = delete;
  CApplicationAdjustment& operator=(const CApplicationAdjustment&) = delete;

  // The pool operations. AddVersionFile answers true also when the package cannot be read (nothing is
  // registered then); a record read from a package carries the package's words, not those passed.
  bool AddVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                      std::uint16_t applicationVersion, const std::u16string& path) override;
  bool GetVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                      std::uint16_t applicationVersion, std::u16string& path) override;
  bool UpdateVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                         std::uint16_t applicationVersion, const std::u16string& path) override;
  bool DeleteVersionFile(std::uint16_t software, std::uint16_t hardware, std::uint16_t applicationNumber,
                         std::uint16_t applicationVersion) override;
  bool DeleteAllVersionFiles() override;
  bool CountFirmwareFiles(std::uint16_t hardwareVersion, int& count) override;
  bool GetFirmwareFile(std::uint16_t hardwareVersion, int index, std::u16string& path) override;
  // The options' view of a record: the file name and the full package path.
  bool GetFirmwareInfo(std::uint16_t hardwareVersion, int index, RegisteredFirmwareInfo& info) override;
  bool GetFirmwareInfo(std::uint16_t hardwareVersion, int index, CFirmwareInfo& info) const;
  bool GetHardwareVersions(std::vector<std::uint16_t>& hardwareVersions) override;
  // The settings fragment "RegisteredFirmware" of the element the reader stands on ("Container"); the
  // cursor is back there afterwards.
  bool ReadRegisteredFirmware(CXmlReader& reader) override { return Load(reader); }
  bool WriteRegisteredFirmware(CXmlReader& reader) override { return Save(reader); }
  bool Load(CXmlReader& reader);
  bool Save(CXmlReader& writer) const;

  // Record helpers; the first record of the words wins.
  bool FindByVersion(const FirmwareVersionWords& words, CFirmwareInfo& info) const;
  // First value: HardwareVersion << 16 | ApplicationNumber; second: SoftwareVersion << 16 |
  // ApplicationVersion.
  bool FindByIdentification(std::uint32_t hardwareIdentity, std::uint32_t softwareIdentity, CFirmwareInfo& info) const;
  bool Find(CFirmwareInfo& info) const;
  bool Contains(const CFirmwareInfo& info) const;
  void AddCopy(const CFirmwareInfo* info);
  bool AddFirmwareInfo(CFirmwareInfo info);
  // Drops the records whose package file is gone and refreshes the status of the others.
  bool RemoveMissingFiles();
  bool ReadFirmwarePackage(const std::u16string& path, CFirmwareInfo& info) const;

  // The installation scan below `folder`; false when the folder cannot be made canonical.
  bool ScanInstallation(const std::u16string& folder, FirmwareScanCallback callback, void* context);
  // The exchange with a device item's DTM after it reported its identification; true only when the DTM's
  // adjustment ran and succeeded. Sets the adjusted flag whatever the result.
  bool RegisterDeviceFirmware(IFirmwareDeviceItem* item);
  bool RegisterDeviceFirmware(CNetworkDtmItem* item);
  bool CloseAllNonValidControls(IFirmwareDeviceItem* item);
  bool CloseAllNonValidControls(CNetworkDtmItem* item);

  void SetProject(CProject* project) { m_pProject = project; }
  CProject* GetProject() const { return m_pProject; }
  // Read by the first-start wizard's search thread while the user-interface thread may set it.
  void ClearAdjustedFlag() { m_bAdjusted.store(false); }
  bool IsAdjusted() const { return m_bAdjusted.load(); }

  const std::vector<std::unique_ptr<CFirmwareInfo>>& GetRecords() const { return m_Records; }

 private:
  CFirmwareInfo* FindRecord(const FirmwareVersionWords& words) const;
  // The records of that hardware version in pool order; null past the end.
  const CFirmwareInfo* RecordAt(std::uint16_t hardwareVersion, int index) const;
  // Opens the package, selects its firmware without an owner window and reads its summary into `info`;
  // with `familyEntry` only a firmware whose storage path names the family's entry counts.
  bool ReadPackage(const std::u16string& path, CFirmwareInfo& info, bool familyEntry) const;

  std::vector<std::unique_ptr<CFirmwareInfo>> m_Records;
  CProject* m_pProject = nullptr;
  std::atomic<bool> m_bAdjusted{false};
};

}  // namespace korvel::frame
