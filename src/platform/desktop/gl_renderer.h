#pragma once
// The desktop renderer: draws what the engine's scene holds, every frame, with OpenGL 3.3
// core or OpenGL ES 3.0 (the same shaders under either #version prefix, and only calls
// both have).
//
// A frame, in order:
//   1. the whole drawable is cleared to the bar colour, the game view to the background
//      (the first shown camera's backgroundColor once cameras carry one, else the renderer's);
//   2. each active camera, lowest depth first (the main camera first among equals), draws
//      (from the last one that clears the view: it hides what those before it drew)
//      the world over the whole view: opaque mesh renderers, then everything that blends
//      (meshes whose colour alpha is below 1, sprite renderers, particles, text labels
//      outside any canvas) from the back to the front, sprites ordered by sortingOrder
//      first; what blends is depth-tested against the world but writes no depth;
//   3. the screen-space canvases, lowest sortingOrder first, each in its hierarchy's
//      drawing order (a parent before its children, children in order): images and text,
//      each clipped to the rectangles of the RectMasks above it.
//
// Lighting of meshes: ambient, a directional key light (the first active directional
// Light on a layer the camera draws, shining along its forward axis) with diffuse and a Blinn-Phong highlight, and up
// to kMaxPointLights active point lights fading out at their range (a scene without
// lights shows ambient light only). Meshes are drawn from both sides. A material whose
// shader is "Glossy" (clear resin, glass) adds a tight highlight, a mirrored soft box
// that grows towards grazing angles, and a bright lip where its texture's alpha thins
// out; where the alpha is zero it stays invisible. A material whose shader is "Metal" (the
// gold frame) is mostly a mirror of a bright workshop tinted by its colour, whitening at
// grazing angles, with a tinted highlight of the key light and little diffuse light.
//
// Shadows: each active BlobShadow (see shadow.h) on a layer the camera draws, up to
// kMaxShadows, darkens the upward-facing lit surfaces below it, along the key light; the
// shadow takes the key light's share and part of the ambient. A camera's shadows are drawn
// into a small map before the frame (up to three draws: what rests low, and what hovers
// over it, each keeping its highest caster), which its lit surfaces look up once a pixel.
//
// Anti-aliasing: while the engine's AppServices asks for it, the world (steps 1 and 2) is
// drawn into a multisampled framebuffer of the drawable's size and resolved into the
// window's framebuffer before the canvases are drawn on it single-sampled, so the UI stays
// exactly as laid out and reading the frame back and the swap see the smoothed picture.
//
// Particle systems are simulated here, on the CPU, from the moment of their last Play: a
// burst of burstCount particles leaves the emitter's position at Play in random
// directions within the cone around its up axis at startSpeed, falls under gravity, and
// fades and shrinks from the start to the end colour and size over its lifetime. The
// random directions depend only on the Play (its time, count and place), so the same run
// draws the same burst. Stop ends emission only: particles already out live on.
//
// Text: glyphs come from the system font baked at two sizes (labels and titles) matching
// the canvas scale, in one texture with a white strip that plain images use, so a run of
// plain images and text is one draw call; a sprite image, or a change of the clipping
// rectangle (entering or leaving a RectMask), starts a new run. Quads wholly outside their
// clipping rectangle are left out.
//
// World text (a Text under no canvas, see ui.h for its size and box) is laid out like
// canvas text and drawn as glyph quads in the object's local x-y plane, scaled by
// Text::kWorldUnitsPerFontUnit, from the bake that suits its line's height as the main
// camera sees it; neighbouring labels in the back-to-front order share one draw call.
//
// Cameras with a target texture (see camera.h) are not part of the frame's views: each one
// asked to render since the last frame draws, before the screen's cameras, into a
// framebuffer of its texture's size (cleared to its background, alpha included), and the
// drawing is read back into the texture's pixels, so the texture's next use uploads it like
// any changed texture. Every camera draws only the objects on the layers of its cullingMask.
//
// Draw submission of meshes: a camera's opaque meshes are drawn sorted by program, texture
// and mesh, and each run that shares all of these and the material's settings (its surface:
// plain, glossy or metal; the texture offset) is one instanced draw call, each instance with its own
// placement and colour: every glitter flake shares one mesh, so any number of flakes of
// the same look costs one call. Meshes that blend keep their back-to-front order; only
// neighbours in that order that share a mesh are drawn as one call (a call draws its
// instances in order). Opaque renderers marked isStatic are merged, per layer and texture,
// into one mesh with the colours in its vertices, drawn in one call, and merged again only
// when one of them changes.
//
// Preloading: a RenderPreload in the scene (see render.h) has its meshes and textures
// uploaded, a few milliseconds' worth each frame, and the renderer draws each of its
// programs once, out of sight, in every state it uses them in (opaque, blended, into the
// screen and into a camera's texture), so a software or tiling driver builds its code for
// them then and not in the frame that first shows them.
//
// GPU copies: a mesh is uploaded once per version, a texture once per version (a
// material or sprite without a texture samples white). Copies of meshes and textures
// nobody holds any more are freed at the end of the frame. After warm-up the draw path
// allocates nothing on the heap (its work lists are kept and reused) apart from the
// engine's list of root objects.

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/color.h"
#include "platform/desktop/window.h"
#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/texture.h"

namespace lb {

class BlobShadow;
class Camera;
class Canvas;
class Component;
class Engine;
class Font;
class GameObject;
class Light;
class Log;
class MeshRenderer;
class ParticleSystem;
class RenderPreload;
class SpriteRenderer;
struct Rect;
class Text;

struct RendererOptions {
  bool gles = false;                         // the context is OpenGL ES (shader prefix)
  Color background{0.13f, 0.13f, 0.15f, 1};  // game view behind the world
  Color bars{0, 0, 0, 1};                    // drawable outside the game view
  Color ambient{0.45f, 0.45f, 0.48f, 1};     // light every lit surface gets
};

class GlRenderer {
 public:
  static constexpr int kMaxPointLights = 2;  // the lit shader tests each in turn
  static constexpr int kFontBakes = 2;  // labels, and titles

  // The UI font baked ahead for a canvas scale, on worker threads (see BakeFontAhead);
  // destroying it untaken waits for the bakes.
  struct FontBakedAhead {
    float scale = 0;
    std::future<std::array<std::unique_ptr<Font>, kFontBakes>> fonts;  // from std::async
  };
  // Starts baking the UI font for views of that canvas scale on worker threads and returns
  // at once; needs no GL context, so the desktop starts it before the window opens (the
  // bakes take as long as a good part of the first frame). Handed to TakeFontBakedAhead,
  // the first frame at that scale uses these bakes instead of making its own.
  static FontBakedAhead BakeFontAhead(float scale);
  void TakeFontBakedAhead(FontBakedAhead ahead);

  // Blob shadows (see shadow.h) a camera's lit surfaces take; the first this many found.
  static constexpr int kMaxShadows = 8;

  // Needs the GL context current. The system font is found at the first canvas or world
  // text; without one, text is not drawn (one error line in the engine's log).
  explicit GlRenderer(RendererOptions options = {});
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws the engine's scene into the view (drawable pixels) of a drawable of the given
  // size. Called from the engine's onRender hook, between LateUpdate and the end-of-frame
  // routines, with the engine's screen size equal to the view's size.
  void Render(Engine& engine, const PixelRect& view, int drawableWidth, int drawableHeight);

  // Reads the drawn frame back (before the buffers are swapped): a rectangle of the view
  // in view pixels, origin bottom left, into out (rows bottom-up; reused when it already
  // has the size). Clipped to the view.
  void ReadPixels(const PixelRect& rectInView, Texture& out) const;
  // The whole view of the last Render.
  void ReadFrame(Texture& out) const { ReadPixels({0, 0, lastView.width, lastView.height}, out); }

  // Reading the whole view back without a stall (a screenshot): StartFrameRead queues the
  // copy of the frame just drawn into a kept texture and returns at once; a later
  // MapFrameRead, once that copy is done, queues its read into a pixel-pack buffer (kept
  // and reused), and one after that gives the pixels (rows bottom-up, RGBA, alpha as the
  // copy kept it) once the read is done, readable from any thread until ReleaseFrameRead. At most kFrameReads are under way; StartFrameRead gives nothing
  // while every buffer is in use, or when nothing was drawn.
  static constexpr int kFrameReads = 2;
  struct MappedFrame {
    const Color32* pixels = nullptr;
    int width = 0, height = 0;
  };
  std::optional<int> StartFrameRead();
  // Nothing while the copy or the read is still under way, unless wait says to wait.
  std::optional<MappedFrame> MapFrameRead(int read, bool wait = false);
  // False once a read has ended without pixels (a driver that could not map its buffer).
  bool FrameReadUnderWay(int read) const;
  void ReleaseFrameRead(int read);
  // Readies every read-back for the view of the last Render: the copy textures and
  // pixel-pack buffers taken, the copy compiled (a software renderer builds its copy's
  // shader at the first one, tens of milliseconds). Blocks; for a time when no frame is
  // waited for, so that the screenshots after it cost only their copies. Once per view
  // size: after that it does nothing.
  void PrepareFrameReads();

  const RendererOptions& settings() const { return options; }

  // Samples per pixel of the framebuffer the last frame was drawn into: kMultisamples (or
  // the most the driver offers, if fewer) while the engine's anti-aliasing is on, else 1.
  // Frames are drawn multisampled offscreen, then resolved into the window's framebuffer
  // before anyone reads them back or swaps.
  static constexpr int kMultisamples = 4;
  int frameSamples() const { return drawnSamples; }

  // Draw calls of the last Render, by pass (the benchmark reports them).
  struct Stats {
    int drawCalls = 0;
    int worldDrawCalls = 0;
    int uiDrawCalls = 0;
    int meshUploads = 0;     // this frame (a static batch's merging is counted in staticMerges)
    int textureUploads = 0;  // this frame
    int uiQuads = 0;
    int particles = 0;
    int targetRenders = 0;   // cameras drawn into their target texture this frame
    int targetsMade = 0;     // framebuffers made this frame for cameras' target textures
    double targetMilliseconds = 0;  // their drawing and reading back, on this thread
    int meshInstances = 0;   // lit meshes drawn, however many calls drew them
    int staticMerges = 0;    // static renderers merged (again) this frame
    int shadowMapDraws = 0;  // cameras' shadow maps drawn anew this frame
  };
  const Stats& stats() const { return frameStats; }
  // GPU copies currently held.
  size_t meshCacheSize() const { return meshes.size(); }
  size_t textureCacheSize() const { return textures.size(); }
  // Whether the GPU copy of this mesh or texture is up to date (uploaded, its version).
  bool HasUploaded(const Mesh& mesh) const;
  bool HasUploaded(const Texture& texture) const;

  // Off, every mesh is drawn by a call of its own and static renderers unmerged: the
  // reference the batched drawing is checked against. On by default.
  void SetBatching(bool on) { batching = on; }

 private:
  struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    std::uint64_t version = 0;
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
    Vector3 boundsCenter{0.0f};
    std::uint32_t order = 0;  // first upload's rank: sorts by mesh the same way every run
  };
  struct GpuTexture {
    std::weak_ptr<const Texture> source;
    std::uint64_t version = 0;
    unsigned id = 0;
    bool repeat = false;  // wrap mode it is set to: materials repeat, sprites and the UI clamp
  };
  // Everything a lit draw call shares but the instances' placement and colour: draws that
  // agree on all of it are one instanced call.
  struct DrawKey {
    unsigned program = 0;
    unsigned texture = 0;
    std::uint32_t meshOrder = 0;  // the GpuMesh's, or a static batch's
    unsigned vao = 0;
    int indexCount = 0;
    int surface = 0;  // plain, glossy or metal (the lit shader's uSurface)
    Vector2 uvOffset{0.0f};
    bool operator==(const DrawKey&) const = default;
  };
  struct MeshItem {
    const MeshRenderer* renderer;
    const GpuMesh* mesh;
    Matrix4 model;
    int layer;
    DrawKey key;
  };
  // One instanced draw: count instances from firstInstance of the camera's instance buffer.
  struct MeshBatch {
    DrawKey key;
    int firstInstance;
    int count;
  };
  // What each instance of a lit draw reads, in the instance buffer.
  struct MeshInstance {
    float modelRows[12];  // the placement's top three rows (the fourth is 0, 0, 0, 1)
    float color[4];
  };
  // Static renderers of one layer, texture and texture offset merged into one mesh, in
  // world space, with each renderer's colour in its vertices.
  struct StaticBatch {
    int layer = 0;
    unsigned texture = 0;
    Vector2 uvOffset{0.0f};
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
    std::uint32_t order = 0;
  };
  struct StaticMember {
    const MeshRenderer* renderer;
    Matrix4 model;
    int layer;
    unsigned texture;
  };
  struct BlendItem {
    enum class Kind { mesh, sprite, particles, text } kind;
    int sortingOrder;
    float depth;  // distance along the camera's forward axis
    int index;    // into blendMeshes, sprites, particleSystems or worldTexts
    int batch = -1;  // a mesh's: its instanced draw, or -1 when an earlier item's draw has it
  };
  // How far a preload has gone.
  struct PreloadProgress {
    size_t meshes = 0, textures = 0;
    std::uint64_t lastFrame = 0;
  };
  struct WorldTextItem {
    const Text* text;
    Matrix4 model;  // text units to the world: the object's matrix times the world text scale
    Vector2 boxMin, boxSize;  // text units
    bool wrap;
    float pickSize;  // its line's height on the view, in canvas units: what picks the bake
    int layer;
  };
  struct SpriteItem {
    const SpriteRenderer* renderer;
    Matrix4 model;
    int layer;
  };
  // The framebuffer a target camera draws into, one per target texture.
  struct RenderTarget {
    std::weak_ptr<const Texture> source;
    unsigned framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0;
  };
  struct LightSet {
    bool hasKey = false;
    Vector3 keyDirection{0, -1, 0};  // towards where the light goes
    Vector3 keyColor{0.0f};
    int pointCount = 0;
    Vector4 pointPositionRange[kMaxPointLights];
    Vector3 pointColor[kMaxPointLights];
  };
  // One particle burst, simulated from its Play.
  struct Burst {
    int playCount = -1;
    double playedAt = -1;
    Vector3 origin{0.0f};
    std::vector<Vector3> velocities;  // one per particle; kept, so replays reuse it
    std::uint64_t lastFrame = 0;
  };
  struct CachedText {
    std::string text;
    float fontSize = 0;
    int alignment = 0;
    Vector2 boxMin{0.0f}, boxSize{0.0f};
    bool wrap = true;
    const void* bake = nullptr;  // the FontBake it was laid out in
    std::uint64_t bakeGeneration = 0;
    std::vector<Vector4> quads;  // canvas (or world text) units: min.xy, max.xy
    std::vector<Vector4> uvs;
    std::uint64_t lastFrame = 0;
  };
  struct UiVertex {
    float x, y, u, v;
    std::uint8_t r, g, b, a;
  };
  struct WorldVertex {
    float x, y, z, u, v;
    std::uint8_t r, g, b, a;
  };
  struct UiRun {
    unsigned texture;
    PixelRect clip;  // view pixels; the whole view when nothing masks the run
    int firstVertex;
    int vertexCount;
  };

  void CreatePrograms();
  // Binds the multisampled framebuffer for a drawable of this size when anti-aliasing is
  // asked for (making or remaking it as needed); otherwise draws straight into the window's.
  void BeginMultisample(bool wanted, int drawableWidth, int drawableHeight);
  // Resolves the multisampled frame into the window's framebuffer and binds that again.
  void ResolveMultisample();
  void FreeMultisample();
  void CollectScene(Engine& engine);
  // parentWorld: the parent's local-to-world matrix, or null for a root (and under a canvas,
  // where world placement is not needed).
  void Collect(GameObject& object, bool underCanvas, const Matrix4* parentWorld);
  void CollectMesh(const MeshRenderer& renderer, const Matrix4& model, int layer, Log& log);
  enum class DrawnKind { none, mesh, sprite, preload, particles, light, text, camera, canvas, shadow };
  DrawnKind KindOf(const Component& component);
  // Draw submission (see the top of this file).
  DrawKey KeyFor(const MeshRenderer& renderer, const GpuMesh& mesh);
  void AddInstance(const Matrix4& model, const Color& color);
  // The camera's opaque draws, sorted and batched, then its blended meshes' batches; all
  // their instances go to the GPU in one upload.
  void BatchOpaque(const Camera& camera);
  void BatchBlended();
  void UploadInstances();
  void DrawBatch(const MeshBatch& batch);
  // Points the bound mesh's instance attributes at the camera's instance buffer.
  void PointInstances(int firstInstance);
  void EnableInstanceAttributes();
  void UpdateStaticBatches();
  void FreeStaticBatches();
  // Appends a mesh to staticVertices and staticIndices, in world space, coloured.
  void AppendStatic(const Mesh& mesh, const Matrix4& model, const Color& color);
  // Uploads staticVertices and staticIndices into the batch's buffers.
  void UploadStatic(StaticBatch& batch);
  static void FreeStatic(StaticBatch& batch);
  // Uploads for the scene's preloads, and a step of readying the programs.
  void RunPreloads(Engine& engine);
  void WarmUp(int step, Log& log);
  void DrawCamera(const Camera& camera, bool clearDepth);
  // The target cameras asked to render, each into its texture (see the top of this file).
  void DrawTargets();
  RenderTarget& RenderTargetFor(const std::shared_ptr<Texture>& texture);
  void FreeRenderTarget(RenderTarget& target);
  void GatherLights(const Camera& camera);
  void SetUpLighting(const Matrix4& viewProjection, const Vector3& eye);
  void DrawSprite(const SpriteItem& item, const Matrix4& viewProjection);
  void DrawParticles(const ParticleSystem& system, const Matrix4& viewProjection, const Vector3& right,
                     const Vector3& up, double now);
  void DrawWorldVertices(const std::vector<WorldVertex>& vertices, unsigned texture, const Matrix4& viewProjection);
  // Appends a world label's glyphs to textVertices; FlushWorldText draws what gathered.
  void AddWorldText(const WorldTextItem& item);
  void FlushWorldText(const Matrix4& viewProjection);
  void DrawCanvases();
  void CollectUi(GameObject& object, float alpha, float scale, const PixelRect& clip);
  void AddUiQuad(unsigned texture, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, const Color& color,
                 const PixelRect& clip);
  void AddText(const Text& text, const class RectTransform& rect, float alpha, float scale, const PixelRect& clip);
  // pickSize chooses the bake as a canvas label's fontSize does.
  const CachedText& LayoutFor(const Text& text, const Rect& box, bool wrap, float pickSize);
  void PickWorldTextBakes(float fontScale);
  void EnsureFont(Engine& engine, float scale);
  void FlushUi();
  // Null for a mesh with nothing to draw, or with an index past its vertices (logged once
  // per version).
  const GpuMesh* MeshFor(const std::shared_ptr<Mesh>& mesh, Log& log);
  unsigned TextureFor(const std::shared_ptr<Texture>& texture, bool repeat);
  void UploadTexture(unsigned id, const Texture& texture, bool repeat);
  Burst& BurstFor(const ParticleSystem& system);
  void FreeUnused();
  void FreeFrameReads();

  // The asynchronous read-backs. The frame is first copied on the GPU into an RGBA8
  // texture, then packed from there into the pixel-pack buffer once that copy is done: the
  // window's framebuffer has no alpha channel, and a driver that converts while it packs
  // (a software renderer does it on the calling thread) only copies from a texture of the
  // very format asked for.
  enum class ReadStage { idle, copying, packing, mapped };
  struct FrameRead {
    unsigned buffer = 0;
    size_t capacity = 0;  // bytes
    unsigned copyTexture = 0, copyFramebuffer = 0;
    int copyWidth = 0, copyHeight = 0;  // the copy texture's size
    int width = 0, height = 0;
    void* fence = nullptr;  // the current stage's GLsync
    ReadStage stage = ReadStage::idle;
  };
  bool CopyFrameForRead(FrameRead& read);
  void PackFrameRead(FrameRead& read, unsigned framebuffer, int x, int y);
  FrameRead frameReads[kFrameReads];
  const Color32* mappedFrames[kFrameReads] = {};
  bool frameCopyUnsupported = false;  // the copy's framebuffer was incomplete once
  int readsReadyWidth = 0, readsReadyHeight = 0;  // the view PrepareFrameReads readied

  RendererOptions options;
  Stats frameStats;
  PixelRect lastView;
  std::uint64_t frameNumber = 0;
  double frameTime = 0;

  // Programs and their uniform locations.
  unsigned litProgram = 0, unlitProgram = 0, uiProgram = 0;
  struct {
    int viewProjection, eye, uvOffset, texture, ambient, keyOn, keyDirection, keyColor, pointCount,
        pointPositionRange, pointColor, surface, shadowOn, shadowMap, shadowArea, shadowPlane, shadowDirection;
  } litLoc{};
  struct {
    int viewProjection, texture;
  } unlitLoc{};
  struct {
    int screenSize, texture;
  } uiLoc{};

  // The offscreen multisampled frame (see frameSamples).
  struct {
    unsigned framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
    bool refused = false;  // the driver cannot make or resolve one: frames go single-sampled
  } multisample;
  int screenFramebuffer = 0;  // the window's, to resolve into
  bool resolving = false;     // this frame is drawn into the multisampled framebuffer
  int drawnSamples = 1;

  unsigned whiteTexture = 0, dotTexture = 0;
  unsigned worldVao = 0, worldVbo = 0;
  unsigned uiVao = 0, uiVbo = 0;
  size_t worldVboCapacity = 0, uiVboCapacity = 0;

  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Texture*, GpuTexture> textures;
  std::unordered_map<const ParticleSystem*, Burst> bursts;
  std::unordered_map<const Text*, CachedText> texts;
  std::unordered_map<const Texture*, RenderTarget> renderTargets;
  std::uint32_t nextMeshOrder = 1;
  std::unordered_map<const std::type_info*, DrawnKind> componentKinds;

  // Draw submission's work lists and buffers, kept between frames.
  bool batching = true;
  std::vector<int> opaqueOrder;  // indices into opaqueMeshes, the camera's, sorted
  std::vector<MeshBatch> meshBatches;
  std::vector<MeshInstance> instances;
  unsigned instanceVbo = 0;
  size_t instanceVboCapacity = 0;
  struct {
    bool valid = false;
    unsigned texture = 0;
    int surface = 0;
    Vector2 uvOffset{0.0f};
  } boundBatch;  // what the lit program was last set up with, this camera
  std::vector<StaticMember> staticMembers;
  std::vector<StaticBatch> staticBatches;
  std::uint64_t staticSignature = 0;
  std::vector<float> staticVertices;
  std::vector<std::uint32_t> staticIndices;

  std::vector<const RenderPreload*> preloads;
  std::unordered_map<const RenderPreload*, PreloadProgress> preloadProgress;
  int warmStep = 0;  // steps of readying the programs done
  std::shared_ptr<Mesh> warmMesh;
  std::shared_ptr<Texture> warmTarget;
  StaticBatch warmStatic;
  unsigned warmRepeatTexture = 0;
  unsigned warmOddTexture = 0;  // sides no powers of two, as a photo's

  // The frame's work lists, kept between frames.
  std::vector<GameObject*> roots;
  std::vector<const Camera*> cameras;  // the screen's
  std::vector<Camera*> targetCameras;  // those drawing into a texture
  std::vector<const Canvas*> canvases;
  std::vector<MeshItem> opaqueMeshes, blendMeshes;
  std::vector<SpriteItem> sprites;
  std::vector<const ParticleSystem*> particleSystems;
  std::vector<WorldTextItem> worldTexts;
  std::vector<BlendItem> blendItems;
  std::vector<WorldVertex> worldVertices;  // a sprite's or a particle burst's
  std::vector<WorldVertex> textVertices;   // neighbouring world labels, drawn together
  std::vector<UiVertex> uiVertices;
  std::vector<UiRun> uiRuns;
  // Every active light of the frame; each camera is lit by those on layers it draws.
  struct LightItem {
    const Light* light;
    Vector3 position, forward;
    int layer;
  };
  std::vector<LightItem> sceneLights;
  // Every active blob shadow of the frame, in the world.
  struct ShadowItem {
    Vector4 disc;   // centre, radius along x
    Vector4 shape;  // radius along z, opacity, reach, softness
    float hole;
    float ground;  // the height its shadow falls on
    int layer;
  };
  std::vector<ShadowItem> sceneShadows;
  void CollectShadow(const BlobShadow& shadow, const GameObject& object);
  // A camera's shadow map, drawn before the frame's first clear: a software driver finishes
  // what it has gathered for a framebuffer whenever another is bound.
  struct ShadowVertex {
    float x, y;                            // on the map, -1 to 1
    float offsetX, offsetZ, blur, hole;    // from the caster's centre, in its radii
    float strength, height;
    bool operator==(const ShadowVertex&) const = default;
  };
  struct ShadowMap {
    const Camera* camera = nullptr;  // this frame's, or none
    unsigned framebuffer = 0, texture = 0;
    Vector4 area{0.0f};   // corner on the plane (x, z), 1 / size
    Vector3 plane{0.0f};  // the plane's height, the heights' floor, 1 / their span
    Vector3 direction{0, -1, 0};
    std::vector<ShadowVertex> drawn;  // what the map holds, to redraw it only on a change
    size_t drawnLow = 0;
  };
  std::vector<ShadowMap> shadowMaps;  // the first is bound whenever no camera's map is
  std::vector<ShadowVertex> shadowVertices;
  unsigned shadowMapProgram = 0, shadowVao = 0, shadowVbo = 0;
  size_t shadowVboCapacity = 0;
  ShadowMap& ShadowMapAt(size_t index);
  // The first of the frame's cameras whose drawing shows: the last that clears the view.
  size_t FirstShownCamera() const;
  void PrepareShadowMaps();
  bool BuildShadowMap(const Camera& camera, ShadowMap& map);
  // Draws shadowVertices (the low layer's first lowCount, then the hovering layer's).
  void DrawShadowMap(const ShadowMap& map, size_t lowCount);
  // The camera's shadow map into the lit program's uniforms.
  void SetUpShadows(const Camera& camera);
  LightSet lights;  // the camera being drawn's
  bool firstDirectionalSeen = false;

  // Text: the font baked at two sizes for the current scale (labels, and titles), both
  // in one texture above a white strip, so plain images and all text share one texture
  // and one draw call. Glyphs are drawn within about a factor of two of their bake.
  struct FontBake {
    std::unique_ptr<Font> font;
    float pixelHeight = 0;
    Vector2 uvScale{1.0f};  // atlas uv to uv in fontTexture
    float vOffset = 0;
  };
  const FontBake& BakeFor(float fontSize) const;
  // The bakes made ahead, when they are for these heights (else nothing is taken).
  bool UseFontBakedAhead(const float (&heights)[kFontBakes], std::unique_ptr<Font> (&out)[kFontBakes]);
  FontBakedAhead fontAhead;
  FontBake bakes[kFontBakes];
  std::uint64_t bakeGeneration = 0;
  bool fontMissing = false;
  unsigned fontTexture = 0;
  Vector2 whiteUv{0.0f};  // a texel of the white strip
};

}  // namespace lb
