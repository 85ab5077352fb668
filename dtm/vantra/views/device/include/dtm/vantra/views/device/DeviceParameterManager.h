#pragma once
// The device DTM's named device parameters and its parameter file transfers. A device parameter is an
// object of the controller (index, subindex) whose width its template value's type fixes; the frame and
// other DTMs read it, back it up and restore it through IDeviceParameter. The registered ones are the
// controller's four version words. Upload (controller to file) and download (file to controller) run
// through the parameter export and import manager inside an exclusive operation of the DTM.
//
// Every controller access goes through the owner's object read and write that fail on short transfers,
// addressed with the device addressing's node id.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/core/DeviceServices.h"

class CExchangeCommunicationAdapter;
class CExportImportDialogs;
class CParameterExportImportManager;

class CDeviceParameterEntry {
 public:
  // The bytes of a value of `type` (VT_I2 and VT_BOOL 2, VT_I4 and VT_R4 4, VT_R8 8, VT_UI1 1); 0 for a
  // type without size.
  static std::size_t DataSize(VARTYPE type);

  CDeviceParameterEntry() { VariantInit(&m_Value); }
  virtual ~CDeviceParameterEntry() { VariantClear(&m_Value); }
  CDeviceParameterEntry(const CDeviceParameterEntry&) = delete;
  CDeviceParameterEntry& operator=(const CDeviceParameterEntry&) = delete;

  bool SetDefinition(const CStdStr<WCHAR>& name, WORD index, BYTE subIndex, const VARIANT& value);
  const CStdStr<WCHAR>& GetName() const { return m_sName; }
  WORD GetIndex() const { return m_nIndex; }
  BYTE GetSubIndex() const { return m_nSubIndex; }
  // The data size of the template value; 0 when its type has none.
  std::size_t GetDataSize() const { return DataSize(m_Value.vt); }
  // The template value's first bytes in a zeroed buffer of the data size; false when the type has none.
  bool GetObjectData(WORD* index, BYTE* subIndex, std::vector<BYTE>* data) const;
  // Stacks a copy of the bytes; false for no bytes.
  bool PushBackup(const BYTE* data, std::size_t size);
  // Takes the newest backup off the stack; it is copied into `data` only when its size is `size` (true
  // only then). False for no buffer, no size or an empty stack.
  bool PopBackup(BYTE* data, std::size_t size);
  std::size_t GetBackupCount() const { return m_Backups.size(); }
  // A copy of the template value with its first min(size, data size) bytes replaced (little-endian);
  // false for no output, no bytes, size 0 or a type without size.
  bool BytesToValue(VARIANT* value, const BYTE* data, std::size_t size) const;

 private:
  CStdStr<WCHAR> m_sName;
  WORD m_nIndex = 0;
  BYTE m_nSubIndex = 0;
  VARIANT m_Value;
  std::vector<std::vector<BYTE>> m_Backups;
};

class CDeviceParameterManager : public IDeviceParameterManager {
 public:
  CDeviceParameterManager();
  ~CDeviceParameterManager() override;
  CDeviceParameterManager(const CDeviceParameterManager&) = delete;
  CDeviceParameterManager& operator=(const CDeviceParameterManager&) = delete;

  // Stores the owner and makes a new export and import manager for the device family `deviceName`, the
  // owner's application adjustment and communication model; true when all three were taken.
  bool Init(CDtmVantraDeviceTypeImpl* owner, const CStdStr<WCHAR>& deviceName);

  bool AddEntry(const CStdStr<WCHAR>& name, WORD index, BYTE subIndex, const VARIANT& value) override;
  // The first entry of the name (ignoring case); null when none.
  CDeviceParameterEntry* FindEntry(const CStdStr<WCHAR>& name) const;
  bool RemoveAllEntries() override;

  // With `backup`: reads the entry's object and stacks its bytes (both must succeed). The value is not
  // written to the controller. False without owner; true for a name without entry.
  bool SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& value, bool backup) override;
  // Reads the entry's object at the entry's width into a value of the entry's type.
  bool GetDeviceParameter(const CStdStr<WCHAR>& name, VARIANT* value) override;
  // Writes the newest backup back and takes it off the stack; false without backup, for a backup of
  // another size (dropped, nothing written) or when the write fails. True for a name without entry.
  bool RestoreDeviceParameter(const CStdStr<WCHAR>& name) override;
  // The owner's store of every parameter in the controller's non-volatile memory.
  bool SaveDeviceParameters() override;
  // True with an owner; nothing else happens.
  bool ActivateDeviceParameters() override;
  bool UploadParameters() override;
  bool DownloadParameters() override;
  // The wiring overview comes with its own views; until then it is never shown (0).
  int ShowWiringOverview(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs) override;

  CParameterExportImportManager* GetExportImportManager() const { return m_pExchange.get(); }

 private:
  // Upload (`upload`) or download through the export and import manager: the whole road of both.
  bool Transfer(bool upload);
  // The entry's object read at `size` bytes; false (error code left by the owner) on any failure.
  bool ReadEntry(const CDeviceParameterEntry& entry, std::size_t size, std::vector<BYTE>& data);

  std::vector<std::unique_ptr<CDeviceParameterEntry>> m_Entries;
  CDtmVantraDeviceTypeImpl* m_pOwner = nullptr;
  std::unique_ptr<CExchangeCommunicationAdapter> m_pCommunication;
  std::unique_ptr<CExportImportDialogs> m_pDialogs;
  std::unique_ptr<CParameterExportImportManager> m_pExchange;
};
