#include "comm/devices/commands/DeviceCommands.h"

namespace korvel::comm {

namespace {

using P = ParameterDef;

// Hidden device parameters are neither shown nor editable.
constexpr std::uint8_t kHidden = 0;

constexpr std::uint32_t kB = kTypeBool;
constexpr std::uint32_t kI32 = kTypeInt32;
constexpr std::uint32_t kU8 = kTypeUInt8;
constexpr std::uint32_t kU16 = kTypeUInt16;
constexpr std::uint32_t kU32 = kTypeUInt32;
constexpr std::uint32_t kU64 = kTypeUInt64;
constexpr std::uint32_t kVoid = kTypeOctets;

constexpr P Shown(const char16_t* name, std::uint32_t type, std::int64_t value = 0) {
  return {name, type, kParamNormal, 1, value};
}
constexpr P Hidden(const char16_t* name, std::uint32_t type, std::int64_t value = 0) {
  return {name, type, kHidden, 1, value};
}

constexpr std::uint32_t Id(DeviceFamily family, std::uint32_t number) { return DeviceCommandId(family, number); }

// ---- Lirak and Lirak2 (the Lirak2 lists are the Lirak lists but for "SendCANFrame") ----

// The older object dictionary access of Lirak: 16-bit "nodeId", "subIndex" and "errorCode".
constexpr P kReadODObject[] = {Shown(u"nodeId", kU16, 1), Shown(u"index", kU16), Shown(u"subIndex", kU16),
                               Hidden(u"nbOfBytesToRead", kU16)};
constexpr P kReadODObjectNextSegment[] = {Hidden(u"nodeId", kU16, 1), Hidden(u"nbOfBytesToRead", kU16)};
constexpr P kReadODObjectReturns[] = {Shown(u"errorCode", kU16), Shown(u"segmentedRead", kU16),
                                      Shown(u"nbOfBytesRead", kU16), Shown(u"data", kVoid)};
constexpr P kWriteODObject[] = {Shown(u"nodeId", kU16, 1),         Shown(u"index", kU16),
                                Shown(u"subIndex", kU16),          Shown(u"nbOfBytesToWrite", kU16),
                                Shown(u"segmentByteLength", kU16), Shown(u"data", kVoid),
                                Hidden(u"signedDataType", kI32)};
constexpr P kWriteODObjectNextSegment[] = {Hidden(u"nodeId", kU16, 1), Shown(u"nbOfBytesToWrite", kU16),
                                           Shown(u"data", kVoid), Hidden(u"signedDataType", kI32)};
constexpr P kWriteODObjectReturns[] = {Shown(u"errorCode", kU16), Shown(u"segmentedWrite", kU16),
                                       Shown(u"nbOfBytesWritten", kU16)};

constexpr P kLirakReadObject[] = {Shown(u"index", kU16), Shown(u"subIndex", kU8), Shown(u"nodeId", kU8, 1),
                                  Hidden(u"objectLength", kU32)};
constexpr P kLirakWriteObject[] = {Shown(u"index", kU16), Shown(u"subIndex", kU8), Shown(u"nodeId", kU8, 1),
                                   Shown(u"data", kVoid), Hidden(u"objectLength", kU32)};
constexpr P kLirakInitiateSegmentedRead[] = {Shown(u"index", kU16), Shown(u"subIndex", kU8), Shown(u"nodeId", kU8, 1)};
constexpr P kLirakInitiateSegmentedWrite[] = {Shown(u"index", kU16), Shown(u"subIndex", kU8), Shown(u"nodeId", kU8, 1),
                                              Shown(u"objectLength", kU32)};
constexpr P kLirakSegmentRead[] = {Hidden(u"nodeId", kU16, 1), Shown(u"controlByte", kU8), Shown(u"dummyByte", kU8)};
constexpr P kLirakSegmentReadReturns[] = {Shown(u"errorCode", kU32), Shown(u"controlByte", kU8), Shown(u"data", kVoid)};
constexpr P kLirakSegmentWrite[] = {Hidden(u"nodeId", kU16, 1), Shown(u"controlByte", kU8), Shown(u"data", kVoid)};
constexpr P kLirakSegmentWriteReturns[] = {Shown(u"errorCode", kU32), Shown(u"controlByte", kU8),
                                           Shown(u"dummyByte", kU8)};
// Also the abort of Tovix.
constexpr P kLirakAbortSegmentedTransfer[] = {Hidden(u"nodeId", kU16, 1), Shown(u"index", kU16),
                                              Shown(u"subIndex", kU8), Shown(u"abortCode", kU32)};

constexpr P kErrorCode[] = {Shown(u"errorCode", kU32)};
constexpr P kErrorCodeData[] = {Shown(u"errorCode", kU32), Shown(u"data", kVoid)};

constexpr P kLirakSendNMTService[] = {Shown(u"nodeIdentifier", kU16, 1), Shown(u"commandSpecifier", kU16)};
constexpr P kLirakSendCANFrame[] = {Shown(u"cobId", kU16), Shown(u"length", kU16), Shown(u"data", kVoid)};
constexpr P kLirakRequestCANFrame[] = {Shown(u"cobId", kU16), Shown(u"length", kU16)};
constexpr P kLirakReadCANFrame[] = {Shown(u"cobId", kU16), Shown(u"length", kU16), Shown(u"timeout", kU32)};
constexpr P kLirakSendLSSFrame[] = {Shown(u"data", kVoid)};
constexpr P kLirakReadLSSFrame[] = {Shown(u"timeout", kU16, 10)};

constexpr DeviceFamily kL = DeviceFamily::Lirak;
constexpr CommandDef kLirakObjectDictionary[] = {
    {Id(kL, kDcsReadODObject), u"ReadODObject", kReadODObject, kReadODObjectReturns},
    {Id(kL, kDcsReadODObjectNextSegment), u"ReadODObjectNextSegment", kReadODObjectNextSegment, kReadODObjectReturns},
    {Id(kL, kDcsWriteODObject), u"WriteODObject", kWriteODObject, kWriteODObjectReturns},
    {Id(kL, kDcsWriteODObjectNextSegment), u"WriteODObjectNextSegment", kWriteODObjectNextSegment,
     kWriteODObjectReturns},
    {Id(kL, kDcsReadObject), u"ReadObject", kLirakReadObject, kErrorCodeData},
    {Id(kL, kDcsWriteObject), u"WriteObject", kLirakWriteObject, kErrorCode},
    {Id(kL, kDcsInitiateSegmentedRead), u"InitiateSegmentedRead", kLirakInitiateSegmentedRead, kErrorCode},
    {Id(kL, kDcsInitiateSegmentedWrite), u"InitiateSegmentedWrite", kLirakInitiateSegmentedWrite, kErrorCode},
    {Id(kL, kDcsSegmentRead), u"SegmentRead", kLirakSegmentRead, kLirakSegmentReadReturns},
    {Id(kL, kDcsSegmentWrite), u"SegmentWrite", kLirakSegmentWrite, kLirakSegmentWriteReturns},
    {Id(kL, kDcsAbortSegmentedTransfer), u"AbortSegmentedTransfer", kLirakAbortSegmentedTransfer, {}},
};
constexpr CommandDef kLirakNetworkManagement[] = {
    {Id(kL, kDcsSendNMTService), u"SendNMTService", kLirakSendNMTService, {}},
};
// Lirak's "SendCANFrame" reports nothing back.
constexpr CommandDef kLirakGeneralGateway[] = {
    {Id(kL, kDcsSendCANFrame), u"SendCANFrame", kLirakSendCANFrame, {}},
    {Id(kL, kDcsRequestCANFrame), u"RequestCANFrame", kLirakRequestCANFrame, kErrorCodeData},
    {Id(kL, kDcsReadCANFrame), u"ReadCANFrame", kLirakReadCANFrame, kErrorCodeData},
};
constexpr CommandDef kLirakLayerSettingServices[] = {
    {Id(kL, kDcsSendLSSFrame), u"SendLSSFrame", kLirakSendLSSFrame, kErrorCode},
    {Id(kL, kDcsReadLSSFrame), u"ReadLSSFrame", kLirakReadLSSFrame, kErrorCodeData},
};

constexpr DeviceFamily kL2 = DeviceFamily::Lirak2;
constexpr CommandDef kLirak2ObjectDictionary[] = {
    {Id(kL2, kDcsReadObject), u"ReadObject", kLirakReadObject, kErrorCodeData},
    {Id(kL2, kDcsWriteObject), u"WriteObject", kLirakWriteObject, kErrorCode},
    {Id(kL2, kDcsInitiateSegmentedRead), u"InitiateSegmentedRead", kLirakInitiateSegmentedRead, kErrorCode},
    {Id(kL2, kDcsInitiateSegmentedWrite), u"InitiateSegmentedWrite", kLirakInitiateSegmentedWrite, kErrorCode},
    {Id(kL2, kDcsSegmentRead), u"SegmentRead", kLirakSegmentRead, kLirakSegmentReadReturns},
    {Id(kL2, kDcsSegmentWrite), u"SegmentWrite", kLirakSegmentWrite, kLirakSegmentWriteReturns},
    {Id(kL2, kDcsAbortSegmentedTransfer), u"AbortSegmentedTransfer", kLirakAbortSegmentedTransfer, {}},
};
constexpr CommandDef kLirak2NetworkManagement[] = {
    {Id(kL2, kDcsSendNMTService), u"SendNMTService", kLirakSendNMTService, {}},
};
constexpr CommandDef kLirak2GeneralGateway[] = {
    {Id(kL2, kDcsSendCANFrame), u"SendCANFrame", kLirakSendCANFrame, kErrorCode},
    {Id(kL2, kDcsRequestCANFrame), u"RequestCANFrame", kLirakRequestCANFrame, kErrorCodeData},
    {Id(kL2, kDcsReadCANFrame), u"ReadCANFrame", kLirakReadCANFrame, kErrorCodeData},
};
constexpr CommandDef kLirak2LayerSettingServices[] = {
    {Id(kL2, kDcsSendLSSFrame), u"SendLSSFrame", kLirakSendLSSFrame, kErrorCode},
    {Id(kL2, kDcsReadLSSFrame), u"ReadLSSFrame", kLirakReadLSSFrame, kErrorCodeData},
};

// ---- Tovix: "portNumber" (8 bits) first, but for the abort and device control ----

constexpr P kTovixReadObject[] = {Shown(u"portNumber", kU8), Shown(u"index", kU16), Shown(u"subIndex", kU8),
                                  Shown(u"nodeId", kU8, 1)};
constexpr P kTovixWriteObject[] = {Shown(u"portNumber", kU8), Shown(u"index", kU16), Shown(u"subIndex", kU8),
                                   Shown(u"nodeId", kU8, 1), Shown(u"data", kVoid)};
constexpr P kTovixInitiateSegmentedWrite[] = {Shown(u"portNumber", kU8), Shown(u"index", kU16), Shown(u"subIndex", kU8),
                                              Shown(u"nodeId", kU8, 1), Shown(u"objectLength", kU32)};
constexpr P kErrorCodeObjectLength[] = {Shown(u"errorCode", kU32), Shown(u"objectLength", kU32)};
constexpr P kTovixSegmentRead[] = {Shown(u"portNumber", kU8)};
constexpr P kTovixSegmentWrite[] = {Shown(u"portNumber", kU8), Shown(u"controlByte", kU8), Shown(u"data", kVoid)};
constexpr P kTovixSendNMTService[] = {Shown(u"portNumber", kU8), Shown(u"nodeIdentifier", kU16, 1),
                                      Shown(u"commandSpecifier", kU16)};
constexpr P kTovixSendCANFrame[] = {Shown(u"portNumber", kU8), Shown(u"cobId", kU16), Shown(u"length", kU16),
                                    Shown(u"data", kVoid)};
constexpr P kTovixRequestCANFrame[] = {Shown(u"portNumber", kU8), Shown(u"cobId", kU16), Shown(u"length", kU16)};
constexpr P kTovixReadCANFrame[] = {Shown(u"portNumber", kU8), Shown(u"cobId", kU16), Shown(u"length", kU16),
                                    Shown(u"timeout", kU32)};
constexpr P kTovixSendLSSFrame[] = {Shown(u"portNumber", kU8), Shown(u"data", kVoid)};
constexpr P kTovixReadLSSFrame[] = {Shown(u"portNumber", kU8), Shown(u"timeout", kU16, 10)};
// Device control reports its "errorCode" in 8 bits.
constexpr P kTovixLogin[] = {Shown(u"maxReceiveSize", kU16, 257)};
constexpr P kTovixSetState[] = {Shown(u"runCommand", kU8)};
constexpr P kErrorCode8[] = {Shown(u"errorCode", kU8)};

constexpr DeviceFamily kT = DeviceFamily::Tovix;
constexpr CommandDef kTovixObjectDictionary[] = {
    {Id(kT, kDcsReadObject), u"ReadObject", kTovixReadObject, kErrorCodeData},
    {Id(kT, kDcsWriteObject), u"WriteObject", kTovixWriteObject, kErrorCode},
    {Id(kT, kDcsInitiateSegmentedRead), u"InitiateSegmentedRead", kTovixReadObject, kErrorCodeObjectLength},
    {Id(kT, kDcsInitiateSegmentedWrite), u"InitiateSegmentedWrite", kTovixInitiateSegmentedWrite, kErrorCode},
    {Id(kT, kDcsSegmentRead), u"SegmentRead", kTovixSegmentRead, kLirakSegmentReadReturns},
    {Id(kT, kDcsSegmentWrite), u"SegmentWrite", kTovixSegmentWrite, kErrorCode},
    {Id(kT, kDcsAbortSegmentedTransfer), u"AbortSegmentedTransfer", kLirakAbortSegmentedTransfer, {}},
};
constexpr CommandDef kTovixNetworkManagement[] = {
    {Id(kT, kDcsSendNMTService), u"SendNMTService", kTovixSendNMTService, kErrorCode},
};
constexpr CommandDef kTovixGeneralGateway[] = {
    {Id(kT, kDcsSendCANFrame), u"SendCANFrame", kTovixSendCANFrame, kErrorCode},
    {Id(kT, kDcsRequestCANFrame), u"RequestCANFrame", kTovixRequestCANFrame, kErrorCodeData},
    {Id(kT, kDcsReadCANFrame), u"ReadCANFrame", kTovixReadCANFrame, kErrorCodeData},
};
constexpr CommandDef kTovixLayerSettingServices[] = {
    {Id(kT, kDcsSendLSSFrame), u"SendLSSFrame", kTovixSendLSSFrame, kErrorCode},
    {Id(kT, kDcsReadLSSFrame), u"ReadLSSFrame", kTovixReadLSSFrame, kErrorCodeData},
};
constexpr CommandDef kTovixDeviceControl[] = {
    {Id(kT, kDcsLogin), u"Login", kTovixLogin, kErrorCode8},
    {Id(kT, kDcsLogout), u"Logout", {}, kErrorCode8},
    {Id(kT, kDcsSetState), u"SetState", kTovixSetState, kErrorCode8},
};

// ---- Tovix2: "networkId" (16 bits) first, then "nodeId" before "index" ----

constexpr P kTovix2ReadObject[] = {Shown(u"networkId", kU16), Shown(u"nodeId", kU8, 1), Shown(u"index", kU16),
                                   Shown(u"subIndex", kU8)};
constexpr P kTovix2WriteObject[] = {Shown(u"networkId", kU16), Shown(u"nodeId", kU8, 1), Shown(u"index", kU16),
                                    Shown(u"subIndex", kU8), Shown(u"data", kVoid)};
constexpr P kTovix2InitiateSegmentedWrite[] = {Shown(u"networkId", kU16), Shown(u"nodeId", kU8, 1),
                                               Shown(u"index", kU16), Shown(u"subIndex", kU8),
                                               Shown(u"objectLength", kU32)};
constexpr P kTovix2SegmentRead[] = {Shown(u"controlByte", kU8), Hidden(u"dummyByte", kU8)};
constexpr P kTovix2SegmentReadReturns[] = {Shown(u"errorCode", kU32), Shown(u"length", kU8), Shown(u"controlByte", kU8),
                                           Shown(u"data", kVoid)};
constexpr P kTovix2SegmentWrite[] = {Shown(u"length", kU8), Shown(u"controlByte", kU8), Shown(u"data", kVoid)};
constexpr P kTovix2SegmentWriteReturns[] = {Shown(u"errorCode", kU32), Shown(u"lengthWritten", kU8),
                                            Shown(u"controlByte", kU8)};
// Unlike the commands above it, the abort starts with "nodeId" 0.
constexpr P kTovix2AbortSegmentedTransfer[] = {Shown(u"networkId", kU16), Shown(u"nodeId", kU8), Shown(u"index", kU16),
                                               Shown(u"subIndex", kU8), Shown(u"abortCode", kU32)};
constexpr P kTovix2SendNMTService[] = {Shown(u"networkId", kU16), Shown(u"nodeIdentifier", kU8, 1),
                                       Shown(u"commandSpecifier", kU8)};
constexpr P kTovix2SendCANFrame[] = {Shown(u"networkId", kU16), Shown(u"cobId", kU16), Shown(u"length", kU16),
                                     Shown(u"data", kVoid)};
constexpr P kTovix2RequestCANFrame[] = {Shown(u"networkId", kU16), Shown(u"cobId", kU16), Shown(u"length", kU16)};
constexpr P kTovix2ReadCANFrame[] = {Shown(u"networkId", kU16), Shown(u"cobId", kU16), Shown(u"length", kU16),
                                     Shown(u"timeout", kU32)};
constexpr P kTovix2SendLSSFrame[] = {Shown(u"networkId", kU16), Shown(u"data", kVoid)};
constexpr P kTovix2ReadLSSFrame[] = {Shown(u"networkId", kU16), Shown(u"timeout", kU16, 10)};
// "sizeOfHistData" is a 32-bit result of the request and a 16-bit parameter of the result query.
constexpr P kOpcsHistGetRange[] = {Shown(u"nbOfHistElements", kU16), Shown(u"elementIds", kVoid)};
constexpr P kOpcsHistGetRangeReturns[] = {Shown(u"errorCode", kU32), Shown(u"sizeOfHistData", kU32)};
constexpr P kOpcsHistGetRangeResult[] = {Shown(u"histDataOffset", kU32), Shown(u"sizeOfHistData", kU16),
                                         Shown(u"done", kU8)};
constexpr P kOpcsHistGetRangeResultReturns[] = {Shown(u"errorCode", kU32), Shown(u"histData", kVoid)};

constexpr DeviceFamily kT2 = DeviceFamily::Tovix2;
constexpr CommandDef kTovix2ObjectDictionary[] = {
    {Id(kT2, kDcsReadObject), u"ReadObject", kTovix2ReadObject, kErrorCodeData},
    {Id(kT2, kDcsWriteObject), u"WriteObject", kTovix2WriteObject, kErrorCode},
    {Id(kT2, kDcsInitiateSegmentedRead), u"InitiateSegmentedRead", kTovix2ReadObject, kErrorCodeObjectLength},
    {Id(kT2, kDcsInitiateSegmentedWrite), u"InitiateSegmentedWrite", kTovix2InitiateSegmentedWrite, kErrorCode},
    {Id(kT2, kDcsSegmentRead), u"SegmentRead", kTovix2SegmentRead, kTovix2SegmentReadReturns},
    {Id(kT2, kDcsSegmentWrite), u"SegmentWrite", kTovix2SegmentWrite, kTovix2SegmentWriteReturns},
    {Id(kT2, kDcsAbortSegmentedTransfer), u"AbortSegmentedTransfer", kTovix2AbortSegmentedTransfer, {}},
};
constexpr CommandDef kTovix2NetworkManagement[] = {
    {Id(kT2, kDcsSendNMTService), u"SendNMTService", kTovix2SendNMTService, kErrorCode},
};
constexpr CommandDef kTovix2GeneralGateway[] = {
    {Id(kT2, kDcsSendCANFrame), u"SendCANFrame", kTovix2SendCANFrame, kErrorCode},
    {Id(kT2, kDcsRequestCANFrame), u"RequestCANFrame", kTovix2RequestCANFrame, kErrorCodeData},
    {Id(kT2, kDcsReadCANFrame), u"ReadCANFrame", kTovix2ReadCANFrame, kErrorCodeData},
};
constexpr CommandDef kTovix2LayerSettingServices[] = {
    {Id(kT2, kDcsSendLSSFrame), u"SendLSSFrame", kTovix2SendLSSFrame, kErrorCode},
    {Id(kT2, kDcsReadLSSFrame), u"ReadLSSFrame", kTovix2ReadLSSFrame, kErrorCodeData},
};
constexpr CommandDef kTovix2OpcsHist[] = {
    {Id(kT2, kDcsOpcsHistGetRange), u"OpcsHistGetRange", kOpcsHistGetRange, kOpcsHistGetRangeReturns},
    {Id(kT2, kDcsOpcsHistGetRangeResult), u"OpcsHistGetRangeResult", kOpcsHistGetRangeResult,
     kOpcsHistGetRangeResultReturns},
};

// ---- Vantra: "nodeId" first; the segment commands carry "dummyByte" in both lists ----

constexpr P kVantraReadObject[] = {Shown(u"nodeId", kU8, 1), Shown(u"index", kU16), Shown(u"subIndex", kU8),
                                   Hidden(u"objectLength", kU32)};
constexpr P kVantraWriteObject[] = {Shown(u"nodeId", kU8, 1), Shown(u"index", kU16), Shown(u"subIndex", kU8),
                                    Shown(u"data", kVoid), Hidden(u"objectLength", kU32)};
constexpr P kVantraInitiateSegmentedRead[] = {Shown(u"nodeId", kU8, 1), Shown(u"index", kU16), Shown(u"subIndex", kU8)};
constexpr P kVantraInitiateSegmentedReadReturns[] = {Shown(u"errorCode", kU32), Shown(u"objectDataLength", kU32)};
constexpr P kVantraInitiateSegmentedWrite[] = {Shown(u"nodeId", kU8, 1), Shown(u"index", kU16), Shown(u"subIndex", kU8),
                                               Shown(u"objectLength", kU32)};
constexpr P kVantraSegmentRead[] = {Shown(u"controlByte", kU8), Shown(u"dummyByte", kU8)};
constexpr P kVantraSegmentReadReturns[] = {Shown(u"errorCode", kU32), Shown(u"length", kU8), Shown(u"controlByte", kU8),
                                           Shown(u"data", kVoid), Shown(u"dummyByte", kU8)};
constexpr P kVantraSegmentWrite[] = {Shown(u"length", kU8), Shown(u"controlByte", kU8), Shown(u"data", kVoid),
                                     Shown(u"dummyByte", kU8)};
constexpr P kVantraAbortSegmentedTransfer[] = {Hidden(u"nodeId", kU8, 1), Shown(u"index", kU16),
                                               Shown(u"subIndex", kU8), Shown(u"abortCode", kU32)};

constexpr DeviceFamily kV = DeviceFamily::Vantra;
constexpr CommandDef kVantraObjectDictionary[] = {
    {Id(kV, kDcsReadObject), u"ReadObject", kVantraReadObject, kErrorCodeData},
    {Id(kV, kDcsWriteObject), u"WriteObject", kVantraWriteObject, kErrorCode},
    {Id(kV, kDcsInitiateSegmentedRead), u"InitiateSegmentedRead", kVantraInitiateSegmentedRead,
     kVantraInitiateSegmentedReadReturns},
    {Id(kV, kDcsInitiateSegmentedWrite), u"InitiateSegmentedWrite", kVantraInitiateSegmentedWrite, kErrorCode},
    {Id(kV, kDcsSegmentRead), u"SegmentRead", kVantraSegmentRead, kVantraSegmentReadReturns},
    {Id(kV, kDcsSegmentWrite), u"SegmentWrite", kVantraSegmentWrite, kTovix2SegmentWriteReturns},
    {Id(kV, kDcsAbortSegmentedTransfer), u"AbortSegmentedTransfer", kVantraAbortSegmentedTransfer, {}},
};

// ---- Brontal and Lirak3: EtherCAT slaves, no node address; sizes, "toggle" and "moreSegments" ----

constexpr P kBrontalReadObject[] = {Shown(u"index", kU16), Shown(u"subIndex", kU8), Hidden(u"dataSize", kU32),
                                    Hidden(u"completeAccess", kB)};
constexpr P kLirak3ReadObject[] = {Shown(u"index", kU16), Shown(u"subIndex", kU8), Hidden(u"dataSize", kU32)};
constexpr P kEcatWriteObject[] = {Shown(u"index", kU16), Shown(u"subIndex", kU8), Shown(u"data", kVoid),
                                  Hidden(u"dataSize", kU32)};
// "dataSize" is both a hidden parameter and a result of the write.
constexpr P kEcatWriteObjectReturns[] = {Shown(u"errorCode", kU32), Shown(u"dataSize", kU32)};
constexpr P kBrontalInitiateSegmentedRead[] = {Shown(u"index", kU16), Shown(u"subIndex", kU8), Shown(u"dataSize", kU32),
                                               Hidden(u"completeAccess", kB)};
constexpr P kLirak3InitiateSegmentedRead[] = {Shown(u"index", kU16), Shown(u"subIndex", kU8), Shown(u"dataSize", kU32)};
constexpr P kEcatInitiateSegmentedReadReturns[] = {Shown(u"errorCode", kU32), Shown(u"completeSize", kU32),
                                                   Shown(u"dataRead", kU32), Shown(u"data", kVoid)};
constexpr P kEcatInitiateSegmentedWrite[] = {Shown(u"index", kU16), Shown(u"subIndex", kU8),
                                             Shown(u"completeSize", kU32), Shown(u"dataSize", kU32),
                                             Shown(u"data", kVoid)};
constexpr P kEcatInitiateSegmentedWriteReturns[] = {Shown(u"errorCode", kU32), Shown(u"dataSizeMax", kU32),
                                                    Shown(u"dataWritten", kU32)};
constexpr P kEcatSegmentRead[] = {Shown(u"toggle", kB), Shown(u"dataSize", kU32)};
constexpr P kEcatSegmentReadReturns[] = {Shown(u"errorCode", kU32), Shown(u"moreSegments", kB),
                                         Shown(u"dataRead", kU32), Shown(u"data", kVoid)};
constexpr P kEcatSegmentWrite[] = {Shown(u"toggle", kB), Shown(u"moreSegments", kB), Shown(u"dataSize", kU32),
                                   Shown(u"data", kVoid)};
constexpr P kEcatSegmentWriteReturns[] = {Shown(u"errorCode", kU32), Shown(u"dataWritten", kU32),
                                          Shown(u"dataSizeMax", kU32)};
constexpr P kEcatAbortTransfer[] = {Shown(u"index", kU16), Shown(u"subIndex", kU8), Shown(u"abortCode", kU32)};
constexpr P kReadRegister[] = {Shown(u"address", kU16), Shown(u"length", kU16)};
constexpr P kReadRegisterReturns[] = {Shown(u"errorCode", kU32), Shown(u"lengthRead", kU16), Shown(u"data", kVoid)};
constexpr P kWriteRegister[] = {Shown(u"address", kU16), Shown(u"length", kU16), Shown(u"data", kVoid)};
constexpr P kWriteRegisterReturns[] = {Shown(u"errorCode", kU32), Shown(u"lengthWritten", kU16)};
constexpr P kInitEsm[] = {Shown(u"vendorId", kU32),   Shown(u"productCode", kU32), Shown(u"revisionNo", kU32),
                          Shown(u"sm MBoxOut", kU64), Shown(u"sm MBoxIn", kU64),   Shown(u"sm Outputs", kU64),
                          Shown(u"sm Inputs", kU64),  Shown(u"fmmu 0", kVoid),     Shown(u"fmmu 1", kVoid)};
constexpr P kChangeEsmState[] = {Shown(u"state", kU16)};
constexpr P kFilePassword{u"password", kU32, kParamNormal | kParamSecret};
constexpr P kReadFile[] = {kFilePassword, Shown(u"filename", kVoid), Shown(u"dataSize", kU32)};
constexpr P kReadFileReturns[] = {Shown(u"errorCode", kU32), Shown(u"dataSize", kU32), Shown(u"data", kVoid)};
constexpr P kWriteFile[] = {kFilePassword, Shown(u"filename", kVoid), Shown(u"dataSize", kU32), Shown(u"data", kVoid)};
constexpr P kWriteFileReturns[] = {Shown(u"errorCode", kU32), Shown(u"dataSize", kU32)};

constexpr DeviceFamily kB6 = DeviceFamily::Brontal;
constexpr CommandDef kBrontalObjectDictionary[] = {
    {Id(kB6, kDcsReadObject), u"ReadObject", kBrontalReadObject, kErrorCodeData},
    {Id(kB6, kDcsWriteObject), u"WriteObject", kEcatWriteObject, kEcatWriteObjectReturns},
    {Id(kB6, kDcsInitiateSegmentedRead), u"InitiateSegmentedRead", kBrontalInitiateSegmentedRead,
     kEcatInitiateSegmentedReadReturns},
    {Id(kB6, kDcsInitiateSegmentedWrite), u"InitiateSegmentedWrite", kEcatInitiateSegmentedWrite,
     kEcatInitiateSegmentedWriteReturns},
    {Id(kB6, kDcsSegmentRead), u"SegmentRead", kEcatSegmentRead, kEcatSegmentReadReturns},
    {Id(kB6, kDcsSegmentWrite), u"SegmentWrite", kEcatSegmentWrite, kEcatSegmentWriteReturns},
    {Id(kB6, kDcsAbortSegmentedTransfer), u"AbortTransfer", kEcatAbortTransfer, {}},
};
constexpr CommandDef kBrontalRegister[] = {
    {Id(kB6, kDcsReadRegister), u"ReadRegister", kReadRegister, kReadRegisterReturns},
    {Id(kB6, kDcsWriteRegister), u"WriteRegister", kWriteRegister, kWriteRegisterReturns},
};
constexpr CommandDef kBrontalEsm[] = {
    {Id(kB6, kDcsInitEsm), u"Init ESM", kInitEsm, kErrorCode},
    {Id(kB6, kDcsChangeEsmState), u"Change ESM State", kChangeEsmState, kErrorCode},
};
constexpr CommandDef kBrontalFile[] = {
    {Id(kB6, kDcsReadFile), u"ReadFile", kReadFile, kReadFileReturns},
    {Id(kB6, kDcsWriteFile), u"WriteFile", kWriteFile, kWriteFileReturns},
};

constexpr DeviceFamily kL3 = DeviceFamily::Lirak3;
constexpr CommandDef kLirak3ObjectDictionary[] = {
    {Id(kL3, kDcsReadObject), u"ReadObject", kLirak3ReadObject, kErrorCodeData},
    {Id(kL3, kDcsWriteObject), u"WriteObject", kEcatWriteObject, kEcatWriteObjectReturns},
    {Id(kL3, kDcsInitiateSegmentedRead), u"InitiateSegmentedRead", kLirak3InitiateSegmentedRead,
     kEcatInitiateSegmentedReadReturns},
    {Id(kL3, kDcsInitiateSegmentedWrite), u"InitiateSegmentedWrite", kEcatInitiateSegmentedWrite,
     kEcatInitiateSegmentedWriteReturns},
    {Id(kL3, kDcsSegmentRead), u"SegmentRead", kEcatSegmentRead, kEcatSegmentReadReturns},
    {Id(kL3, kDcsSegmentWrite), u"SegmentWrite", kEcatSegmentWrite, kEcatSegmentWriteReturns},
    {Id(kL3, kDcsAbortSegmentedTransfer), u"AbortTransfer", kEcatAbortTransfer, {}},
};
constexpr CommandDef kLirak3Register[] = {
    {Id(kL3, kDcsReadRegister), u"ReadRegister", kReadRegister, kReadRegisterReturns},
    {Id(kL3, kDcsWriteRegister), u"WriteRegister", kWriteRegister, kWriteRegisterReturns},
};
constexpr CommandDef kLirak3Esm[] = {
    {Id(kL3, kDcsInitEsm), u"Init ESM", kInitEsm, kErrorCode},
    {Id(kL3, kDcsChangeEsmState), u"Change ESM State", kChangeEsmState, kErrorCode},
};

}  // namespace

void CDeviceCommand::InitCommand(CStdStr<WCHAR> name, std::uint32_t id) {
  SetCommand(std::move(name), kLayerDevice, id);
}

bool CDeviceCommand::DefineFromGroups(DeviceFamily family, std::span<const Group> groups, std::uint32_t id) {
  const CommandDef* def = nullptr;
  for (const Group& group : groups) {
    if (group.networkManagement && id != DeviceCommandId(family, kDcsSendNMTService)) continue;
    def = FindCommandDef(group.commands, id);
    if (def != nullptr) break;
  }
  return DefineCommandFromDef(*this, kLayerDevice, def);
}

bool CDeviceCommand::InitFromGroup(std::span<const CommandDef> commands, std::uint32_t id) {
  const CommandDef* def = FindCommandDef(commands, id);
  if (def == nullptr) return false;
  // Positions are redefined in place, so a longer earlier definition would leave its tail behind.
  if (CParameterInfo* info = GetParameterInfo()) {
    info->DeleteParameters();
    info->DeleteReturnParameters();
  }
  InitCommand(def->name, def->id);
  std::uint32_t position = 0;
  for (const ParameterDef& p : def->parameters) {
    AddParameter(position++, p.name, p.type, p.elementCount, (p.flags & kParamVisible) != 0,
                 (p.flags & kParamEditable) != 0);
  }
  position = 0;
  for (const ParameterDef& p : def->returnParameters) {
    AddReturnParameter(position++, p.name, p.type, p.elementCount, (p.flags & kParamVisible) != 0);
  }
  position = 0;
  for (const ParameterDef& p : def->parameters) ResetParameterValue(*this, position++, p, false);
  position = 0;
  for (const ParameterDef& p : def->returnParameters) ResetParameterValue(*this, position++, p, true);
  return true;
}

}  // namespace korvel::comm

using korvel::comm::DeviceFamily;
namespace v = korvel::comm;

// Each family: its groups in the order DefineCommand tries them, and one initialiser per group.

bool CCommand_DCS_Lirak::DefineCommand(std::uint32_t id) {
  static constexpr Group kGroups[] = {{v::kLirakObjectDictionary},
                                      {v::kLirakNetworkManagement, true},
                                      {v::kLirakGeneralGateway},
                                      {v::kLirakLayerSettingServices}};
  return DefineFromGroups(DeviceFamily::Lirak, kGroups, id);
}
bool CCommand_DCS_Lirak::InitObjectDictionaryCommand(std::uint32_t id) {
  return InitFromGroup(v::kLirakObjectDictionary, id);
}
bool CCommand_DCS_Lirak::InitNetworkManagementCommand(std::uint32_t id) {
  return InitFromGroup(v::kLirakNetworkManagement, id);
}
bool CCommand_DCS_Lirak::InitGeneralGatewayCommand(std::uint32_t id) {
  return InitFromGroup(v::kLirakGeneralGateway, id);
}
bool CCommand_DCS_Lirak::InitLayerSettingServicesCommand(std::uint32_t id) {
  return InitFromGroup(v::kLirakLayerSettingServices, id);
}

bool CCommand_DCS_Tovix::DefineCommand(std::uint32_t id) {
  static constexpr Group kGroups[] = {{v::kTovixObjectDictionary},
                                      {v::kTovixNetworkManagement, true},
                                      {v::kTovixGeneralGateway},
                                      {v::kTovixLayerSettingServices},
                                      {v::kTovixDeviceControl}};
  return DefineFromGroups(DeviceFamily::Tovix, kGroups, id);
}
bool CCommand_DCS_Tovix::InitObjectDictionaryCommand(std::uint32_t id) {
  return InitFromGroup(v::kTovixObjectDictionary, id);
}
bool CCommand_DCS_Tovix::InitNetworkManagementCommand(std::uint32_t id) {
  return InitFromGroup(v::kTovixNetworkManagement, id);
}
bool CCommand_DCS_Tovix::InitGeneralGatewayCommand(std::uint32_t id) {
  return InitFromGroup(v::kTovixGeneralGateway, id);
}
bool CCommand_DCS_Tovix::InitLayerSettingServicesCommand(std::uint32_t id) {
  return InitFromGroup(v::kTovixLayerSettingServices, id);
}
bool CCommand_DCS_Tovix::InitDeviceControlCommand(std::uint32_t id) {
  return InitFromGroup(v::kTovixDeviceControl, id);
}

bool CCommand_DCS_Lirak2::DefineCommand(std::uint32_t id) {
  static constexpr Group kGroups[] = {{v::kLirak2ObjectDictionary},
                                      {v::kLirak2NetworkManagement, true},
                                      {v::kLirak2GeneralGateway},
                                      {v::kLirak2LayerSettingServices}};
  return DefineFromGroups(DeviceFamily::Lirak2, kGroups, id);
}
bool CCommand_DCS_Lirak2::InitObjectDictionaryCommand(std::uint32_t id) {
  return InitFromGroup(v::kLirak2ObjectDictionary, id);
}
bool CCommand_DCS_Lirak2::InitNetworkManagementCommand(std::uint32_t id) {
  return InitFromGroup(v::kLirak2NetworkManagement, id);
}
bool CCommand_DCS_Lirak2::InitGeneralGatewayCommand(std::uint32_t id) {
  return InitFromGroup(v::kLirak2GeneralGateway, id);
}
bool CCommand_DCS_Lirak2::InitLayerSettingServicesCommand(std::uint32_t id) {
  return InitFromGroup(v::kLirak2LayerSettingServices, id);
}

bool CCommand_DCS_Tovix2::DefineCommand(std::uint32_t id) {
  static constexpr Group kGroups[] = {{v::kTovix2ObjectDictionary},
                                      {v::kTovix2NetworkManagement, true},
                                      {v::kTovix2GeneralGateway},
                                      {v::kTovix2LayerSettingServices},
                                      {v::kTovix2OpcsHist}};
  return DefineFromGroups(DeviceFamily::Tovix2, kGroups, id);
}
bool CCommand_DCS_Tovix2::InitObjectDictionaryCommand(std::uint32_t id) {
  return InitFromGroup(v::kTovix2ObjectDictionary, id);
}
bool CCommand_DCS_Tovix2::InitNetworkManagementCommand(std::uint32_t id) {
  return InitFromGroup(v::kTovix2NetworkManagement, id);
}
bool CCommand_DCS_Tovix2::InitGeneralGatewayCommand(std::uint32_t id) {
  return InitFromGroup(v::kTovix2GeneralGateway, id);
}
bool CCommand_DCS_Tovix2::InitLayerSettingServicesCommand(std::uint32_t id) {
  return InitFromGroup(v::kTovix2LayerSettingServices, id);
}
bool CCommand_DCS_Tovix2::InitOpcsHistCommand(std::uint32_t id) { return InitFromGroup(v::kTovix2OpcsHist, id); }

bool CCommand_DCS_Vantra::DefineCommand(std::uint32_t id) {
  static constexpr Group kGroups[] = {{v::kVantraObjectDictionary}};
  return DefineFromGroups(DeviceFamily::Vantra, kGroups, id);
}
bool CCommand_DCS_Vantra::InitObjectDictionaryCommand(std::uint32_t id) {
  return InitFromGroup(v::kVantraObjectDictionary, id);
}

bool CCommand_DCS_Lirak3::DefineCommand(std::uint32_t id) {
  static constexpr Group kGroups[] = {{v::kLirak3ObjectDictionary}, {v::kLirak3Register}, {v::kLirak3Esm}};
  return DefineFromGroups(DeviceFamily::Lirak3, kGroups, id);
}
bool CCommand_DCS_Lirak3::InitObjectDictionaryCommand(std::uint32_t id) {
  return InitFromGroup(v::kLirak3ObjectDictionary, id);
}
bool CCommand_DCS_Lirak3::InitRegisterCommand(std::uint32_t id) { return InitFromGroup(v::kLirak3Register, id); }
bool CCommand_DCS_Lirak3::InitEsmCommand(std::uint32_t id) { return InitFromGroup(v::kLirak3Esm, id); }

bool CCommand_DCS_Brontal::DefineCommand(std::uint32_t id) {
  static constexpr Group kGroups[] = {
      {v::kBrontalObjectDictionary}, {v::kBrontalRegister}, {v::kBrontalEsm}, {v::kBrontalFile}};
  return DefineFromGroups(DeviceFamily::Brontal, kGroups, id);
}
bool CCommand_DCS_Brontal::InitObjectDictionaryCommand(std::uint32_t id) {
  return InitFromGroup(v::kBrontalObjectDictionary, id);
}
bool CCommand_DCS_Brontal::InitRegisterCommand(std::uint32_t id) { return InitFromGroup(v::kBrontalRegister, id); }
bool CCommand_DCS_Brontal::InitEsmCommand(std::uint32_t id) { return InitFromGroup(v::kBrontalEsm, id); }
bool CCommand_DCS_Brontal::InitFileCommand(std::uint32_t id) { return InitFromGroup(v::kBrontalFile, id); }
