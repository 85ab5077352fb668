#pragma once
// The frame's fixed catalog of its three DTMs: for each built-in class it creates the DTM once at start,
// reads its DTM information (the device types it serves, their bus categories, physical layers and
// identification rules), releases it and keeps the information in an entry. Every later question (which
// device types a channel may get, which device type serves a scanned controller, which class a stored item
// is created from) is answered from the catalog without creating a DTM.
#include <memory>
#include <vector>

#include "fdt/documents/DtmInformation.h"
#include "frame/hosting/DtmDeviceStatus.h"
#include "platform/archive/archive.h"

class CContextManager;
class CEventManager;
class CInstanceManager;
class CScanIdentification;
class IFdtContainerHolder;

// The device type of a device type document text: the first "fdt:DtmDeviceType" element wherever it
// stands; null when the text does not parse or holds none.
std::unique_ptr<CDtmDeviceType> ParseDeviceType(const WCHAR* text);

// A catalog entry: the DTM's class, its ProgID, its information and the device status document of its
// online diagnosis. The two kinds are CCommDtm (communication DTM) and CDeviceDtm (device DTM).
class CBaseDtm : public CObject {
  KORVEL_DECLARE_SERIAL(CBaseDtm)

 public:
  CBaseDtm() = default;
  ~CBaseDtm() override;

  // The ProgID, then the CLSID in its braced text form (class-library strings). Loading takes the
  // registry's ProgID of the CLSID when the registry knows one.
  void Serialize(CArchive& ar) override;
  // A new entry of the same kind with the CLSID and copies of the information and the device status (the
  // ProgID and the references are not copied); null for the base.
  virtual std::unique_ptr<CBaseDtm> Clone() const { return nullptr; }
  // 1 for a communication DTM, 2 otherwise.
  virtual LONG GetDtmKind() const { return 2; }
  // Writes the kind into every device type of the information; false without information.
  bool MarkDeviceTypes();

  // The frame objects a DTM of the entry is created with (not owned).
  void SetContext(CContextManager* context, CEventManager* events, CInstanceManager* instances,
                  IFdtContainerHolder* container);
  // The class from its registry text (with or without braces; a text that does not convert leaves it) and
  // the ProgID the registry holds for it (emptied when the registry names none); true.
  bool SetClsid(const CStdStr<WCHAR>& text);
  // Creates the DTM once with a wrapper of its own, reads its information and releases it; then every
  // device type carries the entry's kind and class. False without information or when the DTM cannot be
  // created or refuses a step before its information is asked for.
  bool ReadDtmInformation();
  // The information's device types appended to the caller's list; false without list or information.
  bool GetDeviceTypes(std::vector<CDtmDeviceType*>* list) const;
  // The first device type that the pattern matches; null without information or match.
  CDtmDeviceType* FindDeviceType(const CDtmDeviceType* pattern) const;

  CLSID m_Clsid{};
  CStdStr<WCHAR> m_sProgId;
  std::unique_ptr<CDtmInformation> m_pDtmInformation;
  std::unique_ptr<CDtmDeviceStatus> m_pDeviceStatus;

 protected:
  // Copies what a clone carries into `copy`.
  void CopyTo(CBaseDtm& copy) const;

  CContextManager* m_pContextManager = nullptr;
  CEventManager* m_pEventManager = nullptr;
  CInstanceManager* m_pInstanceManager = nullptr;
  IFdtContainerHolder* m_pContainer = nullptr;
};

class CCommDtm : public CBaseDtm {
  KORVEL_DECLARE_SERIAL(CCommDtm)

 public:
  CCommDtm();
  std::unique_ptr<CBaseDtm> Clone() const override;
  LONG GetDtmKind() const override { return 1; }
};

class CDeviceDtm : public CBaseDtm {
  KORVEL_DECLARE_SERIAL(CDeviceDtm)

 public:
  CDeviceDtm();
  std::unique_ptr<CBaseDtm> Clone() const override;
};

class CDtmCatalog {
 public:
  // The lists of the catalog, and the built-in classes in their order of creation.
  enum List { kHardwareComm, kSimulationComm, kDevice };
  struct BuiltInDtm {
    const WCHAR* clsidText;
    List list;
  };
  static const BuiltInDtm kBuiltInDtms[3];

  CDtmCatalog() = default;
  CDtmCatalog(const CDtmCatalog&) = delete;
  // Drops the own entries and takes a clone of every entry of the other catalog, list by list.
  CDtmCatalog& operator=(const CDtmCatalog& other);

  // The frame objects the entries' DTMs are created with (not owned); each true.
  bool SetContextManager(CContextManager* context);
  bool SetEventManager(CEventManager* events);
  bool SetInstanceManager(CInstanceManager* instances);
  bool SetContainerWrapper(IFdtContainerHolder* container);

  // Empties the lists, then creates an entry per built-in class whose DTM gives its information (a DTM that
  // is not installed or refuses a step is left out, silently), and restricts the physical layers of the
  // hardware communication DTM to those the device DTM supports. True.
  bool Build();
  // Empty the caller's list and append the device types of the list's entries in order (owned here); false
  // for a null list.
  bool GetHardwareCommDeviceTypes(std::vector<CDtmDeviceType*>* list) const;
  bool GetSimulationCommDeviceTypes(std::vector<CDtmDeviceType*>* list) const;
  bool GetDeviceDtmDeviceTypes(std::vector<CDtmDeviceType*>* list) const;
  // The device DTM's device type that best serves a scanned device: a greater support level wins, then a
  // greater match length; a complete tie keeps the earlier one. A copy goes into `result` when given. False
  // when none serves it.
  bool FindBestDeviceType(const CScanIdentification* scan, CDtmDeviceType* result) const;
  // The first catalog device type (hardware, simulation, then device list) that the device type of the
  // document text matches; null when the text holds no device type or nothing matches.
  CDtmDeviceType* FindDeviceType(const WCHAR* text) const;
  // The same for a device type at hand.
  CDtmDeviceType* FindDeviceType(const CDtmDeviceType& pattern) const;
  // Whether a device type of the device DTM list has a bus category of the protocol with that physical
  // layer.
  bool IsProtocolSupported(const CStdStr<WCHAR>& busCategory, const CStdStr<WCHAR>& physicalLayer) const;
  // Keeps only the physical layers of the hardware communication DTM's bus categories that the device DTM
  // supports (a category may end with none); true.
  bool RestrictPhysicalLayers();
  // Whether the class is one of the catalog's entries (a project file may name only these).
  bool IsCatalogClass(const CLSID& clsid) const;

  const std::vector<std::unique_ptr<CBaseDtm>>& GetList(List list) const { return m_Lists[list]; }

 private:
  bool CollectDeviceTypes(List list, std::vector<CDtmDeviceType*>* result) const;

  std::vector<std::unique_ptr<CBaseDtm>> m_Lists[3];
  CContextManager* m_pContextManager = nullptr;
  CEventManager* m_pEventManager = nullptr;
  CInstanceManager* m_pInstanceManager = nullptr;
  IFdtContainerHolder* m_pContainer = nullptr;
};
