#pragma once
// What the controller is (vendor, families, product, order number and versions) and what hardware it
// has (potentiometers and connector groups).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/description/Connectors.h"
#include "dtm/vantra/parameters/Labels.h"

class CDeviceIdentity {
 public:
  CDeviceIdentity() { Reset(); }
  CDeviceIdentity(const CDeviceIdentity&) = default;
  CDeviceIdentity& operator=(const CDeviceIdentity&) = default;
  virtual ~CDeviceIdentity() = default;

  void Reset();
  void Assign(const CDeviceIdentity& source) {
    if (&source != this) *this = source;
  }

  void SetVendorName(std::u16string text) { vendorName = std::move(text); }
  void SetProductFamily(std::u16string text) { productFamily = std::move(text); }
  void SetProductName(std::u16string text) { productName = std::move(text); }
  void SetProductPicture(std::u16string text) { productPicture = std::move(text); }

  std::u16string vendorName;
  CLabels deviceFamily;
  std::u16string productFamily;
  std::u16string productName;
  std::u16string productPicture;
  CLabels productText;
  std::int32_t orderNumber = 0;
  std::uint32_t softwareVersion = 0;
  std::uint32_t hardwareVersion = 0;
  std::uint32_t applicationNumber = 0;
  std::uint32_t applicationVersion = 0;
};

class CDeviceHardware {
 public:
  CDeviceHardware() : m_connectors(std::make_unique<CConnectorsList>()) {}
  CDeviceHardware(const CDeviceHardware&) = delete;
  CDeviceHardware& operator=(const CDeviceHardware&) = delete;
  virtual ~CDeviceHardware() = default;

  // Exchanges the connectors' and potentiometers' contents with `other`'s; the connectors list stays where
  // it is.
  void Swap(CDeviceHardware& other) {
    m_connectors->Swap(*other.m_connectors);
    m_potentiometers.swap(other.m_potentiometers);
  }
  void Reset() {
    if (m_connectors != nullptr) m_connectors->Clear();
    m_potentiometers.clear();
  }
  bool AddPotentiometer(const CPotentiometer& potentiometer) {
    m_potentiometers.push_back(std::make_unique<CPotentiometer>(potentiometer));
    return true;
  }
  const CPotentiometer* FindPotentiometer(const std::u16string& uniqueId) const {
    for (const auto& potentiometer : m_potentiometers) {
      if (potentiometer->GetUniqueId() == uniqueId) return potentiometer.get();
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<CPotentiometer>>& GetPotentiometers() const { return m_potentiometers; }
  CConnectorsList* GetConnectorsList() const { return m_connectors.get(); }

 private:
  std::vector<std::unique_ptr<CPotentiometer>> m_potentiometers;
  std::unique_ptr<CConnectorsList> m_connectors;
};
