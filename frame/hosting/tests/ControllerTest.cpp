// Controllers: names from a device type or from a device description (with and without a byte order
// mark, incomplete and hostile ones), the online controller's name and its sameness, which ignores the
// baudrate.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/hosting/Controller.h"
#include "platform/text/codec.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/TempFolder.h"

namespace {

// Builds a device type by parsing a small FDT document. The id and name are pasted into attributes
// unescaped, so they must hold no quotes, ampersands or angle brackets. A parse failure is
// recorded without stopping the test, and the object is still returned. Callers often dereference
// the returned temporary, which dies at the end of that statement, while the controller's names
// are checked later.
std::unique_ptr<CDtmDeviceType> NewDeviceType(const std::u16string& id, const std::u16string& name) {
  auto type = std::make_unique<CDtmDeviceType>();
  const std::u16string text = u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType deviceTypeId=\"" +
                              id + u"\"><fdt:VersionInformation name=\"" + name +
                              u"\" vendor=\"Korvel\"/></fdt:DtmDeviceType></FDT>";
  EXPECT_TRUE(ParseXmlFromText(text.c_str(), type.get()));
  return type;
}

// Wraps the children of a DeviceIdentity element in the profile elements around it. The argument
// is markup and goes in as it is, which lets a case leave out or reorder elements.
std::string Description(const std::string& identity) {
  return "<ISO15745ProfileContainer><Profile><ProfileBody><DeviceIdentity>" + identity +
         "</DeviceIdentity></ProfileBody></Profile></ISO15745ProfileContainer>";
}

// The case of a label without language cuts this text at the "de" label, so that label has to stay
// behind the "en" one and keep its exact spelling.
const std::string kComplete =
    "<productFamily>Vantra</productFamily><productName>Vantra 48</productName>"
    "<productText><label lang=\"en\">Servo</label><label lang=\"de\">Servoregler</label></productText>"
    "<orderNumber>V-48-01</orderNumber>";

TEST(Controller, WithoutAPackageItIsNamedByItsDeviceType) {
  COnlineController controller;
  // The port given here becomes the suffix of the name: "Vantra A" on USB0 reads "Vantra A -
  // USB0".
  ASSERT_TRUE(controller.SetCommunication(*NewDeviceType(u"usb", u"Trennick"), u"KORVEL SERIAL V2", u"USB", u"USB0",
                                          115200, 500));
  // A device type has one name to offer, so it serves as product family and product name alike,
  // and no product texts come with it.
  ASSERT_TRUE(controller.SetIdentityFromDeviceType(*NewDeviceType(u"vantra-a", u"Vantra A"), 0x00120034, 0x01020003));
  EXPECT_EQ(controller.GetProductFamily(), u"Vantra A");
  EXPECT_EQ(controller.GetProductName(), u"Vantra A");
  EXPECT_EQ(controller.GetName(), u"Vantra A - USB0");
  EXPECT_EQ(controller.GetHardwareIdentity(), 0x00120034u);
  EXPECT_EQ(controller.GetSoftwareIdentity(), 0x01020003u);
  EXPECT_TRUE(controller.GetFirmware() == CFirmwareInfo());
  EXPECT_TRUE(controller.GetProductTexts().empty());
  // A record naming no package: the identity is kept, the names stay.
  CFirmwareInfo firmware;
  firmware.SetSoftwareVersion(0x0102);
  // The result tells whether names were read from a package, not whether the record was taken: it
  // is false here, yet the software version 0x0102 is stored. The device type passed is "Vantra
  // B", so a name taken from it would show in the last check.
  EXPECT_FALSE(controller.SetIdentity(*NewDeviceType(u"vantra-b", u"Vantra B"), 1, 2, firmware));
  EXPECT_EQ(controller.GetFirmware().GetSoftwareVersion(), 0x0102);
  EXPECT_EQ(controller.GetName(), u"Vantra A - USB0");
}

TEST(Controller, TheDeviceDescriptionGivesTheProductTexts) {
  struct Case {
    const char* what;
    std::string bytes;
    // The expected result of the read. False does not mean that nothing was taken over, so name
    // and texts are checked in every case.
    bool complete;
    std::u16string name;
    std::size_t texts;
  };
  // An incomplete description keeps what could be read. The case without a language ends in an
  // "en" label and a bare one: the first is kept, which gives one text, and the read still reports
  // false. Without an identity or readable XML the earlier name remains.
  const Case cases[] = {
      {"complete", Description(kComplete), true, u"Vantra 48", 2},
      {"with a byte order mark", "\xEF\xBB\xBF" + Description(kComplete), true, u"Vantra 48", 2},
      {"a label without language",
       Description(kComplete.substr(0, kComplete.find("<label lang=\"de\"")) +
                   "<label>x</label></productText><orderNumber>1</orderNumber>"),
       false, u"Vantra 48", 1},
      {"no product text",
       Description("<productFamily>F</productFamily><productName>N</productName>"
                   "<orderNumber>1</orderNumber>"),
       false, u"N", 0},
      {"no order number", Description("<productFamily>F</productFamily><productName>N</productName><productText/>"),
       false, u"N", 0},
      {"no identity", "<ISO15745ProfileContainer><Profile><ProfileBody/></Profile></ISO15745ProfileContainer>", false,
       u"before", 0},
      {"no XML", "<ISO15745ProfileContainer><Profile", false, u"before", 0},
      {"a bare byte order mark", "\xEF\xBB\xBF", false, u"before", 0},
      {"nothing", "", false, u"before", 0},
  };
  for (const Case& test : cases) {
    COnlineController controller;
    // The name "before" marks a controller the description did not touch. A fresh controller for
    // each case keeps one case's names out of the next.
    controller.SetIdentityFromDeviceType(*NewDeviceType(u"vantra-a", u"before"), 0, 0);
    EXPECT_EQ(controller.ReadDeviceDescription(test.bytes), test.complete) << test.what;
    EXPECT_EQ(controller.GetProductName(), test.name) << test.what;
    EXPECT_EQ(controller.GetProductTexts().size(), test.texts) << test.what;
  }
  COnlineController controller;
  ASSERT_TRUE(controller.ReadDeviceDescription(Description(kComplete)));
  EXPECT_EQ(controller.GetProductFamily(), u"Vantra");
  EXPECT_EQ(controller.GetOrderNumber(), u"V-48-01");
  // Keyed by language code: "de" before "en".
  ASSERT_EQ(controller.GetProductTexts().size(), 2u);
  EXPECT_EQ(controller.GetProductTexts().begin()->first, u"de");
  EXPECT_EQ(controller.GetProductTexts().at(u"en"), u"Servo");
}

// With a firmware package known, the names come from the package's device description of the firmware the
// record names; a package that cannot be read keeps the names read before.
TEST(Controller, AFirmwarePackageGivesTheNamesOfItsDeviceDescription) {
  using korvel::testing::FirmwarePackageEntry;
  korvel::testing::TempFolder folder;
  // No name is set on this entry, so the cases that look for VantraFirmware1 depend on the entry's
  // default name.
  FirmwarePackageEntry plain;
  plain.descriptionText = Description(kComplete);
  FirmwarePackageEntry marked = plain;
  marked.descriptionByteOrderMark = true;
  FirmwarePackageEntry withoutDescription;
  withoutDescription.description = false;
  FirmwarePackageEntry second = plain;
  // A storage name and product name of its own show which firmware's description was read when one
  // package holds two.
  second.name = "VantraFirmware2";
  second.descriptionText = Description(
      "<productFamily>Vantra</productFamily><productName>Vantra 96</productName>"
      "<productText><label lang=\"en\">Servo</label></productText><orderNumber>V-96-01</orderNumber>");
  struct Case {
    const char* what;
    std::vector<FirmwarePackageEntry> entries;
    const char16_t* storage;
    bool read;
    std::u16string name;
  };
  // The last case has a readable package, but its record names a storage the package does not
  // hold. The read then fails and does not fall back to the firmware that is there.
  const Case cases[] = {
      {"the description", {plain}, u"VantraFirmware1", true, u"Vantra 48"},
      {"with a byte order mark", {marked}, u"VantraFirmware1", true, u"Vantra 48"},
      {"the second of two firmwares", {plain, second}, u"VantraFirmware2", true, u"Vantra 96"},
      {"no description", {withoutDescription}, u"VantraFirmware1", false, u"before"},
      {"another storage", {plain}, u"VantraFirmware7", false, u"before"},
  };
  int index = 0;
  for (const Case& test : cases) {
    // The running index gives each case its own file, package0.vfp onwards, so no case can read
    // the package of an earlier one.
    const std::string path = folder.File("package" + std::to_string(index++) + ".vfp");
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, test.entries)) << test.what;
    CFirmwareInfo firmware;
    firmware.SetPackagePath(korvel::text::Utf8ToUtf16(path));
    firmware.SetStoragePath(test.storage);
    COnlineController controller;
    controller.SetIdentityFromDeviceType(*NewDeviceType(u"vantra-a", u"before"), 0, 0);
    EXPECT_EQ(controller.SetIdentity(*NewDeviceType(u"vantra-a", u"before"), 1, 2, firmware), test.read) << test.what;
    EXPECT_EQ(controller.GetProductName(), test.name) << test.what;
    // The record stays with the controller in the failing cases too.
    EXPECT_EQ(controller.GetFirmware().GetStoragePath(), test.storage) << test.what;
  }
  // A file that is no package.
  const std::string text = folder.Write("plain.vfp", "not a package");
  CFirmwareInfo firmware;
  firmware.SetPackagePath(korvel::text::Utf8ToUtf16(text));
  firmware.SetStoragePath(u"VantraFirmware1");
  COnlineController controller;
  EXPECT_FALSE(controller.SetIdentity(*NewDeviceType(u"vantra-a", u"Vantra A"), 1, 2, firmware));
}

TEST(Controller, OnlineControllersAreTheSameOnTheSamePortWhateverTheirBaudrate) {
  // Hardware and software identity are 1 and 2 for every controller made here, so a difference
  // between two of them comes from the port, the baudrate or the device type.
  const auto make = [](const std::u16string& port, std::uint32_t baudrate, const std::u16string& device) {
    auto controller = std::make_unique<COnlineController>();
    controller->SetCommunication(*NewDeviceType(u"usb", u"Trennick"), u"KORVEL SERIAL V2", u"USB", port, baudrate, 500);
    controller->SetIdentityFromDeviceType(*NewDeviceType(device, device), 1, 2);
    return controller;
  };
  auto first = make(u"USB0", 115200, u"vantra-a");
  EXPECT_TRUE(first->IsSameController(*first));
  EXPECT_TRUE(first->IsSameController(*make(u"USB0", 1000000, u"vantra-a")));
  EXPECT_FALSE(first->IsSameController(*make(u"USB1", 115200, u"vantra-a")));
  EXPECT_FALSE(first->IsSameController(*make(u"usb0", 115200, u"vantra-a")));  // exact texts
  EXPECT_FALSE(first->IsSameController(*make(u"USB0", 115200, u"vantra-b")));
  // Starts out equal to the first controller. The second SetCommunication call then replaces only
  // the communication device type, with interface, port and baudrate repeated, so that type alone
  // makes the two differ.
  auto other = make(u"USB0", 115200, u"vantra-a");
  other->SetCommunication(*NewDeviceType(u"pipe", u"Saldrow"), u"KORVEL SERIAL V2", u"USB", u"USB0", 115200, 500);
  EXPECT_FALSE(first->IsSameController(*other));
}

}  // namespace
