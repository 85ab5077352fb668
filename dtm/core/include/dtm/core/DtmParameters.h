#pragma once
// The DTM parameters document that a DTM answers to IDtmParameter: its device type and the references of
// its channels, with the storage and data set states. CDtmParametersImpl writes this DTM's; CDtmParameters
// reads another DTM's (the frame's container wrapper learns a child's bus categories from it).
#include <memory>

#include "fdt/documents/DtmDeviceType.h"
#include "fdt/documents/SystemTagList.h"

class CDtmChannelsImpl;

namespace korvel::dtm {
// The texts of the two states; an unknown state writes the empty text.
CStdStr<WCHAR> DataSetStateText(LONG state);
CStdStr<WCHAR> StorageStateText(LONG state);
}  // namespace korvel::dtm

class CDtmParametersImpl {
 public:
  enum DataSetState { kDefault = 0, kValidModified = 1, kInvalidModified = 2, kAllDataLoaded = 3 };
  enum StorageState { kPersistent = 0, kTransient = 1 };

  CDtmParametersImpl() = default;
  virtual ~CDtmParametersImpl() = default;
  CDtmParametersImpl(const CDtmParametersImpl&) = delete;
  CDtmParametersImpl& operator=(const CDtmParametersImpl&) = delete;

  // The device's tag (the device type's name), the device type document and the channels (optional);
  // neither document is owned.
  void Set(const CStdStr<WCHAR>& tag, const CDtmDeviceType* deviceType, const CDtmChannelsImpl* channels);
  CStdStr<WCHAR> GetTag() const { return m_sTag; }

  // Root "FDT" ("xmlns" = "x-schema:DtmParametersImplchema.xml" as the readers of the suite know it,
  // "xmlns:fdt", "fdt:storageState", "fdt:dataSetState"), the device type's "fdt:DtmDeviceType", and
  // "DtmDevice" ("fdt:tag") holding the channels' "fdt:ChannelReferences". False, with *out untouched, for a
  // null out, no device type or a failing part.
  bool WriteXml(BSTR* out) const;

  LONG m_nDataSetState = kDefault;
  LONG m_nStorageState = kPersistent;

 private:
  CStdStr<WCHAR> m_sTag = u"Device";
  const CDtmDeviceType* m_pDeviceType = nullptr;
  const CDtmChannelsImpl* m_pChannels = nullptr;
};

class CDtmParameters : public XML_PARSER {
 public:
  CDtmParameters();
  CDtmParameters(const CDtmParameters&) = delete;
  CDtmParameters& operator=(const CDtmParameters&) = delete;

  // "FDT": the two states (compared without regard to case; an absent attribute leaves its state);
  // "DtmDevice": "fdt:tag" and the channel references; "fdt:DtmDeviceType": the device type.
  void OnNode() override;
  // The answer of the DTM's IDtmParameter for an empty parameter path, parsed into this document. False
  // without the interface, for a failed call or a text that does not parse.
  bool ReadFromDtm(IUnknown* dtm);

  LONG GetDataSetState() const { return m_nDataSetState; }
  LONG GetStorageState() const { return m_nStorageState; }
  CStdStr<WCHAR> GetTag() const { return m_sTag; }
  CDtmDeviceType* GetDeviceType() const { return m_pDeviceType.get(); }
  CChannelReferences* GetChannelReferences() const { return m_pChannelReferences.get(); }

 private:
  LONG m_nDataSetState = CDtmParametersImpl::kDefault;
  LONG m_nStorageState = CDtmParametersImpl::kPersistent;
  CStdStr<WCHAR> m_sTag = u"Device";
  std::unique_ptr<CDtmDeviceType> m_pDeviceType;
  std::unique_ptr<CChannelReferences> m_pChannelReferences;
};
