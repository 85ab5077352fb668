#pragma once
// The EtherCAT state machine (ESM) of a slave as the EtherCAT gateways drive it: "Init ESM" hands over the
// slave's identity and its sync manager and FMMU records, from which the table of init commands is built
// (register writes and reads, each tagged with the transitions that run it); "Change ESM State" reads the
// AL status, plans the path of transitions to the requested state and runs the entries of each transition.
// Both families use the same body under their own class names.
#include <array>
#include <cstdint>
#include <vector>

namespace korvel::comm::esm {

// States as in the low nibble of AL status.
inline constexpr std::uint16_t kInit = 1;
inline constexpr std::uint16_t kPreOp = 2;
inline constexpr std::uint16_t kBoot = 3;
inline constexpr std::uint16_t kSafeOp = 4;
inline constexpr std::uint16_t kOp = 8;
// The error indication bit of AL status.
inline constexpr std::uint16_t kErrorIndication = 0x10;

// Transition bits.
inline constexpr std::uint16_t kInitToPreOp = 0x0001;
inline constexpr std::uint16_t kPreOpToSafeOp = 0x0002;
inline constexpr std::uint16_t kPreOpToInit = 0x0004;
inline constexpr std::uint16_t kSafeOpToPreOp = 0x0008;
inline constexpr std::uint16_t kSafeOpToOp = 0x0010;
inline constexpr std::uint16_t kSafeOpToInit = 0x0020;
inline constexpr std::uint16_t kOpToSafeOp = 0x0040;
inline constexpr std::uint16_t kOpToPreOp = 0x0080;
inline constexpr std::uint16_t kOpToInit = 0x0100;
inline constexpr std::uint16_t kInitToBoot = 0x0200;
inline constexpr std::uint16_t kBootToInit = 0x0400;

inline constexpr std::size_t kEntryBytes = 100;

struct InitCommand {
  std::uint16_t number = 0;  // position in the table, from 1
  std::uint16_t transitions = 0;
  std::uint8_t command = 0;  // 1 APRD, 2 APWR, 4 FPRD, 5 FPWR
  std::uint16_t address = 0;
  std::uint16_t reg = 0;
  std::uint16_t timeout = 0;  // kept with the entry; the executor does not wait on it
  std::uint16_t retries = 0;
  std::uint16_t length = 0;
  std::array<std::uint8_t, kEntryBytes> data{};
  std::uint32_t compare = 0;
  std::array<std::uint8_t, kEntryBytes> expected{};
  std::array<std::uint8_t, kEntryBytes> mask{};
};

using SyncManagerRecord = std::array<std::uint8_t, 8>;
using FmmuRecord = std::array<std::uint8_t, 16>;

}  // namespace korvel::comm::esm

class CEtherCatStateMachine {
 public:
  virtual ~CEtherCatStateMachine();

  // Keeps the two mailbox records and builds the table anew; true.
  bool BuildInitCommands(std::uint16_t positionAddr, std::uint16_t stationId, std::uint32_t vendorId,
                         std::uint32_t productCode, std::uint32_t revisionNo,
                         const korvel::comm::esm::SyncManagerRecord& mailboxOut,
                         const korvel::comm::esm::SyncManagerRecord& mailboxIn,
                         const korvel::comm::esm::SyncManagerRecord& outputs,
                         const korvel::comm::esm::SyncManagerRecord& inputs, const korvel::comm::esm::FmmuRecord& fmmu0,
                         const korvel::comm::esm::FmmuRecord& fmmu1);
  // Appends one entry; data, expected value and mask are taken at the entry's length (at most 100 bytes),
  // expected value and mask only with the compare flag.
  void AddInitCommand(const std::uint8_t* data, std::uint32_t compare, std::uint16_t transitions, std::uint8_t command,
                      std::uint16_t address, std::uint16_t reg, std::uint16_t timeout, std::uint16_t retries,
                      std::uint16_t length, const std::uint8_t* expected, const std::uint8_t* mask);
  // The transitions from `current` to `requested`, in running order; false (empty path) for a requested
  // state outside INIT, PREOP, BOOT, SAFEOP and OP. An empty path with true: no way there.
  static bool GetTransitionPath(std::uint16_t requested, std::uint16_t current, std::vector<std::uint16_t>* path);
  // Copies of the entries, in table order, that `transition` runs.
  void SelectTransitions(std::vector<korvel::comm::esm::InitCommand>* entries, std::uint16_t transition) const;

  const std::vector<korvel::comm::esm::InitCommand>& GetInitCommands() const { return m_Table; }
  const korvel::comm::esm::SyncManagerRecord& GetMailboxOut() const { return m_MailboxOut; }
  const korvel::comm::esm::SyncManagerRecord& GetMailboxIn() const { return m_MailboxIn; }

 private:
  std::vector<korvel::comm::esm::InitCommand> m_Table;
  korvel::comm::esm::SyncManagerRecord m_MailboxOut{};
  korvel::comm::esm::SyncManagerRecord m_MailboxIn{};
};

class CLirak3EtherCatStateMachine : public CEtherCatStateMachine {};
class CBrontalEtherCatStateMachine : public CEtherCatStateMachine {};
