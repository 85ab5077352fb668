#pragma once
// A Vantra controller as the firmware download meets it, answering the download wrapper's object
// requests in process (object read and write, the segmented write with its toggle and length checks, the
// abort) for 0x2001/0, 0x5002/1-5 and 0x5FFF/1-3.
//
// Model: flash groups B, P, S, U and W, each with its contents and a valid flag. States:
// - firmware running (B and P valid, no download opened): every object answers;
// - download mode (B valid and P invalid, or a download command accepted): only 0x5002/1-5 and
//   0x5FFF/1-3 answer, 0x2001/0 does not;
// - boot loader only (B invalid at a restart; an open download goes on while B is rewritten): nothing
//   answers.
// The download command must carry the guard word and a known mode character. Each accepted section
// record counts the section counter down by one. A group becomes invalid with its first accepted record
// and valid again with its last, its CRC record, when that holds the CRC of the group's records before it
// (computed here apart from the code under test). When the counter reaches 0 the controller reboots: it
// is silent for the configured time on its clock, then runs with the package's version words (or, when
// told to reject the image, with its old ones).
//
// Faults by countdown over requests: silence for that request, an error answer, a counter read that
// shows the last record dropped (the counter one above where it stood before it), fewer bytes taken by a segment, and
// power loss (the flash state kept, the transfer forgotten, silence until PowerOn).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dtm/vantra/firmware/DownloadCommunicationWrapper.h"
#include "platform/system/clock.h"

namespace korvel::testing::download {

using Bytes = std::vector<std::uint8_t>;

struct Versions {
  WORD software = 0;
  WORD hardware = 0;
  WORD applicationNumber = 0;
  WORD applicationVersion = 0;
  WORD boot = 0;
};

class DownloadController : public CDownloadCommunicationWrapperBase {
 public:
  enum class State { kFirmwareRunning, kDownloadMode, kBootLoaderOnly };
  enum class Fault { kSilence, kError, kWrongCounter, kFewerBytes, kPowerLoss };

  // Where each group lies in the flash and where its CRC record goes.
  struct GroupLayout {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t crcAddress = 0;
  };
  DownloadController(korvel::system::Clock& clock, Versions running, std::map<char, GroupLayout> layout);

  // What the controller runs after a download.
  void SetPackageVersions(const Versions& versions) { m_Package = versions; }
  void SetRejectsNewImage(bool rejects) { m_bRejects = rejects; }
  void SetRebootSilence(std::uint64_t ms) { m_RebootSilence = ms; }
  void SetTimeoutRaisable(bool raisable) { m_bTimeoutRaisable = raisable; }
  void InjectFault(std::size_t afterRequests, Fault fault);
  void ClearFaults() { m_Faults.clear(); }
  void PowerOn();
  // Powered on after its processor's boot loader wrote `flash` (from `base`): a group with a CRC record is
  // valid when the two bytes at its CRC address hold the CRC of its bytes from its start up to there; with B
  // and P valid the controller runs the package's words.
  void RestartFromFlash(const Bytes& flash, std::uint32_t base);

  State GetState() const;
  // Whether a request to an object of `index` is answered in the state the controller is in.
  bool Answers(WORD index) const;
  // Silent now: powered off, or restarting after the last section.
  bool Silent() const { return m_bPoweredOff || m_Clock.Now() < m_SilentUntil; }
  // The last request went unanswered (a silence fault, a power loss, or silent then), as against one that
  // was answered with an error: on a wire the first is no answer at all.
  bool LastRequestUnanswered() const { return m_bLastUnanswered; }
  // What outlives a power loss or a kill: the versions it runs and the groups' valid flags.
  struct Persistent {
    Versions running;
    std::map<char, bool> valid;
  };
  Persistent Saved() const { return {m_Running, m_Valid}; }
  void Restore(const Persistent& persistent);
  const Versions& Running() const { return m_Running; }
  bool GroupValid(char group) const;
  // The bytes written to the flash at `address` (the record data as it came).
  std::optional<Bytes> FlashAt(std::uint32_t address) const;
  std::size_t Requests() const { return m_nRequests; }
  const std::vector<std::string>& Log() const { return m_Log; }
  int Timeout() const { return m_nTimeout; }
  std::vector<int> TimeoutWrites() const { return m_TimeoutWrites; }
  bool TransferOpen() const { return m_bTransfer; }
  int Aborts() const { return m_nAborts; }
  char Mode() const { return m_cMode; }

  int GetInterfaceName(std::u16string& name) override;
  int GetTimeout(int* timeout) override;
  int SetTimeout(int timeout) override;
  int CheckCommunication() override;
  int ReadObject(WORD index, BYTE subIndex, void* data, DWORD length) override;
  int WriteObject(WORD index, BYTE subIndex, const void* data, DWORD length) override;
  int InitiateSegmentedWrite(WORD index, BYTE subIndex, DWORD objectLength) override;
  int SegmentWrite(int toggle, int moreSegments, const void* data, DWORD length, int* lengthWritten) override;
  int AbortSegmentedTransfer() override;

 private:
  // Counts the request and applies a fault due now; false when the request goes unanswered or fails.
  bool Request(const std::string& what, bool* fewer = nullptr);
  bool AcceptRecord(const Bytes& record);

  korvel::system::Clock& m_Clock;
  Versions m_Running;
  Versions m_Package;
  std::map<char, GroupLayout> m_Layout;
  std::map<char, bool> m_Valid;
  std::map<char, std::vector<std::pair<std::uint32_t, Bytes>>> m_GroupRecords;
  char m_cLastGroup = 0;  // the group of the record accepted last
  std::map<std::uint32_t, Bytes> m_Flash;
  bool m_bDownloadOpened = false;
  char m_cMode = 0;
  WORD m_wCounter = 0;
  bool m_bRejects = false;
  std::uint64_t m_RebootSilence = 1500;
  std::uint64_t m_SilentUntil = 0;
  bool m_bPoweredOff = false;
  bool m_bTimeoutRaisable = true;
  int m_nTimeout = 500;
  std::vector<int> m_TimeoutWrites;
  // The open segmented write.
  bool m_bTransfer = false;
  DWORD m_dwTransferLength = 0;
  int m_nToggle = 0;
  Bytes m_Transfer;
  int m_nAborts = 0;
  std::size_t m_nRequests = 0;
  std::map<std::size_t, Fault> m_Faults;
  bool m_bWrongCounterNext = false;
  bool m_bLastUnanswered = false;
  std::vector<std::string> m_Log;
};

}  // namespace korvel::testing::download
