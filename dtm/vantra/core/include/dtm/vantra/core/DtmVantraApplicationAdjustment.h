#pragma once
// The Vantra device DTM's application adjustment: the run that adjusts the DTM to the controller's
// firmware (finding the controller's package, letting every adjustable part reload from it, telling the
// clients), the package registrations of the private adjustment interface and the device description of a
// firmware for the parameter export and import.
//
// A run and the interface calls come from the user-interface thread; the controller's words arrive from the
// parameter update thread through the base.
#include <atomic>
#include <string>

#include "dtm/vantra/core/DtmApplicationAdjustment.h"
#include "dtm/vantra/firmware/VantraApplicationAdjustment.h"

class CDtmVantraApplicationAdjustment : public CDtmApplicationAdjustment, public CVantraApplicationAdjustment {
 public:
  CDtmVantraApplicationAdjustment();

  // True when the controller (read now) reports exactly these four words.
  bool IsDeviceVersion(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion);
  // A reported version calls for an adjustment while the controller still reports it.
  bool IsAdjustmentRequired(std::uint16_t softwareVersion, std::uint16_t hardwareVersion,
                            std::uint16_t applicationNumber, std::uint16_t applicationVersion) override;

  // Adjusts the DTM to the controller's firmware. `conditional`: nothing is done (true) when the DTM is
  // adjusted to these words already and their package is unchanged on disk. True when the DTM is adjusted
  // or stays unadjusted by the user's choice (no package chosen, a controller reporting only its hardware);
  // false when a part failed to reload (the package is forgotten here and in the frame's pool) or a client
  // failed (the adjusted firmware stays), and for a call while a run is under way.
  bool DoAdjustment(bool conditional) override;

  // Registers the package at `path` under the caller's four words (not the manifest's), replacing a package
  // of the same words; false when the package or its firmware entry cannot be read.
  bool AddVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                      const std::u16string& path);
  // Replaces the package of the adjusted firmware's words and has the DTM adjust to it. Other words, or the
  // same package (paths compared without case), change nothing (true); false for an unreadable package.
  bool UpdateVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                         const std::u16string& path);
  // The four words of the package's firmware entry (each pointer may be null); false for an unreadable
  // package.
  bool GetPackageVersion(const std::u16string& path, WORD* softwareVersion, WORD* hardwareVersion,
                         WORD* applicationNumber, WORD* applicationVersion);

  // The device description of the firmware with these words, from the DTM's package of these words, else
  // the frame's, else one the user browses to (registered here and with the frame). True only when the
  // description was written into `sink` (emptied first).
  bool ReadDeviceDescription(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                             WORD applicationVersion, CFile& sink) override;

  // Whether a controller reporting `firmware` reports only its hardware version.
  static bool ReportsHardwareVersionOnly(const CFirmwareInfo& firmware);

 private:
  // Reads the family's firmware entry of the package at `path` into `record`; false when unreadable.
  static bool ReadPackageRecord(const std::u16string& path, CFirmwareInfo& record);
  // The end of a run that failed or was declined: no automatic adjustment, no adjusted firmware, the frame
  // asked to stop the refresh and to act on the item.
  void AbandonRun();
  bool RunSteps(const CFirmwareInfo& target);
  // The browse dialog for the controller's package, under the DTM's name and in the frame's firmware folder.
  bool BrowseForTarget(CFirmwareInfo& chosen);

  std::atomic<bool> m_bInRun{false};
};
