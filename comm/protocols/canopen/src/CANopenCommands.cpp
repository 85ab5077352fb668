#include "comm/protocols/canopen/CANopenCommands.h"

namespace korvel::comm {

namespace {

using P = ParameterDef;

// The answer's COB-ID travels hidden in the request: callers fill it, users need not see it.
constexpr P kCobIds[] = {{u"cobId Client->Server", kTypeUInt32}, {u"cobId Server->Client", kTypeUInt32, kParamHidden}};

constexpr P kInitiateDownloadParams[] = {
    kCobIds[0],
    kCobIds[1],
    {u"expeditedTransfer", kTypeBool, kParamNormal, 1, 1},
    {u"sizeIndicated", kTypeBool},
    {u"nonValidNbOfBytes", kTypeUInt8},
    {u"index", kTypeUInt16},
    {u"subIndex", kTypeUInt8},
    {u"data", kTypeUInt8, kParamNormal, 4},
};
constexpr P kInitiateDownloadReturns[] = {
    {u"cobId Server->Client", kTypeUInt32},
    {u"index", kTypeUInt16, 0},
    {u"subIndex", kTypeUInt8, 0},
    {u"abortCode", kTypeUInt32},
};
constexpr P kDownloadSegmentParams[] = {
    kCobIds[0],
    kCobIds[1],
    {u"toggle", kTypeBool, kParamNormal, 1, 1},
    {u"nonValidNbOfBytes", kTypeUInt8},
    {u"noMoreSegments", kTypeBool},
    {u"segData", kTypeUInt8, kParamNormal, 7},
};
constexpr P kDownloadSegmentReturns[] = {
    {u"cobId Server->Client", kTypeUInt32},
    {u"toggle", kTypeBool, kParamVisible, 1, 1},
    {u"abortCode", kTypeUInt32},
};
constexpr P kInitiateUploadParams[] = {kCobIds[0], kCobIds[1], {u"index", kTypeUInt16}, {u"subIndex", kTypeUInt8}};
constexpr P kInitiateUploadReturns[] = {
    {u"cobId Server->Client", kTypeUInt32},
    {u"expeditedTransfer", kTypeBool, kParamVisible, 1, 1},
    {u"sizeIndicated", kTypeBool},
    {u"nonValidNbOfBytes", kTypeUInt8},
    {u"index", kTypeUInt16, 0},
    {u"subIndex", kTypeUInt8, 0},
    {u"data", kTypeUInt8, kParamVisible, 4},
    {u"abortCode", kTypeUInt32},
};
constexpr P kUploadSegmentParams[] = {kCobIds[0], kCobIds[1], {u"toggle", kTypeBool, kParamNormal, 1, 1}};
// The one return parameter spelled with a hyphen; callers find it by position, journals show the name.
constexpr P kUploadSegmentReturns[] = {
    {u"cob-Id Server->Client", kTypeUInt32},    {u"toggle", kTypeBool, kParamVisible, 1, 1},
    {u"nonValidNbOfBytes", kTypeUInt8},         {u"noMoreSegments", kTypeBool},
    {u"segData", kTypeUInt8, kParamVisible, 7}, {u"abortCode", kTypeUInt32},
};
constexpr P kAbortParams[] = {
    kCobIds[0], {u"index", kTypeUInt16}, {u"subIndex", kTypeUInt8}, {u"abortCode", kTypeUInt32}};
constexpr P kNetworkIndicationParams[] = {
    kCobIds[0], kCobIds[1], {u"targetNetworkId", kTypeUInt16}, {u"targetNodeId", kTypeUInt8}};
constexpr P kNetworkIndicationReturns[] = {
    {u"cobId Server->Client", kTypeUInt32},
    {u"targetNetworkId", kTypeUInt16},
    {u"targetNodeId", kTypeUInt8},
    {u"abortCode", kTypeUInt32},
};
constexpr P kNmtParams[] = {{u"commandSpecifier", kTypeUInt8}, {u"nodeId", kTypeUInt8}};
constexpr P kSendCanParams[] = {{u"cobId", kTypeUInt32}, {u"length", kTypeUInt8}, {u"data", kTypeOctets}};
constexpr P kRequestCanParams[] = {{u"cobId", kTypeUInt32}, {u"length", kTypeUInt8}};
constexpr P kReadCanParams[] = {{u"cobId", kTypeUInt32}, {u"length", kTypeUInt8}, {u"timeout", kTypeUInt32}};
constexpr P kData[] = {{u"data", kTypeOctets}};
constexpr P kReadLssParams[] = {{u"timeout", kTypeUInt16, kParamNormal, 1, 100}};
constexpr std::span<const P> kNone;

constexpr CommandDef kCANopenCatalogue[] = {
    {kCmdCoInitiateSdoDownload, u"Initiate SDO Download", kInitiateDownloadParams, kInitiateDownloadReturns},
    {kCmdCoDownloadSdoSegment, u"Download SDO Segment", kDownloadSegmentParams, kDownloadSegmentReturns},
    {kCmdCoInitiateSdoUpload, u"Initiate SDO Upload", kInitiateUploadParams, kInitiateUploadReturns},
    {kCmdCoUploadSdoSegment, u"Upload SDO Segment", kUploadSegmentParams, kUploadSegmentReturns},
    {kCmdCoAbortSdoTransfer, u"Abort SDO Transfer", kAbortParams, kNone},
    {kCmdCoNetworkIndication, u"Network Indication", kNetworkIndicationParams, kNetworkIndicationReturns},
    {kCmdCoSendNmtService, u"Send NMT Service", kNmtParams, kNone},
    {kCmdCoSendCanFrame, u"Send CAN Frame", kSendCanParams, kNone},
    {kCmdCoRequestCanFrame, u"Request CAN Frame", kRequestCanParams, kData},
    {kCmdCoReadCanFrame, u"Read CAN Frame", kReadCanParams, kData},
    {kCmdCoSendLssFrame, u"Send LSS Frame", kData, kNone},
    {kCmdCoReadLssFrame, u"Read LSS Frame", kReadLssParams, kData},
};

}  // namespace

std::span<const CommandDef> CANopenCommandCatalogue() { return kCANopenCatalogue; }

}  // namespace korvel::comm

bool CCommand_PS_CANopen::DefineCommand(std::uint32_t id) {
  return DefineFromCatalogue(korvel::comm::CANopenCommandCatalogue(), id);
}
