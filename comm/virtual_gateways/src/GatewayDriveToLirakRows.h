#pragma once
// The dispatch rows both drive gateways on the first Lirak generation carry: the same handlers
// (GatewayDriveToLirakHandlers.h) under each gateway's own ids. A table defines KORVEL_ROW(id, handler)
// and expands the two lists around its own rows, in ascending id order.

// The device services; DRIVE 2 disables on the safe state and needs the manager to store or restore.
// clang-format off
#define KORVEL_LIRAK_DRIVE_DEVICE_ROWS(safeState, store, restore) \
  KORVEL_ROW(kVcsResetDevice, ResetDevice),                 \
  KORVEL_ROW(kVcsClearDeviceErrors, ClearFault),            \
  KORVEL_ROW(kVcsGetNbOfDeviceErrors, GetNbOfDeviceErrors), \
  KORVEL_ROW(kVcsGetDeviceErrorCode, GetDeviceErrorCode),   \
  KORVEL_ROW(kVcsGotoSafeState, safeState),                 \
  KORVEL_ROW(kVcsWaitForDeviceRestart, WaitForReboot),      \
  KORVEL_ROW(kVcsGetVersion, GetVersion),                   \
  KORVEL_ROW(kVcsGetDeviceType, GetDeviceType),             \
  KORVEL_ROW(kVcsStoreParameters, store),                   \
  KORVEL_ROW(kVcsRestoreParameters, restore),               \
  KORVEL_ROW(kVcsGetObject, GetObject),                     \
  KORVEL_ROW(kVcsSetObject, SetObject),                     \
  KORVEL_ROW(kVcsRestore, restore),                         \
  KORVEL_ROW(kVcsStore, store),                             \
  KORVEL_ROW(kVcsRequestCANFrame, RequestCANFrame),         \
  KORVEL_ROW(kVcsSendCANFrame, SendCANFrame),               \
  KORVEL_ROW(kVcsReadCANFrame, ReadCANFrame),               \
  KORVEL_ROW(kVcsSendNMTService, SendNMTService),           \
  KORVEL_ROW(kVcsSendLSSFrame, SendLSSFrame),               \
  KORVEL_ROW(kVcsReadLSSFrame, ReadLSSFrame),
// clang-format on

// The drive commands from the regulator gains on; `P` is the prefix of the gateway's ids (kVcsDrive,
// kVcsDrive2).
// clang-format off
#define KORVEL_LIRAK_DRIVE_ROWS(P) \
  KORVEL_ROW(P##SetPositionRegulatorGain, RunList<lirak_lists::configuration::kSetPositionRegulatorGain>),                          \
  KORVEL_ROW(P##GetPositionRegulatorGain, RunList<lirak_lists::configuration::kGetPositionRegulatorGain>),                          \
  KORVEL_ROW(P##SetPositionRegulatorFeedForward, RunList<lirak_lists::configuration::kSetPositionRegulatorFeedForward>),            \
  KORVEL_ROW(P##GetPositionRegulatorFeedForward, RunList<lirak_lists::configuration::kGetPositionRegulatorFeedForward>),            \
  KORVEL_ROW(P##SetVelocityRegulatorGain, RunList<lirak_lists::configuration::kSetVelocityRegulatorGain>),                          \
  KORVEL_ROW(P##GetVelocityRegulatorGain, RunList<lirak_lists::configuration::kGetVelocityRegulatorGain>),                          \
  KORVEL_ROW(P##SetCurrentRegulatorGain, RunList<lirak_lists::configuration::kSetCurrentRegulatorGain>),                            \
  KORVEL_ROW(P##GetCurrentRegulatorGain, RunList<lirak_lists::configuration::kGetCurrentRegulatorGain>),                            \
  KORVEL_ROW(P##SetMaxFollowingError, SetMaxFollowingError),                                  \
  KORVEL_ROW(P##GetMaxFollowingError, GetMaxFollowingError),                                  \
  KORVEL_ROW(P##SetMaxProfileVelocity, SetMaxProfileVelocity),                                \
  KORVEL_ROW(P##GetMaxProfileVelocity, GetMaxProfileVelocity),                                \
  KORVEL_ROW(P##GetMotorParameter, RunList<lirak_lists::configuration::kGetMotorParameter>),                                        \
  KORVEL_ROW(P##SetMotorParameter, RunList<lirak_lists::configuration::kSetMotorParameter>),                                        \
  KORVEL_ROW(P##SetMotorType, RunList<lirak_lists::configuration::kSetMotorType>),                                                  \
  KORVEL_ROW(P##GetMotorType, RunList<lirak_lists::configuration::kGetMotorType>),                                                  \
  KORVEL_ROW(P##SetDcMotorParameter, RunList<lirak_lists::configuration::kSetDcMotorParameter>),                                    \
  KORVEL_ROW(P##GetDcMotorParameter, RunList<lirak_lists::configuration::kGetDcMotorParameter>),                                    \
  KORVEL_ROW(P##SetEcMotorParameter, RunList<lirak_lists::configuration::kSetEcMotorParameter>),                                    \
  KORVEL_ROW(P##GetEcMotorParameter, RunList<lirak_lists::configuration::kGetEcMotorParameter>),                                    \
  KORVEL_ROW(P##SetEncoderParameter, RunList<lirak_lists::configuration::kSetEncoderParameter>),                                    \
  KORVEL_ROW(P##GetEncoderParameter, RunList<lirak_lists::configuration::kGetEncoderParameter>),                                    \
  KORVEL_ROW(P##SetSensorType, RunList<lirak_lists::configuration::kSetSensorType>),                                                \
  KORVEL_ROW(P##GetSensorType, RunList<lirak_lists::configuration::kGetSensorType>),                                                \
  KORVEL_ROW(P##SetIncEncoderParameter, RunList<lirak_lists::configuration::kSetIncEncoderParameter>),                              \
  KORVEL_ROW(P##GetIncEncoderParameter, RunList<lirak_lists::configuration::kGetIncEncoderParameter>),                              \
  KORVEL_ROW(P##SetEncoderPolarity, RunList<lirak_lists::configuration::kSetEncoderPolarity>), /* SetEncoderParameter (polarity) */ \
  KORVEL_ROW(P##GetEncoderPolarity, RunList<lirak_lists::configuration::kGetEncoderPolarity>), /* GetEncoderParameter (polarity) */ \
  KORVEL_ROW(P##GetCurrentMust, GetCurrentMust),                                              \
  KORVEL_ROW(P##SetCurrentMust, SetCurrentMust),                                              \
  KORVEL_ROW(P##FindHome, FindHome),                                                          \
  KORVEL_ROW(P##GetHomingParameter, GetHomingParameter),                                      \
  KORVEL_ROW(P##SetHomingParameter, SetHomingParameter),                                      \
  KORVEL_ROW(P##StopHoming, StopHoming),                                                      \
  KORVEL_ROW(P##DefinePosition, DefinePosition),                                              \
  KORVEL_ROW(P##GetHomingState, GetHomingState),                                              \
  KORVEL_ROW(P##DigitalInputConfiguration, DigitalInputConfiguration),                        \
  KORVEL_ROW(P##DigitalOutputConfiguration, DigitalOutputConfiguration),                      \
  KORVEL_ROW(P##GetAllDigitalInputs, GetAllDigitalInputs),                                    \
  KORVEL_ROW(P##GetAllDigitalOutputs, GetAllDigitalOutputs),                                  \
  KORVEL_ROW(P##GetAnalogInput, GetAnalogInput),                                              \
  KORVEL_ROW(P##SetAllDigitalOutputs, SetAllDigitalOutputs),                                  \
  KORVEL_ROW(P##SetPositionMarkerParameter, SetPositionMarkerParameter),                      \
  KORVEL_ROW(P##GetPositionMarkerParameter, GetPositionMarkerParameter),                      \
  KORVEL_ROW(P##ActivatePositionMarker, ActivatePositionMarker),                              \
  KORVEL_ROW(P##DeactivatePositionMarker, DeactivatePositionMarker),                          \
  KORVEL_ROW(P##ReadPositionMarkerCounter, ReadPositionMarkerCounter),                        \
  KORVEL_ROW(P##ReadPositionMarkerCapturedPosition, ReadPositionMarkerCapturedPosition),      \
  KORVEL_ROW(P##ResetPositionMarkerCounter, ResetPositionMarkerCounter),                      \
  KORVEL_ROW(P##GetCurrentIs, GetCurrentIs),                                                  \
  KORVEL_ROW(P##GetMovementState, GetMovementState),                                          \
  KORVEL_ROW(P##GetPositionIs, GetPositionIs),                                                \
  KORVEL_ROW(P##GetVelocityIs, GetVelocityIs),                                                \
  KORVEL_ROW(P##GetVelocityIsAveraged, GetVelocityIsAveraged),                                \
  KORVEL_ROW(P##GetCurrentIsAveraged, GetCurrentIsAveraged),                                  \
  KORVEL_ROW(P##GetPositionMust, GetPositionMust),                                            \
  KORVEL_ROW(P##SetPositionMust, SetPositionMust),                                            \
  KORVEL_ROW(P##GetPositionProfile, GetPositionProfile),                                      \
  KORVEL_ROW(P##GetTargetPosition, GetTargetPosition),                                        \
  KORVEL_ROW(P##HaltPositionMovement, HaltMovement),                                          \
  KORVEL_ROW(P##MoveToPosition, MoveToPosition),                                              \
  KORVEL_ROW(P##SetPositionProfile, SetPositionProfile),                                      \
  KORVEL_ROW(P##EnablePositionWindow, EnablePositionWindow),                                  \
  KORVEL_ROW(P##DisablePositionWindow, DisablePositionWindow),                                \
  KORVEL_ROW(P##GetTargetVelocity, GetTargetVelocity),                                        \
  KORVEL_ROW(P##GetVelocityProfile, GetVelocityProfile),                                      \
  KORVEL_ROW(P##HaltVelocityMovement, HaltMovement),                                          \
  KORVEL_ROW(P##MoveWithVelocity, MoveWithVelocity),                                          \
  KORVEL_ROW(P##SetVelocityProfile, SetVelocityProfile),                                      \
  KORVEL_ROW(P##ClearFault, ClearFault),                                                      \
  KORVEL_ROW(P##GetDisableState, GetDisableState),                                            \
  KORVEL_ROW(P##GetEnableState, GetEnableState),                                              \
  KORVEL_ROW(P##GetFaultState, GetFaultState),                                                \
  KORVEL_ROW(P##GetOperationMode, GetOperationMode),                                          \
  KORVEL_ROW(P##GetQuickStopState, GetQuickStopState),                                        \
  KORVEL_ROW(P##SetDisableState, SetDisableState),                                            \
  KORVEL_ROW(P##SetEnableState, SetEnableState),                                              \
  KORVEL_ROW(P##SetOperationMode, SetOperationMode),                                          \
  KORVEL_ROW(P##SetQuickStopState, SetQuickStopState),                                        \
  KORVEL_ROW(P##GetVelocityMust, GetVelocityMust),                                            \
  KORVEL_ROW(P##SetVelocityMust, SetVelocityMust),                                            \
  KORVEL_ROW(P##GetBaseSectorVersion, GetBaseSectorVersion),                                  \
  KORVEL_ROW(P##GetSerialNumber, GetSerialNumber),
// clang-format on
