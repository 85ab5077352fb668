#pragma once
// What the controller manages at run time: its EtherCAT slave information, diagnosis histories, device
// and communication errors, inputs and outputs, data recorders and user levels.
#include <cstddef>
#include <memory>

#include "dtm/vantra/description/Connectors.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/description/DeviceErrors.h"
#include "dtm/vantra/description/InputsOutputs.h"
#include "dtm/vantra/description/UserLevels.h"

class CDeviceManager {
 public:
  CDeviceManager();
  CDeviceManager(const CDeviceManager&) = delete;
  CDeviceManager& operator=(const CDeviceManager&) = delete;
  virtual ~CDeviceManager();

  // Empties every list; the EtherCAT slave information keeps its values.
  void Reset();
  // Exchanges the contents of every part with `other`'s; each part object stays where it is, so pointers to
  // the parts stay valid (the elements of the lists move with their lists).
  void Swap(CDeviceManager& other);
  CInputsOutputs* GetInputsOutputs(std::size_t index) const;
  CDataRecorder* GetDataRecorder(std::size_t index) const;

  CDeviceErrors* GetDeviceErrors() const { return m_deviceErrors.get(); }
  CDeviceDiagnosis* GetDiagnosis() const { return m_diagnosis.get(); }
  CCommErrors* GetCommErrors() const { return m_commErrors.get(); }
  CInputsOutputsList* GetInputsOutputsList() const { return m_inputsOutputs.get(); }
  CDataRecorderList* GetDataRecorders() const { return m_dataRecorders.get(); }
  CUserLevels* GetUserLevels() const { return m_userLevels.get(); }
  CEsiDevice* GetEsiDevice() const { return m_esiDevice.get(); }

 private:
  std::unique_ptr<CDeviceErrors> m_deviceErrors;
  std::unique_ptr<CDeviceDiagnosis> m_diagnosis;
  std::unique_ptr<CCommErrors> m_commErrors;
  std::unique_ptr<CInputsOutputsList> m_inputsOutputs;
  std::unique_ptr<CDataRecorderList> m_dataRecorders;
  std::unique_ptr<CUserLevels> m_userLevels;
  std::unique_ptr<CEsiDevice> m_esiDevice;
};
