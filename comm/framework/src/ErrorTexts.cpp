// The texts of every error code the library stores. One table, in the order in which the tables of the
// sources are asked: general, interfaces and ports, protocols, device codes, device command level. Where
// two device tables overlap (0x0F00FFB9-0x0F00FFC0) only the text that the first table gives is listed.
// Rows with a string resource take their text from the module's string table at each lookup.
#include <cstdint>
#include <string_view>

#include "comm/framework/ErrorInfo.h"

namespace {

struct ErrorTextRow {
  std::uint32_t code;
  unsigned resourceId;  // 0: the fixed text below
  std::u16string_view text;
};

constexpr ErrorTextRow kErrorTexts[] = {
    // General errors of the library (string resources).
    {0x10000001, 7696, {}}, {0x10000002, 7697, {}}, {0x10000003, 7698, {}}, {0x10000004, 7699, {}},
    {0x10000005, 7700, {}}, {0x10000006, 7701, {}}, {0x10000007, 7702, {}}, {0x10000008, 7703, {}},
    {0x10000009, 7704, {}}, {0x1000000A, 7705, {}}, {0x1000000B, 7706, {}}, {0x1000000C, 7707, {}},
    {0x1000000D, 7708, {}}, {0x1000000E, 7709, {}}, {0x1000000F, 7710, {}}, {0x10000010, 7711, {}},
    {0x10000011, 7712, {}}, {0x10000012, 7713, {}}, {0x10000013, 7714, {}}, {0x10000014, 7715, {}},
    {0x10000015, 7716, {}}, {0x10000016, 7717, {}}, {0x10000017, 7718, {}}, {0x10000018, 7719, {}},
    {0x10000019, 7720, {}}, {0x10000020, 7731, {}}, {0x10000021, 7732, {}}, {0x10000022, 7738, {}},
    // Interfaces and ports.
    {0x20000001, 0, u"Error opening interface"},
    {0x20000002, 0, u"Error closing interface"},
    {0x20000003, 0, u"Interface is not open"},
    {0x20000004, 0, u"Error opening port"},
    {0x20000005, 0, u"Error closing port"},
    {0x20000006, 0, u"Port is not open"},
    {0x20000007, 0, u"Error resetting port"},
    {0x20000008, 0, u"Error configuring port settings"},
    {0x20000009, 0, u"Error configuring port mode"},
    {0x21000001, 0, u"Error writing RS232 Data"},
    {0x21000002, 0, u"Error reading RS232 Data"},
    {0x22000001, 0, u"Error receiving CAN Frame"},
    {0x22000002, 0, u"Error transmitting CAN Frame"},
    {0x23000001, 0, u"Error writing USB Data"},
    {0x23000002, 0, u"Error reading USB Data"},
    {0x23000003, 0, u"Error Rescanning USB Devices"},
    {0x23000004, 0, u"Error Reloading USB Devices"},
    {0x24000001, 7721, {}},
    {0x24000002, 7722, {}},
    {0x25000001, 0, u"Error writing EtherCAT Frame"},
    {0x25000002, 0, u"Error reading EtherCAT Frame"},
    {0x26000001, 0, u"Error writing TwinCAT-ADS Frame"},
    {0x26000002, 0, u"Error reading TwinCAT-ADS Frame"},
    // Protocols.
    {0x31000001, 0, u"Korvel Serial V1 Protocol - Negative Acknowledge received"},
    {0x31000002, 0, u"Korvel Serial V1 Protocol - Bad CRC received"},
    {0x31000003, 0, u"Korvel Serial V1 Protocol - Bad Data received"},
    {0x32000001, 0, u"CANopen Protocol - SDO Response Frame not received"},
    {0x32000002, 0, u"CANopen Protocol - Requested Can Frame not received"},
    {0x32000003, 0, u"CANopen Protocol - Can Frame not received"},
    {0x33000001, 0, u"Infoteam Serial Protocol - Bad Acknowledge received"},
    {0x33000002, 0, u"Infoteam Serial Protocol - Repeat Acknowledge received"},
    {0x33000003, 0, u"Infoteam Serial Protocol - Bad CRC received"},
    {0x33000004, 0, u"Infoteam Serial Protocol - Bad Data received"},
    {0x33000005, 0, u"Infoteam Serial Protocol - Chunk Size too hihg"},
    {0x34000001, 7723, {}}, {0x34000002, 7724, {}}, {0x34000003, 7725, {}}, {0x34000004, 7726, {}},
    {0x34000005, 7727, {}}, {0x34000006, 7728, {}}, {0x34000007, 7729, {}},
    {0x35000001, 0, u"EtherCAT - Failed sent frame"},
    {0x35000002, 0, u"EtherCAT - Failed receive frame"},
    {0x35000003, 0, u"EtherCAT - Frame not received"},
    // SDO abort codes.
    {0x05030000, 0, u"Toggle Error"},
    {0x05040000, 0, u"SDO Protocol Timeout"},
    {0x05040001, 0, u"Command Specifier not valid or unknown"},
    {0x05040002, 0, u"Invalid Block Size"},
    {0x05040003, 0, u"Invalid Sequence Number"},
    {0x05040004, 0, u"Crc Error"},
    {0x05040005, 0, u"Out of Memory"},
    {0x06010000, 0, u"Access denied"},
    {0x06010001, 0, u"Object is WriteOnly"},
    {0x06010002, 0, u"Object is ReadOnly"},
    {0x06020000, 0, u"Object does not exist"},
    {0x06040041, 0, u"Error PDO Mapping"},
    {0x06040042, 0, u"Error PDO Length"},
    {0x06040043, 0, u"Parameter Error"},
    {0x06040047, 0, u"Internal Incompatibility"},
    {0x06060000, 0, u"Hardware Error"},
    {0x06070010, 0, u"Service Parameter Error"},
    {0x06070012, 0, u"Service Parameter is too high"},
    {0x06070013, 0, u"Service Parameter is too low"},
    {0x06090011, 0, u"SubObject does not exist"},
    {0x06090030, 0, u"Value Range Error"},
    {0x06090031, 0, u"Value is too high"},
    {0x06090032, 0, u"Value is too low"},
    {0x06090036, 0, u"Max. Value is less than min. Value"},
    {0x08000000, 0, u"General Error"},
    {0x08000020, 0, u"Error transfering or storing data"},
    {0x08000021, 0, u"Error Local Control"},
    {0x08000022, 0, u"Wrong Device State"},
    // Gateway routing codes reported by a device.
    {0x0A000001, 0, u"Network Id is unknown"},
    {0x0A000002, 0, u"Node Id is unknown"},
    // Device codes in the controller families' own numbering.
    {0x0F00FFB7, 0, u"SubIndex does not exist"},
    {0x0F00FFB8, 0, u"Error Address"},
    {0x0F00FFB9, 0, u"Wrong CAN Id"},
    {0x0F00FFBA, 0, u"Sdo Abort"},
    {0x0F00FFBB, 0, u"No more segments"},
    {0x0F00FFBC, 0, u"Service Mode is needed for this operation"},
    {0x0F00FFBD, 0, u"Error Length"},
    {0x0F00FFBE, 0, u"Wrong Password"},
    {0x0F00FFBF, 0, u"Illegal Command"},
    {0x0F00FFC0, 0, u"Wrong NMT State"},
    {0x0F00FFC2, 0, u"Segmented Transfer Required"},
    {0x0F00FFE4, 0, u"Wrong Device Control State"},
    {0x0F00FFE5, 0, u"Local Control Error"},
    {0x0F00FFE6, 0, u"Transfer or Store Error"},
    {0x0F00FFE7, 0, u"General Error"},
    {0x0F00FFE8, 0, u"Max. less Min."},
    {0x0F00FFE9, 0, u"Value too Low"},
    {0x0F00FFEA, 0, u"Value too High"},
    {0x0F00FFEB, 0, u"Value Range Error"},
    {0x0F00FFEC, 0, u"SubIndex Error"},
    {0x0F00FFED, 0, u"Service Parameter too Low"},
    {0x0F00FFEE, 0, u"Service Parameter too High"},
    {0x0F00FFEF, 0, u"Service Parameter Error"},
    {0x0F00FFF0, 0, u"Hardware Error"},
    {0x0F00FFF1, 0, u"Internal Incomp Error"},
    {0x0F00FFF2, 0, u"Parameter Error"},
    {0x0F00FFF3, 0, u"PDO Length Error"},
    {0x0F00FFF4, 0, u"PDO Number Error"},
    {0x0F00FFF5, 0, u"Object does not exist"},
    {0x0F00FFF6, 0, u"Object is ReadOnly"},
    {0x0F00FFF7, 0, u"Object is WriteOnly"},
    {0x0F00FFF8, 0, u"Access Error"},
    {0x0F00FFF9, 0, u"Out of Memory"},
    {0x0F00FFFA, 0, u"Crc Error"},
    {0x0F00FFFB, 0, u"Invalid Sequence Number"},
    {0x0F00FFFC, 0, u"Invalid Block Size"},
    {0x0F00FFFD, 0, u"Command Specifier Error"},
    {0x0F00FFFE, 0, u"Timeout Error"},
    {0x0F00FFFF, 0, u"Toggle Error"},
    // Data recording and communication codes reported by a device.
    {0x0F010072, 0, u"Data History Buffer Overrun: Please reduce sampling rate or/and number of variables"},
    {0x0FFFFFF1, 0, u"Communication Aborted"},
    {0x0FFFFFF2, 0, u"Communication Buffer Overflow"},
    {0x0FFFFFF9, 0, u"Segmented Transfer Error"},
    {0x0FFFFFFA, 0, u"Wrong Axis Number"},
    {0x0FFFFFFB, 0, u"Wrong Node Id"},
    {0x0FFFFFFC, 0, u"Can Port is not valid"},
    {0x0FFFFFFD, 0, u"Calling Parameter Error"},
    {0x0FFFFFFE, 0, u"General Communication Error"},
    {0x0FFFFFFF, 0, u"Communication Timeout"},
    // Device command level (string resources).
    {0x51000001, 7730, {}}, {0x51000002, 7733, {}}, {0x51000003, 7734, {}}, {0x51000004, 7735, {}},
    {0x51000005, 7736, {}}, {0x51000006, 7737, {}},
};

}  // namespace

bool CErrorHandling::GetErrorText(std::uint32_t code, CStdStr<WCHAR>* text) {
  if (text == nullptr) return false;
  if (code == 0) {
    text->clear();
    return true;
  }
  for (const ErrorTextRow& row : kErrorTexts) {
    if (row.code != code) continue;
    if (row.resourceId == 0) {
      text->assign(row.text);
    } else {
      // A missing resource gives the empty text.
      text->clear();
      text->Load(row.resourceId);
    }
    return true;
  }
  *text = u"Unknown Error";
  return false;
}
