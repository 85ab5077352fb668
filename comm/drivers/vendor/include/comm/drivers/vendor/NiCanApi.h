#pragma once
// The interface of the NI-CAN driver library ("NiCan.dll") as the NI-CAN handle uses it: our own
// declarations, written from what the handle needs. Every function answers a status: 0 success, a
// positive value a warning, a negative value an error.
#include "comm/drivers/vendor/CanApiExport.h"
#include "platform/text/wintypes.h"

using NCTYPE_STATUS = LONG;
using NCTYPE_OBJH = DWORD;
using NCTYPE_ATTRID = DWORD;
using NCTYPE_OPCODE = DWORD;
using NCTYPE_STATE = DWORD;

inline constexpr NCTYPE_STATUS NC_SUCCESS = 0;

// Attributes of the hardware information (ncGetHardwareInfo) and of objects (ncConfig, ncGetAttribute,
// ncSetAttribute).
inline constexpr NCTYPE_ATTRID NC_ATTR_NUM_CARDS = 0x80020002;
inline constexpr NCTYPE_ATTRID NC_ATTR_HW_FORMFACTOR = 0x80020004;
inline constexpr NCTYPE_ATTRID NC_ATTR_NUM_PORTS = 0x80020006;
inline constexpr NCTYPE_ATTRID NC_ATTR_TRANSCEIVER = 0x80020007;  // card: its kind; object: the selection
inline constexpr NCTYPE_ATTRID NC_ATTR_INTERFACE_NUM = 0x80020008;
inline constexpr NCTYPE_ATTRID NC_ATTR_BAUD_RATE = 0x80000007;
inline constexpr NCTYPE_ATTRID NC_ATTR_START_ON_OPEN = 0x80000006;
inline constexpr NCTYPE_ATTRID NC_ATTR_READ_Q_LEN = 0x80000013;
inline constexpr NCTYPE_ATTRID NC_ATTR_WRITE_Q_LEN = 0x80000014;
inline constexpr NCTYPE_ATTRID NC_ATTR_COMP_STD = 0x80010001;
inline constexpr NCTYPE_ATTRID NC_ATTR_MASK_STD = 0x80010002;
inline constexpr NCTYPE_ATTRID NC_ATTR_COMP_XTD = 0x80010003;
inline constexpr NCTYPE_ATTRID NC_ATTR_MASK_XTD = 0x80010004;
inline constexpr NCTYPE_ATTRID NC_ATTR_CHANNEL_OPTION_1 = 0x80010010;
inline constexpr NCTYPE_ATTRID NC_ATTR_CHANNEL_OPTION_2 = 0x80010016;
inline constexpr NCTYPE_ATTRID NC_ATTR_STATE = 0x80000009;

// Form factors and transceivers that the card information reports.
inline constexpr DWORD NC_HW_FORMFACTOR_PCI = 0;
inline constexpr DWORD NC_HW_FORMFACTOR_PXI = 1;
inline constexpr DWORD NC_HW_FORMFACTOR_PCMCIA = 2;
inline constexpr DWORD NC_HW_FORMFACTOR_AT = 3;
inline constexpr DWORD NC_HW_TRANSCEIVER_LS = 1;
inline constexpr DWORD NC_HW_TRANSCEIVER_SW = 2;
inline constexpr DWORD NC_HW_TRANSCEIVER_UNUSABLE = 5;  // such a card is not offered

inline constexpr NCTYPE_OPCODE NC_OP_START = 0x80000001;
inline constexpr NCTYPE_OPCODE NC_OP_STOP = 0x80000002;

// Object state bits.
inline constexpr NCTYPE_STATE NC_ST_READ_AVAIL = 0x01;
inline constexpr NCTYPE_STATE NC_ST_WARNING = 0x04;
inline constexpr NCTYPE_STATE NC_ST_ERROR = 0x10;

inline constexpr DWORD NC_FL_CAN_ARBID_XTD = 0x20000000;  // marks an extended (29-bit) identifier
inline constexpr BYTE NC_FRMTYPE_DATA = 0;

#pragma pack(push, 1)
// A frame handed to ncWrite (14 bytes).
struct NCTYPE_CAN_FRAME {
  DWORD ArbitrationId;
  BYTE IsRemote;
  BYTE DataLength;
  BYTE Data[8];
};
// A frame delivered by ncRead and ncReadMult (22 bytes).
struct NCTYPE_CAN_STRUCT {
  ULONGLONG Timestamp;
  DWORD ArbitrationId;
  BYTE FrameType;  // 0 data frame, otherwise remote or other kinds
  BYTE DataLength;
  BYTE Data[8];
};
#pragma pack(pop)
static_assert(sizeof(NCTYPE_CAN_FRAME) == 14 && sizeof(NCTYPE_CAN_STRUCT) == 22);

using ncAction_Fn = NCTYPE_STATUS(NCTYPE_OBJH object, NCTYPE_OPCODE opcode, DWORD param);
using ncGetHardwareInfo_Fn = NCTYPE_STATUS(DWORD cardIndex, DWORD portIndex, NCTYPE_ATTRID attribute,
                                           DWORD attributeSize, void* attributeValue);
using ncConfig_Fn = NCTYPE_STATUS(char* objectName, DWORD attributeCount, NCTYPE_ATTRID* attributeIds,
                                  DWORD* attributeValues);
using ncOpenObject_Fn = NCTYPE_STATUS(char* objectName, NCTYPE_OBJH* object);
using ncCloseObject_Fn = NCTYPE_STATUS(NCTYPE_OBJH object);
using ncGetAttribute_Fn = NCTYPE_STATUS(NCTYPE_OBJH object, NCTYPE_ATTRID attribute, DWORD size, void* value);
using ncSetAttribute_Fn = NCTYPE_STATUS(NCTYPE_OBJH object, NCTYPE_ATTRID attribute, DWORD size, void* value);
using ncRead_Fn = NCTYPE_STATUS(NCTYPE_OBJH object, DWORD size, void* data);
using ncWrite_Fn = NCTYPE_STATUS(NCTYPE_OBJH object, DWORD size, void* data);
using ncReadMult_Fn = NCTYPE_STATUS(NCTYPE_OBJH object, DWORD size, void* data, DWORD* actualSize);
using ncWriteMult_Fn = NCTYPE_STATUS(NCTYPE_OBJH object, DWORD size, void* data);
using ncWaitForState_Fn = NCTYPE_STATUS(NCTYPE_OBJH object, NCTYPE_STATE desired, DWORD timeoutMs,
                                        NCTYPE_STATE* current);
using ncStatusToString_Fn = void(NCTYPE_STATUS status, DWORD size, char* text);
