#include "scenes/item_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/render.h"

namespace lb {

namespace {

constexpr const char* kHolderName = "ItemPictures";
// The camera stands this far in front of the cells, well clear of the deepest item.
constexpr float kCameraDistance = 5;
// A backend that draws answers the camera's ask at the frame's render; one that has not in
// this many frames has no GPU, and the flat pictures stay.
constexpr int kFramesToWaitForTheGpu = 3;

Color32 Transparent() { return Color32{0, 0, 0, 0}; }

void SetLayerInChildren(GameObject& object, int layer) {
  object.SetLayer(layer);
  const Transform& transform = object.transform();
  for (int i = 0; i < transform.childCount(); ++i) SetLayerInChildren(transform.GetChild(i)->gameObject(), layer);
}

// The look of an object and of its shown children: their placement and mesh renderers,
// without anything that acts.
void CopyLook(Engine& engine, const GameObject& from, GameObject& to, const std::vector<std::string>& leaveOut) {
  for (const auto& owned : from.Components())
    if (const auto* source = dynamic_cast<const MeshRenderer*>(owned.get())) {
      auto* copy = to.AddComponent<MeshRenderer>();
      copy->meshName = source->meshName;
      copy->mesh = source->mesh;
      copy->material = source->material;
    }
  const Transform& transform = from.transform();
  for (int i = 0; i < transform.childCount(); ++i) {
    const Transform& child = *transform.GetChild(i);
    if (!child.gameObject().activeSelf()) continue;  // hidden until play shows it
    if (std::find(leaveOut.begin(), leaveOut.end(), child.gameObject().name()) != leaveOut.end()) continue;
    GameObject* copy = engine.CreateObject(child.gameObject().name(), &to.transform());
    copy->transform().SetLocalPosition(child.localPosition());
    copy->transform().SetLocalRotation(child.localRotation());
    copy->transform().SetLocalScale(child.localScale());
    CopyLook(engine, child.gameObject(), *copy, leaveOut);
  }
}

template <class Visit>
void ForEachRenderer(GameObject& object, Visit visit) {
  for (const auto& owned : object.Components())
    if (auto* renderer = dynamic_cast<MeshRenderer*>(owned.get()); renderer && renderer->mesh) visit(*renderer);
  const Transform& transform = object.transform();
  for (int i = 0; i < transform.childCount(); ++i) ForEachRenderer(transform.GetChild(i)->gameObject(), visit);
}

// The flat picture's canvas: premultiplied colour and depth per pixel.
struct FlatCanvas {
  int size;
  std::vector<Vector4> colour;
  std::vector<float> depth;
  explicit FlatCanvas(int s)
      : size(s), colour(static_cast<size_t>(s) * s, Vector4(0.0f)),
        depth(static_cast<size_t>(s) * s, std::numeric_limits<float>::infinity()) {}
};

float Edge(Vector2 a, Vector2 b, Vector2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// One triangle in picture pixels (x, y) with depth z, in one colour; opaque ones keep the
// nearest, blended ones lie over what is in front of nothing opaque. Row by row, each row
// only over the span the triangle covers, so a long thin side wall costs its own pixels.
void FillTriangle(FlatCanvas& canvas, const std::array<Vector3, 3>& v, Vector4 colour, bool blended) {
  const Vector2 a(v[0]), b(v[1]), c(v[2]);
  const float area = Edge(a, b, c);
  if (std::fabs(area) < 1e-8f) return;
  const float inverseArea = 1 / area;
  // Each barycentric weight is linear in x along a row: w = slope * x + (offset at the row).
  const std::array<std::pair<Vector2, Vector2>, 3> edges = {{{b, c}, {c, a}, {a, b}}};
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  const int y1 = std::min(canvas.size - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  const Vector4 premultiplied(Vector3(colour) * colour.a, colour.a);
  for (int y = y0; y <= y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    float from = 0.5f, to = static_cast<float>(canvas.size) - 0.5f;  // pixel centres
    std::array<float, 3> slope{}, offset{};
    bool empty = false;
    for (size_t i = 0; i < 3; ++i) {
      const Vector2 p = edges[i].first, q = edges[i].second;
      slope[i] = -(q.y - p.y) * inverseArea;
      offset[i] = ((q.x - p.x) * (py - p.y) + (q.y - p.y) * p.x) * inverseArea;
      if (slope[i] > 0) {
        from = std::max(from, -offset[i] / slope[i]);
      } else if (slope[i] < 0) {
        to = std::min(to, -offset[i] / slope[i]);
      } else if (offset[i] < 0) {
        empty = true;
      }
    }
    if (empty || from > to) continue;
    const int x0 = std::max(0, static_cast<int>(std::ceil(from - 0.5f)));
    const int x1 = std::min(canvas.size - 1, static_cast<int>(std::floor(to - 0.5f)));
    for (int x = x0; x <= x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float w0 = slope[0] * px + offset[0], w1 = slope[1] * px + offset[1], w2 = slope[2] * px + offset[2];
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;  // a rounding step outside an edge
      const float z = w0 * v[0].z + w1 * v[1].z + w2 * v[2].z;
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(canvas.size) + static_cast<size_t>(x);
      if (z > canvas.depth[at]) continue;
      if (blended) {
        canvas.colour[at] = premultiplied + canvas.colour[at] * (1 - colour.a);
      } else {
        canvas.depth[at] = z;
        canvas.colour[at] = Vector4(Vector3(colour), 1);
      }
    }
  }
}

Color32 Straight(Vector4 premultiplied) {
  if (premultiplied.a <= 0) return Transparent();
  const Vector3 rgb = glm::clamp(Vector3(premultiplied) / premultiplied.a, 0.0f, 1.0f);
  const auto byte = [](float v) { return static_cast<std::uint8_t>(v * 255 + 0.5f); };
  return {byte(rgb.r), byte(rgb.g), byte(rgb.b), byte(std::min(premultiplied.a, 1.0f))};
}

}  // namespace

ItemPictures& ItemPicturesOf(Engine& engine) {
  if (GameObject* holder = engine.FindIncludingInactive(kHolderName))
    if (auto* pictures = holder->GetComponent<ItemPictures>()) return *pictures;
  GameObject* holder = engine.CreateObject(kHolderName);
  engine.DontDestroyOnLoad(holder);
  return *holder->AddComponent<ItemPictures>();
}

SpriteRef ItemPictures::Find(std::string_view key) const {
  for (const Entry& entry : entries)
    if (entry.key == key) return entry.sprite;
  return nullptr;
}

SpriteRef ItemPictures::Picture(const ItemPictureRequest& request) {
  if (SpriteRef made = Find(request.key)) return made;
  if (request.looks.empty()) return nullptr;
  Entry entry;
  entry.key = request.key;
  entry.texture = std::make_shared<Texture>(pictureSize, pictureSize, Transparent());
  entry.sprite = std::make_shared<Sprite>(Sprite{"ItemPicture." + request.key, entry.texture});

  // With nothing to draw it (a headless run), the flat picture is the picture: its cell goes
  // at the end of the frame that built it, and no rig is set up, so that no frame of the
  // start screen sets up a sheet nobody draws or takes a hundred objects down.
  const bool drawn = static_cast<bool>(engine().onRender);
  GameObject& sheet = drawn ? Rig() : gameObject();
  GameObject* cell = engine().CreateObject("Cell." + request.key, &sheet.transform());
  cell->transform().SetLocalPosition(CellSpot(cells.size()));
  GameObject* item = engine().CreateObject("Item", &cell->transform());
  item->transform().SetLocalRotation(request.pose);
  CopyLooks(request, *item);
  FitToCell(*cell, *item);
  SetLayerInChildren(*cell, layer);
  DrawFlat(*cell, *entry.texture);
  if (!drawn) {
    engine().Destroy(cell);
    entries.push_back(std::move(entry));
    return entries.back().sprite;
  }

  int meshes = 0;
  ForEachRenderer(*cell, [&meshes](MeshRenderer&) { ++meshes; });
  cells.push_back({entries.size(), Ref<GameObject>(cell), meshes});
  entries.push_back(std::move(entry));
  if (!passStarted) {
    passStarted = true;
    StartRoutine(DrawPass());
  }
  return entries.back().sprite;
}

GameObject& ItemPictures::Rig() {
  if (rig) return *rig;
  Engine& e = engine();
  GameObject* made = e.CreateObject("ItemPictureRig", &transform());
  made->transform().SetPosition(rigSpot);
  made->SetActive(false);  // shown only while its passes are drawn
  GameObject* eye = e.CreateObject("ItemPictureCamera", &made->transform());
  eye->transform().SetRotation(Euler(viewEuler));
  auto* view = eye->AddComponent<Camera>();
  view->orthographic = true;
  view->nearClipPlane = 0.1f;
  view->farClipPlane = kCameraDistance * 2;
  view->backgroundColor = {0, 0, 0, 0};  // clear, so the button shows around the item
  view->cullingMask = Camera::LayerBit(layer);
  GameObject* lamp = e.CreateObject("ItemPictureLight", &made->transform());
  lamp->transform().SetRotation(Euler(lightEuler));
  auto* key = lamp->AddComponent<Light>();
  key->kind = Light::Kind::directional;
  key->intensity = lightIntensity;
  SetLayerInChildren(*made, layer);
  rig = made;
  camera = view;
  return *made;
}

void ItemPictures::CopyLooks(const ItemPictureRequest& request, GameObject& item) {
  Engine& e = engine();
  // The templates are built where nothing wakes them: only their looks are wanted.
  GameObject* staging = e.CreateObject("ItemPictureStaging", &transform());
  staging->SetActive(false);
  for (const ItemPictureLook& part : request.looks) {
    if (!part.look) continue;
    GameObject* built = e.Instantiate(part.look, &staging->transform());
    if (!built) continue;
    GameObject* look = e.CreateObject(part.look->name, &item.transform());
    look->transform().SetLocalPosition(part.position);
    look->transform().SetLocalRotation(part.rotation);
    look->transform().SetLocalScale(part.scale);
    GameObject* root = e.CreateObject("Template", &look->transform());
    root->transform().SetLocalPosition(built->transform().localPosition());
    root->transform().SetLocalRotation(built->transform().localRotation());
    root->transform().SetLocalScale(built->transform().localScale());
    CopyLook(e, *built, *root, request.leaveOut);
  }
  e.Destroy(staging);
}

void ItemPictures::FitToCell(GameObject& cell, GameObject& item) const {
  const Quaternion view = Euler(viewEuler);
  const Vector3 right = view * Vector3(1, 0, 0), up = view * Vector3(0, 1, 0);
  const Vector3 centre = cell.transform().position();
  Vector2 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
  ForEachRenderer(item, [&](MeshRenderer& renderer) {
    const Matrix4 model = renderer.transform().localToWorldMatrix();
    for (const Vector3& p : renderer.mesh->positions) {
      const Vector3 d = Vector3(model * Vector4(p, 1.0f)) - centre;
      const Vector2 onView(glm::dot(d, right), glm::dot(d, up));
      low = glm::min(low, onView);
      high = glm::max(high, onView);
    }
  });
  const Vector2 size = high - low;
  const float extent = std::max(size.x, size.y);
  if (!(extent > 0)) return;  // nothing to show: the picture stays clear
  // The cell is one unit across; the item fills it but for the margin, centred on the view.
  const float scale = (1 - 2 * margin) / extent;
  const Vector2 middle = (low + high) * 0.5f;
  item.transform().SetLocalScale(item.transform().localScale() * scale);
  item.transform().SetLocalPosition(-(right * middle.x + up * middle.y) * scale);
}

void ItemPictures::DrawFlat(GameObject& cell, Texture& picture) const {
  const Quaternion view = Euler(viewEuler);
  const Vector3 right = view * Vector3(1, 0, 0), up = view * Vector3(0, 1, 0), forward = view * Vector3(0, 0, 1);
  const Vector3 towardsLight = -(Euler(lightEuler) * Vector3(0, 0, 1));
  const Vector3 centre = cell.transform().position();
  const float pixels = static_cast<float>(picture.width);
  FlatCanvas canvas(picture.width);

  struct Blended {
    MeshRenderer* renderer;
    float depth;
  };
  std::vector<Blended> blended;
  std::vector<Vector3> world, onPicture;  // the mesh's vertices, each placed once
  const auto draw = [&](MeshRenderer& renderer, bool blend) {
    const Matrix4 model = renderer.transform().localToWorldMatrix();
    const Mesh& mesh = *renderer.mesh;
    const Color& tint = renderer.material.color;
    world.resize(mesh.positions.size());
    onPicture.resize(mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
      world[i] = Vector3(model * Vector4(mesh.positions[i], 1.0f));
      const Vector3 d = world[i] - centre;
      onPicture[i] = {(glm::dot(d, right) + 0.5f) * pixels, (glm::dot(d, up) + 0.5f) * pixels, glm::dot(d, forward)};
    }
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
      if (a >= world.size() || b >= world.size() || c >= world.size()) return;  // a broken mesh draws no further
      Vector3 normal = glm::cross(world[b] - world[a], world[c] - world[a]);
      const float length = glm::length(normal);
      if (!(length > 0)) continue;
      normal /= length;
      if (glm::dot(normal, forward) > 0) normal = -normal;  // the side the camera sees
      const float light = std::min(1.0f, flatAmbient + lightIntensity * std::max(0.0f, glm::dot(normal, towardsLight)));
      FillTriangle(canvas, {onPicture[a], onPicture[b], onPicture[c]},
                   Vector4(tint.r * light, tint.g * light, tint.b * light, tint.a), blend);
    }
  };
  ForEachRenderer(cell, [&](MeshRenderer& renderer) {
    if (renderer.material.color.a < 1) {
      const Vector3 d = renderer.transform().position() - centre;
      blended.push_back({&renderer, glm::dot(d, forward)});
    } else {
      draw(renderer, false);
    }
  });
  std::stable_sort(blended.begin(), blended.end(), [](const Blended& a, const Blended& b) { return a.depth > b.depth; });
  for (const Blended& b : blended) draw(*b.renderer, true);

  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = Straight(canvas.colour[i]);
  ++picture.version;
}

size_t ItemPictures::NextSheetSize() const {
  size_t count = 0;
  int meshes = 0;
  while (count < cells.size() && count < static_cast<size_t>(std::max(1, columns)) &&
         (count == 0 || meshes + cells[count].meshes <= meshesPerPass))
    meshes += cells[count++].meshes;
  return count;
}

Vector3 ItemPictures::CellSpot(size_t index) const {
  const Quaternion view = Euler(viewEuler);
  const float column = static_cast<float>(index % static_cast<size_t>(columns));
  const float row = static_cast<float>(index / static_cast<size_t>(columns));
  return view * Vector3(column + 0.5f, -(row + 0.5f), 0);
}

Routine ItemPictures::DrawPass() {
  // Every picture the scene asks for while it is built is waiting by the next frame; the
  // passes begin a frame later, after the scene's first frame has drawn its own pictures.
  co_await NextFrame();
  co_await NextFrame();
  screensMaskedAtLoad = -1;
  bool gpu = true;
  while (gpu && rig && camera && !cells.empty()) {
    // The camera draws every shown mesh on its layer, in view or not: only this sheet's
    // cells show.
    const size_t drawn = NextSheetSize();
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i].object) cells[i].object->SetActive(i < drawn);
    // One sheet, a row of every column, serves every pass: the renderer keeps its target
    // and no pass makes or frees a framebuffer; the columns a short pass leaves empty are
    // clear and not copied.
    const int cellPixels = pictureSize * std::max(1, supersample);
    const int sheetColumns = std::max(1, columns);
    if (!sheet || sheet->width != sheetColumns * cellPixels || sheet->height != cellPixels)
      sheet = std::make_shared<Texture>(sheetColumns * cellPixels, cellPixels, Transparent());
    const Quaternion view = Euler(viewEuler);
    camera->orthographicSize = 0.5f;
    camera->transform().SetLocalPosition(view * Vector3(static_cast<float>(sheetColumns) / 2, -0.5f, -kCameraDistance));
    camera->targetTexture = sheet;
    // No screen camera draws the rig or takes its light: the scene's cameras are looked
    // for once, and again only after a load brings new ones, not in every pass's frame.
    if (screensMaskedAtLoad != engine().sceneLoadCount()) {
      screensMaskedAtLoad = engine().sceneLoadCount();
      for (GameObject* root : engine().RootObjects())
        for (Camera* screen : root->GetComponentsInChildren<Camera>(true))
          if (!screen->targetTexture) screen->cullingMask &= ~Camera::LayerBit(layer);
    }
    rig->SetActive(true);
    const int before = camera->renderedCount();
    camera->Render();
    for (int waited = 1;; ++waited) {
      co_await EndOfFrame();
      if (!camera || camera->renderedCount() != before || waited >= kFramesToWaitForTheGpu) break;
      co_await NextFrame();
    }
    gpu = camera && camera->renderedCount() != before;
    if (gpu) {
      CopyFromSheet(*sheet, drawn);
      ++passCount;
      gpuPictures += static_cast<int>(drawn);
      // The drawn cells are taken down in the next frame, which draws no sheet: the frame
      // that draws one does no more of the pictures' work than that.
      co_await NextFrame();
    }
    for (size_t i = 0; i < drawn; ++i)
      if (cells[i].object) engine().Destroy(cells[i].object.get());
    cells.erase(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(drawn));
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i].object) cells[i].object->transform().SetLocalPosition(CellSpot(i));
    if (gpu && !cells.empty()) co_await NextFrame();
  }
  // Without a GPU the flat pictures stay; the cells are no longer needed either way.
  for (const Cell& cell : cells)
    if (cell.object) engine().Destroy(cell.object.get());
  cells.clear();
  TakeDownRig();
  passStarted = false;
}

void ItemPictures::CopyFromSheet(const Texture& sheet, size_t drawn) {
  const int ss = std::max(1, supersample);
  const std::uint32_t samples = static_cast<std::uint32_t>(ss * ss);
  for (size_t i = 0; i < drawn && i < cells.size(); ++i) {
    Texture& picture = *entries[cells[i].entry].texture;
    const int baseX = static_cast<int>(i) * picture.width * ss;
    if ((baseX + picture.width * ss) > sheet.width || picture.height * ss > sheet.height) break;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        // The GPU blends over the clear sheet, so its colours are premultiplied by coverage:
        // summed in whole numbers, and only a pixel with coverage divides.
        std::uint32_t r = 0, g = 0, b = 0, a = 0;
        for (int dy = 0; dy < ss; ++dy) {
          const Color32* row = &sheet.pixels[static_cast<size_t>(y * ss + dy) * static_cast<size_t>(sheet.width) +
                                             static_cast<size_t>(baseX + x * ss)];
          for (int dx = 0; dx < ss; ++dx) {
            r += row[dx].r;
            g += row[dx].g;
            b += row[dx].b;
            a += row[dx].a;
          }
        }
        Color32& out = picture.At(x, y);
        if (a == 0) {
          out = Transparent();
          continue;
        }
        const auto straight = [a](std::uint32_t c) {
          return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
        };
        out = {straight(r), straight(g), straight(b), static_cast<std::uint8_t>((a + samples / 2) / samples)};
      }
    ++picture.version;
  }
}

void ItemPictures::TakeDownRig() {
  if (camera) camera->targetTexture = nullptr;
  sheet.reset();
  if (rig) engine().Destroy(rig.get());
  rig = Ref<GameObject>();
  camera = Ref<Camera>();
}

}  // namespace lb
