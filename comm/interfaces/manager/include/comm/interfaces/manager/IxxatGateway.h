#pragma once
// What the gateways of the IXXAT boards (VCI V2 and V3) share. `Handle` is the VCI handle of the version
// and `Record` its device record class, which selects the records of that version in the enumeration.
#include <mutex>
#include <vector>

#include "comm/interfaces/manager/CanGateway.h"

template <typename Handle, typename Record>
class CIxxatGateway : public korvel::comm::CCanGateway {
 public:
  bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override {
    m_pHandling = dynamic_cast<CIxxatDeviceInfoHandling*>(handling);
    return true;
  }
  bool UpdatePortNames() override {
    if (m_pHandling == nullptr) return false;
    const Record templ;
    korvel::comm::NameList names;
    if (!m_pHandling->GetPortNameSelection(&templ, m_sOwnerInterfaceName, &names)) return false;
    return AddPortNames(names);
  }
  // The board of the device record named `name`: none known is no error.
  bool OpenInterface(CStdStr<WCHAR> name, CErrorInfo* error) override {
    return SelectBoardOf(name) || WriteError(error, m_dSelectError);
  }
  bool CloseInterface(CErrorInfo* error) override {
    return m_Handle.ReleaseBoard() || WriteError(error, korvel::comm::kErrorClosingInterface);
  }
  bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override {
    // A port's gateway is a copy made before the interface selected its board: it selects the board of
    // its interface itself, and the channel opens at the rate in force.
    SelectBoardOf(m_sOwnerInterfaceName);
    m_Handle.SetBaudRate(m_dCurrentBaudrate, m_dCurrentTimeout);
    return m_Handle.Open(portName) || WriteError(error, korvel::comm::kErrorOpeningPort);
  }
  bool IsPortNameValid(CStdStr<WCHAR> portName) override { return IsChannelNameListed(portName); }
  bool UpdateDeviceList(void* names) override {
    static std::mutex enumeration;  // one per VCI version for the whole process
    std::lock_guard<std::mutex> lock(enumeration);
    std::vector<std::unique_ptr<Record>> found;
    if (!m_Handle.EnumerateBoards(found) || m_pHandling == nullptr) return false;
    CIxxatDeviceInfoHandling::RecordList records;
    for (auto& record : found) records.emplace_back(record.release());
    if (!m_pHandling->UpdateDeviceInfos(records)) return false;
    const Record templ;
    return m_pHandling->GetDeviceNameSelection(&templ, static_cast<korvel::comm::NameList*>(names));
  }

  bool IsLibraryLoaded() const override { return m_Handle.IsLibraryAvailable(); }
  Handle& GetDriverHandle() { return m_Handle; }

 protected:
  explicit CIxxatGateway(std::uint32_t selectError)
      : CCanGateway({korvel::comm::kErrorTransmittingCan, korvel::comm::kErrorReceivingCan}, false),
        m_dSelectError(selectError) {
    m_Baudrates.assign(std::begin(korvel::comm::kIxxatVectorRates), std::end(korvel::comm::kIxxatVectorRates));
  }
  // A clone finds its interface's hardware through the same enumeration.
  void CloneInto(CGateway& copy) const override {
    if (&copy == this) return;
    CCanGateway::CloneInto(copy);
    static_cast<CIxxatGateway&>(copy).m_pHandling = m_pHandling;
  }
  bool SendFrame(bool, DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length) override {
    return m_Handle.Write(id, remote, dlc, data, length);
  }
  bool ReceiveFrame(bool, bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote,
                    BYTE* dlc, BYTE** data, DWORD* length) override {
    return filtered ? m_Handle.ReadFiltered(wantedId, wantedRemote, timeoutMs, id, remote, dlc, data, length)
                    : m_Handle.Read(timeoutMs, id, remote, dlc, data, length);
  }
  // Selects the board of the record named `name` on this gateway's handle; true when none is known.
  bool SelectBoardOf(const CStdStr<WCHAR>& name) {
    if (m_pHandling == nullptr) return true;
    const Record templ;
    const auto* record = dynamic_cast<const Record*>(m_pHandling->FindDeviceInfo(&templ, name));
    return record == nullptr || m_Handle.SelectBoard(record);
  }

  Handle m_Handle;
  CIxxatDeviceInfoHandling* m_pHandling = nullptr;
  std::uint32_t m_dSelectError;
};
