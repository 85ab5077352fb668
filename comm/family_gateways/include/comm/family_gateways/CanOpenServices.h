#pragma once
// The device commands that the families whose controllers are gateways to a CAN network (Tovix, Tovix2)
// build alike. Object writes and the starts of segmented transfers lead with the object's address as the
// family lays it out (`Family::PutObject`). The CANopen services:
// CAN frames, network management and LSS frames, each one device command that leads with the family's
// address of the network (`Family::CanOpenLead`: Tovix's port, Tovix2's network) at position 0 and
// carries the service's values behind it. Written once over the family; each step is false at once
// without its command object or a manager, refuses a value that does not fit with 0x1000000C without
// running, and otherwise hands on the command's result and error.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/ObjectTransferServices.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"

template <class Family, class Address>
class CCanOpenServices : public CObjectTransferServices<Family, Address> {
 public:
  // The object steps whose request is the object's address (`Family::PutObject`: the family's fields at
  // positions 0 to 3) and one value at position 4: the value written, the length of a segmented write.
  // The segmented read's start hands out the object's length (return parameter 1; none is 0x1000000C).
  bool DCS_WriteObject(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD length,
                       CErrorInfo* error) {
    return ObjectStep(this->m_pWriteObject.get(), address, index, subIndex, error,
                      [&](korvel::comm::CommandWriter& out) { out.Bytes(4, Octets(data, length)); });
  }
  bool DCS_InitiateSegmentedRead(const Address& address, WORD index, BYTE subIndex, DWORD* objectLength,
                                 CErrorInfo* error) {
    CCommandRoot* command = this->m_pInitiateSegmentedRead.get();
    if (!ObjectStep(command, address, index, subIndex, error, [](korvel::comm::CommandWriter&) {})) return false;
    const std::optional<std::uint64_t> length = korvel::comm::GetReturnNumber(*command, 1);
    if (!length) return this->Fail(error, korvel::comm::kErrorBadParameter);
    if (objectLength != nullptr) *objectLength = static_cast<DWORD>(*length);
    return true;
  }
  bool DCS_InitiateSegmentedWrite(const Address& address, WORD index, BYTE subIndex, DWORD objectLength,
                                  CErrorInfo* error) {
    return ObjectStep(this->m_pInitiateSegmentedWrite.get(), address, index, subIndex, error,
                      [&](korvel::comm::CommandWriter& out) { out.Number(4, objectLength); });
  }

  // Hands the layer values of `command` to every owned device command: the object commands', then the
  // CANopen services'.
  bool CopyLayerParameters(CCommandRoot* command) override {
    return CGatewayVCStoDCS::CopyLayerParameters(command) &&
           this->ShareLayerParameters(command, {m_pSendCANFrame.get(), m_pRequestCANFrame.get(), m_pReadCANFrame.get(),
                                                m_pSendNMTService.get(), m_pSendLSSFrame.get(), m_pReadLSSFrame.get()});
  }

  bool DCS_SendCANFrame(const Address& address, WORD cobId, WORD length, const BYTE* data, CErrorInfo* error) {
    return Send(m_pSendCANFrame.get(), address, error, [&](korvel::comm::CommandWriter& out) {
      out.Number(1, cobId).Number(2, length).Bytes(3, Octets(data, length));
    });
  }
  bool DCS_RequestCANFrame(const Address& address, WORD cobId, WORD length, std::vector<BYTE>* data,
                           CErrorInfo* error) {
    return Ask(m_pRequestCANFrame.get(), address, data, error,
               [&](korvel::comm::CommandWriter& out) { out.Number(1, cobId).Number(2, length); });
  }
  bool DCS_ReadCANFrame(const Address& address, WORD cobId, WORD length, DWORD timeout, std::vector<BYTE>* data,
                        CErrorInfo* error) {
    return Ask(m_pReadCANFrame.get(), address, data, error,
               [&](korvel::comm::CommandWriter& out) { out.Number(1, cobId).Number(2, length).Number(3, timeout); });
  }
  bool DCS_SendNMTService(const Address& address, WORD nodeIdentifier, WORD commandSpecifier, CErrorInfo* error) {
    return Send(m_pSendNMTService.get(), address, error,
                [&](korvel::comm::CommandWriter& out) { out.Number(1, nodeIdentifier).Number(2, commandSpecifier); });
  }
  bool DCS_SendLSSFrame(const Address& address, const BYTE* data, DWORD length, CErrorInfo* error) {
    return Send(m_pSendLSSFrame.get(), address, error,
                [&](korvel::comm::CommandWriter& out) { out.Bytes(1, Octets(data, length)); });
  }
  bool DCS_ReadLSSFrame(const Address& address, WORD timeout, std::vector<BYTE>* data, CErrorInfo* error) {
    return Ask(m_pReadLSSFrame.get(), address, data, error,
               [&](korvel::comm::CommandWriter& out) { out.Number(1, timeout); });
  }

 protected:
  // Deletes the object commands and the CANopen services' commands.
  ~CCanOpenServices() override {
    this->DeleteCommands();
    this->DeleteOwned({&m_pSendCANFrame, &m_pRequestCANFrame, &m_pReadCANFrame, &m_pSendNMTService, &m_pSendLSSFrame,
                       &m_pReadLSSFrame});
  }
  // Makes the object commands and the CANopen services' commands with `make` (the family's device command
  // of a number).
  void CreateCommands(std::unique_ptr<CCommandRoot> (*make)(std::uint32_t number)) {
    using namespace korvel::comm;
    this->CreateObjectCommands(make);
    this->MakeOwned(make, {{&m_pSendCANFrame, kDcsSendCANFrame},
                           {&m_pRequestCANFrame, kDcsRequestCANFrame},
                           {&m_pReadCANFrame, kDcsReadCANFrame},
                           {&m_pSendNMTService, kDcsSendNMTService},
                           {&m_pSendLSSFrame, kDcsSendLSSFrame},
                           {&m_pReadLSSFrame, kDcsReadLSSFrame}});
  }

  std::unique_ptr<CCommandRoot> m_pSendCANFrame;
  std::unique_ptr<CCommandRoot> m_pRequestCANFrame;
  std::unique_ptr<CCommandRoot> m_pReadCANFrame;
  std::unique_ptr<CCommandRoot> m_pSendNMTService;
  std::unique_ptr<CCommandRoot> m_pSendLSSFrame;
  std::unique_ptr<CCommandRoot> m_pReadLSSFrame;

 private:
  static std::span<const BYTE> Octets(const BYTE* data, DWORD length) { return {data, data != nullptr ? length : 0}; }

  // Runs what `out` wrote into `command`, unless a value did not fit (0x1000000C, nothing runs).
  static bool Execute(CCommandRoot& command, const korvel::comm::CommandWriter& out, const Address& address,
                      CErrorInfo* error) {
    if (!out.Ok(error)) return false;
    const bool result = address.manager->DCS_ExecuteCommand(&command, address.deviceHandle, address.transactionHandle);
    if (error != nullptr) command.GetErrorInfo(error);
    return result;
  }
  // Clears `command`, writes the lead and what `fill` writes, and runs it.
  template <class Fill>
  static bool Send(CCommandRoot* command, const Address& address, CErrorInfo* error, Fill fill) {
    if (command == nullptr || address.manager == nullptr) return false;
    command->ClearStatus();
    korvel::comm::CommandWriter out(*command);
    out.Number(0, Family::CanOpenLead(address));
    fill(out);
    return Execute(*command, out, address, error);
  }
  // The object's address by the family, then what `fill` writes; runs it.
  template <class Fill>
  static bool ObjectStep(CCommandRoot* command, const Address& address, WORD index, BYTE subIndex, CErrorInfo* error,
                         Fill fill) {
    if (command == nullptr || address.manager == nullptr) return false;
    korvel::comm::CommandWriter out = Family::PutObject(*command, address, index, subIndex);
    fill(out);
    return Execute(*command, out, address, error);
  }
  // Send, then the frame the device answered (return parameter 1) into `data`.
  template <class Fill>
  static bool Ask(CCommandRoot* command, const Address& address, std::vector<BYTE>* data, CErrorInfo* error,
                  Fill fill) {
    if (!Send(command, address, error, fill)) return false;
    const std::span<const BYTE> answer = korvel::comm::GetReturnBytes(*command, 1);
    if (data != nullptr) data->assign(answer.begin(), answer.end());
    return true;
  }
};
