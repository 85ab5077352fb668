#pragma once
// Loads the modules of DTM classes on a thread of its own, so that their loading (the dynamic loader's
// relocations, the modules' static objects, the first read of the class registry) runs while the user
// interface thread does other work. Only the class objects are asked for and released again: no DTM is
// created here, the catalog still creates every DTM in the user-interface thread, and a module that cannot
// be loaded is simply loaded (or refused) again there.
#include <thread>
#include <vector>

#include "platform/com/guid.h"

class CDtmModuleLoader {
 public:
  CDtmModuleLoader() = default;
  // Waits for a loading still running.
  ~CDtmModuleLoader();
  CDtmModuleLoader(const CDtmModuleLoader&) = delete;
  CDtmModuleLoader& operator=(const CDtmModuleLoader&) = delete;

  // Starts loading the in-process servers of `classes`, in their order. False when a loading runs already or
  // no thread could be started (the modules then load when their classes are first used).
  bool Begin(std::vector<CLSID> classes);
  // Returns once the loading started by Begin has ended (at once when none runs). Called by the thread that
  // called Begin.
  void Wait();

 private:
  std::thread m_Thread;
};
