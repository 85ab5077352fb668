#pragma once
// The EtherCAT slave information file (ESI, XML, read only): the device identification of its device (the
// first, or in a file of several the one chosen by product code and revision), the version words as
// comment lines, fixed file information, and an object dictionary built from the device's data type and
// object definitions. Every write operation answers 0.
//
// The base types of the format map to the CANopen data types of their meaning (REAL, LREAL, BOOL, the
// integers of every width, BYTE to DWORD as unsigned numbers), a type that is another name of one (an
// enumeration) to that one. Limits and defaults come as texts ("MinValue", "DefaultValue") or as the
// value's bytes ("MinData", "DefaultData", least significant first); an array's elements take their names
// and values from the object's "Info"/"SubItem" by their place. What cannot be read is in the report:
// the file error for a dictionary refused, a reading record for an object or value left out.
//
// Records and arrays of the data types are flattened into one member list per object; a type is followed
// at most once on the current path and to a bounded depth, and only so many members are looked at per
// object, so a type whose members refer back to it yields no member there instead of recursing without
// end, and nesting cannot multiply the members without bound.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/exchange/CANopenParameterFile.h"

class XML_PARSER;

// One member of an ESI data type: a record's "SubItem" or a generated array element.
class CEsiSubItem {
 public:
  virtual ~CEsiSubItem() = default;
  CStdStr<WCHAR> name;
  std::uint8_t subIndex = 0;
  CStdStr<WCHAR> typeName;
  CStdStr<WCHAR> access;
  CStdStr<WCHAR> pdoMapping;
  std::uint16_t objFlags = 3;
  bool generated = false;  // an array element, named by its subindex
};

class CEsiDataType {
 public:
  virtual ~CEsiDataType() = default;
  std::uint8_t objectKind = 7;  // 7 variable, 8 array, 9 record
  CStdStr<WCHAR> baseType;      // an array's elements' type, or the type a variable's type is another name of
  std::vector<std::unique_ptr<CEsiSubItem>> subItems;
};

class CEsiParameterFile : public CCANopenParameterFile {
 public:
  // How deep nested records and arrays are flattened into one object, and how many members the flattening
  // of one object looks at (a member of a real object has one of 256 subindexes; nesting multiplies the
  // members of a crafted file).
  static constexpr int kMaxTypeDepth = 16;
  static constexpr int kMaxMembersVisited = 4096;

  CEsiParameterFile();
  ~CEsiParameterFile() override;

  // As the XDC file: the whole open file parsed into a new document; "Failed Parsing File" on an error.
  int ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag* running) override;
  int WriteToFile(CParameterProcessBase*, CFile*, RunningFlag*) override { return 0; }

  // "Software Version: 0x%.4X" and the three others from the first device's product and revision numbers.
  int ReadComments(CParameterProcessBase* process, CComments* comments, RunningFlag* running) override;
  // Vendor, the first device's type, product and revision numbers, and its PDO counts; boot-up slave 1 and
  // granularity 8 whatever the result.
  int ReadDeviceInfo(CParameterProcessBase* process, CDeviceInfo* info, RunningFlag* running) override;
  // File version 1 and EDS version "4.0"; nothing from the file. Always 1.
  int ReadFileInfo(CParameterProcessBase* process, CFileInfo* info, RunningFlag* running) override;
  // The first device's objects joined to what the dictionary holds (it is not emptied first); objects of
  // an unknown type are left out.
  int ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                           RunningFlag* running) override;

  const std::map<std::u16string, std::unique_ptr<CEsiDataType>>& GetDataTypes() const { return m_dataTypes; }

  // The device of a file that describes several: the one of this product code and revision. Without a
  // choice, or in a file of one device, the operations read the first.
  void SelectDevice(std::uint32_t productCode, std::uint32_t revisionNo);
  int GetDeviceCount() const;
  // The name the report gives the file: the name of the file it was read from, else its format.
  CStdStr<WCHAR> GetMessageFileName() const;

 private:
  std::unique_ptr<XML_PARSER> m_pDocument;
  std::map<std::u16string, std::unique_ptr<CEsiDataType>> m_dataTypes;
  CStdStr<WCHAR> m_sReadFrom;
  bool m_bSelected = false;
  std::uint32_t m_productCode = 0;
  std::uint32_t m_revisionNo = 0;
};

class CCANopenParameterDevice;

namespace korvel::exchange {

// An export from an ESI file of several devices reads the device of the controller's identity (object
// 0x1018, product code and revision): the file is told to read that one. Any other file, or a file of
// one device, is left as it is; a controller whose identity cannot be read leaves the file's first
// device, and the report says so.
void ChooseTheControllersDevice(CCANopenParameterFile& file, CCANopenParameterDevice* device);

}  // namespace korvel::exchange
