#include "comm/protocols/ethercat/EtherCATCommands.h"

#include "comm/framework/core/CommandCatalogue.h"

namespace korvel::comm {

namespace {

using P = EtherCatParameterDef;
using C = EtherCatCommandDef;

constexpr std::uint32_t U8 = kTypeUInt8;
constexpr std::uint32_t U16 = kTypeUInt16;
constexpr std::uint32_t U32 = kTypeUInt32;
constexpr std::uint32_t VOID = kTypeOctets;

// The raw datagram layout under the command's own prefix.
#define KORVEL_ECAT_RAW(PFX)                                                                            \
  {0, u"" PFX " CMD", U8}, {1, u"" PFX " IDX", U8}, {2, u"" PFX " ADP", U16}, {3, u"" PFX " ADO", U16}, \
      {4, u"" PFX " LEN", U16}, {5, u"" PFX " C, NEXT, IRQ", U16}, {6, u"" PFX " DATA", VOID}, {        \
    7, u"Working counter", U16                                                                          \
  }
#define KORVEL_ECAT_LOG(PFX)                                                                            \
  {0, u"" PFX " CMD", U8}, {1, u"" PFX " IDX", U8}, {2, u"" PFX " ADR", U32}, {3, u"" PFX " LEN", U16}, \
      {4, u"" PFX " C, NEXT, IRQ", U16}, {5, u"" PFX " DATA", VOID}, {                                  \
    6, u"Working counter", U16                                                                          \
  }
// The eleven fields every mailbox layout begins with; `SERVICE` names index 10.
#define KORVEL_ECAT_MAILBOX_HEAD(SERVICE)                                                                         \
  {0, u"EtherCAT PDU Header CMD", U8}, {1, u"EtherCAT PDU Header IDX", U8}, {2, u"EtherCAT PDU Header ADP", U16}, \
      {3, u"EtherCAT PDU Header ADO", U16}, {4, u"EtherCAT PDU Header LEN", U16},                                 \
      {5, u"EtherCAT PDU Header C, NEXT, IRQ", U16}, {6, u"Mailbox Header Length", U16},                          \
      {7, u"Mailbox Header Address", U16}, {8, u"Mailbox Header Priority", U8},                                   \
      {9, u"Mailbox Header Type, Count", U8}, {                                                                   \
    10, u"" SERVICE, U16                                                                                          \
  }
#define KORVEL_ECAT_S8(SERVICE, FOUR, FOURTYPE)                                                                      \
  KORVEL_ECAT_MAILBOX_HEAD("CoE Header"), {11, u"" SERVICE, U8}, {12, u"SDO Index", U16}, {13, u"SDO SubIndex", U8}, \
      {14, u"" FOUR, FOURTYPE}, {15, u"Working counter", U16}, {                                                     \
    16, u"KeepLock", U8, true                                                                                        \
  }
#define KORVEL_ECAT_SN(SERVICE)                                                                                      \
  KORVEL_ECAT_MAILBOX_HEAD("CoE Header"), {11, u"" SERVICE, U8}, {12, u"SDO Index", U16}, {13, u"SDO SubIndex", U8}, \
      {14, u"SDO Complete Size", U32}, {15, u"SDO Data", VOID}, {16, u"Working counter", U16}, {                     \
    17, u"KeepLock", U8, true                                                                                        \
  }
#define KORVEL_ECAT_SS(SERVICE, DATA)                                                                                 \
  KORVEL_ECAT_MAILBOX_HEAD("CoE Header"), {11, u"" SERVICE, U8}, {12, u"" DATA, VOID}, {13, u"Working counter", U16}, \
  {                                                                                                                   \
    14, u"KeepLock", U8, true                                                                                         \
  }
#define KORVEL_ECAT_FN(FOUR, STRING)                                                                                  \
  KORVEL_ECAT_MAILBOX_HEAD("FoE Header"), {11, u"" FOUR, U32}, {12, u"" STRING, VOID}, {13, u"Working counter", U16}, \
  {                                                                                                                   \
    14, u"KeepLock", U8, true                                                                                         \
  }

constexpr P kAprd[] = {KORVEL_ECAT_RAW("APRD")};
constexpr P kApwr[] = {KORVEL_ECAT_RAW("APWR")};
constexpr P kFprd[] = {KORVEL_ECAT_RAW("FPRD")};
constexpr P kFpwr[] = {KORVEL_ECAT_RAW("FPWR")};
constexpr P kBrd[] = {KORVEL_ECAT_RAW("BRD")};
constexpr P kBwr[] = {KORVEL_ECAT_RAW("BWR")};
constexpr P kLrd[] = {KORVEL_ECAT_LOG("LRD")};
constexpr P kLwr[] = {KORVEL_ECAT_LOG("LWR")};

constexpr P kSdoDownloadExpeditedRequest[] = {KORVEL_ECAT_S8("SDO Download Request", "SDO Data", U32)};
constexpr P kSdoDownloadResponse[] = {KORVEL_ECAT_S8("SDO Download Response", "SDO Reserved", U32)};
constexpr P kSdoUploadExpeditedRequest[] = {KORVEL_ECAT_S8("SDO Upload Request", "SDO Reserved", U32)};
constexpr P kSdoUploadExpeditedResponse[] = {KORVEL_ECAT_S8("SDO Upload Response", "SDO Data", VOID)};
constexpr P kSdoDownloadNormalRequest[] = {KORVEL_ECAT_SN("SDO Download Normal Request")};
constexpr P kSdoDownloadSegmentRequest[] = {KORVEL_ECAT_SS("SDO Download Segment Request", "SDO Data")};
constexpr P kSdoDownloadSegmentResponse[] = {KORVEL_ECAT_SS("SDO Download Segment Response", "SDO Reserved")};
constexpr P kSdoUploadNormalRequest[] = {KORVEL_ECAT_S8("SDO Upload Normal Request", "SDO Reserved", U32)};
constexpr P kSdoUploadNormalResponse[] = {KORVEL_ECAT_SN("SDO Upload Normal Response")};
constexpr P kSdoUploadSegmentRequest[] = {KORVEL_ECAT_SS("SDO Upload Segment Request", "SDO Reserved")};
constexpr P kSdoUploadSegmentResponse[] = {KORVEL_ECAT_SS("SDO Upload Segment Response", "SDO Data")};
// The abort ends a transfer: nothing to keep, hence no "KeepLock".
constexpr P kAbortSdoTransferRequest[] = {KORVEL_ECAT_MAILBOX_HEAD("CoE Header"),
                                          {11, u"SDO Abort Request", U8},
                                          {12, u"SDO Index", U16},
                                          {13, u"SDO SubIndex", U8},
                                          {14, u"SDO Abort Code", U32},
                                          {15, u"Working counter", U16}};

// The password is a secret: journals show it masked.
constexpr P kFoeFileRequest[] = {KORVEL_ECAT_MAILBOX_HEAD("FoE Header"),
                                 {11, u"Password", U32, false, true},
                                 {12, u"File name", VOID},
                                 {13, u"Working counter", U16},
                                 {14, u"KeepLock", U8, true}};
// Index 11 of the data request carries the packet number under the name of the request's field.
constexpr P kFoeDataRequest[] = {KORVEL_ECAT_FN("Password", "Data")};
constexpr P kFoeErrorRequest[] = {KORVEL_ECAT_FN("Error Code", "Error Text")};
// The acknowledgement carries no byte string: index 12 stays free.
constexpr P kFoeAckRequest[] = {KORVEL_ECAT_MAILBOX_HEAD("FoE Header"),
                                {11, u"Packet Number", U32},
                                {13, u"Working counter", U16},
                                {14, u"KeepLock", U8, true}};
constexpr P kFoeBusyRequest[] = {
    KORVEL_ECAT_MAILBOX_HEAD("FoE Header"), {11, u"Done", U16},         {12, u"Entire", U16}, {13, u"Busy Text", VOID},
    {14, u"Working counter", U16},          {15, u"KeepLock", U8, true}};

#undef KORVEL_ECAT_RAW
#undef KORVEL_ECAT_LOG
#undef KORVEL_ECAT_MAILBOX_HEAD
#undef KORVEL_ECAT_S8
#undef KORVEL_ECAT_SN
#undef KORVEL_ECAT_SS
#undef KORVEL_ECAT_FN

constexpr C kRawGroup[] = {
    {kCmdEcatAprd, u"Auto increment physical read (APRD)", kAprd},
    {kCmdEcatApwr, u"Auto increment physical write (APWR)", kApwr},
    {kCmdEcatFprd, u"Configured address physical read (FPRD)", kFprd},
    {kCmdEcatFpwr, u"Configured address physical write (FPWR)", kFpwr},
    {kCmdEcatBrd, u"Broadcast read (BRD)", kBrd},
    {kCmdEcatBwr, u"Broadcast write (BWR)", kBwr},
    {kCmdEcatLrd, u"Logical read (LRD)", kLrd},
    {kCmdEcatLwr, u"Logical write (LWR)", kLwr},
};
constexpr C kSdoDownloadGroup[] = {
    {kCmdEcatSdoDownloadExpeditedRequest, u"SDO Download Expedited Request", kSdoDownloadExpeditedRequest},
    {kCmdEcatSdoDownloadExpeditedResponse, u"SDO Download Expedited Response", kSdoDownloadResponse},
    {kCmdEcatSdoDownloadNormalRequest, u"SDO Download Normal Request", kSdoDownloadNormalRequest},
    {kCmdEcatSdoDownloadNormalResponse, u"SDO Download Normal Response", kSdoDownloadResponse},
    {kCmdEcatSdoDownloadSegmentRequest, u"SDO Download Segment Request", kSdoDownloadSegmentRequest},
    {kCmdEcatSdoDownloadSegmentResponse, u"SDO Download Segment Response", kSdoDownloadSegmentResponse},
};
constexpr C kSdoUploadGroup[] = {
    {kCmdEcatSdoUploadExpeditedRequest, u"SDO Upload Expedited Request", kSdoUploadExpeditedRequest},
    {kCmdEcatSdoUploadExpeditedResponse, u"SDO Upload Expedited Response", kSdoUploadExpeditedResponse},
    {kCmdEcatSdoUploadNormalRequest, u"SDO Upload Normal Request", kSdoUploadNormalRequest},
    {kCmdEcatSdoUploadNormalResponse, u"SDO Upload Normal Response", kSdoUploadNormalResponse},
    {kCmdEcatSdoUploadSegmentRequest, u"SDO Upload Segment Request", kSdoUploadSegmentRequest},
    {kCmdEcatSdoUploadSegmentResponse, u"SDO Upload Segment Response", kSdoUploadSegmentResponse},
};
constexpr C kSdoAbortGroup[] = {
    {kCmdEcatAbortSdoTransferRequest, u"Abort SDO Transfer Request", kAbortSdoTransferRequest},
};
constexpr C kFoeGroup[] = {
    {kCmdEcatFoeReadRequest, u"FoE Read Request", kFoeFileRequest},
    {kCmdEcatFoeWriteRequest, u"FoE Write Request", kFoeFileRequest},
    {kCmdEcatFoeDataRequest, u"FoE Data Request", kFoeDataRequest},
    {kCmdEcatFoeAckRequest, u"FoE Ack Request", kFoeAckRequest},
    {kCmdEcatFoeErrorRequest, u"FoE Error Request", kFoeErrorRequest},
    {kCmdEcatFoeBusyRequest, u"FoE Busy Request", kFoeBusyRequest},
};
constexpr C kUnlockGroup[] = {
    {kCmdEcatUnlockMailbox, u"EtherCAT Unlock Mailbox Service", {}},
};

constexpr std::span<const C> kGroups[] = {kRawGroup,      kSdoDownloadGroup, kSdoUploadGroup,
                                          kSdoAbortGroup, kFoeGroup,         kUnlockGroup};

}  // namespace

std::span<const std::span<const EtherCatCommandDef>> EtherCatCommandGroups() { return kGroups; }

const EtherCatCommandDef* FindEtherCatCommand(std::uint32_t id) {
  for (std::span<const C> group : kGroups) {
    for (const C& def : group) {
      if (def.id == id) return &def;
    }
  }
  return nullptr;
}

}  // namespace korvel::comm

bool CCommand_PS_EtherCAT::DefineCommand(std::uint32_t id) {
  using namespace korvel::comm;
  Reset();
  InitCommand(CStdStr<WCHAR>(), 0);
  const EtherCatCommandDef* def = FindEtherCatCommand(id);
  if (def == nullptr) return false;
  InitCommand(def->name, def->id);
  for (const EtherCatParameterDef& p : def->parameters) {
    AddParameter(p.index, p.name, p.type, 1u, !p.keepLock, !p.keepLock);
    if (p.secret) GetParameterInfo()->FindParameter(p.index)->SetSecret(true);
    if (!p.keepLock) AddReturnParameter(p.index, p.name, p.type, 1u, true);
    if (!p.keepLock && p.secret) GetParameterInfo()->FindReturnParameter(p.index)->SetSecret(true);
  }
  for (const EtherCatParameterDef& p : def->parameters) {
    const ParameterDef value{p.name, p.type};
    ResetParameterValue(*this, p.index, value, false);
    if (!p.keepLock) ResetParameterValue(*this, p.index, value, true);
  }
  return true;
}
