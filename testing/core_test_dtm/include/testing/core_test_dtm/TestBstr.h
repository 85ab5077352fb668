#pragma once
// A BSTR a test owns: made from a text, or filled as an out argument, and freed with its holder.
#include "platform/com/bstr.h"

namespace core_test {

using Bstr = korvel::com::CComBSTR;

}  // namespace core_test
