// The wizard's own pages before the summary over the controller of scripted objects: the introduction's
// refusal of an enabled controller and its one-time take-over of the controller, the motor type's choice,
// the rows of the motor and system data, and a remote-controlled run from the introduction to Finish.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <fstream>

#include "WizardTestRig.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupWizardPages.h"
#include "platform/text/codec.h"

namespace startup_tests {
namespace {

using korvel::dtm_vantra::CStartupWizardDataPage;
using korvel::dtm_vantra::StartupPageTable;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using startup_pages::kController;
using startup_pages::Without;

// The motor record and the motor type as the controller holds them, its sensors (Hall sensors, an encoder),
// the variants of its mode and the functions of its analog inputs.
const std::string kMotor =
    "4000/00=1:00\n4001/01=2:04B0\n4001/02=2:0960\n4001/03=1:01\n4001/04=2:1388\n"
    "4001/05=2:0028\n4001/08=2:00C8\n4010/01=1:00\n4010/02=1:01\n4010/03=2:01F4\n4010/04=2:0208\n"
    "4010/05=1:00\n4020/03=1:00\n4020/04=1:00\n4130/00=4:00000001\n";
// The objects the function lists register: the digital line setup, the pins' functions, the digital outputs'
// configuration, the analog inputs' functionalities and the analog outputs' configuration; and the pins' own
// mask, polarity, direction and function objects, which the enable page writes with them.
const std::string kFunctions =
    "4120/00=4:00000000\n4121/00=4:00000000\n4123/00=4:00000000\n4130/00=4:00000001\n4132/00=1:00\n" +
    startup_pages::PinObjects({0, 0, 0, 0, 0, 0}, 0) +
    "3100/01=1:00\n3100/02=1:00\n3100/03=1:00\n3100/04=1:00\n3100/05=1:00\n3100/06=1:00\n"
    "3101/01=1:00\n3101/02=1:00\n3101/03=1:00\n3101/04=1:00\n3101/05=1:00\n3101/06=1:00\n";

class PagesTest : public WizardTest {
 protected:
  int Active() { return ActivePage(); }
  void Write(std::uint16_t index, std::uint8_t subIndex, std::uint16_t value, DWORD size) {
    BYTE bytes[2] = {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>(value >> 8)};
    DWORD error = 0;
    ASSERT_TRUE(Device().WriteObjectChecked(index, subIndex, bytes, size, &error, 0));
  }
  std::vector<std::u16string> Labels(CWnd& page, int rows) {
    static constexpr int kLabels[] = {IDC_ROW_LABEL1, IDC_ROW_LABEL2, IDC_ROW_LABEL3,
                                      IDC_ROW_LABEL4, IDC_ROW_LABEL5, IDC_ROW_LABEL6};
    std::vector<std::u16string> labels;
    for (int row = 0; row < rows; ++row) {
      CWnd* label = page.GetDlgItem(kLabels[row]);
      labels.push_back(label != nullptr && label->IsWindowVisible() ? label->GetWindowText() : u"-");
    }
    return labels;
  }
};

TEST_F(PagesTest, TheIntroductionRefusesAnEnabledControllerAndTakesTheControllerOverOnce) {
  OpenDevice(Without(kController, "2001/00=2:0037\n") + "2001/00=2:0237\n" + kMotor);
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeRealSheet();
  UiScript script;
  script
      .OnDialog([&](Driver& wizard) {
        PassSafety(wizard);
        ASSERT_EQ(Active(), 2);
        Grab(wizard.Window(), "introduction");
        Press(wizard, ID_WIZNEXT);
        EXPECT_EQ(Active(), 2) << "enabled: the page stays";
        EXPECT_EQ(Controller(0x4122, 2, 2), 0x03FE) << "nothing taken over yet";
        Write(0x2001, 0, 0x0037, 2);
        Press(wizard, ID_WIZNEXT);
        EXPECT_EQ(Active(), 3);
        EXPECT_EQ(Controller(0x4122, 2, 2), 0) << "the masks zeroed";
        EXPECT_EQ(Controller(0x4131, 0, 1), 0);
        EXPECT_EQ(Controller(0x2000, 0, 2), 0) << "the controlword cleared";
        EXPECT_EQ(Controller(0x4020, 1, 1), 0);
        Press(wizard, ID_WIZBACK);
        EXPECT_EQ(Active(), 2);
        Write(0x4122, 2, 0x0005, 2);
        Press(wizard, ID_WIZNEXT);
        EXPECT_EQ(Controller(0x4122, 2, 2), 0x0005) << "taken over only on the first Next";
        Press(wizard, IDCANCEL);
      })
      .OnMessageBox(IDOK, u"Controller is in Enable state.\n\nDisable controller to continue.");
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
  // The wizard was closed without Finish: the masks saved on the first Next are back.
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x03FE);
  EXPECT_EQ(Controller(0x4131, 0, 1), 0x3E);
  EXPECT_NE(sheet.GetTitleText().find(u" - "), std::u16string::npos) << "the product's name in the title";
}

// The picture a picture static shows; a null image for none.
QImage Shown(CWnd& page, int control) {
  auto* label = page.GetDlgItem(control) ? qobject_cast<QLabel*>(page.GetDlgItem(control)->GetWidget()) : nullptr;
  return label != nullptr ? label->pixmap().toImage() : QImage();
}

// Every page shows the side picture and the motor type both motor kinds; the wizard carries its icon and the
// summary's wiring button its own. The introduction shows the description's picture file, else the picture
// built into the module for the reference description's model, and nothing for another model.
TEST_F(PagesTest, ThePagesShowTheirPicturesAndTheIntroductionTheControllersPicture) {
  QImage file(30, 20, QImage::Format_RGB32);
  file.fill(Qt::red);
  const std::string picture = temp_.File("controller.png");
  ASSERT_TRUE(file.save(QString::fromStdString(picture)));
  struct Case {
    const char* name;
    std::u16string pictureFile;
    std::int32_t orderNumber;
    QSize shown;  // 0 x 0: no picture
  };
  const Case kCases[] = {
      {"the reference description (its file not found)", u"Vantra.png", 0, QSize(96, 120)},
      {"a picture file", korvel::text::Utf8ToUtf16(picture), 0, QSize(30, 20)},
      {"another model without a file", u"", 4711, QSize(0, 0)},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    OpenDevice(kController + kMotor);
    if (HasFatalFailure()) return;
    CStartupWizardSheet& sheet = MakeRealSheet();
    sheet.GetDeviceIdentity()->productPicture = test.pictureFile;
    sheet.GetDeviceIdentity()->orderNumber = test.orderNumber;
    UiScript script;
    script.OnDialog([&](Driver& wizard) {
      EXPECT_FALSE(wizard.Window().GetWidget()->windowIcon().isNull()) << "the wizard's icon";
      const auto side = [&](int number) {
        EXPECT_EQ(Shown(*sheet.FindPage(number), IDC_STARTUP_PICTURE).size(), QSize(68, 246)) << "page " << number;
      };
      side(1);
      PassSafety(wizard);
      side(2);
      EXPECT_EQ(Shown(*sheet.FindPage(2), IDC_INTRODUCTION_PICTURE).size(), test.shown);
      Press(wizard, ID_WIZNEXT);
      side(3);
      EXPECT_FALSE(Shown(*sheet.FindPage(3), IDC_MOTOR_TYPE_EC_PICTURE).isNull());
      EXPECT_FALSE(Shown(*sheet.FindPage(3), IDC_MOTOR_TYPE_DC_PICTURE).isNull());
      EXPECT_NE(Shown(*sheet.FindPage(3), IDC_MOTOR_TYPE_EC_PICTURE),
                Shown(*sheet.FindPage(3), IDC_MOTOR_TYPE_DC_PICTURE));
      for (int number : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 24}) {
        Press(wizard, ID_WIZNEXT);
        ASSERT_EQ(Active(), number);
        side(number);
      }
      auto* wiring =
          qobject_cast<QAbstractButton*>(sheet.FindPage(24)->GetDlgItem(IDC_SUMMARY_WIRING_OVERVIEW)->GetWidget());
      ASSERT_NE(wiring, nullptr);
      EXPECT_FALSE(wiring->icon().isNull());
      EXPECT_EQ(wiring->iconSize(), QSize(24, 24));
      Press(wizard, IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(script.Pending(), 0U);
    TearDown();
    SetUp();
  }
}

TEST_F(PagesTest, TheMotorDataShowThePolePairsOnlyForAnEcMotor) {
  OpenDevice(kController + kMotor);
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeRealSheet();
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    PassSafety(wizard);
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Active(), 3) << "the motor type has a choice";
    Grab(wizard.Window(), "motor_type");
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Active(), 4);
    CWnd& motorData = *sheet.FindPage(4);
    const auto ec = Labels(motorData, 6);
    EXPECT_EQ(ec[2], u"Number of pole pairs:");
    EXPECT_EQ(ec[3], u"-");
    Grab(wizard.Window(), "motor_data_ec");
    Press(wizard, ID_WIZBACK);
    Driver(*sheet.FindPage(3)).Click(IDC_MOTOR_TYPE_DC);
    Press(wizard, ID_WIZNEXT);
    const auto dc = Labels(motorData, 6);
    EXPECT_EQ(dc[0], ec[0]);
    EXPECT_EQ(dc[1], ec[1]);
    EXPECT_EQ(dc[2], u"-") << "no pole pairs for a DC motor";
    Grab(wizard.Window(), "motor_data_dc");
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Active(), 5);
    EXPECT_EQ(
        Labels(*sheet.FindPage(5), 3),
        (std::vector<std::u16string>{u"Max. permissible speed:", u"Nominal current:", u"Max. output current limit:"}));
    Grab(wizard.Window(), "system_data");
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// The safety instructions unpack into a new folder of the user's own, which goes with the page and takes
// nothing outside it along (a link planted inside is removed, its target stays); Next comes with the tick,
// which cannot be taken back.
TEST_F(PagesTest, TheSafetyInstructionsLiveInAPrivateFolderAndNextWaitsForTheConfirmation) {
  OpenDevice(kController + kMotor);
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeRealSheet();
  auto* safety = dynamic_cast<korvel::dtm_vantra::CStartupWizardSafetyInstructions*>(sheet.FindPage(1));
  ASSERT_NE(safety, nullptr);
  const std::string outside = temp_.File("outside.txt");
  std::ofstream(outside) << "kept";
  std::string folder;
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    ASSERT_EQ(Active(), 1);
    folder = korvel::text::Utf16ToUtf8(safety->GetFolder());
    ASSERT_FALSE(folder.empty());
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U) << "private to the user";
    EXPECT_TRUE(std::ifstream(folder + "/SafetyInstructions.htm").good());
    EXPECT_TRUE(std::ifstream(folder + "/31general.png").good());
    ASSERT_EQ(symlink(outside.c_str(), (folder + "/planted").c_str()), 0);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return !Enabled(wizard, ID_WIZNEXT); })) << "not before the tick";
    Grab(wizard.Window(), "safety_instructions");
    Driver page(*safety);
    page.Check(IDC_SAFETY_CONFIRM, true);
    EXPECT_FALSE(safety->GetDlgItem(IDC_SAFETY_CONFIRM)->IsWindowEnabled()) << "the tick stays";
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(Active(), 2);
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
  struct stat info {};
  EXPECT_NE(stat(folder.c_str(), &info), 0) << "the folder is gone";
  EXPECT_TRUE(std::ifstream(outside).good()) << "the link's target stays";
}

// The hand-over of the first-start wizard: the introduction is the first page, the values typed reach the
// controller on Finish, the outcome is 2.
TEST_F(PagesTest, ARemoteRunFromTheIntroductionToFinishWritesWhatWasTyped) {
  OpenDevice(kController + kMotor + kFunctions + startup_pages::kValueObjects);
  if (HasFatalFailure()) return;
  LONG result = -1;
  CStartupWizardSheet& sheet = MakeRealSheet(&result, 3);
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    EXPECT_EQ(Active(), 2);
    EXPECT_EQ(sheet.GetStepNumber(), 3);
    Press(wizard, ID_WIZNEXT);
    Driver(*sheet.FindPage(3)).Click(IDC_MOTOR_TYPE_DC);
    Press(wizard, ID_WIZNEXT);
    Driver motorData(*sheet.FindPage(4));
    motorData.Type(IDC_ROW_EDIT2, u"35");  // thermal time constant
    Press(wizard, ID_WIZNEXT);
    Driver systemData(*sheet.FindPage(5));
    systemData.Type(IDC_ROW_EDIT1, u"6000");  // maximum permissible speed
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Active(), 7) << "no rotor position for a DC motor";
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Active(), 8);
    // The enable, the set value, the current limit, the speed ramp, the minimal speed (for the encoder) and
    // the offset, then the function lists of the digital pins, the analog inputs and the analog outputs, left
    // as they are.
    for (int number : {9, 10, 11, 12, 13, 14, 15, 16, 17}) {
      Press(wizard, ID_WIZNEXT);
      ASSERT_EQ(Active(), number);
    }
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Active(), 24);
    Grab(wizard.Window(), "summary_remote_run");
    Press(wizard, ID_WIZFINISH);
  });
  EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(Controller(0x4000, 0, 1), 1) << "a DC motor";
  EXPECT_EQ(Controller(0x4001, 5, 2), 35);
  EXPECT_EQ(Controller(0x4001, 4, 2), 6000);
  EXPECT_EQ(Controller(0x2005, 1, 4), 0x65766173) << "stored";
}

TEST_F(PagesTest, BackFromTheIntroductionOfARemoteRunReturnsToTheCallerWithOutcomeZero) {
  OpenDevice(kController + kMotor);
  if (HasFatalFailure()) return;
  LONG result = -1;
  CStartupWizardSheet& sheet = MakeRealSheet(&result, 4);
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    Press(wizard, ID_WIZNEXT);
    Press(wizard, ID_WIZBACK);
    ASSERT_EQ(Active(), 2);
    Press(wizard, ID_WIZBACK);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(result, 0) << "left backwards";
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x03FE) << "the masks restored";
}

}  // namespace
}  // namespace startup_tests
