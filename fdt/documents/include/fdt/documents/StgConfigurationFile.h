#pragma once
// The older structured-storage DTM configuration (version 1.20): the file works on an in-memory copy of the
// configuration stream, which its load operation makes. The base holds the source stream that the
// persistence manager binds to every configuration file.
#include <memory>

#include "fdt/documents/PersistenceData.h"
#include "platform/com/interfaces.h"

class CDtmConfigurationFile {
 public:
  virtual ~CDtmConfigurationFile() = default;

  // The configuration files' load and write operations; the base answers false to both.
  virtual bool Load() { return false; }
  virtual bool Write() { return false; }

  // The source stream, not owned (the caller keeps it alive while the file uses it).
  void SetStream(IStream* stream) { m_pStream = stream; }
  IStream* GetStream() const { return m_pStream; }
  // 1 while the content is still in the stream and must be read from it.
  LONG GetReadFlag() const { return m_nReadFlag; }
  void SetReadFlag(LONG flag) { m_nReadFlag = flag; }

 private:
  IStream* m_pStream = nullptr;
  LONG m_nReadFlag = 1;
};

// A private in-memory copy of the configuration's bytes.
class CDtmStgStreamConfigurationData : public CPersistenceData {
 public:
  CDtmStgStreamConfigurationData() = default;
  ~CDtmStgStreamConfigurationData() override;
  CDtmStgStreamConfigurationData(const CDtmStgStreamConfigurationData&) = delete;
  CDtmStgStreamConfigurationData& operator=(const CDtmStgStreamConfigurationData&) = delete;

  // A new empty memory stream when there is none; false when it cannot be made.
  bool CreateStream();
  // The memory stream (owned here; null before CreateStream).
  IStream* GetStream() const { return m_pStream; }

 private:
  IStream* m_pStream = nullptr;
};

class CDtmStgConfigurationFile : public CDtmConfigurationFile {
 public:
  // Replaces the stream data by a new copy of the whole source stream. False without a source stream or when
  // the copy fails (a length the source does not deliver); the file then holds no stream data.
  bool Load() override;

  CDtmStgStreamConfigurationData* GetStreamData() const { return m_pData.get(); }

 private:
  std::unique_ptr<CDtmStgStreamConfigurationData> m_pData;
};
