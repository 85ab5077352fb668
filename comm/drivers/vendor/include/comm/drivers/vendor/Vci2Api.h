#pragma once
// The interface of the IXXAT VCI V2 library ("Vci11un6.dll") as the VCI V2 handle uses it: our own
// declarations, written from what the handle needs. A call succeeds when it answers VCI_OK (1); the
// calls that return a handle, a count or a number of objects answer a negative value on failure.
#include "comm/drivers/vendor/CanApiExport.h"
#include "platform/text/wintypes.h"

inline constexpr int VCI_OK = 1;

// Queue types of VCI_ConfigQueue and the receive assignment of VCI_AssignRxQueObj.
inline constexpr BYTE VCI_TX_QUE = 0;
inline constexpr BYTE VCI_RX_QUE = 1;
inline constexpr BYTE VCI_ACCEPT = 1;

// CAN status bits after which the controller is restarted.
inline constexpr BYTE VCI_CAN_STS_BUS_OFF = 0x20;
inline constexpr BYTE VCI_CAN_STS_OVERRUN = 0x80;

// Format byte of a queue object: data length code in the low four bits, remote frame in bit 4.
inline constexpr BYTE VCI_FORMAT_DLC_MASK = 0x0F;
inline constexpr BYTE VCI_FORMAT_RTR = 0x10;

struct VCI_BOARD_INFO {
  WORD hw_version;
  WORD fw_version;
  WORD dd_version;
  WORD sw_version;
  BYTE can_num;  // number of CAN controllers of the board
  BYTE reserved[7];
  char board_name[32];
};

struct VCI_BRD_STS {
  BYTE sts;
  BYTE cpu_load;
  WORD reserved;
};

struct VCI_CAN_STS {
  BYTE sts;
  BYTE bus_load;
  WORD reserved;
};

struct VCI_CAN_OBJ {
  DWORD time_stamp;
  DWORD id;
  BYTE format;
  BYTE reserved;
  BYTE a_data[8];
  WORD reserved2;
};

using VCI2_PrepareBoard_Fn = int(const WCHAR* boardType, WORD boardIndex, char* errorText, WORD errorTextSize,
                                 void* interruptCallback, void* receiveCallback, void* exceptionCallback);
using VCI_CancelBoard_Fn = int(WORD board);
using VCI_AssignRxQueObj_Fn = int(WORD board, WORD queue, BYTE mode, DWORD id, DWORD mask);
using VCI_ConfigQueue_Fn = int(WORD board, BYTE can, BYTE type, WORD size, WORD limit, WORD timeout,
                               WORD timestampResolution, WORD* queue);
using VCI_InitCan_Fn = int(WORD board, BYTE can, BYTE btr0, BYTE btr1, BYTE mode);
using VCI_ReadBoardInfo_Fn = int(WORD board, VCI_BOARD_INFO* info);
using VCI_ReadBoardStatus_Fn = int(WORD board, VCI_BRD_STS* status);
using VCI_ReadCanStatus_Fn = int(WORD board, BYTE can, VCI_CAN_STS* status);
using VCI_ReadQueObj_Fn = int(WORD board, WORD queue, WORD count, VCI_CAN_OBJ* objects);
using VCI_ReadQueStatus_Fn = int(WORD board, WORD queue);
using VCI_ResetBoard_Fn = int(WORD board);
using VCI_ResetCan_Fn = int(WORD board, BYTE can);
using VCI_SetAccMask_Fn = int(WORD board, BYTE can, DWORD code, DWORD mask);
using VCI_StartCan_Fn = int(WORD board, BYTE can);
using VCI_TransmitObj_Fn = int(WORD board, WORD queue, DWORD id, BYTE length, BYTE* data);
using VCI_RequestObj_Fn = int(WORD board, WORD queue, DWORD id, BYTE length);
