#pragma once
// The COM listener of options that the DTMs and the controls register through the container's options
// server: after the IUnknown methods one notification without arguments, whose result the frame ignores.
// The frame calls it on the user-interface thread and does not hold a reference on it.
#include "platform/com/interfaces.h"

struct IOptionsClient : IUnknown {
  STDMETHOD(OnOptionChanged)() = 0;
};
