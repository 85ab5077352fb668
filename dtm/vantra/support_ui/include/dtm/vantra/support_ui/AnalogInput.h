#pragma once
// An analog input of the device description as the parameter-bound controls use it: its label and the
// reference to the parameter (or record member) that holds the number of the function assigned to it.
// The device description model provides the full class; this holds only what the controls read.
#include <string>

#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterReference.h"

class CAnalogInput {
 public:
  std::u16string m_sName;
  CLabels m_Labels;
  CParameterReference m_FunctionReference;  // the function selection
  CParameterReference m_ValueReference;     // the measured quantity

  // The function selection.
  CParameterReference* GetParameterReference() { return &m_FunctionReference; }
  std::u16string GetLabelText() const { return m_Labels.GetLabel(); }
};
