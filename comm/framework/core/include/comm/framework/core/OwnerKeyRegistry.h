#pragma once
// The handle maps that the layer managers of one owner key share (interface, protocol stack and device
// layer alike): per key one singleton holds the map and the managers using it; the map lives while any
// manager of the key does. Each layer instantiates the registry for its own map type.
#include <algorithm>
#include <list>
#include <map>
#include <memory>

#include "comm/framework/core/OwnerKey.h"
#include "common/ThreadAnnotations.h"

class CLayerManagerBase;

namespace korvel::comm {

// The map of one owner key and the managers attached to it.
template <class Map>
class COwnerKeySingleton {
 public:
  COwnerKeySingleton() : m_pMap(std::make_unique<Map>()) {}
  COwnerKeySingleton(const COwnerKeySingleton&) = delete;
  COwnerKeySingleton& operator=(const COwnerKeySingleton&) = delete;
  virtual ~COwnerKeySingleton() = default;

  // Adds the manager unless it is a user already; true when added.
  bool Attach(CLayerManagerBase* manager) {
    if (std::find(m_Users.begin(), m_Users.end(), manager) != m_Users.end()) return false;
    m_Users.push_back(manager);
    return true;
  }
  // Removes every occurrence of the manager; true when it was a user.
  bool Detach(CLayerManagerBase* manager) {
    const auto before = m_Users.size();
    m_Users.remove(manager);
    return m_Users.size() != before;
  }
  std::size_t GetUserCount() const { return m_Users.size(); }
  // The singleton keeps ownership.
  Map* GetMap() const { return m_pMap.get(); }

 private:
  std::unique_ptr<Map> m_pMap;
  std::list<CLayerManagerBase*> m_Users;
};

// The process's (module's) owner-key registry of one map type. The registry exists while any singleton
// does; lookups take its lock only briefly, and a map is destroyed outside it.
template <class Map>
class COwnerKeyRegistry {
 public:
  using Singleton = COwnerKeySingleton<Map>;

  // The key's map with the manager attached (registry and singleton made as needed).
  static Map* Attach(OwnerKey ownerKey, CLayerManagerBase* manager) {
    korvel::CLockGuard guard(s_Lock);
    if (s_pRegistry == nullptr) s_pRegistry = new Registry;
    auto& singleton = (*s_pRegistry)[ownerKey];
    if (singleton == nullptr) singleton = std::make_unique<Singleton>();
    singleton->Attach(manager);
    return singleton->GetMap();
  }

  // Detaches the manager; the last user takes the map with it, the last map the registry. False when the
  // key has no map or the manager was not a user.
  static bool Detach(OwnerKey ownerKey, CLayerManagerBase* manager) {
    std::unique_ptr<Singleton> last;
    bool wasUser = false;
    {
      korvel::CLockGuard guard(s_Lock);
      if (s_pRegistry == nullptr) return false;
      const auto found = s_pRegistry->find(ownerKey);
      if (found == s_pRegistry->end()) return false;
      wasUser = found->second->Detach(manager);
      if (found->second->GetUserCount() == 0) {
        last = std::move(found->second);
        s_pRegistry->erase(found);
      }
      if (s_pRegistry->empty()) {
        delete s_pRegistry;
        s_pRegistry = nullptr;
      }
    }
    // The map goes outside the registry's lock: what it holds may own layer managers of its own.
    last.reset();
    return wasUser;
  }

 private:
  using Registry = std::map<OwnerKey, std::unique_ptr<Singleton>>;
  inline static korvel::CMutex s_Lock;
  inline static Registry* s_pRegistry KORVEL_GUARDED_BY(s_Lock) KORVEL_PT_GUARDED_BY(s_Lock) = nullptr;
};

// A map that the managers of one owner key share: `Map` derives from it and is attached and detached
// through the registry of its type.
template <class Map>
class COwnerKeyShared {
 public:
  using CSingleton = COwnerKeySingleton<Map>;

  // The key's map with the manager attached (registry and singleton made as needed).
  static Map* Attach(OwnerKey ownerKey, CLayerManagerBase* manager) {
    return COwnerKeyRegistry<Map>::Attach(ownerKey, manager);
  }
  // Detaches the manager; the last user takes the map with everything it holds, the last map the
  // registry. False when the key has no map or the manager was not attached.
  static bool Detach(OwnerKey ownerKey, CLayerManagerBase* manager) {
    return COwnerKeyRegistry<Map>::Detach(ownerKey, manager);
  }
};

}  // namespace korvel::comm
