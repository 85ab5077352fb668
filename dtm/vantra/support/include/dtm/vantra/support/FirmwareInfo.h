#pragma once
// One firmware of a firmware package: where the package lies (with the file status it had when the record
// was made), the entry inside it, the texts and file lists of its manifest, the product name of its device
// description and its version words. A plain value: the application adjustment keeps lists of them, the
// selection dialog owns one per entry, and they are copied between the adjustment, the update wizard, the
// download methods and the DTM core.
#include <cstdint>
#include <string>
#include <vector>

// What the file system reported about the package file: times in nanoseconds since the epoch.
struct CFirmwareFileStatus {
  std::int64_t m_ctime = 0;
  std::int64_t m_mtime = 0;
  std::int64_t m_atime = 0;
  std::uint64_t m_size = 0;
  std::uint32_t m_attribute = 0;  // the file's mode bits
  std::u16string m_szFullName;

  bool operator==(const CFirmwareFileStatus&) const = default;
};

class CFirmwareInfo {
 public:
  CFirmwareInfo() = default;
  virtual ~CFirmwareInfo() = default;
  CFirmwareInfo(const CFirmwareInfo&) = default;
  CFirmwareInfo& operator=(const CFirmwareInfo&) = default;

  bool operator==(const CFirmwareInfo&) const = default;

  // A record of the four version words only.
  static CFirmwareInfo OfVersions(unsigned softwareVersion, unsigned hardwareVersion, unsigned applicationNumber,
                                  unsigned applicationVersion) {
    CFirmwareInfo info;
    info.SetVersions(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
    return info;
  }
  void SetVersions(unsigned softwareVersion, unsigned hardwareVersion, unsigned applicationNumber,
                   unsigned applicationVersion) {
    SetSoftwareVersion(softwareVersion);
    SetHardwareVersion(hardwareVersion);
    SetApplicationNumber(applicationNumber);
    SetApplicationVersion(applicationVersion);
  }
  // Takes the four version words of `other`; everything else stays.
  void SetVersionsOf(const CFirmwareInfo& other) {
    SetVersions(other.GetSoftwareVersion(), other.GetHardwareVersion(), other.GetApplicationNumber(),
                other.GetApplicationVersion());
  }

  // True for the same object or when the four version words are equal; paths and times take no part.
  bool IsSameVersion(const CFirmwareInfo& other) const;
  // True when any of the four version words is not 0.
  bool IsValid() const;
  // The six version words become 0, the package path and the second text empty, the flag 0; the storage
  // path, texts, lists, date and file status stay.
  void Clear();
  // Stores the path and the file's status as the file system reports it now (the status stays as it was
  // when the file cannot be queried).
  void SetFileStatus(const std::u16string& path);
  // True only when the package path is set, the file can be queried and its modification time differs from
  // the recorded one (a vanished file is not "changed").
  bool HasFileChanged() const;
  // The storage path followed by the entry of another controller family (type 2 "\TovixFirmware1", 3
  // "\Tovix2Firmware1", 4 with variant 2 "\LirakFirmware1", 5 with variant 3 "\Lirak2Firmware1"); every
  // other combination gives the storage path unchanged.
  std::u16string GetFamilyStoragePath(int type, int variant) const;

  const std::u16string& GetPackagePath() const { return m_sPackagePath; }
  void SetPackagePath(const std::u16string& path) { m_sPackagePath = path; }
  const std::u16string& GetAuxiliaryText() const { return m_sAuxiliaryText; }
  void SetAuxiliaryText(const std::u16string& text) { m_sAuxiliaryText = text; }
  const CFirmwareFileStatus& GetFileStatus() const { return m_FileStatus; }
  std::uint32_t GetFlags() const { return m_dwFlags; }
  void SetFlags(std::uint32_t flags) { m_dwFlags = flags; }
  const std::u16string& GetProductName() const { return m_sProductName; }
  void SetProductName(const std::u16string& name) { m_sProductName = name; }
  const std::u16string& GetStoragePath() const { return m_sStoragePath; }
  void SetStoragePath(const std::u16string& path) { m_sStoragePath = path; }
  const std::u16string& GetMeaning() const { return m_sMeaning; }
  void SetMeaning(const std::u16string& text) { m_sMeaning = text; }
  const std::u16string& GetSampleNumber() const { return m_sSampleNumber; }
  void SetSampleNumber(const std::u16string& text) { m_sSampleNumber = text; }
  const std::u16string& GetVisum() const { return m_sVisum; }
  void SetVisum(const std::u16string& text) { m_sVisum = text; }

  const std::vector<std::u16string>& GetImageFiles() const { return m_ImageFiles; }
  void SetImageFiles(const std::vector<std::u16string>& files) { m_ImageFiles = files; }
  const std::vector<std::u16string>& GetDocFiles() const { return m_DocFiles; }
  void SetDocFiles(const std::vector<std::u16string>& files) { m_DocFiles = files; }
  const std::vector<std::u16string>& GetParameterFiles() const { return m_ParameterFiles; }
  void SetParameterFiles(const std::vector<std::u16string>& files) { m_ParameterFiles = files; }
  const std::vector<std::u16string>& GetVariousFiles() const { return m_VariousFiles; }
  void SetVariousFiles(const std::vector<std::u16string>& files) { m_VariousFiles = files; }

  // Local date and time of the manifest, seconds since the epoch.
  std::int64_t GetDate() const { return m_Date; }
  void SetDate(std::int64_t date) { m_Date = date; }

  // The version setters keep the low 16 bits of their argument.
  std::uint16_t GetApplicationNumber() const { return m_wApplicationNumber; }
  void SetApplicationNumber(unsigned value) { m_wApplicationNumber = static_cast<std::uint16_t>(value); }
  std::uint16_t GetApplicationVersion() const { return m_wApplicationVersion; }
  void SetApplicationVersion(unsigned value) { m_wApplicationVersion = static_cast<std::uint16_t>(value); }
  std::uint16_t GetHardwareVersion() const { return m_wHardwareVersion; }
  void SetHardwareVersion(unsigned value) { m_wHardwareVersion = static_cast<std::uint16_t>(value); }
  std::uint16_t GetSoftwareVersion() const { return m_wSoftwareVersion; }
  void SetSoftwareVersion(unsigned value) { m_wSoftwareVersion = static_cast<std::uint16_t>(value); }
  std::uint16_t GetBaseVersion() const { return m_wBaseVersion; }
  void SetBaseVersion(unsigned value) { m_wBaseVersion = static_cast<std::uint16_t>(value); }
  std::uint16_t GetMinGuiCompatibilityVersion() const { return m_wMinGuiCompatibilityVersion; }
  void SetMinGuiCompatibilityVersion(unsigned value) {
    m_wMinGuiCompatibilityVersion = static_cast<std::uint16_t>(value);
  }

 private:
  std::u16string m_sPackagePath;
  std::u16string m_sAuxiliaryText;  // kept and copied, written by no reader
  CFirmwareFileStatus m_FileStatus;
  std::uint32_t m_dwFlags = 0;
  std::u16string m_sProductName;
  std::u16string m_sStoragePath;
  std::u16string m_sMeaning;
  std::u16string m_sSampleNumber;
  std::u16string m_sVisum;
  std::vector<std::u16string> m_ImageFiles;
  std::vector<std::u16string> m_DocFiles;
  std::vector<std::u16string> m_ParameterFiles;
  std::vector<std::u16string> m_VariousFiles;
  std::int64_t m_Date = 0;
  std::uint16_t m_wApplicationNumber = 0;
  std::uint16_t m_wApplicationVersion = 0;
  std::uint16_t m_wHardwareVersion = 0;
  std::uint16_t m_wSoftwareVersion = 0;
  std::uint16_t m_wBaseVersion = 0;
  std::uint16_t m_wMinGuiCompatibilityVersion = 0;
};
