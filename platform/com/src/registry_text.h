#pragma once
// Reading text values below HKEY_CLASSES_ROOT, shared by the loader and the ProgID functions.
#include <optional>
#include <string>

#include "platform/registry/registry.h"

namespace korvel::com::detail {

// The REG_SZ value `name` (null: the default value) of HKCR\<path>, without its terminating zero;
// nullopt when the key or value is missing or not text.
std::optional<std::u16string> ReadClassesText(const std::u16string& path, const WCHAR* name = nullptr);

}  // namespace korvel::com::detail
