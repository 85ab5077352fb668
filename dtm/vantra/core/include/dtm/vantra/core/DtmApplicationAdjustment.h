#pragma once
// The device DTM's application adjustment state: which firmware the controller reports, which firmware the
// DTM is adjusted to, the firmware packages (version files) it knows, the parts that reload on an
// adjustment and the clients (controls, other DTMs) told of it, and whether a DTM function may be used in
// the current state. The run of an adjustment (opening the package, loading every part) belongs to the
// firmware update's adjustment, which derives from this class and is reached through the services below.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dtm/vantra/online/AdjustmentClient.h"
#include "dtm/vantra/online/ConnectionCommunication.h"
#include "dtm/vantra/support/ApplicationAdjustment.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "platform/system/clock.h"

enum EAdjustmentState : std::uint32_t {
  NotAdjusted = 0,
  DriverIncompatible = 1,
  AdjustmentPending = 2,
  SoftwareIncompatible = 3,
  Adjusted = 4,
};

// What the checks ask of a part whose use depends on the adjustment (a DTM function).
class CAdjustmentDependent {
 public:
  virtual ~CAdjustmentDependent() = default;
  // The name the messages give the part.
  virtual std::u16string GetAdjustmentName() const = 0;
  virtual bool IsUsableInState(std::uint32_t state) const = 0;
  // Whether the part runs with a firmware of this software version; `minimum` gets the lowest it needs.
  virtual bool IsVersionSupported(std::uint16_t softwareVersion, std::uint16_t* minimum) const = 0;
};

// The device type's side of the adjustment: the controller, the frame and the adjustment run. Each answers
// false where it cannot (no controller, no frame container).
class CAdjustmentServices {
 public:
  virtual ~CAdjustmentServices() = default;
  // Reads the controller's four version words (object 0x5002, subindexes 1 to 4) into `versions`.
  virtual bool ReadControllerVersions(CFirmwareInfo& versions) = 0;
  // The four words as the identification of the DTM's network item (first or second method).
  virtual bool ReportIdentification(const CFirmwareInfo& versions, bool secondMethod) = 0;
  virtual bool RequestStopRefresh() = 0;
  virtual bool RequestItemAction() = 0;
  // The DTM's display name (empty when it has none).
  virtual std::u16string GetDisplayName() = 0;
  // Whether this DTM's version is at least `minimumGuiVersion`.
  virtual bool IsGuiVersionCompatible(std::uint16_t minimumGuiVersion) = 0;
  // The firmware file browse dialog asking for the package of `firmware`'s four words, naming the device
  // `deviceName` (may be empty), its file dialog starting in `startFolder` (null: the current folder); true
  // for OK with the chosen package's record in `firmware`. `folder` gets the folder the user ended in (after
  // Cancel too).
  virtual bool BrowseFirmwareFile(CFirmwareInfo& firmware, const std::u16string& deviceName,
                                  const std::u16string* startFolder, std::u16string& folder) = 0;
  // A text option of the frame (`group`, `key` of the option key table); false without a frame.
  virtual bool ReadOption(const std::u16string& /*group*/, const std::u16string& /*key*/, std::u16string& /*text*/) {
    return false;
  }
  virtual bool WriteOption(const std::u16string& /*group*/, const std::u16string& /*key*/,
                           const std::u16string& /*text*/) {
    return false;
  }
  // The frame's folder of firmware packages (its option "Paths"/"FirmwareAbsolute"); false without a frame.
  virtual bool ReadFirmwareFolder(std::u16string& /*folder*/) { return false; }
  virtual bool WriteFirmwareFolder(const std::u16string& /*folder*/) { return false; }
  // The help request with the adjusted firmware's four words.
  virtual bool ReportVersionToHelp(const CFirmwareInfo& firmware) = 0;
  // Registers the package at `path` as the version file of its words (with the frame's pool).
  virtual bool AddVersionFile(const CFirmwareInfo& firmware) = 0;
  // Runs the adjustment to the device firmware; `conditional` asks the user first.
  virtual bool RunAdjustment(bool conditional) = 0;
  // The function ids of the controls the DTM has open, and the function of an id (null when none).
  virtual std::vector<std::uint32_t> GetOpenControlFunctionIds() = 0;
  virtual const CAdjustmentDependent* FindFunction(std::uint32_t functionId) = 0;

  // Lets every step reload for `firmware`, in order, while the user sees the progress (`title`, `heading`,
  // `status`); true when every step succeeded, false after the first that failed. This base runs them
  // through the firmware user interface of the module (the progress window), or without a window when
  // none is installed.
  virtual bool RunAdjustmentSteps(const std::vector<CAdjustableClass*>& steps, const CFirmwareInfo& firmware,
                                  const std::u16string& title, const std::u16string& heading,
                                  const std::u16string& status);
  // The frame's version file pool: the package registered for the four words of `words`, a registration of
  // `firmware`'s package under its words, and the removal of a package. False without a frame.
  virtual bool GetPoolVersionFile(const CFirmwareInfo& /*words*/, std::u16string& /*path*/) { return false; }
  virtual bool AddPoolVersionFile(const CFirmwareInfo& /*firmware*/) { return false; }
  virtual bool DeletePoolVersionFile(const CFirmwareInfo& /*words*/) { return false; }
  // After a successful adjustment: the device type takes over the adjusted firmware.
  virtual void OnAdjusted() {}
};

// The parameter update loop reaches it as its adjustment link (the version watch offers the controller's
// words), and the DTM's adjustment client as its target (another DTM's request with a package).
class CDtmApplicationAdjustment : public CParameterAdjustmentLink, public CAdjustmentTarget {
 public:
  CDtmApplicationAdjustment();
  ~CDtmApplicationAdjustment() override;

  // The link of the update loop: the watch switched on with the refresh allows the adjustment again (off
  // declines every offer), an offer is SetDeviceVersion and a retry ReportUnadjustedDevice.
  void SetVersionWatch(bool on) override;
  bool OfferFirmwareVersion(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3, std::uint16_t w4) override;
  bool RetryAdjustment(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3, std::uint16_t w4) override;
  // The adjustment client's request: AdjustToPackage of the file (the package's own words count).
  bool AdjustToFirmware(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                        const std::u16string& filePath, const std::u16string& firmwareName) override;
  CDtmApplicationAdjustment(const CDtmApplicationAdjustment&) = delete;
  CDtmApplicationAdjustment& operator=(const CDtmApplicationAdjustment&) = delete;

  // Runs the adjustment to the controller's firmware (`conditional`: only when needed); the family's
  // adjustment does it, this class answers false.
  virtual bool DoAdjustment(bool /*conditional*/) { return false; }

  // True when the controller's versions call for an adjustment; false in this class.
  virtual bool IsAdjustmentRequired(std::uint16_t softwareVersion, std::uint16_t hardwareVersion,
                                    std::uint16_t applicationNumber, std::uint16_t applicationVersion);

  // The device type's services (not owned) and the clock of the pause before a changed package is
  // reported (null: the process clock).
  bool SetServices(CAdjustmentServices* services);
  void SetClock(korvel::system::Clock* clock);

  bool RegisterAdjustableClass(CAdjustableClass* part);
  // Forgets every registered part (the device type registers its parts anew, in their order).
  void ClearAdjustableClasses() { m_AdjustableClasses.clear(); }
  const std::vector<CAdjustableClass*>& GetAdjustableClasses() const { return m_AdjustableClasses; }
  // One reference per client; a client registered twice is kept once. False for null or, when
  // unregistering, for a client that is not registered.
  bool RegisterAdjustmentClient(IPrivateAdjustmentClient* client);
  bool UnregisterAdjustmentClient(IPrivateAdjustmentClient* client);

  // The adjusted firmware's four words (each pointer may be null).
  bool GetVersion(WORD* softwareVersion, WORD* hardwareVersion, WORD* applicationNumber, WORD* applicationVersion);
  bool GetAdjustedFirmwareInfo(CFirmwareInfo* info);
  void SetAdjustedFirmwareInfo(const CFirmwareInfo& info);
  CFirmwareInfo GetDeviceFirmwareInfo();
  bool IsAdjustmentNeeded();
  std::u16string GetTitle();
  std::u16string GetDeviceName();
  // The frame's text options through the DTM's connection to it; false without a frame.
  bool GetOption(const std::u16string& group, const std::u16string& key, std::u16string* text);
  bool SetOption(const std::u16string& group, const std::u16string& key, const std::u16string& text);
  bool DisableAdjustment();
  void EnableAdjustment();
  bool IsAdjustmentEnabled() const { return m_bEnabled.load(); }
  bool IsRunning() const { return m_bRunning.load(); }
  // Ends a run (the firmware update's adjustment calls it when its run is over).
  void SetRunning(bool running) { m_bRunning.store(running); }
  std::uint32_t GetState() const { return m_nState.load(); }
  void SetState(std::uint32_t state) { m_nState.store(state); }
  // The advice text of a state: the first advice text for 0 and 2, the hardware text for 1, the update text
  // for 3, none for 4.
  std::u16string GetAdviceText(std::uint32_t state) const;

  // Version files, identified by their four words.
  bool StoreVersionFile(const CFirmwareInfo& info);
  bool FindVersionFile(CFirmwareInfo* info);
  bool RemoveVersionFile(const CFirmwareInfo& info);
  bool GetVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                      std::u16string* path, std::u16string* firmwareName);
  bool DeleteVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion);
  bool DeleteAllVersionFiles();
  std::size_t GetVersionFileCount();
  // Drops the records whose package has vanished and refreshes the status of the others.
  bool RefreshVersionFiles();
  bool BrowseFirmwareFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                          std::u16string* path);
  bool ReportVersionToHelp();

  // The controller's versions, from the parameter update thread. True when an adjustment is to run.
  bool SetDeviceVersion(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion);
  // After SetDeviceVersion answered false: a package of the adjusted firmware rewritten on disk is
  // reported again, one second later (on the calling thread).
  bool ReportUnadjustedDevice(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                              WORD applicationVersion);

  bool CheckUsable(const CAdjustmentDependent& part, bool show);
  bool CheckVersionSupported(const CAdjustmentDependent& part, std::uint16_t* minimum, bool show);
  bool CheckSoftwareVersion(bool show);
  bool CheckFirmwareVersions(bool show);
  // Every client's DoAdjustment with the adjusted firmware; false when any failed (all are called).
  bool NotifyAdjustmentClients();

  // Another DTM asks this one to adjust to the package at `path`: the package's words are read from the
  // package itself; a package that cannot be read changes nothing and is answered with success.
  bool AdjustToPackage(const std::u16string& path);

 protected:
  // The part's name with its required version: "Name (Required version >= 0x0120)"; empty for no name.
  std::u16string RequiredVersionText(const CAdjustmentDependent& part, std::uint16_t minimum) const;

  CAdjustmentServices* m_pServices = nullptr;
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Process();
  std::u16string m_sAdvice[3];  // first advice, hardware, update

 private:
  CFirmwareInfo AdjustedFirmware();
  void ShowError(const std::u16string& text, const std::u16string& further);

  std::vector<CAdjustableClass*> m_AdjustableClasses;
  // The clients, the version files and the two records are reached from the update thread, the user-interface
  // thread and the COM callers of the DTM.
  std::mutex m_Lock;
  std::vector<IPrivateAdjustmentClient*> m_Clients;
  std::vector<std::unique_ptr<CFirmwareInfo>> m_VersionFiles;
  CFirmwareInfo m_DeviceFirmware;
  CFirmwareInfo m_AdjustedFirmware;
  std::atomic<bool> m_bRunning{false};
  std::atomic<std::uint32_t> m_nState{NotAdjusted};
  std::atomic<bool> m_bEnabled{true};
};
