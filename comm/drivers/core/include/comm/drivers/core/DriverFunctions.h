#pragma once
// The functions a driver handle takes from its vendor library, listed once per handle as a table of
// (exported name, the handle's member that holds it, required or not). One binder fills the members from
// the loaded library, clears them, and tells whether the required ones are there, so a handle's
// function list is written in one place and cannot drift between binding, clearing and checking.
#include <cstddef>
#include <span>
#include <type_traits>

#include "platform/drivers/driver_library.h"
#include "platform/system/clock.h"

namespace korvel::comm {

// One function of a vendor library as handle class `Handle` holds it. Made by DriverFunctionOf.
template <class Handle>
struct DriverFunction {
  const char* name;
  // A required function missing makes the library unusable for the handle.
  bool required;
  // Sets the member to the function `name` of `library`, or to null when `library` is null, not loaded
  // or lacks it; true when the member is set.
  bool (*bind)(Handle& handle, korvel::drivers::CDriverLibrary* library, const char* name);
  bool (*isBound)(const Handle& handle);
};

namespace detail {
template <class T>
struct DriverSlot;
template <class Handle, class Pointer>
struct DriverSlot<Pointer Handle::*> {
  using Class = Handle;
  using Function = std::remove_pointer_t<Pointer>;
};
}  // namespace detail

// The row of member `Member` (a function-pointer member of the handle class), bound to `name`.
template <auto Member>
constexpr DriverFunction<typename detail::DriverSlot<decltype(Member)>::Class> DriverFunctionOf(const char* name,
                                                                                                bool required = true) {
  using Slot = detail::DriverSlot<decltype(Member)>;
  using Handle = typename Slot::Class;
  return {name, required,
          [](Handle& handle, korvel::drivers::CDriverLibrary* library, const char* function) {
            handle.*Member = library != nullptr && library->IsLoaded()
                                 ? library->template Resolve<typename Slot::Function>(function)
                                 : nullptr;
            return handle.*Member != nullptr;
          },
          [](const Handle& handle) { return handle.*Member != nullptr; }};
}

// How binding meets a missing function.
enum class DriverBinding {
  Every,         // binds every row; the result says whether all required ones are bound
  UntilMissing,  // binds in table order and stops at the first missing row (required or not)
  Prefix,        // as UntilMissing, and the handle keeps the library with the rows bound so far
};

// Binds the rows of `functions` in `handle` from `library`. True when every required row is bound
// (DriverBinding::Every) or when every row is bound (DriverBinding::UntilMissing).
template <class Handle>
bool BindDriverFunctions(Handle& handle, korvel::drivers::CDriverLibrary& library,
                         std::span<const DriverFunction<Handle>> functions, DriverBinding binding) {
  bool result = true;
  for (const DriverFunction<Handle>& function : functions) {
    if (function.bind(handle, &library, function.name)) continue;
    if (binding != DriverBinding::Every) return false;
    if (function.required) result = false;
  }
  return result;
}

// Sets every member of `functions` to null.
template <class Handle>
void ClearDriverFunctions(Handle& handle, std::span<const DriverFunction<Handle>> functions) {
  for (const DriverFunction<Handle>& function : functions) function.bind(handle, nullptr, function.name);
}

// True when every required row of `functions` is bound.
template <class Handle>
bool RequiredDriverFunctionsBound(const Handle& handle, std::span<const DriverFunction<Handle>> functions) {
  for (const DriverFunction<Handle>& function : functions) {
    if (function.required && !function.isBound(handle)) return false;
  }
  return true;
}

// The vendor library of a driver handle, a base of `Handle` (CRTP): the library Handle::kLibraryName,
// bound into the handle's function members by the rows of Handle::DriverFunctions() as Handle::kBinding
// says (a handle that lists no binding binds UntilMissing). Binding, release and the availability check
// are written here once for every handle; the handle calls BindLibrary in its constructor and
// ReleaseLibrary in its destructor, since the members they set are its own, and befriends this base so
// that it reads the table.
template <class Handle>
class CVendorLibrary {
 public:
  // Loads the library and binds its functions (true at once when it is loaded). A binding that fails
  // frees the library again, unless the handle keeps the rows bound so far (DriverBinding::Prefix).
  bool BindLibrary() {
    if (m_Library.IsLoaded()) return true;
    if (!m_Library.Load(Handle::kLibraryName)) return false;
    const bool bound = BindDriverFunctions<Handle>(Self(), m_Library, Handle::DriverFunctions(), Binding());
    if (!bound && Binding() != DriverBinding::Prefix) ReleaseLibrary();
    return bound;
  }
  // Clears the functions and frees the library; false when none was loaded.
  bool ReleaseLibrary() {
    const bool loaded = m_Library.IsLoaded();
    ClearDriverFunctions<Handle>(Self(), Handle::DriverFunctions());
    m_Library.Free();
    return loaded;
  }
  // The clock of the handle's waits around the library's calls and of its time-outs (the real one unless
  // its gateway gives its own; null puts the real one back).
  void SetClock(korvel::system::Clock* clock) { m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real(); }
  korvel::system::Clock& GetClock() const { return *m_pClock; }

  // The library loaded with every required function bound.
  bool IsLibraryAvailable() const {
    return m_Library.IsLoaded() &&
           RequiredDriverFunctionsBound<Handle>(static_cast<const Handle&>(*this), Handle::DriverFunctions());
  }

 protected:
  // IsLibraryAvailable, else the handle's error state "not available" (CZubErrorHndl) and false.
  bool CheckAvailable() {
    if (IsLibraryAvailable()) return true;
    Self().SetErrorState(Handle::eErrorNotAvailable);
    return false;
  }

  korvel::drivers::CDriverLibrary m_Library;

 private:
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Real();

  Handle& Self() { return static_cast<Handle&>(*this); }
  static constexpr DriverBinding Binding() {
    if constexpr (requires { Handle::kBinding; }) {
      return Handle::kBinding;
    } else {
      return DriverBinding::UntilMissing;
    }
  }
};

}  // namespace korvel::comm
