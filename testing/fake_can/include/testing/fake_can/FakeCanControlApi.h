#pragma once
// The control interface that every fake CAN provider exports next to its vendor functions (function
// types; a resolved pointer is FakeCan_xxx_Fn*).
#include <cstdint>

#include "testing/fake_can/CanOpenNode.h"

extern "C" {
// Every function of the control interface, as the providers export it.
using FakeCan_Reset_Fn = void();
using FakeCan_SetOption_Fn = void(const char* name, long value);
using FakeCan_GetOption_Fn = long(const char* name, long fallback);
// The n-th vendor call from now fails (1: the next one); 0 switches the countdown off.
using FakeCan_FailCall_Fn = void(int n);
using FakeCan_CallCount_Fn = int();
using FakeCan_SentCount_Fn = int();
using FakeCan_GetSent_Fn = int(int index, korvel::testing::CanFrame* frame);
using FakeCan_Inject_Fn = void(const korvel::testing::CanFrame* frame);
// A frame for the receive queue right after the next frame sent (ahead of the node's answers).
using FakeCan_AddAnswer_Fn = void(const korvel::testing::CanFrame* frame);
using FakeCan_SetObject_Fn = void(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data,
                                  std::uint32_t length);
using FakeCan_GetObject_Fn = int(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* data, std::uint32_t capacity,
                                 std::uint32_t* length);
using FakeCan_NmtState_Fn = std::uint8_t();
using FakeCan_ChannelBitRate_Fn = std::uint32_t();
}
