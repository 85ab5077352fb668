#pragma once
// What the frame's bars need of the framework object and of the controller manager. The framework and
// the controller manager implement these; tests give doubles.
#include <string>
#include <vector>

#include "fdt/option_keys/Observer.h"
#include "platform/text/wintypes.h"

// The controllers as the bars show them. Observers hear of every change of the lists or of the online
// controller through CObserver::OnOptionChanged, in the user-interface thread.
class IControllerList {
 public:
  // The kinds of GetControllerNames.
  static constexpr int kAll = 0, kReal = 1, kVirtual = 2;

  virtual ~IControllerList() = default;
  virtual std::vector<std::u16string> GetControllerNames(int kind) const = 0;
  // The online controller's name; empty when none is online.
  virtual std::u16string GetOnlineControllerName() const = 0;
  virtual bool SelectControllerByName(const std::u16string& name) = 0;
  virtual void AddObserver(CObserver* observer) = 0;
  virtual void RemoveObserver(CObserver* observer) = 0;
};

// The framework object as the bars see it.
class IShellFramework {
 public:
  virtual ~IShellFramework() = default;
  // Null while the framework has no controller manager.
  virtual IControllerList* GetControllerManager() = 0;
  // Gives a command its 16 by 16 icon in the command table when it is not there yet; true.
  virtual bool RegisterCommandIcon(UINT command, WORD iconId) = 0;
  // True only when the command was registered and got removed.
  virtual bool UnregisterCommand(UINT command) = 0;
};
