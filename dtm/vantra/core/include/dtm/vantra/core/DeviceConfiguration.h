#pragma once
// What the device type takes from the configuration manager: the device model of the matched device
// description (its parameter dictionary, inputs and outputs, user levels, data recorder and error lists),
// the parameter filters, and the model under the manager's lock for a whole walk or copy. Implemented by
// the configuration manager, which also takes part in the application adjustment (it reloads the model)
// and in the stored data set (its filters).
#include <functional>
#include <string>
#include <vector>

#include "dtm/vantra/core/DeviceServices.h"

class CCommErrors;
class CConfigurationSource;
class CDataRecorder;
class CDeviceErrors;
class CDeviceIdentity;
class CInputsOutputs;
class CParameterDictionary;
class CParameterGroups;
class CUserLevels;

// The model's parts as one walk sees them; null where the model has none (nothing loaded yet).
struct CConfigurationModel {
  CDeviceIdentity* identity = nullptr;
  CParameterDictionary* dictionary = nullptr;
  CParameterGroups* groups = nullptr;
  CInputsOutputs* inputsOutputs = nullptr;
  CDataRecorder* dataRecorder = nullptr;
  CUserLevels* userLevels = nullptr;
  CCommErrors* commErrors = nullptr;
  CDeviceErrors* deviceErrors = nullptr;
};

class CDeviceConfiguration : public CAdjustableClass, public CConfigurationSettings {
 public:
  // The parts, each fetched under the manager's lock (a reload in progress is waited for); the caller uses
  // the part afterwards without the lock. Null while the model has none.
  virtual CParameterDictionary* GetParameterDictionary() = 0;
  virtual CInputsOutputs* GetInputsOutputs() = 0;
  virtual CUserLevels* GetUserLevels() { return nullptr; }
  virtual CDataRecorder* GetDataRecorder() { return nullptr; }
  virtual CCommErrors* GetCommErrors() { return nullptr; }
  virtual CDeviceErrors* GetDeviceErrors() { return nullptr; }
  // Runs `walk` over the model while no reload can start or run (the lock is held for the whole walk):
  // what copies the model or walks it deeply goes through here. This base runs it over the fetches above
  // (a configuration that never reloads); false without a walk.
  virtual bool WithModel(const std::function<void(const CConfigurationModel&)>& walk);

  // The parameter filters: the names in order (without "All Parameters"), one filter as an XML document,
  // the selection, and the definition dialog (`selected` in and out; the title, the user's level and role).
  virtual bool GetFilterNames(std::vector<std::u16string>& /*names*/) { return false; }
  virtual bool GetFilterXml(const std::u16string& /*name*/, std::u16string& /*xml*/) { return false; }
  virtual bool SelectFilter(const std::u16string& /*name*/) { return false; }
  virtual bool GetSelectedFilter(std::u16string& /*name*/) { return false; }
  virtual bool DefineParameterFilter(std::u16string& /*selected*/, const std::u16string& /*title*/,
                                     const std::u16string& /*userLevel*/, const std::u16string& /*userRole*/) {
    return false;
  }

  // The configuration as the configuration summary reads it; null for none.
  virtual CConfigurationSource* GetConfigurationSource() { return nullptr; }
};
