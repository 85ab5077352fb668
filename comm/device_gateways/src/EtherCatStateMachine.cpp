#include "comm/device_gateways/EtherCatStateMachine.h"

#include <algorithm>

using namespace korvel::comm::esm;

namespace {

constexpr std::uint8_t kAprd = 1;
constexpr std::uint8_t kApwr = 2;
constexpr std::uint8_t kFprd = 4;
constexpr std::uint8_t kFpwr = 5;

std::vector<std::uint8_t> Le(std::uint32_t value, std::size_t width) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

}  // namespace

CEtherCatStateMachine::~CEtherCatStateMachine() = default;

void CEtherCatStateMachine::AddInitCommand(const std::uint8_t* data, std::uint32_t compare, std::uint16_t transitions,
                                           std::uint8_t command, std::uint16_t address, std::uint16_t reg,
                                           std::uint16_t timeout, std::uint16_t retries, std::uint16_t length,
                                           const std::uint8_t* expected, const std::uint8_t* mask) {
  InitCommand entry;
  entry.number = static_cast<std::uint16_t>(m_Table.size() + 1);
  entry.transitions = transitions;
  entry.command = command;
  entry.address = address;
  entry.reg = reg;
  entry.timeout = timeout;
  entry.retries = retries;
  entry.length = length;
  entry.compare = compare;
  const std::size_t count = std::min<std::size_t>(length, kEntryBytes);
  if (data != nullptr) std::copy_n(data, count, entry.data.begin());
  if (compare != 0) {
    if (expected != nullptr) std::copy_n(expected, count, entry.expected.begin());
    if (mask != nullptr) std::copy_n(mask, count, entry.mask.begin());
  }
  m_Table.push_back(entry);
}

bool CEtherCatStateMachine::BuildInitCommands(std::uint16_t pos, std::uint16_t sta, std::uint32_t vendorId,
                                              std::uint32_t productCode, std::uint32_t revisionNo,
                                              const SyncManagerRecord& mailboxOut, const SyncManagerRecord& mailboxIn,
                                              const SyncManagerRecord& outputs, const SyncManagerRecord& inputs,
                                              const FmmuRecord& fmmu0, const FmmuRecord& fmmu1) {
  m_MailboxOut = mailboxOut;
  m_MailboxIn = mailboxIn;
  m_Table.clear();
  const std::vector<std::uint8_t> zeros(16, 0);
  const std::vector<std::uint8_t> stateMask = Le(0x000F, 2);
  // A write of `value` (little-endian at `length` bytes, or the bytes given).
  auto write = [&](std::uint16_t transitions, std::uint8_t command, std::uint16_t address, std::uint16_t reg,
                   std::uint16_t length, const std::vector<std::uint8_t>& value, std::uint16_t timeout,
                   std::uint16_t retries) {
    std::vector<std::uint8_t> data = value;
    data.resize(length, 0);
    AddInitCommand(data.data(), 0, transitions, command, address, reg, timeout, retries, length, nullptr, nullptr);
  };
  auto expect = [&](std::uint16_t transitions, std::uint8_t command, std::uint16_t address, std::uint16_t reg,
                    std::uint16_t length, const std::vector<std::uint8_t>& value, const std::vector<std::uint8_t>& mask,
                    std::uint16_t timeout) {
    std::vector<std::uint8_t> expected = value;
    expected.resize(length, 0);
    std::vector<std::uint8_t> masks = mask;
    masks.resize(length, 0);
    const std::vector<std::uint8_t> data(length, 0);
    AddInitCommand(data.data(), 1, transitions, command, address, reg, timeout, 3, length, expected.data(),
                   masks.data());
  };
  auto record = [](const auto& bytes) { return std::vector<std::uint8_t>(bytes.begin(), bytes.end()); };
  auto eepromRead = [](std::uint8_t word) { return std::vector<std::uint8_t>{0x00, 0x01, word, 0x00, 0x00, 0x00}; };

  const std::uint16_t toInit = kPreOpToInit | kSafeOpToInit | kOpToInit;
  write(toInit | kBootToInit, kApwr, pos, 0x0120, 2, Le(0x0011, 2), 5000, 3);                // 1
  write(kSafeOpToInit | kOpToInit, kApwr, pos, 0x0980, 2, Le(0, 2), 0, 3);                   // 2
  expect(toInit, kAprd, pos, 0x0130, 2, Le(kInit, 2), stateMask, 5000);                      // 3
  expect(kBootToInit, kAprd, pos, 0x0130, 2, Le(kInit, 2), stateMask, 10000);                // 4
  write(kInitToPreOp | kInitToBoot, kApwr, pos, 0x0120, 2, Le(0x0011, 2), 3000, 3);          // 5
  expect(kInitToPreOp | kInitToBoot, kAprd, pos, 0x0130, 2, Le(kInit, 2), stateMask, 3000);  // 6
  write(kInitToPreOp, kApwr, pos, 0x0500, 1, {0x00}, 0, 3);                                  // 7
  write(kInitToPreOp, kApwr, pos, 0x0502, 6, eepromRead(0x08), 0, 3);                        // 8
  expect(kInitToPreOp, kAprd, pos, 0x0508, 4, Le(vendorId, 4), Le(vendorId, 4), 100);        // 9
  write(kInitToPreOp, kApwr, pos, 0x0502, 6, eepromRead(0x0A), 0, 3);                        // 10
  expect(kInitToPreOp, kAprd, pos, 0x0508, 4, Le(productCode, 4), Le(productCode, 4), 100);  // 11
  write(kInitToPreOp, kApwr, pos, 0x0502, 6, eepromRead(0x0C), 0, 3);                        // 12
  expect(kInitToPreOp, kAprd, pos, 0x0508, 4, Le(revisionNo, 4), Le(revisionNo, 4), 100);    // 13
  write(kInitToPreOp | kInitToBoot, kApwr, pos, 0x0010, 2, Le(sta, 2), 0, 3);                // 14
  write(kInitToPreOp | toInit | kInitToBoot, kFpwr, sta, 0x0800, 16, zeros, 0, 3);           // 15
  write(kBootToInit, kApwr, pos, 0x0800, 16, zeros, 0, 3);                                   // 16
  write(kInitToPreOp | kInitToBoot, kFpwr, sta, 0x0800, 8, record(mailboxOut), 0, 3);        // 17
  write(kInitToPreOp | kInitToBoot, kFpwr, sta, 0x0808, 8, record(mailboxIn), 0, 3);         // 18
  std::vector<std::uint8_t> cycle = Le(0x00D30900, 4);
  cycle.resize(8, 0);
  write(kPreOpToSafeOp, kFpwr, sta, 0x09A0, 8, cycle, 0, 3);                       // 19
  write(kPreOpToSafeOp, kFpwr, sta, 0x0990, 8, zeros, 0, 3);                       // 20
  write(kPreOpToSafeOp, kFpwr, sta, 0x0980, 2, Le(0x0300, 2), 0, 3);               // 21
  write(kPreOpToSafeOp, kFpwr, sta, 0x09A8, 2, Le(0, 2), 0, 3);                    // 22
  write(kInitToPreOp, kFpwr, sta, 0x0980, 2, Le(0, 2), 0, 3);                      // 23
  write(kSafeOpToPreOp | kOpToPreOp, kFpwr, sta, 0x0120, 2, Le(0x0012, 2), 0, 3);  // 24
  const std::uint16_t down = kSafeOpToPreOp | kSafeOpToInit | kOpToPreOp | kOpToInit;
  write(kInitToPreOp | down, kFpwr, sta, 0x0810, 16, zeros, 0, 3);                             // 25
  write(kPreOpToSafeOp, kFpwr, sta, 0x0810, 8, record(outputs), 0, 3);                         // 26
  write(kPreOpToSafeOp, kFpwr, sta, 0x0818, 8, record(inputs), 0, 3);                          // 27
  write(kPreOpToSafeOp, kFpwr, sta, 0x0600, 16, record(fmmu0), 0, 3);                          // 28
  write(kPreOpToSafeOp, kFpwr, sta, 0x0610, 16, record(fmmu1), 0, 3);                          // 29
  write(kOpToSafeOp, kFpwr, sta, 0x0600, 16, zeros, 0, 3);                                     // 30
  write(down, kFpwr, sta, 0x0600, 16, zeros, 0, 3);                                            // 31
  write(down, kFpwr, sta, 0x0610, 16, zeros, 0, 3);                                            // 32
  write(kSafeOpToPreOp | kOpToPreOp, kFpwr, sta, 0x0980, 2, Le(0, 2), 0, 3);                   // 33
  expect(kSafeOpToPreOp | kOpToPreOp, kFprd, sta, 0x0130, 2, Le(kPreOp, 2), stateMask, 5000);  // 34
  write(kInitToPreOp | kInitToBoot, kFpwr, sta, 0x0500, 1, {0x01}, 0, 3);                      // 35
  write(0, kApwr, pos, 0x0500, 1, {0x00}, 0, 3);                                               // 36
  write(kInitToPreOp, kFpwr, sta, 0x0120, 2, Le(0x0012, 2), 3000, 300);                        // 37
  expect(kInitToPreOp, kFprd, sta, 0x0130, 2, Le(kPreOp, 2), stateMask, 3000);                 // 38
  write(kInitToPreOp | kBootToInit, kApwr, pos, 0x0500, 1, {0x00}, 0, 3);                      // 39
  write(kInitToBoot, kFpwr, sta, 0x0120, 2, Le(0x0013, 2), 3000, 3);                           // 40
  expect(kInitToBoot, kFprd, sta, 0x0130, 2, Le(kBoot, 2), stateMask, 3000);                   // 41
  write(kPreOpToSafeOp, kFpwr, sta, 0x0120, 2, Le(0x0014, 2), 10000, 3);                       // 42
  expect(kPreOpToSafeOp, kFprd, sta, 0x0130, 2, Le(kSafeOp, 2), stateMask, 10000);             // 43
  expect(kOpToSafeOp, kFprd, sta, 0x0130, 2, Le(kOp, 2), stateMask, 200);                      // 44
  write(kSafeOpToOp, kFpwr, sta, 0x0120, 2, Le(0x0008, 2), 10000, 3);                          // 45
  expect(kSafeOpToOp, kFprd, sta, 0x0130, 2, Le(kOp, 2), stateMask, 10000);                    // 46
  return true;
}

bool CEtherCatStateMachine::GetTransitionPath(std::uint16_t requested, std::uint16_t current,
                                              std::vector<std::uint16_t>* path) {
  path->clear();
  switch (requested) {
    case kInit:
      if (current == kPreOp) *path = {kPreOpToInit};
      return true;
    case kPreOp:
      // Down from SAFEOP or OP the slave is taken straight to PREOP (its process data switched off), so a
      // safe state can be reached from a running slave.
      if (current == kInit) {
        *path = {kInitToPreOp};
      } else if (current == kSafeOp) {
        *path = {kSafeOpToPreOp};
      } else if (current == kOp) {
        *path = {kOpToPreOp};
      }
      return true;
    case kBoot:
      if (current == kInit) *path = {kInitToBoot};
      return true;
    case kSafeOp:
      if (current == kOp) {
        *path = {kOpToSafeOp};
      } else if (current == kPreOp) {
        *path = {kPreOpToSafeOp};
      } else {
        *path = {kInitToPreOp, kPreOpToSafeOp};
      }
      return true;
    case kOp:
      if (current == kSafeOp) {
        *path = {kSafeOpToOp};
      } else if (current == kPreOp) {
        *path = {kPreOpToSafeOp, kSafeOpToOp};
      } else if (current == kInit) {
        *path = {kInitToPreOp, kPreOpToSafeOp, kSafeOpToOp};
      } else if (current == kOp) {
        *path = {kInitToPreOp, kPreOpToSafeOp, kSafeOpToOp, kOpToSafeOp};
      } else {
        *path = {kInitToPreOp, kPreOpToSafeOp, kInitToPreOp, kPreOpToSafeOp, kSafeOpToOp};
      }
      return true;
    default: return false;
  }
}

void CEtherCatStateMachine::SelectTransitions(std::vector<InitCommand>* entries, std::uint16_t transition) const {
  entries->clear();
  for (const InitCommand& entry : m_Table) {
    if ((entry.transitions & transition) != 0) entries->push_back(entry);
  }
}
