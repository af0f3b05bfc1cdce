#pragma once
// Which service of one kind (sound, physics, the photo picker) each engine uses. A service
// attaches itself to an engine and components reach it through Of(engine); the engine
// itself knows nothing of the services, so platform parts can be added without touching it.

#include <algorithm>
#include <utility>
#include <vector>

namespace lb {

class Engine;

template <class Service>
class EngineSlot {
 public:
  static void Put(const Engine& engine, Service& service) { Entries().emplace_back(&engine, &service); }
  static void Remove(const Service& service) {
    std::erase_if(Entries(), [&service](const auto& entry) { return entry.second == &service; });
  }
  static Service* Of(const Engine& engine) {
    for (const auto& [attached, service] : Entries())
      if (attached == &engine) return service;
    return nullptr;
  }

 private:
  static std::vector<std::pair<const Engine*, Service*>>& Entries() {
    static std::vector<std::pair<const Engine*, Service*>> entries;
    return entries;
  }
};

}  // namespace lb
