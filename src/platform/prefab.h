#pragma once
// Template objects. What an editor would save as a prefab is here a named builder: it
// fills a fresh root object with its components, children and local placement.

#include <functional>
#include <memory>
#include <string>

namespace lb {

class GameObject;

struct Prefab {
  std::string name;
  std::function<void(GameObject& root)> build;
};

using PrefabRef = std::shared_ptr<const Prefab>;

inline PrefabRef MakePrefab(std::string name, std::function<void(GameObject&)> build) {
  return std::make_shared<const Prefab>(Prefab{std::move(name), std::move(build)});
}

}  // namespace lb
