#pragma once
// Input and output configurations of the Lirak families: objects whose subindexes each hold a 16-bit
// value that no other subindex of the same object may hold at the same time. Before a subindex receives
// a value, any other subindex that holds it in the controller is first moved to a free value from 0 to
// 15. The other claimed objects (the plain list) are written afterwards in claim order.
#include <cstdint>
#include <memory>
#include <vector>

#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterExceptions.h"

class CInputOutputParameterException : public CParameterException {
 public:
  class CInputOutputConfigurationException {
   public:
    CInputOutputConfigurationException(std::uint16_t index, CExportImportCommunicationWrapper* wrapper,
                                       CInputOutputParameterException* owner)
        : index(index), wrapper(wrapper), owner(owner) {}
    virtual ~CInputOutputConfigurationException();

    std::uint16_t index;
    CExportImportCommunicationWrapper* wrapper;
    CInputOutputParameterException* owner;
    std::vector<CObjectEntry*> entries;
    std::vector<std::unique_ptr<CObjectEntry>> savedEntries;  // the controller's values while writing
  };

  using CParameterException::CParameterException;
  ~CInputOutputParameterException() override;

  bool Reset() override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

  int FindConfiguration(std::uint16_t index, CInputOutputConfigurationException** holder) const;
  int AddConfigurationEntry(CObjectEntry* entry, CInputOutputConfigurationException* holder);

 protected:
  // Claims a grouped entry into the holder of its index (made when new), or a plain one.
  bool ClaimGrouped(CObjectEntry* entry);
  bool ClaimPlain(CObjectEntry* entry);

 private:
  int ApplyConfiguration(CInputOutputConfigurationException& holder, CParameterProcessBase* process, std::uint32_t& s);
  void ReadCurrentValues(CInputOutputConfigurationException& holder);
  int ResolveConflicts(CInputOutputConfigurationException& holder, CObjectEntry* entry);
  int ReassignValue(CInputOutputConfigurationException& holder, CObjectEntry* saved);
  int FindFreeValue(const CInputOutputConfigurationException& holder, std::uint16_t& value) const;
  void UpdateSavedValue(CInputOutputConfigurationException& holder, CObjectEntry* entry);
  int WritePlainEntries(CParameterProcessBase* process, std::uint32_t& s, RunningFlag* running);

  std::vector<std::unique_ptr<CInputOutputConfigurationException>> m_configurations;
  std::vector<CObjectEntry*> m_plainEntries;
};

class CLirakInputOutputParameterException : public CInputOutputParameterException {
 public:
  using CInputOutputParameterException::CInputOutputParameterException;
  bool CatchObject(CObjectEntry* entry) override;
};

class CLirak2InputOutputParameterException : public CInputOutputParameterException {
 public:
  using CInputOutputParameterException::CInputOutputParameterException;
  bool CatchObject(CObjectEntry* entry) override;
};
