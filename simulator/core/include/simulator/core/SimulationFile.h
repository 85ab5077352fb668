#pragma once
// The simulation file: a device description whose parameter list holds the controller's objects. Load
// reads it through the description reader; as the device's parameter store it writes the persistent
// values back into the file, each as the text of its parameter's "actualValue" element, and leaves every
// other byte of the file as it was. A store replaces the file whole, so a failure leaves the old one, and
// it is not written at all over a file that did not load, nor when its result would not load again as the
// same dictionary with the stored values.
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "simulator/core/FileReplacement.h"
#include "simulator/core/SimulatedDevice.h"

class CParameterDictionary;

namespace korvel::simulator {

// What the simulator shows and reports of the description's identity.
struct SimulatedIdentity {
  std::u16string productName;
  // The picture file, resolved against the simulation file's folder when relative; empty when none.
  std::u16string productPicture;
  DeviceVersions versions;
};

class CSimulationFile : public IParameterStore {
 public:
  explicit CSimulationFile(std::string path);
  ~CSimulationFile() override;
  CSimulationFile(const CSimulationFile&) = delete;
  CSimulationFile& operator=(const CSimulationFile&) = delete;

  const std::string& Path() const { return m_Path; }
  // Reads the file in `language`: the dictionary of its parameter list and its identity. False when the
  // file cannot be read or is no description the reader accepts, with the reason in `error` when given
  // (nothing is shown to anyone).
  bool Load(const std::u16string& language, std::unique_ptr<CParameterDictionary>& dictionary,
            SimulatedIdentity& identity, std::u16string* error = nullptr);

  // Takes the file's text and the values of its persistent parameters; false without a successful Load.
  bool Update(CParameterDictionary& dictionary) override;
  // Writes the values taken into the file where it does not hold them yet; true when there was nothing to
  // change.
  bool Write() override;
  // Where a store that is not written says why (one line naming the file); nowhere by default.
  void SetProblemReport(std::function<void(const std::string&)> report);
  // For tests: makes a step of the file's replacement fail as the system would.
  void SetReplaceFailure(std::function<bool(ReplaceStep)> failAt);
  // For tests: changes the edited text before it is checked, as a faulty edit would.
  void SetEditFault(std::function<void(std::string&)> fault);

 private:
  struct Impl;
  // The description in `bytes` (the file's text) as Load reads it.
  bool ReadDescription(const std::string& bytes, const std::u16string& language,
                       std::unique_ptr<CParameterDictionary>& dictionary, SimulatedIdentity& identity,
                       std::u16string* error = nullptr) const;
  bool Refuse(const std::string& reason);

  std::string m_Path;
  std::unique_ptr<Impl> m_Impl;
};

// Opens `device` on the simulation file `file`: its dictionary when the file loads, else an empty one
// (every object is then missing and the simulator thread is not started). `file` receives the stores.
// False when the file could not be loaded or the device did not start its thread; `problem`, when given,
// then says so in a sentence for the user (empty when all went well).
bool OpenSimulationFile(CSimulatedDevice& device, CSimulationFile& file, const std::u16string& language,
                        SimulatedIdentity& identity, std::string* problem = nullptr);

}  // namespace korvel::simulator
