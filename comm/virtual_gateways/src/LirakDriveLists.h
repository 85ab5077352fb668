#pragma once
// The object access lists both Lirak generations' drives answer alike: the gains of the three control
// loops, the motor data and the position sensor, and the data recorder's set-up. Values pass in the units
// of the controller's objects.
#include "ObjectSteps.h"

namespace korvel::comm::lirak_lists {

using namespace object_steps;

namespace configuration {

inline constexpr WORD kCurrentRegulator = 0x60F6;
inline constexpr WORD kVelocityRegulator = 0x60F9;
inline constexpr WORD kPositionRegulator = 0x60FB;
inline constexpr WORD kMotorType = 0x6402;
inline constexpr WORD kMotorData = 0x6410;
inline constexpr WORD kSensor = 0x2210;
// The sensor polarity word 0x2210/4 holds one bit per sensor kind; a command changes its own bit only and
// writes the rest of the word back as it read it.
inline constexpr BYTE kPolarity = 4;
inline constexpr WORD kIncEncoderInverted = 0x0001;
inline constexpr WORD kEncoderInverted = 0x0002;

inline constexpr Step kSetPositionRegulatorGain[] = {
    Write(kPositionRegulator, 1, 2, 0), Write(kPositionRegulator, 2, 2, 1), Write(kPositionRegulator, 3, 2, 2)};
inline constexpr Step kGetPositionRegulatorGain[] = {
    Read(kPositionRegulator, 1, 2, 0), Read(kPositionRegulator, 2, 2, 1), Read(kPositionRegulator, 3, 2, 2)};
inline constexpr Step kSetPositionRegulatorFeedForward[] = {Write(kPositionRegulator, 4, 2, 0),
                                                            Write(kPositionRegulator, 5, 2, 1)};
inline constexpr Step kGetPositionRegulatorFeedForward[] = {Read(kPositionRegulator, 4, 2, 0),
                                                            Read(kPositionRegulator, 5, 2, 1)};
inline constexpr Step kSetVelocityRegulatorGain[] = {Write(kVelocityRegulator, 1, 2, 0),
                                                     Write(kVelocityRegulator, 2, 2, 1)};
inline constexpr Step kGetVelocityRegulatorGain[] = {Read(kVelocityRegulator, 1, 2, 0),
                                                     Read(kVelocityRegulator, 2, 2, 1)};
inline constexpr Step kSetCurrentRegulatorGain[] = {Write(kCurrentRegulator, 1, 2, 0),
                                                    Write(kCurrentRegulator, 2, 2, 1)};
inline constexpr Step kGetCurrentRegulatorGain[] = {Read(kCurrentRegulator, 1, 2, 0), Read(kCurrentRegulator, 2, 2, 1)};

// The general motor commands carry the pole pairs before the thermal time constant, the EC ones after it.
inline constexpr Step kGetMotorParameter[] = {Read(kMotorType, 0, 2, 0), Read(kMotorData, 1, 2, 1),
                                              Read(kMotorData, 2, 2, 2), Read(kMotorData, 3, 1, 3),
                                              Read(kMotorData, 5, 2, 4)};
inline constexpr Step kSetMotorParameter[] = {Write(kMotorType, 0, 2, 0), Write(kMotorData, 1, 2, 1),
                                              Write(kMotorData, 2, 2, 2), Write(kMotorData, 3, 1, 3),
                                              Write(kMotorData, 5, 2, 4)};
inline constexpr Step kSetMotorType[] = {Write(kMotorType, 0, 2, 0)};
inline constexpr Step kGetMotorType[] = {Read(kMotorType, 0, 2, 0)};
inline constexpr Step kSetDcMotorParameter[] = {Write(kMotorData, 1, 2, 0), Write(kMotorData, 2, 2, 1),
                                                Write(kMotorData, 5, 2, 2)};
inline constexpr Step kGetDcMotorParameter[] = {Read(kMotorData, 1, 2, 0), Read(kMotorData, 2, 2, 1),
                                                Read(kMotorData, 5, 2, 2)};
inline constexpr Step kSetEcMotorParameter[] = {Write(kMotorData, 1, 2, 0), Write(kMotorData, 2, 2, 1),
                                                Write(kMotorData, 5, 2, 2), Write(kMotorData, 3, 1, 3)};
inline constexpr Step kGetEcMotorParameter[] = {Read(kMotorData, 1, 2, 0), Read(kMotorData, 2, 2, 1),
                                                Read(kMotorData, 5, 2, 2), Read(kMotorData, 3, 1, 3)};

// Sub-index 1 holds the pulse count: 16 bits for the plain encoder commands, 32 for the incremental ones.
inline constexpr Step kSetEncoderParameter[] = {Write(kSensor, 1, 2, 0), Write(kSensor, 2, 2, 1)};
inline constexpr Step kGetEncoderParameter[] = {Read(kSensor, 1, 2, 0), Read(kSensor, 2, 2, 1)};
inline constexpr Step kSetSensorType[] = {Write(kSensor, 2, 2, 0)};
inline constexpr Step kGetSensorType[] = {Read(kSensor, 2, 2, 0)};
inline constexpr Step kSetIncEncoderParameter[] = {Write(kSensor, 1, 4, 0),
                                                   SetBit(kSensor, kPolarity, kIncEncoderInverted, 1)};
inline constexpr Step kGetIncEncoderParameter[] = {Read(kSensor, 1, 4, 0),
                                                   GetBit(kSensor, kPolarity, kIncEncoderInverted, 1)};
inline constexpr Step kSetEncoderPolarity[] = {SetBit(kSensor, kPolarity, kEncoderInverted, 0)};
inline constexpr Step kGetEncoderPolarity[] = {GetBit(kSensor, kPolarity, kEncoderInverted, 0)};

}  // namespace configuration

namespace recorder {

inline constexpr WORD kControl = 0x2010;  // 0x0001 start, 0x0002 force trigger
inline constexpr WORD kTrigger = 0x2011;  // one bit per trigger type 1, 2, 4, 8 (bits 0 to 3)
inline constexpr WORD kActiveChannel = 0x2014;
inline constexpr WORD kChannelIndex = 0x2015;
inline constexpr WORD kChannelSubIndex = 0x2016;
inline constexpr WORD kStatus = 0x2017;  // bit 0 running, bit 1 triggered
inline constexpr WORD kVectorSize = 0x2018;
inline constexpr WORD kRecordedSamples = 0x2019;
inline constexpr WORD kStartOffset = 0x201A;
inline constexpr WORD kBuffer = 0x201B;

inline constexpr Step kSetRecorderParameter[] = {Write(0x2012, 0, 2, 0), Write(0x2013, 0, 2, 1)};
inline constexpr Step kGetRecorderParameter[] = {Read(0x2012, 0, 2, 0), Read(0x2013, 0, 2, 1)};
inline constexpr Step kDisableAllTrigger[] = {ForceBit(kTrigger, 0, 0x000F, false),
                                              ForceBit(kControl, 0, 0x0002, false)};
// Parameters: channel (0), object index (1), object sub-index (2); the object size (3) is the controller's.
inline constexpr Step kActivateChannel[] = {At(Write(kChannelIndex, 0, 2, 1), 0),
                                            At(Write(kChannelSubIndex, 0, 2, 2), 0), Write(kActiveChannel, 0, 2, 0)};
inline constexpr Step kDeactivateAllChannels[] = {
    WriteFixed(kActiveChannel, 0, 2, 0),   WriteFixed(kChannelIndex, 1, 2, 0),
    WriteFixed(kChannelSubIndex, 1, 2, 0), WriteFixed(kChannelIndex, 2, 2, 0),
    WriteFixed(kChannelSubIndex, 2, 2, 0), WriteFixed(kChannelIndex, 3, 2, 0),
    WriteFixed(kChannelSubIndex, 3, 2, 0), WriteFixed(kChannelIndex, 4, 2, 0),
    WriteFixed(kChannelSubIndex, 4, 2, 0)};
inline constexpr Step kStartRecorder[] = {WriteFixed(kControl, 0, 2, 0x0001)};
inline constexpr Step kForceTrigger[] = {WriteFixed(kControl, 0, 2, 0x0002)};
inline constexpr Step kIsRecorderRunning[] = {GetBit(kStatus, 0, 0x0001, 0)};
inline constexpr Step kIsRecorderTriggered[] = {GetBit(kStatus, 0, 0x0002, 0)};

}  // namespace recorder

// The digital and analog inputs and outputs and the position marker the drives of Lirak and Lirak3 answer
// alike. Each pin is given a function number and each function keeps one bit in several 16-bit words, so
// a configuration writes the pin's function and then sets or clears that function's bit in each word; a
// pin number is used as a sub-index by its low byte.
namespace io {

inline constexpr WORD kInputFunction = 0x2070;
inline constexpr WORD kInputWords = 0x2071;  // 1 state, 2 mask, 3 polarity, 4 execution mask
inline constexpr WORD kMarker = 0x2074;
inline constexpr WORD kOutputWords = 0x2078;  // 1 state, 2 mask, 3 polarity
inline constexpr WORD kOutputFunction = 0x2079;
inline constexpr WORD kAnalogValue = 0x207C;
// The position marker is input function 3: bit 3 of the input words.
inline constexpr WORD kMarkerFunction = 3;
inline constexpr WORD kMarkerBit = 0x0008;

// Parameters: pin (0), function number (1), then the flags (2 to 4).
inline constexpr Step kDigitalInputConfiguration[] = {
    At(Write(kInputFunction, 0, 2, 1), 0), NumberedBit(kInputWords, 2, 1, 2), NumberedBit(kInputWords, 3, 1, 3),
    NumberedBit(kInputWords, 4, 1, 4)};
inline constexpr Step kDigitalOutputConfiguration[] = {
    At(Write(kOutputFunction, 0, 2, 1), 0), NumberedBit(kOutputWords, 1, 1, 2), NumberedBit(kOutputWords, 2, 1, 3),
    NumberedBit(kOutputWords, 3, 1, 4)};
inline constexpr Step kGetAllDigitalInputs[] = {Read(kInputWords, 1, 2, 0)};
inline constexpr Step kGetAllDigitalOutputs[] = {Read(kOutputWords, 1, 2, 0)};
inline constexpr Step kGetAnalogInput[] = {At(Read(kAnalogValue, 0, 2, 0), 0)};
inline constexpr Step kSetAllDigitalOutputs[] = {Write(kOutputWords, 1, 2, 0)};
// The marker's number (parameter 0) is not used: the controller has one.
inline constexpr Step kSetPositionMarkerParameter[] = {Write(kMarker, 2, 1, 1), Write(kMarker, 3, 1, 2)};
inline constexpr Step kGetPositionMarkerParameter[] = {Read(kMarker, 2, 1, 0), Read(kMarker, 3, 1, 1)};
inline constexpr Step kActivatePositionMarker[] = {
    At(WriteFixed(kInputFunction, 0, 2, kMarkerFunction), 0), ForceBit(kInputWords, 2, kMarkerBit, true),
    SetBit(kInputWords, 3, kMarkerBit, 1), ForceBit(kInputWords, 4, kMarkerBit, true)};
// The polarity and execution mask stay as they are.
inline constexpr Step kDeactivatePositionMarker[] = {GiveBack(kInputFunction, 0),
                                                     ForceBit(kInputWords, 2, kMarkerBit, false)};
inline constexpr Step kReadPositionMarkerCounter[] = {Read(kMarker, 4, 2, 0)};
inline constexpr Step kResetPositionMarkerCounter[] = {WriteFixed(kMarker, 4, 2, 0)};

}  // namespace io

}  // namespace korvel::comm::lirak_lists
