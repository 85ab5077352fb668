// The device status: its archive image (the golden bytes the frame reads too, the empty image, cut at every
// byte), the translation of the controller's error words, and the status read from a controller.
#include <fstream>
#include <sstream>

#include "testing/vantra_core_rig/CoreTestRig.h"

namespace vantra_core_tests {
namespace {

// Reads bytes written as hex words separated by blanks; a '#' starts a comment, so "0A 1F # note"
// yields two bytes. Without a '#', find gives npos and substr keeps the whole line. A missing file
// records a failure and yields no bytes, while a word that is not hex makes stoul throw.
std::vector<BYTE> HexFile(const std::string& name) {
  std::ifstream file(std::string(VANTRA_TEST_DATA) + "/" + name);
  EXPECT_TRUE(file.good()) << name;
  std::vector<BYTE> bytes;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    while (words >> word) bytes.push_back(static_cast<BYTE>(std::stoul(word, nullptr, 16)));
  }
  return bytes;
}

// The BSTR serves as a byte container: its length is taken in bytes, so embedded zeros and an odd
// length survive. The bytes are copied out before the string is freed.
std::vector<BYTE> ImageOf(const CVantraStatus& status) {
  BSTR image = nullptr;
  EXPECT_TRUE(status.GetImage(&image));
  std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(image),
                          reinterpret_cast<const BYTE*>(image) + SysStringByteLen(image));
  SysFreeString(image);
  return bytes;
}

// SysAllocStringByteLen keeps the exact byte count, which lets the test with cut images hand over
// odd lengths too. No bytes at all give an empty BSTR, which is not the null pointer that
// LoadImage is also tested with.
bool Load(CVantraStatus& status, const std::vector<BYTE>& bytes) {
  BSTR image = SysAllocStringByteLen(reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
  const bool loaded = status.LoadImage(image);
  SysFreeString(image);
  return loaded;
}

// An empty text sets no label at all, which gives an error that has only its code.
std::unique_ptr<CEddDeviceError> Error(std::int32_t code, const std::u16string& english) {
  CLabels labels;
  if (!english.empty()) labels.SetLabel(u"en", english, false);
  auto error = std::make_unique<CEddDeviceError>();
  error->Set(code, labels);
  return error;
}

// The record of the golden image: one error and one warning.
void FillGolden(CVantraStatus& status) {
  // These values must agree with device_status.hex; changing one means changing the file as well.
  // The error word and mask are not meant to yield the lists: the mask has every bit set, yet an
  // error is listed beside the warning. Set keeps what it is given.
  CLabels labels;
  labels.SetLanguage(u"de");
  labels.SetLabel(u"de", u"\u00DCberstrom", false);
  labels.SetLabel(u"en", u"Overcurrent", false);
  labels.SetDescription(u"en", u"Current too high", false);
  auto error = std::make_unique<CEddDeviceError>();
  error->Set(4660, labels);
  error->AddSolution(u"diagnostic");
  error->AddSolution(u"tuning");
  CVantraStatus::ErrorList errors;
  errors.push_back(std::move(error));
  CVantraStatus::ErrorList warnings;
  warnings.push_back(Error(7, u"Hot"));
  status.Set(u"de", 0x00010002, -1, std::move(errors), std::move(warnings));
}

// Keeps the order of the list, so comparing codes also checks the order of the errors.
std::vector<std::int32_t> Codes(const CVantraStatus::ErrorList& list) {
  std::vector<std::int32_t> codes;
  for (const auto& error : list) codes.push_back(error->GetCode());
  return codes;
}

TEST(DeviceStatusImage, EmptyGoldenAndRoundTrip) {
  CVantraStatus empty;
  EXPECT_EQ(ImageOf(empty),
            (std::vector<BYTE>{0xFF, 0xFE, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(empty.GetImage(nullptr));

  CVantraStatus golden;
  FillGolden(golden);
  const std::vector<BYTE> bytes = HexFile("device_status.hex");
  // Writing and reading are each held against the file's bytes. A round trip alone would pass if
  // both sides made the same mistake.
  EXPECT_EQ(ImageOf(golden), bytes);
  CVantraStatus loaded;
  ASSERT_TRUE(Load(loaded, bytes));
  EXPECT_EQ(ImageOf(loaded), bytes);
  EXPECT_EQ(loaded.GetLanguage(), u"de");
  EXPECT_EQ(loaded.GetErrors()[0]->GetLabels().GetLabel(), u"\u00DCberstrom");

  // Two errors and one warning round-trip with their order.
  CVantraStatus three;
  CVantraStatus::ErrorList errors;
  errors.push_back(Error(0, u"Overvoltage"));
  errors.push_back(Error(5, u""));
  CVantraStatus::ErrorList warnings;
  warnings.push_back(Error(2, u"Temperature"));
  // The words agree with the lists here: 0x25 has bits 0, 2 and 5 set, and the mask 0x04 turns bit
  // 2 into the warning, leaving 0 and 5 as errors.
  three.Set(u"en", 0x25, 0x04, std::move(errors), std::move(warnings));
  CVantraStatus back;
  ASSERT_TRUE(Load(back, ImageOf(three)));
  EXPECT_EQ(Codes(back.GetErrors()), (std::vector<std::int32_t>{0, 5}));
  EXPECT_EQ(Codes(back.GetWarnings()), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(back.GetErrors()[0]->GetLabels().GetLabel(), u"Overvoltage");
  EXPECT_EQ(back.GetWarningMask(), 0x04);
  EXPECT_EQ(ImageOf(back), ImageOf(three));
  // Clear keeps the language.
  back.Clear();
  EXPECT_EQ(back.GetLanguage(), u"en");
  EXPECT_TRUE(back.GetErrors().empty());
  EXPECT_EQ(back.GetErrorWord(), 0);
}

TEST(DeviceStatusImage, ACutOrHostileImageLeavesTheStatusAsItWas) {
  const std::vector<BYTE> bytes = HexFile("device_status.hex");
  // Stops one byte short of the full length, since the whole image would load. Each cut gets a
  // fresh status, so one failure cannot spoil the next length.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    CVantraStatus status;
    FillGolden(status);
    const std::vector<BYTE> before = ImageOf(status);
    EXPECT_FALSE(Load(status, std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))))
        << cut;
    EXPECT_EQ(ImageOf(status), before) << cut;
  }
  // A count far beyond the bytes that follow is refused before anything is made.
  std::vector<BYTE> hostile = {0xFF, 0xFE, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  CVantraStatus status;
  EXPECT_FALSE(Load(status, hostile));
  EXPECT_FALSE(status.LoadImage(nullptr));
}

TEST(ErrorManager, TranslatesTheErrorWordsByBitNumber) {
  CDeviceErrors description;
  CEddDeviceErrorBitfield bitfield;
  // The code of a definition is the bit number it describes, not the bit's value: code 3 belongs
  // to 0x00000008.
  bitfield.AddError(*Error(0, u"Overcurrent"));
  bitfield.AddError(*Error(3, u"First three"));
  bitfield.AddError(*Error(3, u"Second three"));
  bitfield.AddError(*Error(2, u"Hot"));
  description.AddBitfield(bitfield);
  CErrorManager manager;
  EXPECT_FALSE(manager.Adjust(nullptr));
  ASSERT_TRUE(manager.Adjust(&description));
  // Both definitions of bit 3 are counted, although the translation of that bit gives one error
  // with the text of the first.
  EXPECT_EQ(manager.GetDefinitionCount(), 4u);

  struct Row {
    std::int32_t word;
    std::int32_t mask;
    std::vector<std::int32_t> errors;
    std::vector<std::int32_t> warnings;
    std::u16string firstLabel;  // of the first error, when there is one
  };
  // In the first row 0x5 has bits 0 and 2 set; the mask 0x4 covers bit 2, so 0 is an error and 2 a
  // warning. A mask over a zero word yields nothing. The last row sets bits 31 and 4, so the sign
  // bit must translate like the others.
  const Row rows[] = {
      {0x00000005, 0x00000004, {0}, {2}, u"Overcurrent"},
      {0, 0x0000FFFF, {}, {}, u""},
      {0x00000008, 0, {3}, {}, u"First three"},
      // A bit without definition still yields an error, its bit number as code and no texts.
      {static_cast<std::int32_t>(0x80000010u), 0x00000010, {31}, {4}, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    CVantraStatus::ErrorList errors;
    CVantraStatus::ErrorList warnings;
    EXPECT_TRUE(manager.TranslateErrors(row.word, row.mask, errors, warnings));
    EXPECT_EQ(Codes(errors), row.errors);
    EXPECT_EQ(Codes(warnings), row.warnings);
    // The row with a zero word leaves the list empty, where front() would be undefined.
    if (!errors.empty()) {
      EXPECT_EQ(errors.front()->GetLabels().GetLabel(), row.firstLabel);
    }
  }
}

using DeviceStatusRead = CoreRig;

TEST_F(DeviceStatusRead, TwoReadsGiveTheStatusInTheActiveLanguage) {
  Start("2003/01=4:00000025\n2003/02=4:00000004\n");
  if (HasFatalFailure()) return;
  VARIANT language;
  VariantInit(&language);
  language.vt = VT_BSTR;
  language.bstrVal = SysAllocString(u"de");
  // Set before the read, because the status takes its language from this parameter at that moment.
  // VariantClear then frees the string allocated above.
  Device().GetPrivateParameters()->SetValue(u"ActiveLanguage", language);
  VariantClear(&language);
  // Binding may already have sent commands, so only the difference is compared: one read for the
  // error word and one for the warning mask.
  const int before = Channel().ExecuteCount();
  ASSERT_TRUE(Device().ReadDeviceStatus(&Impl().GetStatus()));
  EXPECT_EQ(Channel().ExecuteCount() - before, 2);
  const CVantraStatus& status = Impl().GetStatus();
  EXPECT_EQ(status.GetLanguage(), u"de");
  EXPECT_EQ(status.GetErrorWord(), 0x25);
  EXPECT_EQ(status.GetWarningMask(), 0x04);
  EXPECT_EQ(Codes(status.GetErrors()), (std::vector<std::int32_t>{0, 5}));
  EXPECT_EQ(Codes(status.GetWarnings()), (std::vector<std::int32_t>{2}));
  // The diagnosis is given out as a status image, so a second status can load it and must show the
  // same error word.
  BSTR image = nullptr;
  ASSERT_TRUE(Impl().GetOnlineDiagnosis(&image));
  CVantraStatus read;
  EXPECT_TRUE(read.LoadImage(image));
  SysFreeString(image);
  EXPECT_EQ(read.GetErrorWord(), 0x25);

  // A failing read leaves the status cleared, its language kept.
  Channel().SetAnswer(korvel::testing::CParentChannel::Answer::kNoAnswer);
  // The status still holds 0x25 from the good read, so a zero afterwards shows that the failing
  // read cleared it.
  EXPECT_FALSE(Device().ReadDeviceStatus(&Impl().GetStatus()));
  EXPECT_EQ(Impl().GetStatus().GetErrorWord(), 0);
  EXPECT_TRUE(Impl().GetStatus().GetErrors().empty());
  EXPECT_EQ(Impl().GetStatus().GetLanguage(), u"de");
  Channel().SetAnswer(korvel::testing::CParentChannel::Answer::kNormal);
}

}  // namespace
}  // namespace vantra_core_tests
