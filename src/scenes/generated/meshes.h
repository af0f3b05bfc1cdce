#pragma once
// The workshop's meshes, generated in code at load: the workbench and plastic sheet, the
// pendant frames and their resin, the decorations, the tools, the necklace holder, the
// customers, the box of decorations and flat quads. No art is loaded from disk.
//
// Conventions every mesh here follows (the camera's, see platform/camera.h):
// - y is up, +z is forward (away from the player at the start), x to the right; the space is
//   left-handed as the camera sees it.
// - Triangles wind counter-clockwise as seen from outside through the camera. For a triangle
//   (a, b, c) the outward face normal is therefore cross(c - a, b - a); the renderer culls
//   clockwise (back) faces with glFrontFace(GL_CCW).
// - Every vertex has a unit normal and a texture coordinate.
// - Objects lying on the workbench are modelled lying flat in the x-z plane, face up (+y),
//   their top edge towards +z; a 2D outline's (x, y) is the mesh's (x, z).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mesh.h"

namespace lb::meshgen {

// A closed 2D outline, counter-clockwise with x right and y up (the last point connects
// back to the first; it is not repeated).
using Outline = std::vector<Vector2>;

// One point of a lathe profile: r is the distance from the y axis, y the height. A crease
// splits the normals there (a hard edge); a point with r = 0 is a pole.
struct ProfilePoint {
  float r = 0;
  float y = 0;
  bool crease = false;
};
using Profile = std::vector<ProfilePoint>;

// --- Outlines -------------------------------------------------------------------------

float SignedArea(const Outline& outline);  // positive when counter-clockwise
void MakeCounterClockwise(Outline& outline);
// Moves every point inwards by distance (mitred at corners, the mitre clamped so sharp tips
// stay inside). Keeps the point count, so point i of the result pairs with point i of the
// input (the ring between them is stitched point to point). A point nearer to a sharp tip
// than the tip's mitre reaches would fold the result over: keep the sides next to such tips
// straight and whole.
Outline InsetOutline(const Outline& outline, float distance);
// Scales and centres the outline so its bounding box is centred on the origin and its
// larger side is size long.
void FitOutline(Outline& outline, float size);
// Whether the point lies inside the outline (even-odd rule).
bool OutlineContains(const Outline& outline, const Vector2& point);
// Whether any two non-adjacent edges cross.
bool OutlineSelfIntersects(const Outline& outline);

// The pendant frame shapes by name ("Circle", "Heart", "Star", "Drop", "Hexagon",
// "Square"), fitted to size; empty for an unknown name.
Outline FrameOutline(std::string_view shape, float size);

// --- Builders -------------------------------------------------------------------------

// Appends a triangle of existing vertices, winding it to face the way the vertices'
// normals point (so winding and normals cannot disagree).
void AddTriangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c);
std::uint32_t AddVertex(Mesh& mesh, const Vector3& position, const Vector3& normal, const Vector2& uv);
// Appends from, transformed (normals by the inverse transpose, renormalised).
void Append(Mesh& to, const Mesh& from, const Matrix4& transform = Matrix4(1.0f));

// An axis-aligned box; each face's UVs span 0..1.
Mesh Box(const Vector3& size, const Vector3& center = Vector3(0.0f));
// An ellipsoid with the given radii around center, slices around y and stacks pole to pole.
Mesh Ellipsoid(const Vector3& radii, int slices = 24, int stacks = 16, const Vector3& center = Vector3(0.0f));
// A capped cylinder standing on y = 0 (a frustum when the radii differ).
Mesh Cylinder(float bottomRadius, float topRadius, float height, int slices = 24);
// A surface of revolution around the y axis; u runs around, v along the profile.
Mesh Lathe(const Profile& profile, int slices = 24);
// A torus around the y axis in the x-z plane.
Mesh Torus(float majorRadius, float minorRadius, int slices = 32, int sides = 12);
// A prism: the outline (x, z) extruded from y = bottom to y = top, with flat caps whose UVs
// map the outline's bounding box to 0..1. Side normals are smooth unless the outline turns
// by more than creaseDegrees at a point.
Mesh Extrude(const Outline& outline, float bottom, float top, float creaseDegrees = 35);
// A prism with a raised top: the walls rise to wallTop, then the top rises to a soft dome
// whose peak (at apex, inside the outline) is domeTop high. For star-shaped outlines seen
// from apex.
Mesh ExtrudeDome(const Outline& outline, const Vector2& apex, float wallTop, float domeTop, float creaseDegrees = 35);
// A flat ring of metal: outer minus inner (point-paired outlines, see InsetOutline) from
// y = bottom to y = top.
Mesh ExtrudeRing(const Outline& outer, const Outline& inner, float bottom, float top, float creaseDegrees = 35);
// A flat face filling the outline at height y, facing up or down, UVs from the bounding box.
Mesh Cap(const Outline& outline, float y, bool facingUp);
// A unit square in the x-z plane facing up, x from xMin to xMin + 1, z from -0.5 to 0.5.
Mesh FlatQuad(float xMin = -0.5f);

// Triangulates a simple counter-clockwise outline (ear clipping); triples of indices into it.
std::vector<std::uint32_t> Triangulate(const Outline& outline);

// --- The game's meshes -----------------------------------------------------------------

// Every mesh the scenes and templates name, by name. Built once per run, then read-only.
struct MeshLibrary {
  std::map<std::string, MeshRef, std::less<>> meshes;
  // Null for an unknown name.
  MeshRef Find(std::string_view name) const;
};

std::shared_ptr<const MeshLibrary> BuildMeshLibrary();

// Mesh names the content uses besides those built from layout tables.
inline constexpr std::string_view kWorkbenchMesh = "workbench";
inline constexpr std::string_view kSheetMesh = "plastic.sheet";
inline constexpr std::string_view kFloorMesh = "floor";  // top face at y = 0
inline constexpr std::string_view kWallMesh = "wall";    // standing on y = 0, centred on x
inline constexpr std::string_view kPhotoQuadMesh = "photo.quad";    // hinged at its right edge (x = 0)
inline constexpr std::string_view kPhotoBorderMesh = "photo.border";  // border around the photo quad
inline constexpr std::string_view kPhotoPlusMesh = "photo.plus";      // the plus sign on an empty photo quad
inline constexpr std::string_view kQuadMesh = "quad";                // unit quad in x-y facing -z (sprites)
inline constexpr std::string_view kBoxMesh = "decoration.box";
inline constexpr std::string_view kHolderMesh = "necklace.holder";
inline constexpr std::string_view kCupMesh = "color.cup";
inline constexpr std::string_view kCupPaintMesh = "color.cup.paint";
inline constexpr std::string_view kResinToolMesh = "tool.resin";
inline constexpr std::string_view kResinToolCapMesh = "tool.resin.cap";
inline constexpr std::string_view kResinStreamMesh = "tool.resin.stream";  // radius and height 1
inline constexpr std::string_view kTongsLeftMesh = "tool.tongs.left";
inline constexpr std::string_view kTongsRightMesh = "tool.tongs.right";
inline constexpr std::string_view kGlitterCanMesh = "tool.glitter";
inline constexpr std::string_view kGlitterCanLidMesh = "tool.glitter.lid";
inline constexpr std::string_view kGlitterFlakeMesh = "glitter.flake";
inline constexpr std::string_view kScannerMesh = "tool.uvscanner";
inline constexpr std::string_view kScannerLightMesh = "tool.uvscanner.light";
inline constexpr std::string_view kCustomerBodyMesh = "customer.body";
inline constexpr std::string_view kCustomerHeadMesh = "customer.head";
inline constexpr std::string_view kCustomerArmMesh = "customer.arm";    // hanging down from the origin
inline constexpr std::string_view kCustomerHandMesh = "customer.hand";
inline constexpr std::string_view kCustomerEyesMesh = "customer.eyes";
inline constexpr std::string_view kCustomerSmileMesh = "customer.smile";
inline constexpr std::string_view kCustomerNeckMesh = "customer.neck";       // standing up from the origin
inline constexpr std::string_view kCustomerEyeShineMesh = "customer.eyes.shine";
inline constexpr std::string_view kCustomerCheeksMesh = "customer.cheeks";
inline constexpr std::string_view kCustomerBrowsMesh = "customer.brows";
inline constexpr std::string_view kDecorationDetailSuffix = ".detail";  // second-colour part of a decoration

// Names built from the layout tables: "frame.<shape>", "resin.<shape>",
// "decoration.<kind>" (and "decoration.<kind>.detail" for kinds with a second colour),
// "customer.hair.<style>", all lower case.
std::string FrameMeshName(std::string_view shape);
std::string ResinMeshName(std::string_view shape);
std::string DecorationMeshName(std::string_view kind);
std::string HairMeshName(std::string_view style);

}  // namespace lb::meshgen
