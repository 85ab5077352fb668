#include "simulator/core/SimulationFile.h"

#include "dtm/vantra/parameters/ParameterDictionary.h"

namespace korvel::simulator {

struct CSimulationFile::Impl {};

CSimulationFile::CSimulationFile(std::string path) : m_Path(std::move(path)), m_Impl(std::make_unique<Impl>()) {}

CSimulationFile::~CSimulationFile() = default;

bool CSimulationFile::Load(const std::u16string&, std::unique_ptr<CParameterDictionary>&, SimulatedIdentity&) {
  return false;
}

bool CSimulationFile::Update(CParameterDictionary&) { return false; }

bool CSimulationFile::Write() { return false; }

bool OpenSimulationFile(CSimulatedDevice& device, CSimulationFile& file, const std::u16string& language,
                        SimulatedIdentity& identity) {
  std::unique_ptr<CParameterDictionary> dictionary;
  const bool loaded = file.Load(language, dictionary, identity);
  if (!loaded || !dictionary) dictionary = std::make_unique<CParameterDictionary>();
  const bool opened = device.Open(std::move(dictionary), identity.versions, &file);
  return loaded && opened;
}

}  // namespace korvel::simulator
