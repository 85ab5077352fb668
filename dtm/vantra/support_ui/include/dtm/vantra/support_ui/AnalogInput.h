#pragma once
// The analog inputs the parameter-bound controls offer are the device description's: its label and the
// reference to the parameter (or record member) that holds the number of the function assigned to it.
#include "dtm/vantra/description/InputsOutputs.h"
