#pragma once
// The fake FTDI provider's controls, resolved from the very library the code under test loads (the fake's
// folder first on KORVEL_DRIVER_PATH). Constructing one forgets what an earlier test scripted.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/drivers/driver_library.h"
#include "testing/fake_ftdi/FakeFtdiControl.h"

namespace korvel::testing {

struct FakeFtdi {
  using Bytes = std::vector<std::uint8_t>;

  FakeFtdi() {
    EXPECT_TRUE(library.Load("ftd2xx.dll")) << library.GetErrorText();
    Reset = library.Resolve<FakeFtdi_Reset_Fn>("FakeFtdi_Reset");
    AddDevice = library.Resolve<FakeFtdi_AddDevice_Fn>("FakeFtdi_AddDevice");
    AddAnswer = library.Resolve<FakeFtdi_AddAnswer_Fn>("FakeFtdi_AddAnswer");
    QueueRx = library.Resolve<FakeFtdi_QueueRx_Fn>("FakeFtdi_QueueRx");
    TakeTx = library.Resolve<FakeFtdi_TakeTx_Fn>("FakeFtdi_TakeTx");
    SetEcho = library.Resolve<FakeFtdi_SetEcho_Fn>("FakeFtdi_SetEcho");
    FailAfter = library.Resolve<FakeFtdi_FailAfter_Fn>("FakeFtdi_FailAfter");
    FailFunction = library.Resolve<FakeFtdi_FailFunction_Fn>("FakeFtdi_FailFunction");
    FailCalls = library.Resolve<FakeFtdi_FailCalls_Fn>("FakeFtdi_FailCalls");
    CallsOf = library.Resolve<FakeFtdi_CallsOf_Fn>("FakeFtdi_CallsOf");
    CallCount = library.Resolve<FakeFtdi_CallCount_Fn>("FakeFtdi_CallCount");
    GetSetting = library.Resolve<FakeFtdi_GetSetting_Fn>("FakeFtdi_GetSetting");
    Reset();
  }

  // Every byte written to the device since the last call.
  Bytes Sent() {
    Bytes sent;
    Bytes chunk(4096);
    while (const DWORD count = TakeTx(chunk.data(), static_cast<DWORD>(chunk.size())))
      sent.insert(sent.end(), chunk.begin(), chunk.begin() + count);
    return sent;
  }
  // When exactly `request` is written, `answer` is queued for reading.
  void Answer(const Bytes& request, const Bytes& answer) {
    AddAnswer(request.data(), static_cast<DWORD>(request.size()), answer.data(), static_cast<DWORD>(answer.size()));
  }

  korvel::drivers::CDriverLibrary library;
  FakeFtdi_Reset_Fn* Reset = nullptr;
  FakeFtdi_AddDevice_Fn* AddDevice = nullptr;
  FakeFtdi_AddAnswer_Fn* AddAnswer = nullptr;
  FakeFtdi_QueueRx_Fn* QueueRx = nullptr;
  FakeFtdi_TakeTx_Fn* TakeTx = nullptr;
  FakeFtdi_SetEcho_Fn* SetEcho = nullptr;
  FakeFtdi_FailAfter_Fn* FailAfter = nullptr;
  FakeFtdi_FailFunction_Fn* FailFunction = nullptr;
  FakeFtdi_FailCalls_Fn* FailCalls = nullptr;
  FakeFtdi_CallsOf_Fn* CallsOf = nullptr;
  FakeFtdi_CallCount_Fn* CallCount = nullptr;
  FakeFtdi_GetSetting_Fn* GetSetting = nullptr;
};

}  // namespace korvel::testing
