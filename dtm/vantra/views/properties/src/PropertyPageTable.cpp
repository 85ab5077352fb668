#include "dtm/vantra/views/properties/PageEmbedded.h"
#include "dtm/vantra/views/properties/PageInputsOutputs.h"
#include "dtm/vantra/views/properties/PageMotor.h"
#include "dtm/vantra/views/properties/PropertiesManager.h"
#include "dtm/vantra/views/properties/PropertiesResources.h"

namespace korvel::dtm_vantra {

namespace {

template <class Page>
std::unique_ptr<CPageBase> Make(CWnd* host) {
  return std::make_unique<Page>(host);
}

using G = PropertyGroup;

// In tree order.
constexpr PropertyPageRow kPages[] = {
    {kPageMotor, IDD_PAGE_MOTOR, G::kMotorSensors, -1, &Make<CPageMotor>},
    {kPageRotorPosition, IDD_PAGE_ROTOR_POSITION, G::kMotorSensors, kPageMotor, &Make<CPageRotorPosition>},
    {kPageSpeedSensor, IDD_PAGE_SPEED_SENSOR, G::kMotorSensors, kPageRotorPosition, &Make<CPageSensorSpeed>},
    {kPageModeOfOperation, IDD_PAGE_MODE_OF_OPERATION, G::kController, -1, &Make<CPageModeOfOperation>},
    {kPageEnable, IDD_PAGE_ENABLE, G::kController, kPageModeOfOperation, &Make<CPageEnable>},
    {kPageSetValue, IDD_PAGE_SET_VALUE, G::kController, kPageEnable, &Make<CPageSetValue>},
    {kPageCurrentLimit, IDD_PAGE_CURRENT_LIMIT, G::kController, kPageSetValue, &Make<CPageCurrentLimit>},
    {kPageSpeedRamp, IDD_PAGE_SPEED_RAMP, G::kController, kPageCurrentLimit, &Make<CPageSpeedRamp>},
    {kPageMinimalSpeed, IDD_PAGE_MINIMAL_SPEED, G::kController, kPageSpeedRamp, &Make<CPageMinimalSpeed>},
    {kPageOffset, IDD_PAGE_OFFSET, G::kController, kPageMinimalSpeed, &Make<CPageOffset>},
    {kPageDigitalIo, IDD_PAGE_DIGITAL_IO, G::kInputsOutputs, -1, &Make<CPageDigitalIO>},
    {kPageAnalogInputs, IDD_PAGE_ANALOG_INPUTS, G::kInputsOutputs, kPageDigitalIo, &Make<CPageAnalogInputs>},
    {kPageAnalogOutputs, IDD_PAGE_ANALOG_OUTPUTS, G::kInputsOutputs, kPageAnalogInputs, &Make<CPageAnalogOutputs>},
};

}  // namespace

std::span<const PropertyPageRow> PropertyPageTable() { return kPages; }

}  // namespace korvel::dtm_vantra
