#pragma once
// The control functions of the fake FTDI provider, resolved from the very library the handles load.
#include <gtest/gtest.h>

#include "platform/drivers/driver_library.h"
#include "testing/fake_ftdi/FakeFtdiControl.h"

struct FakeFtdi {
  FakeFtdi() {
    EXPECT_TRUE(library.Load("ftd2xx.dll")) << library.GetErrorText();
    Reset = library.Resolve<FakeFtdi_Reset_Fn>("FakeFtdi_Reset");
    AddDevice = library.Resolve<FakeFtdi_AddDevice_Fn>("FakeFtdi_AddDevice");
    QueueRx = library.Resolve<FakeFtdi_QueueRx_Fn>("FakeFtdi_QueueRx");
    TakeTx = library.Resolve<FakeFtdi_TakeTx_Fn>("FakeFtdi_TakeTx");
    FailAfter = library.Resolve<FakeFtdi_FailAfter_Fn>("FakeFtdi_FailAfter");
    FailFunction = library.Resolve<FakeFtdi_FailFunction_Fn>("FakeFtdi_FailFunction");
    CallCount = library.Resolve<FakeFtdi_CallCount_Fn>("FakeFtdi_CallCount");
    GetSetting = library.Resolve<FakeFtdi_GetSetting_Fn>("FakeFtdi_GetSetting");
    SetEcho = library.Resolve<FakeFtdi_SetEcho_Fn>("FakeFtdi_SetEcho");
    Reset();
  }
  korvel::drivers::CDriverLibrary library;
  FakeFtdi_Reset_Fn* Reset = nullptr;
  FakeFtdi_AddDevice_Fn* AddDevice = nullptr;
  FakeFtdi_QueueRx_Fn* QueueRx = nullptr;
  FakeFtdi_TakeTx_Fn* TakeTx = nullptr;
  FakeFtdi_FailAfter_Fn* FailAfter = nullptr;
  FakeFtdi_FailFunction_Fn* FailFunction = nullptr;
  FakeFtdi_CallCount_Fn* CallCount = nullptr;
  FakeFtdi_GetSetting_Fn* GetSetting = nullptr;
  FakeFtdi_SetEcho_Fn* SetEcho = nullptr;
};
