// The generated content: meshes that a renderer can draw and a ray can paint, pictures that
// show what their names say, and a game scene in which everything visible has its mesh and
// the camera frames what the player must see.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "core/game_manager.h"
#include "customer/order_picture.h"
#include "customer/reference_image.h"
#include "platform/camera.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/generated/meshes.h"
#include "scenes/generated/sprites.h"
#include "scenes/layout.h"
#include "screens/ui_manager.h"

namespace lb {
namespace {

using meshgen::Outline;

// The cross product takes c before b, the reverse of the usual right-hand order, to suit the
// winding of these meshes. With a at the origin, b = (1,0,0) and c = (0,0,1), it gives (0,1,0), so
// that triangle faces up. The result is not normalised: its length is twice the triangle's area,
// which is why the flatness check can use it directly.
Vector3 FaceNormal(const Mesh& mesh, size_t triangle) {
  const Vector3& a = mesh.positions[mesh.indices[triangle * 3]];
  const Vector3& b = mesh.positions[mesh.indices[triangle * 3 + 1]];
  const Vector3& c = mesh.positions[mesh.indices[triangle * 3 + 2]];
  return glm::cross(c - a, b - a);  // outward for a front face (see meshes.h)
}

// The volume a closed mesh encloses: positive when its faces point outwards.
double SignedVolume(const Mesh& mesh) {
  // Each triangle forms a tetrahedron with the origin, and its signed volume is a triple product
  // over six. Over a closed surface the parts outside the solid cancel, so the origin need not lie
  // inside. The order cross(c, b) matches FaceNormal; swapping it would flip every sign. The two
  // faces of a double-sided sheet cancel to about zero.
  double volume = 0;
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    const glm::dvec3 a(mesh.positions[mesh.indices[t * 3]]);
    const glm::dvec3 b(mesh.positions[mesh.indices[t * 3 + 1]]);
    const glm::dvec3 c(mesh.positions[mesh.indices[t * 3 + 2]]);
    volume += glm::dot(a, glm::cross(c, b)) / 6;
  }
  return volume;
}

// Takes the absolute area of each triangle, so overlapping triangles add up instead of cancelling
// and push the sum above the outline's own area. It therefore says nothing about the winding of
// the triangles.
double TriangulatedArea(const Outline& outline, const std::vector<std::uint32_t>& triangles) {
  double area = 0;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const Vector2 a = outline[triangles[t]], b = outline[triangles[t + 1]], c = outline[triangles[t + 2]];
    area += std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
  }
  return area;
}

// Builds the library once for the whole suite, because the tests only read it. The shared pointer
// is to const, so no test can change what a later one sees.
class GeneratedMeshes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { library = meshgen::BuildMeshLibrary(); }
  static void TearDownTestSuite() { library.reset(); }
  // A missing name records a failure but still returns a valid reference to an empty mesh, since a
  // fatal assertion cannot be used in a function that returns a value. The reference outlives the
  // local MeshRef and relies on the library holding the mesh, so it must not be kept past
  // TearDownTestSuite.
  static const Mesh& Get(const std::string& name) {
    const MeshRef mesh = library->Find(name);
    EXPECT_NE(mesh, nullptr) << name;
    static const Mesh empty;
    return mesh ? *mesh : empty;
  }
  static inline std::shared_ptr<const meshgen::MeshLibrary> library;
};

TEST_F(GeneratedMeshes, EveryMeshIsWellFormed) {
  ASSERT_FALSE(library->meshes.empty());
  for (const auto& [name, mesh] : library->meshes) {
    SCOPED_TRACE(name);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name, name);
    EXPECT_GT(mesh->version, 0u) << "a renderer uploads only a mesh with a version";
    // The fatal checks come first because the loops below index these arrays side by side: normal
    // i and UV i belong to position i. A fatal failure leaves the test, so the meshes after the
    // failing one are not examined.
    ASSERT_FALSE(mesh->positions.empty());
    ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
    ASSERT_EQ(mesh->uvs.size(), mesh->positions.size());
    ASSERT_FALSE(mesh->indices.empty());
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    // Clang 14 cannot capture a structured binding, so the lambda takes the count by value.
    const size_t vertexCount = mesh->positions.size();
    EXPECT_TRUE(std::all_of(mesh->indices.begin(), mesh->indices.end(),
                            [vertexCount](std::uint32_t i) { return i < vertexCount; }));
    // Unit length within 0.001. A NaN normal fails as well, because every comparison with NaN is
    // false.
    EXPECT_TRUE(std::all_of(mesh->normals.begin(), mesh->normals.end(),
                            [](const Vector3& n) { return std::abs(glm::length(n) - 1) < 1e-3f; }));
    // Only finiteness is required here, not a range. The stricter 0 to 1 rule is checked for the
    // resin meshes alone, where a hit has to map to a texel.
    EXPECT_TRUE(std::all_of(mesh->uvs.begin(), mesh->uvs.end(), [](const Vector2& uv) {
      return std::isfinite(uv.x) && std::isfinite(uv.y);
    }));
    // Every triangle has an area, and its winding agrees with the normals of its corners,
    // so back-face culling never hides the side the normals light.
    size_t flat = 0, disagreeing = 0;
    for (size_t t = 0; t < mesh->TriangleCount(); ++t) {
      const Vector3 face = FaceNormal(*mesh, t);
      if (glm::length(face) < 1e-12f) ++flat;
      // The three normals are summed without averaging because only the sign of the dot product
      // matters. Zero counts as disagreement, so a triangle with no area at all raises both
      // counters.
      const Vector3 corners = mesh->normals[mesh->indices[t * 3]] + mesh->normals[mesh->indices[t * 3 + 1]] +
                              mesh->normals[mesh->indices[t * 3 + 2]];
      if (glm::dot(face, corners) <= 0) ++disagreeing;
    }
    EXPECT_EQ(flat, 0u);
    EXPECT_EQ(disagreeing, 0u);
    Vector3 min, max;
    mesh->Bounds(min, max);
    const Vector3 extent = max - min;
    // Each comparison adds 0 or 1, so this counts the axes along which the mesh has size. A flat
    // sheet of 0.3 by 0 by 0.2 scores 2 and passes, while a mesh collapsed to a line or a point
    // fails.
    EXPECT_GE((extent.x > 1e-3f) + (extent.y > 1e-3f) + (extent.z > 1e-3f), 2)
        << "extent " << extent.x << " " << extent.y << " " << extent.z;
  }
}

TEST_F(GeneratedMeshes, SolidsEncloseTheirVolumeFacingOutwards) {
  // Double-sided sheets (hair, photo) enclose nothing; every solid must enclose a fair
  // share of its bounding box, which fails when a part is inside out.
  std::vector<std::string> solids = {std::string(meshgen::kWorkbenchMesh),    std::string(meshgen::kSheetMesh),
                                     std::string(meshgen::kBoxMesh),          std::string(meshgen::kHolderMesh),
                                     std::string(meshgen::kCupMesh),          std::string(meshgen::kResinToolMesh),
                                     std::string(meshgen::kResinToolCapMesh), std::string(meshgen::kTongsLeftMesh),
                                     std::string(meshgen::kTongsRightMesh),   std::string(meshgen::kGlitterCanMesh),
                                     std::string(meshgen::kGlitterCanLidMesh), std::string(meshgen::kScannerMesh),
                                     std::string(meshgen::kScannerLightMesh), std::string(meshgen::kCustomerBodyMesh),
                                     std::string(meshgen::kCustomerHeadMesh), std::string(meshgen::kCustomerArmMesh),
                                     std::string(meshgen::kCustomerEyesMesh), std::string(meshgen::kCustomerSmileMesh)};
  // Shapes and decorations come from the layout tables, so a new entry there is tested without
  // touching this list. A new single mesh has to be added to the list above by hand.
  for (std::string_view shape : layout::kFrameShapes) {
    solids.push_back(meshgen::FrameMeshName(shape));
    solids.push_back(meshgen::ResinMeshName(shape));
  }
  for (const layout::DecorationLook& look : layout::kDecorationLooks) solids.push_back(meshgen::DecorationMeshName(look.kind));
  for (const std::string& name : solids) {
    SCOPED_TRACE(name);
    const Mesh& mesh = Get(name);
    Vector3 min, max;
    mesh.Bounds(min, max);
    const Vector3 extent = max - min;
    // The bound is 2% of the bounding box, low enough for a thin ring with a large hole. A solid
    // box of 1 by 2 by 3 has volume 6 against a bound of 0.12, and the same box inside out would
    // give -6.
    EXPECT_GT(SignedVolume(mesh), 0.02 * extent.x * extent.y * extent.z);
  }
  for (const auto& [name, mesh] : library->meshes) {
    SCOPED_TRACE(name);
    // This pass also covers the sheets, whose volume is zero up to rounding, hence the small
    // negative tolerance instead of a plain zero.
    EXPECT_GT(SignedVolume(*mesh), -1e-6) << "no mesh may be inside out";
  }
}

TEST(MeshBuilders, MirroredPartsStayOutsideOut) {
  const Mesh box = meshgen::Box({1, 2, 3});
  Mesh mirrored;
  // Scaling x by -1 has a negative determinant and turns the winding of every triangle around.
  // Append has to reverse the index order to make up for it; without that the volume of this 1 by
  // 2 by 3 box would come out as -6 instead of 6.
  meshgen::Append(mirrored, box, glm::scale(Matrix4(1.0f), Vector3(-1, 1, 1)));
  EXPECT_NEAR(SignedVolume(mirrored), 6.0, 1e-4);
  EXPECT_NEAR(SignedVolume(box), 6.0, 1e-4);
}

TEST(MeshBuilders, TriangulationCoversConcaveOutlinesExactly) {
  struct Case {
    const char* name;
    Outline outline;
  };
  std::vector<Case> cases = {
      // Straight runs cut into pieces: collinear points have no ear of their own.
      {"square with collinear points", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}, {0, 0.5f}}},
      {"comb", {{0, 0}, {3, 0}, {3, 2}, {2.5f, 2}, {2.5f, 0.5f}, {2, 0.5f}, {2, 2}, {1, 2}, {1, 0.5f}, {0.5f, 0.5f}, {0.5f, 2}, {0, 2}}},
  };
  for (std::string_view shape : layout::kFrameShapes) cases.push_back({"frame", meshgen::FrameOutline(shape, 0.5f)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint32_t> triangles = meshgen::Triangulate(c.outline);
    // A simple polygon of n points splits into n - 2 triangles, and points on a straight run count
    // too. The square with 8 points must give 18 indices and the comb with 12 must give 30.
    EXPECT_EQ(triangles.size(), (c.outline.size() - 2) * 3);
    // The count alone would accept triangles that overlap or cross a notch, so the areas must
    // match as well. The comb is a 3 by 2 block less two notches of 0.5 by 1.5, which leaves 4.5;
    // a triangle laid across a notch would raise the sum.
    EXPECT_NEAR(TriangulatedArea(c.outline, triangles), meshgen::SignedArea(c.outline),
                1e-4 * meshgen::SignedArea(c.outline));
  }
}

TEST(FrameOutlines, RingsAreSimpleWithTheHoleInside) {
  for (std::string_view shape : layout::kFrameShapes) {
    SCOPED_TRACE(std::string(shape));
    const Outline outer = meshgen::FrameOutline(shape, layout::kFrameSize);
    ASSERT_GE(outer.size(), 6u);
    EXPECT_GT(meshgen::SignedArea(outer), 0) << "counter-clockwise";
    EXPECT_FALSE(meshgen::OutlineSelfIntersects(outer));
    const Outline inner = meshgen::InsetOutline(outer, layout::kFrameRimWidth);
    // The inset keeps one inner point for each outer point, even where the rim narrows at a
    // corner. Dropping or merging points would break that pairing.
    ASSERT_EQ(inner.size(), outer.size());
    EXPECT_FALSE(meshgen::OutlineSelfIntersects(inner));
    // The hole must keep over 30% of the outline's area, so a rim too wide for a shape fails here
    // even when the inset outline is still simple.
    EXPECT_GT(meshgen::SignedArea(inner), 0.3f * meshgen::SignedArea(outer));
    EXPECT_LT(meshgen::SignedArea(inner), meshgen::SignedArea(outer));
    for (const Vector2& p : inner) EXPECT_TRUE(meshgen::OutlineContains(outer, p)) << p.x << " " << p.y;
  }
  // An unknown shape name yields an empty outline and not some default shape, so callers can tell
  // it apart by checking for emptiness.
  EXPECT_TRUE(meshgen::FrameOutline("Blob", 1).empty());
}

TEST_F(GeneratedMeshes, FramesLieFlatAndTheirResinPaintsUnderTheHit) {
  for (std::string_view shape : layout::kFrameShapes) {
    SCOPED_TRACE(std::string(shape));
    const Mesh& frame = Get(meshgen::FrameMeshName(shape));
    Vector3 min, max;
    frame.Bounds(min, max);
    const Outline outer = meshgen::FrameOutline(shape, layout::kFrameSize);
    // The bounds start from the first point, not from zero, so they stay right for an outline that
    // does not surround the origin.
    Vector2 low = outer.front(), high = outer.front();
    for (const Vector2& p : outer) {
      low = glm::min(low, p);
      high = glm::max(high, p);
    }
    // The longer side of the outline is scaled to exactly kFrameSize and the other follows in
    // proportion. The mesh must have the outline's width in x, so the hanging loop may add length
    // along z but no width.
    EXPECT_NEAR(std::max(high.x - low.x, high.y - low.y), layout::kFrameSize, 1e-4f);
    EXPECT_NEAR(max.x - min.x, high.x - low.x, 1e-4f);
    EXPECT_LT(max.y - min.y, 0.1f) << "lying flat";
    EXPECT_GT(max.z, high.y) << "its loop at the top, towards +z";

    // The resin fills the hole, not the metal, and its UVs map the hole's bounding box
    // to 0..1 linearly in (x, z): a hit at a point paints the texel that shows there.
    const Mesh& resin = Get(meshgen::ResinMeshName(shape));
    const Outline hole = meshgen::InsetOutline(outer, layout::kFrameRimWidth);
    // This overwrites the frame's bounds in min and max; every check from here on is relative to
    // the resin mesh.
    resin.Bounds(min, max);
    EXPECT_NEAR(max.y, layout::kResinMeshHeight, 1e-5f);
    bool facesUp = false;
    for (size_t i = 0; i < resin.positions.size(); ++i) {
      const Vector3& p = resin.positions[i];
      const Vector2& uv = resin.uvs[i];
      ASSERT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << uv.x << " " << uv.y;
      // For a hole running from x = -0.1 to 0.1, a vertex at x = 0.05 must have u = 0.75. Because
      // v follows z in the same direction, paint is neither mirrored nor stretched differently
      // from the surface on which it appears.
      EXPECT_NEAR(uv.x, (p.x - min.x) / (max.x - min.x), 1e-4f);
      EXPECT_NEAR(uv.y, (p.z - min.z) / (max.z - min.z), 1e-4f);
      EXPECT_TRUE(meshgen::OutlineContains(hole, {p.x, p.z})) << p.x << " " << p.z;
      // One vertex at the top height with an upward normal is enough. Vertices of the side wall
      // can share that height, but their normals point sideways and do not count.
      facesUp = facesUp || (p.y == max.y && resin.normals[i].y > 0.99f);
    }
    EXPECT_TRUE(facesUp);
  }
  // Each frame has its own shape.
  std::set<size_t> vertexCounts;
  // The vertex count serves as a cheap fingerprint of a shape. Two shapes may happen to share a
  // count, so only four distinct values are asked for, not one for each shape.
  for (std::string_view shape : layout::kFrameShapes) vertexCounts.insert(Get(meshgen::FrameMeshName(shape)).positions.size());
  EXPECT_GE(vertexCounts.size(), 4u);
}

// --- Sprites -------------------------------------------------------------------------------

class GeneratedSprites : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sprites = spritegen::BuildSprites(); }
  static void TearDownTestSuite() { sprites.clear(); }
  // The transparent comparator std::less<> lets the tests look up a string_view without first
  // building a std::string.
  static inline std::map<std::string, SpriteRef, std::less<>> sprites;
};

TEST_F(GeneratedSprites, EveryNamedSpriteIsDrawnWithSoftEdges) {
  std::vector<std::string_view> names(layout::kReferenceSprites.begin(), layout::kReferenceSprites.end());
  names.insert(names.end(), layout::kPrizeSprites.begin(), layout::kPrizeSprites.end());
  names.insert(names.end(), layout::kIconSprites.begin(), layout::kIconSprites.end());
  names.insert(names.end(), layout::kGoodEmojiSprites.begin(), layout::kGoodEmojiSprites.end());
  names.insert(names.end(), layout::kBadEmojiSprites.begin(), layout::kBadEmojiSprites.end());
  names.insert(names.end(), {layout::kPanelSprite, layout::kButtonSprite, layout::kHandSprite, layout::kStepIdleSprite,
                             layout::kStepCurrentSprite, layout::kStepDoneSprite, layout::kCustomerWaitingSprite,
                             layout::kCustomerServedSprite});
  // Together with the lookups below, this ties the layout lists to the generator. A sprite added
  // to the generator but to none of these lists makes the sizes differ and fails here.
  EXPECT_EQ(names.size(), spritegen::SpriteNames().size());
  for (std::string_view name : names) {
    SCOPED_TRACE(std::string(name));
    const auto it = sprites.find(name);
    ASSERT_NE(it, sprites.end());
    EXPECT_EQ(it->second->name, name);
    const TextureRef& texture = it->second->texture;
    ASSERT_NE(texture, nullptr);
    EXPECT_GE(std::min(texture->width, texture->height), 64);
    EXPECT_LE(std::max(texture->width, texture->height), 256);
    ASSERT_EQ(texture->pixels.size(), static_cast<size_t>(texture->width) * texture->height);
    EXPECT_GT(texture->version, 0u);
    size_t opaque = 0, clear = 0, partial = 0;
    // The nested conditional selects one of the three counters as an lvalue, and the increment
    // applies to the one selected. Alpha 255 is opaque, 0 is clear, and anything between is
    // partial.
    for (const Color32& c : texture->pixels) (c.a == 255 ? opaque : c.a == 0 ? clear : partial)++;
    EXPECT_GT(opaque, texture->pixels.size() / 10) << "the shape itself";
    EXPECT_GT(clear, 0u) << "the background around it";
    EXPECT_GT(partial, 0u) << "anti-aliased edges";
    EXPECT_EQ(texture->At(0, 0).a, 0) << "rounded corners";
    EXPECT_EQ(texture->At(texture->width - 1, texture->height - 1).a, 0);
  }
}

TEST_F(GeneratedSprites, PicturesShowTheColourTheyAreNamedFor) {
  struct Case {
    std::string_view sprite;
    std::string_view colour;
  };
  const Case cases[] = {{"Reference.Circle.Sky", "Sky"},     {"Reference.Heart.Pink", "Pink"},
                        {"Reference.Circle.Mint", "Mint"},   {"Reference.Star.Lemon", "Lemon"},
                        {"Reference.Drop.Lilac", "Lilac"},   {"Reference.Hexagon.Coral", "Coral"},
                        {"Prize.Cup.Lilac", "Lilac"},        {"Prize.Cup.Coral", "Coral"},
                        {"Prize.Cup.Gold", "Gold"}};
  // Returns the share of all pixels, clear ones included, that are opaque and within 40 of the
  // wanted colour in each channel. Shading and highlights may therefore take up much of the shape:
  // a 64 by 64 picture passes the 0.05 bound with 205 matching pixels. The channel differences are
  // computed as int, so they cannot wrap around.
  const auto share = [](const Texture& texture, Color colour) {
    const Color32 want = ToColor32(colour);
    size_t near = 0;
    for (const Color32& c : texture.pixels)
      if (c.a == 255 && std::abs(c.r - want.r) < 40 && std::abs(c.g - want.g) < 40 && std::abs(c.b - want.b) < 40) ++near;
    return static_cast<double>(near) / static_cast<double>(texture.pixels.size());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sprite));
    const auto it = sprites.find(c.sprite);
    ASSERT_NE(it, sprites.end());
    const auto named = std::find_if(layout::kResinPalette.begin(), layout::kResinPalette.end(),
                                    [&](const layout::NamedColor& n) { return n.name == c.colour; });
    ASSERT_NE(named, layout::kResinPalette.end());
    EXPECT_GT(share(*it->second->texture, named->color), 0.05);
  }
  // The same shape in two colours is two different pictures.
  EXPECT_LT(share(*sprites.at("Reference.Circle.Sky")->texture, layout::kResinPalette[3].color), 0.01) << "no mint in the sky one";
}

TEST_F(GeneratedSprites, NoTwoPicturesAreAlike) {
  // Compares the full pixel data, so a difference in one channel of one pixel makes two pictures
  // distinct. The insertion reports false when the same bytes are already in the set.
  std::set<std::vector<std::uint8_t>> seen;
  for (const auto& [name, sprite] : sprites) {
    std::vector<std::uint8_t> bytes;
    for (const Color32& c : sprite->texture->pixels) bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
    EXPECT_TRUE(seen.insert(bytes).second) << name << " repeats another picture";
  }
}

TEST(SpriteNames, NamesOutsideThePaletteOrShapesDrawNothing) {
  // The names fail in different ways: an unknown colour, an unknown shape, a part too few and a
  // part too many. The last of these shows that a valid name used as a prefix is not enough.
  for (const char* name : {"Reference.Circle.Plaid", "Reference.Blob.Sky", "Prize.Frame.Blob", "Prize.Cup.Plaid",
                           "Icon.Nothing", "Reference.Circle", "Reference.Circle.Sky.Extra", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(spritegen::DrawSprite(name), nullptr);
  }
}

// --- The built game scene ------------------------------------------------------------------

class ContentSceneTest : public testing::GameFixture {
 protected:
  std::vector<MeshRenderer*> Renderers(const GameObject& root) { return root.GetComponentsInChildren<MeshRenderer>(true); }

  // Where the main camera, placed at a pose of the rig, sees a world point.
  Vector3 SeenFrom(const char* pose, const Vector3& world) {
    // This moves the real main camera and leaves it at the pose, so later reads of the camera see
    // that pose. Anything about the start view has to be checked before the first call.
    Camera* camera = Camera::Main(engine());
    GameObject* marker = engine().FindIncludingInactive(pose);
    EXPECT_TRUE(camera && marker) << pose;
    // All components are -1, and InView rejects a z that is not positive, so a missing camera or
    // marker also fails the caller's view check.
    if (!camera || !marker) return Vector3(-1);
    camera->transform().SetPosition(marker->transform().position());
    camera->transform().SetRotation(marker->transform().rotation());
    return camera->WorldToViewportPoint(world);
  }

  // Viewport coordinates run from 0 to 1 across the screen, so the default margin accepts 0.02 to
  // 0.98. The depth test is needed because a point behind the camera can still project into that
  // range.
  static bool InView(const Vector3& viewport, float margin = 0.02f) {
    return viewport.z > 0 && viewport.x > margin && viewport.x < 1 - margin && viewport.y > margin &&
           viewport.y < 1 - margin;
  }
};

TEST_F(ContentSceneTest, EveryRendererInTheSceneAndTheTemplatesHasItsMesh) {
  Launch();
  size_t count = 0;
  for (GameObject* root : engine().RootObjects())
    for (MeshRenderer* renderer : Renderers(*root)) {
      SCOPED_TRACE(renderer->gameObject().Path());
      ++count;
      ASSERT_NE(renderer->mesh, nullptr) << renderer->meshName;
      EXPECT_EQ(renderer->mesh->name, renderer->meshName);
    }
  // Keeps the loop above from passing on a scene that holds no renderers.
  EXPECT_GE(count, 10u);

  const GameContent& content = session->content();
  for (const auto& [name, prefab] : content.prefabs) {
    SCOPED_TRACE(name);
    GameObject* clone = engine().Instantiate(prefab);
    ASSERT_NE(clone, nullptr);
    const std::vector<MeshRenderer*> renderers = Renderers(*clone);
    EXPECT_FALSE(renderers.empty());
    for (MeshRenderer* renderer : renderers) {
      ASSERT_NE(renderer->mesh, nullptr) << renderer->meshName;
      EXPECT_EQ(renderer->mesh->name, renderer->meshName);
    }
  }
  // The template's index is its frame id and also its index into kFrameShapes, so both tables must
  // keep the same order. Within a frame, child 0 is the metal outline and child 1 the resin, and
  // the test relies on that order.
  for (size_t id = 0; id < content.frameTemplates.size(); ++id) {
    SCOPED_TRACE(id);
    GameObject* frame = engine().Instantiate(content.frameTemplates[id]);
    ASSERT_GE(frame->transform().childCount(), 2);
    const MeshRenderer* resin = frame->transform().GetChild(1)->gameObject().GetComponent<MeshRenderer>();
    ASSERT_NE(resin, nullptr);
    EXPECT_EQ(resin->meshName, meshgen::ResinMeshName(layout::kFrameShapes[id]));
    const MeshRenderer* outline = frame->transform().GetChild(0)->gameObject().GetComponent<MeshRenderer>();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->meshName, meshgen::FrameMeshName(layout::kFrameShapes[id]));
    // The equality works both ways: the photo frame must have a further child, and every other
    // frame must have exactly the two.
    EXPECT_EQ(frame->transform().childCount() > 2, static_cast<int>(id) == layout::kPhotoFrameId);
  }
}

TEST_F(ContentSceneTest, CustomersLookDifferent) {
  Launch();
  std::set<std::vector<std::pair<std::string, std::uint32_t>>> looks;
  for (const layout::CustomerLook& look : layout::kCustomers) {
    const PrefabRef prefab = session->content().prefabs.at("Customer." + std::string(look.name));
    GameObject* customer = engine().Instantiate(prefab);
    std::vector<std::pair<std::string, std::uint32_t>> parts;
    for (const MeshRenderer* renderer : Renderers(*customer)) {
      const Color32 c = ToColor32(renderer->material.color);
      // Packs the colour into one integer so that the parts can be ordered and compared inside a
      // set; red 255, green 128, blue 0, alpha 255 becomes 0xFF8000FF.
      parts.emplace_back(renderer->meshName, (c.r << 24) | (c.g << 16) | (c.b << 8) | c.a);
    }
    // The parts the customers' animations move, by name.
    for (const char* part : {"Body", "Head", "Head/Hair", "ArmLeft", "ArmRight"})
      EXPECT_NE(customer->transform().Find(part), nullptr) << look.name << " " << part;
    looks.insert(parts);
  }
  // Customers with the same meshes in the same colours would collapse into one entry and leave the
  // set smaller than the table. Sharing meshes is fine as long as some colour differs.
  EXPECT_EQ(looks.size(), layout::kCustomers.size());
}

TEST_F(ContentSceneTest, StartScreenCoversTheHudWithTitleAndStartButton) {
  Launch();
  GameObject* start = engine().Find("StartScreen");
  ASSERT_NE(start, nullptr);
  ASSERT_NE(UIManager::instance.get(), nullptr);
  EXPECT_EQ(UIManager::instance->startGameHolder.get(), start);
  // A clear image: no veil over the workshop, and the finger kept off it until Start.
  const Image* shade = start->GetComponent<Image>();
  ASSERT_NE(shade, nullptr);
  // Zero alpha makes the image invisible, yet it still has to take part in raycasts, which the
  // next check covers.
  EXPECT_EQ(shade->color.a, 0.0f);
  EXPECT_TRUE(shade->raycastTarget);
  const Rect screen = start->GetComponent<RectTransform>()->ScreenRect();
  EXPECT_EQ(screen.size, Vector2(1080, 1920));

  const Text* title = start->transform().Find("Title")->gameObject().GetComponent<Text>();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "Lustrabee");
  GameObject* button = engine().Find("StartButton");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->transform().IsChildOf(start->transform()));
  EXPECT_NE(button->GetComponent<Button>(), nullptr);
  const Image* face = button->GetComponent<Image>();
  ASSERT_NE(face, nullptr);
  ASSERT_NE(face->sprite, nullptr);
  EXPECT_NE(face->sprite->texture, nullptr);
  ASSERT_NE(button->GetComponentInChildren<Text>(), nullptr);
  EXPECT_EQ(button->GetComponentInChildren<Text>()->text, "Start");

  // Over everything: a press anywhere lands on the start screen, on the button over it. (The
  // photo icon belongs to the level and waits hidden under it.)
  EventSystem* events = EventSystem::current.get();
  ASSERT_NE(events, nullptr);
  for (const char* name : {"CoinsText", "ReferenceImage"}) {
    GameObject* hud = engine().Find(name);
    ASSERT_NE(hud, nullptr) << name;
    // Casts at the centre of a HUD element and expects to hit the start screen or one of its
    // children. Getting the HUD element back would mean that it is drawn and pressed above the
    // start screen.
    GameObject* top = events->RaycastTop(hud->GetComponent<RectTransform>()->ScreenRect().center());
    ASSERT_NE(top, nullptr) << name;
    EXPECT_TRUE(top->transform().IsChildOf(start->transform()) || top == start) << name << " shows through";
  }
  GameObject* top = events->RaycastTop(button->GetComponent<RectTransform>()->ScreenRect().center());
  ASSERT_NE(top, nullptr);
  // The topmost hit may be the button's label instead of its face, so the test walks up to the
  // owning Button before comparing.
  EXPECT_EQ(top->GetComponentInParent<Button>(), button->GetComponent<Button>());
}

TEST_F(ContentSceneTest, ReferenceImageShowsTheChosenPicture) {
  Launch();
  GameObject* reference = engine().Find("ReferenceImage");
  ASSERT_NE(reference, nullptr);
  const Image* image = reference->GetComponent<Image>();
  ASSERT_NE(image, nullptr);
  ASSERT_NE(UIManager::instance.get(), nullptr);
  ASSERT_NE(UIManager::instance->refrenceImage.get(), nullptr);
  EXPECT_EQ(UIManager::instance->refrenceImage->refImage.get(), image);
  ASSERT_NE(image->sprite, nullptr) << "the game chose no picture";
  ASSERT_NE(image->sprite->texture, nullptr);
  // The picture is made from the order, not taken from the authored ones.
  ASSERT_NE(GameManager::instance->orderPicture.get(), nullptr);
  EXPECT_EQ(image->sprite, GameManager::instance->orderPicture->sprite);
}

TEST_F(ContentSceneTest, DataAssetPicturesAllHavePixels) {
  Launch();
  const GameData& data = *session->data();
  std::vector<SpriteRef> named;
  // An order without a sprite is skipped, while the sprites of requests and prizes are taken as
  // they are, so a null among those fails in the loop below.
  for (const VariationItem& order : data.neackleasVariationData.neackleasVariationDatas)
    if (order.sprite) named.push_back(order.sprite);
  for (const RequestData& request : data.requestInGameData.data) named.insert(named.end(), request.sprites.begin(), request.sprites.end());
  for (const LockedItem& prize : data.lockedItemsData.lockedItems) named.insert(named.end(), prize.sprites.begin(), prize.sprites.end());
  ASSERT_FALSE(named.empty());
  for (const SpriteRef& sprite : named) {
    ASSERT_NE(sprite, nullptr);
    SCOPED_TRACE(sprite->name);
    ASSERT_NE(sprite->texture, nullptr);
    EXPECT_FALSE(sprite->texture->pixels.empty());
    EXPECT_TRUE(std::any_of(sprite->texture->pixels.begin(), sprite->texture->pixels.end(),
                            [](const Color32& c) { return c.a == 255; }));
  }
}

TEST_F(ContentSceneTest, CameraFramesTheCustomerAtTheStartAndThePendantInPlay) {
  Launch();
  GameObject* spot = engine().FindIncludingInactive("CharacterHolder");
  ASSERT_NE(spot, nullptr);
  ASSERT_EQ(spot->transform().childCount(), 1) << "a customer stands at the counter";
  const Transform* customerHead = spot->transform().GetChild(0)->Find("Head");
  ASSERT_NE(customerHead, nullptr) << "a customer stands at the counter";
  const Vector3 pendant = layout::kPendantSpot;
  // The customer stands across the workbench from the start camera.
  const Vector3 benchFar(0, layout::kBenchTop, layout::kBenchMax.z);

  // The start pose is where the camera begins: it must see the customer's face over the
  // workbench, and the bench itself.
  Camera* camera = Camera::Main(engine());
  // Launch leaves the camera at its start pose, and these checks read it directly. They must stay
  // ahead of the SeenFrom calls, which move the camera.
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(InView(camera->WorldToViewportPoint(customerHead->position())));
  EXPECT_TRUE(InView(camera->WorldToViewportPoint(customerHead->position() + Vector3(0, layout::kHeadRadius, 0))));
  EXPECT_TRUE(InView(camera->WorldToViewportPoint(pendant)));
  EXPECT_TRUE(InView(camera->WorldToViewportPoint(benchFar)));
  // Viewport y grows upwards, so the face has to appear higher on the screen than the pendant.
  EXPECT_GT(camera->WorldToViewportPoint(customerHead->position()).y, camera->WorldToViewportPoint(pendant).y);

  // In play the camera looks down on the pendant, which sits near the middle, with the
  // colour cups in view below it.
  const Vector3 atPendant = SeenFrom("GamePlayPos", pendant);
  EXPECT_NEAR(atPendant.x, 0.5f, 0.05f);
  EXPECT_NEAR(atPendant.y, 0.5f, 0.15f);
  // Reads the pose that the SeenFrom call above left on the camera. The forward vector has unit
  // length, so a y below -0.7 means a tilt of more than about 44 degrees below the horizon.
  EXPECT_LT(camera->transform().forward().y, -0.7f) << "looking down";
  for (float x : {-0.2f, 0.0f, 0.2f}) EXPECT_TRUE(InView(SeenFrom("GamePlayPos", layout::kCupsSpot + Vector3(x, 0, 0))));
  // The pendant itself fills a fair part of the width.
  const Vector3 left = SeenFrom("GamePlayPos", pendant - Vector3(layout::kFrameSize / 2, 0, 0));
  const Vector3 right = SeenFrom("GamePlayPos", pendant + Vector3(layout::kFrameSize / 2, 0, 0));
  // The viewport is 1 wide, so the pendant has to span over 30% of the screen; edges at 0.33 and
  // 0.67, for instance, give 0.34.
  EXPECT_GT(right.x - left.x, 0.3f);

  // The finale looks at the pendant hanging on the holder.
  EXPECT_TRUE(InView(SeenFrom("CameraEndPos", layout::kHolderSpot + layout::kAttachOffset)));
}

TEST_F(ContentSceneTest, SplashShowsTheVersionOnTheBackground) {
  Launch();
  session->Start();
  // The splash objects are looked up only after the session has started and one step has run.
  Step();
  const GameObject* canvas = engine().Find("SplashCanvas");
  ASSERT_NE(canvas, nullptr);
  ASSERT_NE(canvas->GetComponent<Image>(), nullptr);
  EXPECT_EQ(canvas->GetComponent<Image>()->color, layout::kBackground);
  const GameObject* version = engine().Find("VersionLabel");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->GetComponent<Text>()->text, std::string("v") + LUSTRABEE_VERSION);
}

}  // namespace
}  // namespace lb
