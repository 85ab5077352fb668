#pragma once
// The road of the parameter exchange to a simulated controller served inside the bench's own process: the
// simulator's core on a copy of a simulation file, reached through the device DTM's communication model bound
// to a parent channel. The named-pipe driver talks only to a program it started itself, so the core serves a
// pipe of its own, a file in a simulation folder names that pipe, and the driver starts the relay program in
// the simulator's place, which hands every byte on to the core's pipe and back.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/core/DeviceTypeIdent.h"
#include "dtm/vantra/core/DtmVantraImpl.h"
#include "dtm/vantra/core/ExchangeCommunication.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "platform/com/atl.h"
#include "platform/system/pipe.h"
#include "simulator/core/CommandInterpreter.h"
#include "simulator/core/SimulationFile.h"
#include "simulator/core/Simulator.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/parent_channel/ParentChannel.h"

namespace korvel::bench {

inline std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline bool ReadExactly(int fd, std::uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, buffer + got, count - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The core in this process on a copy of `simulation` (the text of a simulation file) in a folder of its own.
class InProcessCore {
 public:
  InProcessCore(const std::string& name, const std::string& simulation) : name_(name) {
    folder_ = std::filesystem::temp_directory_path().string() + "/korvel-" + name + "-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder_);
    {
      std::ofstream copy(folder_ + "/Vantra.sim", std::ios::binary | std::ios::trunc);
      copy << simulation;
    }
    file_ = std::make_unique<korvel::simulator::CSimulationFile>(folder_ + "/Vantra.sim");
    korvel::simulator::SimulatedIdentity identity;
    opened_ = korvel::simulator::OpenSimulationFile(simulator_.Device(), *file_, u"en", identity);
  }
  ~InProcessCore() {
    simulator_.Shutdown();
    std::filesystem::remove_all(folder_);
  }
  InProcessCore(const InProcessCore&) = delete;
  InProcessCore& operator=(const InProcessCore&) = delete;

  bool Opened() const { return opened_; }
  const std::string& Folder() const { return folder_; }
  // The simulation folder for the relay: its one file names the core's pipe.
  std::string RelayFolder() const { return folder_ + "/simulation/"; }
  korvel::simulator::CSimulatedDevice& Device() { return simulator_.Device(); }

  // Serves the core on a pipe of its own and names that pipe in the relay's simulation folder.
  bool Serve() {
    const std::string pipe = "\\\\.\\pipe\\" + name_ + "-core-" + std::to_string(::getpid());
    if (simulator_.Start(pipe) != korvel::system::Status::Ok) return false;
    std::filesystem::create_directories(RelayFolder());
    std::ofstream named(RelayFolder() + "Vantra.sim", std::ios::binary | std::ios::trunc);
    named << pipe;
    return static_cast<bool>(named.flush());
  }

 private:
  std::string name_;
  std::string folder_;
  std::unique_ptr<korvel::simulator::CSimulationFile> file_;
  korvel::simulator::CSimulator simulator_;
  bool opened_ = false;
};

// The same core behind a pipe of its own, for raw V2 round trips beside the exchange's road.
class RawV2Pipe {
 public:
  RawV2Pipe(InProcessCore& core, const std::string& name) : transfer_(&core.Device()) {
    const std::string pipe = "\\\\.\\pipe\\" + name + "-" + std::to_string(::getpid());
    open_ = server_.Start(pipe, transfer_) == korvel::system::Status::Ok &&
            korvel::system::ConnectPipe(pipe, client_) == korvel::system::Status::Ok;
  }
  ~RawV2Pipe() { server_.Stop(); }
  RawV2Pipe(const RawV2Pipe&) = delete;
  RawV2Pipe& operator=(const RawV2Pipe&) = delete;

  bool Open() const { return open_; }
  // Sends `request` and reads an answer of `answerSize` bytes (at most 600).
  bool RoundTrip(const std::vector<std::uint8_t>& request, std::size_t answerSize) {
    return answerSize <= sizeof(answer_) &&
           ::write(client_.Fd(), request.data(), request.size()) == static_cast<ssize_t>(request.size()) &&
           ReadExactly(client_.Fd(), answer_, answerSize);
  }

 private:
  korvel::simulator::CTransferState transfer_;
  korvel::system::PipeConnection client_;
  korvel::simulator::CPipeServer server_;
  bool open_ = false;
  std::uint8_t answer_[600] = {};
};

// The device DTM bound to a parent channel whose IPC port reaches the core; its communication model as the
// exchange sees it, and a parameter device over that model.
class ExchangeRoad {
 public:
  ExchangeRoad() = default;
  ExchangeRoad(const ExchangeRoad&) = delete;
  ExchangeRoad& operator=(const ExchangeRoad&) = delete;

  // `pipeRelay` is the relay program the driver starts in the simulator's place.
  bool Open(InProcessCore& core, const char* pipeRelay) {
    if (!core.Serve()) return false;
    channel_ = korvel::testing::CParentChannel::Create();
    if (!channel_->OpenSimulator(core.RelayFolder(), pipeRelay)) return false;
    if (!impl_.InitNewDataSet() || !impl_.Environment(u"Dtm1", project_.GetContainer())) return false;
    CDtmDeviceType deviceType;
    korvel::dtm_vantra::FillDeviceType(deviceType);
    BSTR init = nullptr;
    if (!deviceType.GetInitXml(&init)) return false;
    const bool created = impl_.InitNew(init);
    SysFreeString(init);
    if (!created || !impl_.Config(nullptr) || !impl_.SetCommunication(static_cast<IPrivateCommunication*>(channel_))) {
      return false;
    }
    adapter_ = std::make_unique<CExchangeCommunicationAdapter>(*impl_.GetVantraDeviceType());
    wrapper_.SetCommunicationModel(adapter_.get());
    device_.SetCommunicationWrapper(&wrapper_);
    device_.SetReportHandling(&report_);
    device_.SetPause([](std::uint32_t) {});
    return true;
  }
  ~ExchangeRoad() {
    impl_.ReleaseCommunication();
    if (channel_ != nullptr) {
      channel_->CloseAll();
      static_cast<IPrivateCommunication*>(channel_)->Release();
    }
  }
  CVantraParameterDevice& Device() { return device_; }
  CDtmVantraDeviceTypeImpl* DeviceType() const { return impl_.GetVantraDeviceType(); }
  CDtmVantraImpl& Impl() { return impl_; }
  CExportImportCommunicationWrapper& Wrapper() { return wrapper_; }
  IExportImportCommunicationModel* Model() { return adapter_.get(); }
  // The commands the parent channel ran so far.
  int Commands() const { return channel_ != nullptr ? channel_->ExecuteCount() : 0; }

 private:
  korvel::testing::CParentChannel* channel_ = nullptr;
  fdt_test::CFakeProject project_;
  CDtmVantraImpl impl_;
  std::unique_ptr<CExchangeCommunicationAdapter> adapter_;
  CExportImportCommunicationWrapper wrapper_;
  CParameterExportImportReportHandling report_;
  CVantraParameterDevice device_;
};

}  // namespace korvel::bench
