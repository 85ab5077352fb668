#pragma once
// What the device type's parameter operations take from the configuration manager: the parameter dictionary
// of the matched device description and its inputs and outputs model. Implemented by the configuration
// manager; both answer null while no description is matched.
class CParameterDictionary;
class CInputsOutputs;

class CDeviceConfiguration {
 public:
  virtual ~CDeviceConfiguration() = default;
  virtual CParameterDictionary* GetParameterDictionary() = 0;
  virtual CInputsOutputs* GetInputsOutputs() = 0;
};
