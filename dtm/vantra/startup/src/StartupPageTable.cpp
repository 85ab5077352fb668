// The wizard's pages in wizard order. The pages between the introduction and the summary join this table as
// they are built; until then a page leads to the next row here, and the last row before the summary to it.
#include "dtm/vantra/startup/StartupChoicePages.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupValuePages.h"
#include "dtm/vantra/startup/StartupWizardAnalogOutPage.h"
#include "dtm/vantra/startup/StartupWizardComparatorPage.h"
#include "dtm/vantra/startup/StartupWizardEnable.h"
#include "dtm/vantra/startup/StartupWizardIoPages.h"
#include "dtm/vantra/startup/StartupWizardPages.h"
#include "dtm/vantra/startup/StartupWizardPolarityPages.h"
#include "dtm/vantra/startup/StartupWizardSheet.h"
#include "dtm/vantra/startup/StartupWizardSummary.h"

namespace korvel::dtm_vantra {

namespace {

// Gives the table one plain function per page class, so rows of unrelated classes can share an
// array. The class must be constructible without arguments.
template <class Page>
std::unique_ptr<CStartupWizardPage> Make() {
  // The new page passes to the caller as a pointer to the base class, so it is also deleted
  // through that base, which therefore needs a virtual destructor.
  return std::make_unique<Page>();
}

// Each row holds the page number, the dialog template, a key and the factory. The key tells apart
// rows that share a class: 20 and 21 use the same template and class and differ only in 2 against
// 4, as 22 and 23 do in 0 against 1. Row order is wizard order, so a new page goes in at its place
// and not at the end.
constexpr StartupPageRow kPages[] = {
    {kSafetyPageNumber, IDD_STARTUP_SAFETY, 0, &Make<CStartupWizardSafetyInstructions>},
    {2, IDD_STARTUP_INTRODUCTION, 0, &Make<CStartupWizardIntroduction>},
    {3, IDD_STARTUP_MOTOR_TYPE, 0, &Make<CStartupWizardMotorType>},
    {4, IDD_STARTUP_MOTOR_DATA, 0, &Make<CStartupWizardMotorData>},
    {5, IDD_STARTUP_SYSTEM_DATA, 0, &Make<CStartupWizardSystemData>},
    {6, IDD_STARTUP_SENSOR_ROTOR, 0, &Make<CStartupWizardSensorRotor>},
    {7, IDD_STARTUP_SENSOR_SPEED, 0, &Make<CStartupWizardSensorSpeed>},
    {8, IDD_STARTUP_OPERATION_MODE, 0, &Make<CStartupWizardOperationMode>},
    {9, IDD_STARTUP_ENABLE, 0, &Make<CStartupWizardEnable>},
    {10, IDD_STARTUP_SET_VALUE, 0, &Make<CStartupWizardSetValue>},
    {11, IDD_STARTUP_CURRENT_LIMIT, 0, &Make<CStartupWizardCurrentLimit>},
    {12, IDD_STARTUP_RAMP, 0, &Make<CStartupWizardRamp>},
    {13, IDD_STARTUP_MINIMAL_SPEED, 0, &Make<CStartupWizardMinimalSpeed>},
    {14, IDD_STARTUP_OFFSET, 0, &Make<CStartupWizardOffset>},
    {15, IDD_STARTUP_DIGITAL_IO_LIST, 0, &Make<CStartupWizardDigitalInOutList>},
    {16, IDD_STARTUP_ANALOG_IN_LIST, 0, &Make<CStartupWizardAnalogInList>},
    {17, IDD_STARTUP_ANALOG_OUT_LIST, 0, &Make<CStartupWizardAnalogOutList>},
    {18, IDD_STARTUP_INPUT_POLARITY, 5, &Make<CStartupWizardDigitalInputPolarity>},
    {19, IDD_STARTUP_OUTPUT_POLARITY, 1, &Make<CStartupWizardDigitalOutputPolarity>},
    {20, IDD_STARTUP_COMPARATOR, 2, &Make<CStartupWizardSpeedCurrentComparator>},
    {21, IDD_STARTUP_COMPARATOR, 4, &Make<CStartupWizardSpeedCurrentComparator>},
    {22, IDD_STARTUP_ANALOG_OUT_SCALING, 0, &Make<CStartupWizardAnalogOutConfig>},
    {23, IDD_STARTUP_ANALOG_OUT_SCALING, 1, &Make<CStartupWizardAnalogOutConfig>},
    {kSummaryPageNumber, IDD_STARTUP_SUMMARY, 0, &Make<CStartupWizardSummary>},
};

}  // namespace

// The span points into an array with static storage, so callers may keep it for as long as the
// program runs.
std::span<const StartupPageRow> StartupPageTable() { return kPages; }

}  // namespace korvel::dtm_vantra
