#pragma once
// Settings that belong to one command and are meant for one layer below the caller (a node id, port
// settings): a parameter set tagged with its layer code. A command carries them down the layers in a
// stack that is filled at the back and taken from the front.
#include <cstdint>

#include "common/ParameterSet.h"

class CLayerParameterSet : public CParameterSet {
 public:
  explicit CLayerParameterSet(std::int32_t layerCode = 0) : m_nLayerCode(layerCode) {}
  CLayerParameterSet(const CLayerParameterSet& other) : CParameterSet() { AssignWithLayer(other); }
  // The entries only; the layer code stays (use AssignWithLayer to take it over).
  using CParameterSet::operator=;
  CLayerParameterSet& operator=(const CLayerParameterSet& other) {
    CParameterSet::operator=(other);
    return *this;
  }

  CParameterSet* Clone() const override;
  virtual void AssignWithLayer(const CLayerParameterSet& other);
  // Equal entries and equal layer codes.
  virtual bool EqualsWithLayer(const CLayerParameterSet& other) const;

  std::int32_t GetLayerCode() const { return m_nLayerCode; }
  void SetLayerCode(std::int32_t layerCode) { m_nLayerCode = layerCode; }

 private:
  std::int32_t m_nLayerCode = 0;
};

class CLayerParameterStack : public CParameterStack {
 public:
  CLayerParameterStack() = default;
  CLayerParameterStack(const CLayerParameterStack& other) : CParameterStack(other) {}
  CLayerParameterStack& operator=(const CLayerParameterStack& other) {
    CParameterStack::operator=(other);
    return *this;
  }

  virtual void Assign(const CLayerParameterStack& other);
  // Pairs the sets position by position while the other stack has one; the counts are not compared.
  virtual bool Equals(const CLayerParameterStack& other) const;

  // Appends a copy of `set` at the back.
  bool Push(const CLayerParameterSet& set);
  // Takes the front set when its layer code is `layerCode`; never looks past the front set.
  bool PopLayerSet(CLayerParameterSet* out, std::int32_t layerCode);
  // The first set of `layerCode` answers; true only when the entry's value is exactly `length` bytes.
  bool GetParameterData(std::int32_t layerCode, const CStdStr<WCHAR>& name, void* buffer, std::uint32_t length) const;
  // The first set of `layerCode`, or null.
  CLayerParameterSet* FindLayerSet(std::int32_t layerCode) const;
};
