// Simulation file texts as a user may leave them, edited by a store: the parameter list is found or the
// text refused, and once every parameter has been given a value the result is read again with the same
// parameters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "simulator/core/ParameterListText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  korvel::simulator::CParameterListText list;
  if (!list.Parse(text)) return 0;
  for (std::size_t i = 0; i < list.ParameterCount(); ++i) list.SetActualValue(i, "<1&2>", i % 2 == 0);
  const std::string result = list.Result();
  korvel::simulator::CParameterListText again;
  if (!again.Parse(result) || again.ParameterCount() != list.ParameterCount()) std::abort();
  return 0;
}
