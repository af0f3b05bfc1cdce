/*
 * Draws one engine frame with OpenGL. The scene is walked into flat per-frame lists, shadow maps
 * and merged scenery are brought up to date from them, each shown camera draws its opaque and then
 * its blended items, and the canvases go on top. GPU copies of meshes and textures are cached by
 * object address and checked with a weak reference and a version. A finished frame is read back by
 * starting, mapping and releasing a slot. The GL calls need the window's context current on the
 * calling thread; the ahead-of-time font bake runs on threads of its own.
 */
#include "platform/desktop/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <numbers>
#include <optional>
#include <typeinfo>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/font.h"
#include "platform/render.h"
#include "platform/shadow.h"
#include "platform/text_layout.h"
#include "platform/ui.h"

namespace lb {

namespace {

// Line heights in canvas units the two bakes are made for (times the canvas scale): labels
// of 30 to 110 units draw from the first, titles from the second.
constexpr float kFontBakeSizes[] = {64, 160};
constexpr float kTitleFontFrom = 110;
// Bakes are redone only when the view's scale moves this far from the one they were made for.
constexpr float kFontRebakeRatio = 1.3f;
// One clear row after each atlas (so linear filtering at a glyph's edge never reaches the
// next one), then white rows for plain images.
constexpr int kAtlasGapRows = 1;
constexpr int kAtlasWhiteRows = 4;
constexpr float kSpecularStrength = 0.35f;
// The "Glossy" material (clear resin, glass): a tight highlight and a soft box's mirror.
constexpr float kGlossSpecular = 1.4f;
constexpr float kGlossBox = 0.18f;
constexpr std::string_view kGlossyShader = "Glossy";
// The "Metal" material (the gold frame): mostly a tinted mirror, a little diffuse light.
constexpr std::string_view kMetalShader = "Metal";
// The lit fragment shader's uSurface: how a material's surface takes the light.
constexpr int kPlainSurface = 0, kGlossySurface = 1, kMetalSurface = 2;
// The names must match exactly; any other shader name is drawn as the plain surface. The result
// goes to the lit program as uSurface, so the three constants and the numbers tested in
// kLitFragment have to change together.
int SurfaceOf(const Material& material) {
  return material.shader == kGlossyShader ? kGlossySurface : material.shader == kMetalShader ? kMetalSurface : kPlainSurface;
}
constexpr float kMetalDiffuse = 0.45f;
constexpr float kMetalMirror = 0.75f;
constexpr float kMetalSpecular = 1.2f;
// Blob shadows: how fast the edge's blur widens with the drop below the caster (radius
// shares per world unit), and the share of the room's light a full shadow takes besides the
// key light.
constexpr float kShadowSpread = 0.5f;
// Where no shadow light is left, the ambient share is 1 - 0.55 = 0.45 of the room's light, while
// the key light falls to nothing.
constexpr float kShadowAmbient = 0.55f;
// Shadows fall along the key light unless it grazes the floor: then straight down.
constexpr float kShadowSteepest = -0.35f;
// The shadow map: its side in texels and its texture unit in the lit program; how much
// higher a caster over another's shadow must be to hover in a layer of its own; the room
// left round the casters' heights, so the highest stays under the 8-bit top.
constexpr int kShadowMapSize = 512;
constexpr int kShadowMapUnit = 1;
constexpr float kShadowLayerGap = 0.03f;
// The highest caster is stored as 243 of 255: 255 / 1.05 is 242.9, and BuildShadowMap rounds up.
constexpr float kShadowHeightRoom = 1.05f;
// Text layouts and particle bursts not drawn for this many frames are forgotten.
constexpr std::uint64_t kForgetAfterFrames = 120;
constexpr int kDotTextureSize = 64;
// The lit program's vertex inputs past position, normal and uv (see kLitVertex).
constexpr unsigned kVertexColorAttribute = 3;
constexpr unsigned kModelAttribute = 4;          // three rows of the affine placement
// EnableInstanceAttributes runs from kModelAttribute up to this location, so the three rows and
// the colour must keep consecutive numbers, here 4 to 7, and agree with the layout locations in
// kLitVertex.
constexpr unsigned kInstanceColorAttribute = 7;
// Preloading uploads about this much each frame (at least one mesh or texture).
constexpr double kPreloadMillisecondsPerFrame = 2.0;
// Multiplied into the image's own colour in CollectUi: an opaque white button image comes out as
// 200, 200, 200 with alpha 128, before the canvas groups' alpha is applied.
constexpr Color kDisabledButtonTint{0.784f, 0.784f, 0.784f, 0.502f};

// Every lit draw is instanced: placement and colour come per instance (a mesh drawn alone
// is one instance), and a static batch's vertices carry their own colours (white elsewhere).
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aVertexColor;
layout(location = 4) in vec4 aModelRow0;
layout(location = 5) in vec4 aModelRow1;
layout(location = 6) in vec4 aModelRow2;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec2 uUvOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 p = vec4(aPosition, 1.0);
  vec4 world = vec4(dot(aModelRow0, p), dot(aModelRow1, p), dot(aModelRow2, p), 1.0);
  vWorld = world.xyz;
  // The cofactors of the placement: its inverse transpose times its determinant, which the
  // normalising and the turn towards the eye take out again.
  vec3 c0 = vec3(aModelRow0.x, aModelRow1.x, aModelRow2.x);
  vec3 c1 = vec3(aModelRow0.y, aModelRow1.y, aModelRow2.y);
  vec3 c2 = vec3(aModelRow0.z, aModelRow1.z, aModelRow2.z);
  vNormal = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * aNormal;
  vUv = aUv + uUvOffset;
  vColor = aColor * aVertexColor;
  gl_Position = uViewProjection * world;
}
)";

// The names in capitals are defines written by Prefix. Plain and metal surfaces return early, so
// the code after the uSurface == 0 test is for glossy ones alone. The point lights are called by
// the fixed indices 0 and 1: a larger kMaxPointLights needs a further AddPointLight line before
// the extra lights show.
constexpr const char* kLitFragment = R"(
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec3 uEye;
uniform vec3 uAmbient;
uniform int uKeyOn;
uniform vec3 uKeyDirection;
uniform vec3 uKeyColor;
uniform int uPointCount;
uniform vec4 uPointPositionRange[MAX_POINT_LIGHTS];
uniform vec3 uPointColor[MAX_POINT_LIGHTS];
uniform int uSurface;  // 0 plain, 1 glossy, 2 metal
uniform int uShadowOn;
uniform sampler2D uShadowMap;   // see kShadowMapFragment
uniform vec4 uShadowArea;       // the map's corner on its plane (x, z), and 1 / its size
uniform vec3 uShadowPlane;      // the map plane's height; the heights' floor, 1 / their span
uniform vec3 uShadowDirection;  // the way shadows fall, pointing down
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;

// The tight highlights' powers by squaring, as Highlight's: metal's shininess is 60 (32 +
// 16 + 8 + 4), the glossy one's 180 (128 + 32 + 16 + 4).
float MetalShine(float x) {
  float x4 = x * x;
  x4 *= x4;
  float x8 = x4 * x4, x16 = x8 * x8;
  return x16 * x16 * x16 * x8 * x4;
}

float GlossShine(float x) {
  float x4 = x * x;
  x4 *= x4;
  float x16 = x4 * x4;
  x16 *= x16;
  float x32 = x16 * x16, x64 = x32 * x32;
  return x64 * x64 * x32 * x16 * x4;
}

float Fifth(float x) {
  float square = x * x;
  return square * square * x;
}

vec3 Highlight(vec3 n, vec3 l, vec3 v, float diffuse) {
  if (diffuse <= 0.0) return vec3(0.0);
  // A shininess of 32, by squaring: a software rasteriser's pow is two long series.
  float h = max(dot(n, normalize(l + v)), 0.0);
  h *= h;
  h *= h;
  h *= h;
  h *= h;
  h *= h;
  return vec3(h * SPECULAR);
}

// How much light reaches a point past the blob shadows above it: 1 in the open. The map
// holds the shadows where the ray back along uShadowDirection meets its plane: two layers
// (what rests low, what hovers over it), each the light left and the highest caster's
// height, so a caster never darkens what lies above it, its own surfaces included. One
// look-up: a software rasteriser runs a loop's body for every pixel whatever its count.
float ShadowLight(vec3 p, vec3 n) {
  float facing = smoothstep(0.15, 0.6, n.y);  // floors, benches and tops, not walls
  vec3 onMap = p + uShadowDirection * ((uShadowPlane.x - p.y) / uShadowDirection.y);
  vec4 map = texture(uShadowMap, (onMap.xz - uShadowArea.xy) * uShadowArea.zw);
  float height = (p.y - uShadowPlane.y) * uShadowPlane.z;
  float light = mix(1.0, map.r, step(height, map.a)) * mix(1.0, map.b, step(height, map.g));
  return 1.0 - (1.0 - light) * facing;
}

// A point light's share, in a function of its own so each light is a test of the count
// that the same for every pixel skips (a loop would run its body once past the count).
void AddPointLight(int i, vec3 n, vec3 v, inout vec3 diffuseLight, inout vec3 specular) {
  vec3 toLight = uPointPositionRange[i].xyz - vWorld;
  float distance = length(toLight);
  float fade = clamp(1.0 - distance / max(uPointPositionRange[i].w, 0.0001), 0.0, 1.0);
  fade *= fade;
  vec3 l = toLight / max(distance, 0.0001);
  float d = max(dot(n, l), 0.0);
  diffuseLight += uPointColor[i] * d * fade;
  specular += uPointColor[i] * Highlight(n, l, v, d) * fade;
}

// Polished metal: little light of its own, a tinted mirror of a bright workshop (ceiling
// and window above, the darker bench below the horizon) that whitens at grazing angles.
vec3 MetalColour(vec3 base, vec3 n, vec3 v, vec3 diffuseLight, vec3 keyShine) {
  vec3 r = reflect(-v, n);
  float sky = smoothstep(-0.55, 0.25, r.y);
  vec3 room = mix(vec3(0.55, 0.42, 0.3), vec3(1.0, 0.96, 0.9), sky);
  float slant = r.x + 0.35 * r.z;
  room += vec3(0.9) * smoothstep(0.35, 0.75, r.y) * smoothstep(0.09, 0.03, abs(slant - 0.15));
  float edge = Fifth(1.0 - max(dot(n, v), 0.0));
  vec3 mirror = mix(base, vec3(1.0), edge);
  return base * diffuseLight * METAL_DIFFUSE + mirror * room * METAL_MIRROR + mix(base, vec3(1.0), 0.3) * keyShine;
}

void main() {
  vec4 tex = texture(uTexture, vUv);
  vec4 base = vColor * tex;
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uEye - vWorld);
  // Drawn from both sides: the side facing the eye is the lit one.
  if (dot(n, v) < 0.0) n = -n;
  float shadowLight = uShadowOn == 1 ? ShadowLight(vWorld, n) : 1.0;
  // A shadow takes most of the key light and some of the room's.
  vec3 diffuseLight = uAmbient * (1.0 - SHADOW_AMBIENT * (1.0 - shadowLight));
  vec3 specular = vec3(0.0);
  if (uKeyOn == 1) {
    vec3 l = -uKeyDirection;
    float d = max(dot(n, l), 0.0);
    diffuseLight += uKeyColor * d * shadowLight;
    specular += uKeyColor * Highlight(n, l, v, d) * shadowLight;
  }
  if (uPointCount > 0) AddPointLight(0, n, v, diffuseLight, specular);
  if (uPointCount > 1) AddPointLight(1, n, v, diffuseLight, specular);
  if (uSurface == 2) {
    // Only metal shows the key light's tinted highlight, so only metal pays for it.
    vec3 keyShine = vec3(0.0);
    if (uKeyOn == 1) {
      vec3 l = -uKeyDirection;
      if (dot(n, l) > 0.0) keyShine = uKeyColor * MetalShine(max(dot(n, normalize(l + v)), 0.0)) * METAL_SPECULAR * shadowLight;
    }
    fragColor = vec4(MetalColour(base.rgb, n, v, diffuseLight, keyShine) * mix(1.0, shadowLight, 0.5), base.a);
    return;
  }
  if (uSurface == 0) {
    fragColor = vec4(base.rgb * diffuseLight + specular, base.a);
    return;
  }
  // A clear cast surface: a sharp highlight of every light on top of the soft one, a
  // studio's soft box mirrored in it, more mirror towards grazing angles, and a bright
  // lip where a layer thins out at its edge (the texture's alpha falls off there).
  vec3 r = reflect(-v, n);
  // The soft box: a tall window up and to the side, seen as a slanted band of light.
  float slant = r.x + 0.35 * r.z;
  float box = smoothstep(0.5, 0.8, r.y) * smoothstep(0.035, 0.01, abs(slant - 0.2));
  float fresnel = 0.08 + 0.92 * Fifth(1.0 - max(dot(n, v), 0.0));
  vec3 sharp = vec3(0.0);
  if (uKeyOn == 1) sharp += uKeyColor * GlossShine(max(dot(n, normalize(v - uKeyDirection)), 0.0));
  float lip = clamp(4.0 * tex.a * (1.0 - tex.a), 0.0, 1.0);
  vec3 mirror = vec3(box * GLOSS_BOX + fresnel * 0.25);
  vec3 colour = base.rgb * diffuseLight * (1.0 - 0.5 * fresnel) + specular + sharp * GLOSS_SPECULAR + mirror + lip * 0.3;
  // A tool's shadow on clear resin darkens what the resin shows, mirror and all.
  colour *= mix(1.0, shadowLight, 0.7);
  float alpha = clamp(base.a + (box * GLOSS_BOX + fresnel) * 0.5 * tex.a + lip * 0.25 * vColor.a + (1.0 - shadowLight) * 0.3, 0.0, 1.0);
  fragColor = vec4(colour, alpha);
}
)";

// Shared by sprites, particles and world text. Their corners are turned into world space on the
// processor, so there is no model matrix here, and quads of differently placed labels can go out
// in one draw.
constexpr const char* kUnlitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Linked twice, once with the world vertex shader and once with the canvas one. Both must
// therefore hand over vUv and vColor under the same names and types.
constexpr const char* kUnlitFragment = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

// Takes positions in view pixels with the origin at the bottom left. On a view 1080 wide, x = 270
// becomes 270 / 1080 * 2 - 1 = -0.5 in clip space. Depth is a constant 0, since FlushUi draws with
// the depth test off and relies on drawing order.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The blob shadows a camera's lit surfaces take, drawn into a small map once a frame: one
// quad per caster on the map's plane, its edge blurred and its darkness faded by the caster's
// drop to its ground. The low layer multiplies into red and keeps the highest caster in
// alpha; the hovering layer into blue and green (see PrepareShadowMaps).
constexpr const char* kShadowMapVertex = R"(
layout(location = 0) in vec2 aPosition;  // on the map, -1 to 1
layout(location = 1) in vec4 aOffsetBlurHole;
layout(location = 2) in vec2 aStrengthHeight;
out vec2 vOffset;
flat out float vBlur;
flat out float vHole;
flat out float vStrength;
flat out float vHeight;
void main() {
  vOffset = aOffsetBlurHole.xy;
  vBlur = aOffsetBlurHole.z;
  vHole = aOffsetBlurHole.w;
  vStrength = aStrengthHeight.x;
  vHeight = aStrengthHeight.y;
  gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

// With a blur of 0.2 the cover is full up to 0.8 radii from the centre, one half at the rim and
// gone at 1.2 radii; a hole fades the same way round its own edge. Light goes to red and blue and
// height to green and alpha, and DrawShadowMap's colour masks choose which of them a draw may
// write.
constexpr const char* kShadowMapFragment = R"(
in vec2 vOffset;  // from the caster's centre, in its radii
flat in float vBlur;
flat in float vHole;
flat in float vStrength;
flat in float vHeight;
layout(location = 0) out vec4 fragColor;
void main() {
  float away = length(vOffset);
  float cover = 1.0 - smoothstep(1.0 - vBlur, 1.0 + vBlur, away);
  if (vHole > 0.0) cover *= smoothstep(vHole - vBlur, vHole + vBlur, away);
  float light = 1.0 - vStrength * cover;
  fragColor = vec4(light, vHeight, light, vHeight);
}
)";

std::string Prefix(bool gles) {
  std::string prefix = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
  prefix += "#define MAX_POINT_LIGHTS " + std::to_string(GlRenderer::kMaxPointLights) + "\n";
  prefix += "#define SPECULAR " + std::to_string(kSpecularStrength) + "\n";
  prefix += "#define GLOSS_SPECULAR " + std::to_string(kGlossSpecular) + "\n";
  prefix += "#define GLOSS_BOX " + std::to_string(kGlossBox) + "\n";
  prefix += "#define SHADOW_AMBIENT " + std::to_string(kShadowAmbient) + "\n";
  prefix += "#define METAL_DIFFUSE " + std::to_string(kMetalDiffuse) + "\n";
  prefix += "#define METAL_MIRROR " + std::to_string(kMetalMirror) + "\n";
  prefix += "#define METAL_SPECULAR " + std::to_string(kMetalSpecular) + "\n";
  return prefix;
}

// The shader's name is returned whether or not it compiled. A failure shows as text added to log,
// which Link looks at once both shaders and the program have been tried, so one run reports every
// message together.
unsigned Compile(GLenum kind, const std::string& source, std::string& log) {
  const GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[2048] = {};
    glGetShaderInfoLog(shader, sizeof(buffer) - 1, nullptr, buffer);
    log += buffer;
  }
  return shader;
}

unsigned Link(bool gles, const char* vertex, const char* fragment) {
  std::string log;
  const std::string prefix = Prefix(gles);
  const GLuint vs = Compile(GL_VERTEX_SHADER, prefix + vertex, log);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, prefix + fragment, log);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[2048] = {};
    glGetProgramInfoLog(program, sizeof(buffer) - 1, nullptr, buffer);
    log += buffer;
  }
  // A shader deleted while attached is only marked; GL keeps it until the program that uses it is
  // deleted. Nothing else has to remember these names.
  glDeleteShader(vs);
  glDeleteShader(fs);
  // The shaders are part of this program, not data: a failure is a programmer's error.
  if (!log.empty()) {
    std::fprintf(stderr, "lustrabee: shader build failed: %s\n", log.c_str());
    std::abort();
  }
  return program;
}

Vector3 Rgb(const Color& c, float intensity = 1) { return Vector3(c.r, c.g, c.b) * intensity; }

// Stable and allocation-free (std::stable_sort takes a buffer from the heap); the lists
// sorted each frame are short.
template <class T, class Less>
void StableSort(std::vector<T>& items, Less less) {
  // An insertion sort. An item moves forward only while it is strictly less than its neighbour, so
  // equal items never pass each other. A list already in order costs one comparison per item,
  // while a reversed one costs a number of swaps that grows with the square of its length.
  for (size_t i = 1; i < items.size(); ++i)
    for (size_t j = i; j > 0 && less(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
}

std::uint8_t Byte(float channel) { return ToByte(channel); }

// The colour a camera clears to, once cameras carry one in the rendering model; until
// then every view clears to the renderer's background.
template <class C>
Color BackgroundOf(const C& camera, const Color& fallback) {
  // Decided at compile time by whether the camera type has a backgroundColor member. DrawTargets
  // reads that member of Camera directly, so for Camera the first branch is the one compiled.
  if constexpr (requires { camera.backgroundColor; })
    return camera.backgroundColor;
  else
    return fallback;
}

// Looks at the component alone. Whether its object is active or about to be destroyed is settled
// earlier, at the top of Collect.
bool Alive(const Component& component) { return component.IsAlive() && component.enabled(); }

// A small, fast generator for particle directions: splitmix64.
class BurstRandom {
 public:
  explicit BurstRandom(std::uint64_t seed) : state(seed) {}
  // Keeps the top 24 bits of the mixed value and divides by 2 to the 24th. Every such number fits
  // a float exactly, so the result runs from 0 to 16777215 / 16777216 and never rounds up to 1.
  float Next01() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
  }

 private:
  std::uint64_t state;
};

// Folds one more value into a seed. The result depends on the order of the calls, so the same
// values mixed in the same order give the same seed, and swapping two of them gives another.
std::uint64_t Mix(std::uint64_t seed, std::uint64_t value) {
  return (seed ^ value) * 0x100000001B3ull + 0x9E3779B97F4A7C15ull;
}

// The value's raw bytes in a 64-bit word whose other bytes are zero. On a little-endian machine a
// float fills the low half, which lets BurstFor shift one coordinate up and put a second beside
// it. Equality here is of bits: 0.0 and -0.0 differ.
template <class T>
std::uint64_t Bits(T value) {
  std::uint64_t out = 0;
  std::memcpy(&out, &value, std::min(sizeof(T), sizeof(out)));
  return out;
}

}  // namespace

// Needs a current GL context. What every frame shares is made here: the programs, two small
// textures, the first shadow map and the vertex layouts of the streamed buffers. Those buffers get
// their storage later, when the first draw knows how much it needs.
GlRenderer::GlRenderer(RendererOptions settings) : options(settings) {
  CreatePrograms();

  glGenTextures(1, &whiteTexture);
  // TextureFor hands this out for a null texture. Multiplying by white changes nothing, so
  // untextured materials run through the same program as textured ones.
  UploadTexture(whiteTexture, Texture(1, 1, Color32{255, 255, 255, 255}), false);

  // A soft round dot for particles without a sprite.
  Texture dot(kDotTextureSize, kDotTextureSize);
  for (int y = 0; y < kDotTextureSize; ++y)
    for (int x = 0; x < kDotTextureSize; ++x) {
      // Texel centres spread over -1 to 1: column 0 lies at 0.5 / 64 * 2 - 1 = -0.984 and column
      // 63 at 0.984. Texels further than 1 from the middle, the corners, are clamped to no falloff
      // and end up fully transparent.
      const float dx = (static_cast<float>(x) + 0.5f) / kDotTextureSize * 2 - 1;
      const float dy = (static_cast<float>(y) + 0.5f) / kDotTextureSize * 2 - 1;
      const float falloff = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      // A smooth step from rim to centre. Half way out the falloff is 0.5, which gives 0.25 * 2 =
      // 0.5 and an alpha of 128. The colour stays white throughout, so the particle's own colour
      // tints the dot.
      dot.At(x, y) = Color32{255, 255, 255, Byte(falloff * falloff * (3 - 2 * falloff))};
    }
  glGenTextures(1, &dotTexture);
  UploadTexture(dotTexture, dot, false);

  // World sprites and particles: position, uv, colour.
  glGenVertexArrays(1, &worldVao);
  glGenBuffers(1, &worldVbo);
  glBindVertexArray(worldVao);
  glBindBuffer(GL_ARRAY_BUFFER, worldVbo);
  glEnableVertexAttribArray(0);
  // An attribute pointer remembers the buffer bound at this very call, so worldVbo has to be bound
  // before it. DrawWorldVertices may later give that buffer new storage without touching the
  // layout, because the buffer's name stays the same.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                        reinterpret_cast<void*>(offsetof(WorldVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                        reinterpret_cast<void*>(offsetof(WorldVertex, u)));
  glEnableVertexAttribArray(2);
  // The GL_TRUE asks for normalising: bytes from 0 to 255 reach the shader as floats from 0 to 1.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(WorldVertex),
                        reinterpret_cast<void*>(offsetof(WorldVertex, r)));

  // Shadow map quads, and the first map, which stands in while no camera has one.
  glGenVertexArrays(1, &shadowVao);
  glGenBuffers(1, &shadowVbo);
  glBindVertexArray(shadowVao);
  glBindBuffer(GL_ARRAY_BUFFER, shadowVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ShadowVertex), reinterpret_cast<void*>(offsetof(ShadowVertex, x)));
  glEnableVertexAttribArray(1);
  // One four-part attribute covers the offset's x and y, the blur and the hole, and the next
  // covers strength and height. The order of those members in ShadowVertex is therefore part of
  // this layout.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowVertex),
                        reinterpret_cast<void*>(offsetof(ShadowVertex, offsetX)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ShadowVertex),
                        reinterpret_cast<void*>(offsetof(ShadowVertex, strength)));
  // SetUpShadows and WarmUp take shadowMaps.front() without asking whether there is one, so this
  // entry has to exist before the first frame.
  ShadowMapAt(0);

  // Screen-space UI: pixel position, uv, colour.
  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, r)));
  glBindVertexArray(0);

  // Lit draws' instances. A mesh's own vertices have no colour: the lit program reads the
  // current value, white, where a static batch's vertices have theirs.
  glGenBuffers(1, &instanceVbo);
  // The current value is state of the context and not of a vertex array, so setting it once here
  // serves the meshes uploaded later.
  glVertexAttrib4f(kVertexColorAttribute, 1, 1, 1, 1);
}

// The context that made these objects must still be current. Read-backs go first, because a buffer
// among them may still be mapped; any pointer handed out by MapFrameRead is invalid from then on.
GlRenderer::~GlRenderer() {
  FreeFrameReads();
  for (auto& [key, mesh] : meshes) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vbo);
    glDeleteBuffers(1, &mesh.ibo);
  }
  for (auto& [key, texture] : textures) glDeleteTextures(1, &texture.id);
  for (auto& [key, target] : renderTargets) FreeRenderTarget(target);
  FreeMultisample();
  FreeStaticBatches();
  glDeleteBuffers(1, &instanceVbo);
  const unsigned ownTextures[] = {whiteTexture, dotTexture, fontTexture, warmRepeatTexture, warmOddTexture};
  for (unsigned id : ownTextures)
    if (id) glDeleteTextures(1, &id);
  glDeleteVertexArrays(1, &worldVao);
  glDeleteBuffers(1, &worldVbo);
  glDeleteVertexArrays(1, &uiVao);
  glDeleteBuffers(1, &uiVbo);
  glDeleteProgram(litProgram);
  glDeleteProgram(unlitProgram);
  glDeleteProgram(uiProgram);
  glDeleteProgram(shadowMapProgram);
  glDeleteVertexArrays(1, &shadowVao);
  glDeleteBuffers(1, &shadowVbo);
  for (ShadowMap& map : shadowMaps) {
    glDeleteFramebuffers(1, &map.framebuffer);
    glDeleteTextures(1, &map.texture);
  }
}

void GlRenderer::CreatePrograms() {
  litProgram = Link(options.gles, kLitVertex, kLitFragment);
  unlitProgram = Link(options.gles, kUnlitVertex, kUnlitFragment);
  uiProgram = Link(options.gles, kUiVertex, kUnlitFragment);
  const auto at = [](unsigned program, const char* name) { return glGetUniformLocation(program, name); };
  // Filled by position, so this list must follow the order of the struct's members. A uniform the
  // linker dropped as unused gives -1, which the glUniform calls silently ignore.
  litLoc = {at(litProgram, "uViewProjection"),
            at(litProgram, "uEye"),
            at(litProgram, "uUvOffset"),
            at(litProgram, "uTexture"),
            at(litProgram, "uAmbient"),
            at(litProgram, "uKeyOn"),
            at(litProgram, "uKeyDirection"),
            at(litProgram, "uKeyColor"),
            at(litProgram, "uPointCount"),
            at(litProgram, "uPointPositionRange"),
            at(litProgram, "uPointColor"),
            at(litProgram, "uSurface"),
            at(litProgram, "uShadowOn"),
            at(litProgram, "uShadowMap"),
            at(litProgram, "uShadowArea"),
            at(litProgram, "uShadowPlane"),
            at(litProgram, "uShadowDirection")};
  // glUniform acts on the program in use, hence this line before the next. A sampler's unit is
  // kept by the program, so it is set once and not per frame.
  glUseProgram(litProgram);
  glUniform1i(litLoc.shadowMap, kShadowMapUnit);
  shadowMapProgram = Link(options.gles, kShadowMapVertex, kShadowMapFragment);
  unlitLoc = {at(unlitProgram, "uViewProjection"), at(unlitProgram, "uTexture")};
  uiLoc = {at(uiProgram, "uScreenSize"), at(uiProgram, "uTexture")};
}

// Gives the texture object a new picture, its filters and its wrap mode, and leaves it bound to
// the active unit. The caller owns the name and must have generated it.
void GlRenderer::UploadTexture(unsigned id, const Texture& texture, bool repeat) {
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Fewer pixels than the size promises also count as empty, because GL would read past the end of
  // the vector. A 100 x 100 texture holding 9,999 pixels is uploaded as a single white one.
  const bool empty = texture.width <= 0 || texture.height <= 0 ||
                     texture.pixels.size() < static_cast<size_t>(texture.width) * texture.height;
  // A texture still waiting for its pixels samples white rather than garbage.
  static const Color32 kWhite{255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, empty ? 1 : texture.width, empty ? 1 : texture.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, empty ? &kWhite : texture.pixels.data());
  // GL's default minifying filter reads mipmaps, and none are uploaded. With the default left in
  // place the texture would be incomplete and would not sample its picture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  ++frameStats.textureUploads;
}

// Finds the GL copy of a texture, uploading it when it is new, when its version has moved on, or
// when the address now belongs to another object. If just the wrap mode differs, the pixels stay
// and two parameters change. Whoever edits pixels has to raise the version, or the old picture
// goes on being drawn.
unsigned GlRenderer::TextureFor(const std::shared_ptr<Texture>& texture, bool repeat) {
  if (!texture) return whiteTexture;
  // A first look-up creates an entry with an empty weak reference. That counts as expired, so new
  // textures take the same path as replaced ones.
  GpuTexture& entry = textures[texture.get()];
  // A texture freed and another made at the same address is a different texture.
  const bool stale = entry.source.expired() || entry.source.lock().get() != texture.get();
  if (!entry.id) glGenTextures(1, &entry.id);
  if (stale || entry.version != texture->version) {
    entry.source = texture;
    entry.version = texture->version;
    UploadTexture(entry.id, *texture, repeat);
    entry.repeat = repeat;
  } else if (entry.repeat != repeat) {
    // The wrap mode belongs to the texture object, which every user of this picture shares, so the
    // mode asked for last is the one in force.
    glBindTexture(GL_TEXTURE_2D, entry.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    entry.repeat = repeat;
  }
  return entry.id;
}

// Gives the mesh's vertex array, uploading it if it is new or has changed, or null when there is
// nothing to draw: no mesh, no vertices, fewer than three indices, or an index out of range.
// Callers treat null as nothing to do.
const GlRenderer::GpuMesh* GlRenderer::MeshFor(const std::shared_ptr<Mesh>& mesh, Log& log) {
  if (!mesh || mesh->positions.empty() || mesh->indices.size() < 3) return nullptr;
  GpuMesh& entry = meshes[mesh.get()];
  const bool stale = entry.source.expired() || entry.source.lock().get() != mesh.get();
  // A mesh refused for a bad index keeps its version and an index count of 0, so later frames stop
  // here. The error is thus logged once per version and not once per frame.
  if (!stale && entry.version == mesh->version && entry.vao) return entry.indexCount > 0 ? &entry : nullptr;
  entry.source = mesh;
  entry.version = mesh->version;
  if (!entry.vao) {
    glGenVertexArrays(1, &entry.vao);
    glGenBuffers(1, &entry.vbo);
    glGenBuffers(1, &entry.ibo);
    // Numbered when first uploaded and kept through later versions. BatchOpaque sorts by this
    // number, which brings instances of one mesh together in an order that does not depend on
    // addresses.
    entry.order = nextMeshOrder++;
  }
  const size_t count = mesh->positions.size();
  // An index past the vertices would read outside the buffer on some drivers.
  const bool indicesValid =
      std::all_of(mesh->indices.begin(), mesh->indices.end(), [count](std::uint32_t i) { return i < count; });
  // Rounded down to whole triangles: 8 indices draw as 6.
  entry.indexCount = indicesValid ? static_cast<int>(mesh->indices.size() / 3 * 3) : 0;
  if (!indicesValid) {
    log.Error("Mesh \"" + mesh->name + "\" has an index past its " + std::to_string(count) +
              " vertices; it is not drawn");
    return nullptr;
  }

  std::vector<float> interleaved;  // once per mesh version, not per frame
  interleaved.reserve(count * 8);
  for (size_t i = 0; i < count; ++i) {
    const Vector3& p = mesh->positions[i];
    // A missing or zero-length normal becomes straight up, since the fragment shader normalises it
    // and a vector of length zero has no direction.
    const Vector3 n = i < mesh->normals.size() && glm::dot(mesh->normals[i], mesh->normals[i]) > 0 ? mesh->normals[i]
                                                                                                   : Vector3(0, 1, 0);
    const Vector2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vector2(0.0f);
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
  }
  Vector3 low, high;
  mesh->Bounds(low, high);
  // DrawCamera sorts a blended mesh by the depth of this point, because a mesh's origin may lie
  // far from its visible body.
  entry.boundsCenter = (low + high) * 0.5f;

  glBindVertexArray(entry.vao);
  glBindBuffer(GL_ARRAY_BUFFER, entry.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
               GL_STATIC_DRAW);
  // The index buffer's binding is recorded in the vertex array, so it has to be bound while
  // entry.vao is, and must not be unbound before the array itself.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(entry.indexCount * sizeof(std::uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  // This records just that the instance attributes are on and advance per instance. Where they
  // read from is set by PointInstances before each draw.
  EnableInstanceAttributes();
  glBindVertexArray(0);
  ++frameStats.meshUploads;
  return &entry;
}

// Draws the whole frame into the framebuffer bound on entry and leaves that one bound. The steps
// build on each other: collecting fills the lists the merging and the shadow maps read, and both
// come before the frame's own clear because they, like the preloading, change GL state that is set
// afresh below.
void GlRenderer::Render(Engine& engine, const PixelRect& view, int drawableWidth, int drawableHeight) {
  frameStats = {};
  ++frameNumber;
  frameTime = engine.time().time;
  lastView = view;
  CollectScene(engine);
  UpdateStaticBatches();
  PrepareShadowMaps();
  // A first frame with nothing in the world goes straight to the window's framebuffer: on
  // a software driver the multisampled buffers and the resolve's program take longer than
  // everything else that frame draws, and the splash, the game's first frame, is a canvas
  // over a clear, with no edges to smooth. The smoothing is readied with the next frame.
  const bool worldEmpty = opaqueMeshes.empty() && blendMeshes.empty() && staticMembers.empty() && sprites.empty() &&
                          particleSystems.empty() && worldTexts.empty();
  BeginMultisample(engine.app().antiAliasing() && !(frameNumber == 1 && worldEmpty), drawableWidth, drawableHeight);
  // Before the frame is cleared: readying the programs draws out of sight there, into the
  // framebuffers the frame itself draws into (the driver readies a program anew for each).
  RunPreloads(engine);

  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, drawableWidth, drawableHeight);
  // This is 0 for a scene without cameras too. The next line asks about that before it indexes,
  // and the loop over the cameras then runs zero times, leaving a plain background under the
  // canvases.
  const size_t firstShown = FirstShownCamera();
  const Color background = cameras.empty() ? options.background : BackgroundOf(*cameras[firstShown], options.background);
  // A view over the whole drawable leaves no bars: one clear, where a software driver
  // writes every sample of a multisampled frame for each.
  const bool bars = view.x > 0 || view.y > 0 || view.x + view.width < drawableWidth || view.y + view.height < drawableHeight;
  const Color& first = bars ? options.bars : background;
  glClearColor(first.r, first.g, first.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // A minimised window has a view of no area. The frame is still resolved, so the window's
  // framebuffer is bound again when this returns.
  if (view.width <= 0 || view.height <= 0) {
    ResolveMultisample();
    return;
  }

  glEnable(GL_SCISSOR_TEST);
  // A clear obeys the scissor and ignores the viewport. Without the scissor the background clear
  // below would paint over the bars.
  glScissor(view.x, view.y, view.width, view.height);
  glViewport(view.x, view.y, view.width, view.height);
  if (bars) {
    glClearColor(background.r, background.g, background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0);
  if (!canvases.empty() || !worldTexts.empty()) {
    // World text is baked for the scale the canvases have (or would have) on this view.
    const float fitScale = std::min(static_cast<float>(view.width) / Canvas::kReferenceWidth,
                                    static_cast<float>(view.height) / Canvas::kReferenceHeight);
    const float fontScale = canvases.empty() ? fitScale : canvases.front()->scaleFactor();
    // Before any camera draws, those with a target texture included, because they show world text
    // from the same bakes.
    EnsureFont(engine, fontScale);
    PickWorldTextBakes(fontScale);
  }
  if (!targetCameras.empty()) {
    DrawTargets();
    // DrawTargets puts the framebuffer back but leaves the viewport and scissor at the last
    // target's size.
    glViewport(view.x, view.y, view.width, view.height);
    glScissor(view.x, view.y, view.width, view.height);
  }
  for (size_t i = firstShown; i < cameras.size(); ++i) {
    const Camera* camera = cameras[i];
    // The first shown camera is skipped, as its background was cleared above. A later one that
    // does not clear draws over the picture so far, with fresh depth from DrawCamera.
    if (i > firstShown && camera->clearsView) {
      const Color own = BackgroundOf(*camera, options.background);
      glClearColor(own.r, own.g, own.b, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    DrawCamera(*camera, true);
  }
  // Only the world is multisampled: the canvases go onto the resolved picture pixel for pixel,
  // as they were laid out (their text and sprites are smooth already).
  ResolveMultisample();
  // Resolving switches the scissor test off for its copy, and FlushUi depends on the test being on
  // to clip its runs.
  glEnable(GL_SCISSOR_TEST);
  glViewport(view.x, view.y, view.width, view.height);
  glScissor(view.x, view.y, view.width, view.height);
  DrawCanvases();

  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  ResolveMultisample();
  // Left to the end, so that no GL object named in this frame's batches is deleted before it is
  // drawn.
  FreeUnused();
}

// Decides where the world is drawn: into a multisampled framebuffer, which ResolveMultisample
// later copies to the window's, or straight into the framebuffer now bound. The buffers are kept
// between frames and made anew only when the drawable's size changes. screenFramebuffer is
// recorded in either case, since WarmUp needs it too.
void GlRenderer::BeginMultisample(bool wanted, int drawableWidth, int drawableHeight) {
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  screenFramebuffer = bound;
  resolving = false;
  drawnSamples = 1;
  // Once refused, smoothing is not tried again, because nothing here clears that flag. A driver
  // that cannot do it is asked once and not every frame.
  if (!wanted || multisample.refused || drawableWidth <= 0 || drawableHeight <= 0) {
    // Switched off: the memory a 4-sample frame holds is given back at once.
    if (!wanted) FreeMultisample();
    return;
  }
  if (!multisample.framebuffer || multisample.width != drawableWidth || multisample.height != drawableHeight) {
    FreeMultisample();
    GLint most = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    const int samples = std::clamp(static_cast<int>(most), 1, kMultisamples);
    // A driver whose limit is 1 has no multisampling to offer, and the frame goes straight to the
    // window.
    if (samples < 2) {
      multisample.refused = true;
      return;
    }
    // The resolve copies into the window's framebuffer, whose format an ES driver requires the
    // copy's source to match: with an alpha channel or without.
    GLint alphaBits = 8;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, options.gles ? GL_BACK : GL_BACK_LEFT,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    // A driver that rejects the query leaves an error behind. Reading it here clears it, and an
    // alpha channel is assumed.
    if (glGetError() != GL_NO_ERROR) alphaBits = 8;
    multisample.width = drawableWidth;
    multisample.height = drawableHeight;
    glGenRenderbuffers(1, &multisample.color);
    glBindRenderbuffer(GL_RENDERBUFFER, multisample.color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, drawableWidth,
                                     drawableHeight);
    glGenRenderbuffers(1, &multisample.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, multisample.depth);
    // The depth buffer takes the same sample count as the colour one; a framebuffer whose
    // attachments differ in samples is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, drawableWidth, drawableHeight);
    glGenFramebuffers(1, &multisample.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, multisample.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisample.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, multisample.depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFramebuffer));
    if (!complete) {
      std::fprintf(stderr, "lustrabee: no %d-sample framebuffer of %d x %d; drawing without anti-aliasing\n", samples,
                   drawableWidth, drawableHeight);
      FreeMultisample();
      multisample.refused = true;
      return;
    }
    multisample.samples = samples;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, multisample.framebuffer);
  GLint samples = 1;
  // A driver may give more samples than were asked for, so the count in use is read back from the
  // bound framebuffer.
  glGetIntegerv(GL_SAMPLES, &samples);
  drawnSamples = std::max(1, static_cast<int>(samples));
  resolving = true;
}

// Copies the smoothed world into the window's framebuffer and leaves that one bound with the
// scissor test off. The flag makes a further call in the same frame do nothing, so the copy cannot
// wipe canvases drawn since.
void GlRenderer::ResolveMultisample() {
  if (!resolving) return;
  resolving = false;
  const GLuint screen = static_cast<GLuint>(screenFramebuffer);
  // The scissor would clip the copy to the view and lose the bars round it.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample.framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screen);
  // Errors left by earlier calls are drained first, so that the test after the copy speaks of the
  // copy alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  // Both rectangles are the same, because a multisampled source may not be scaled while it is
  // resolved.
  glBlitFramebuffer(0, 0, multisample.width, multisample.height, 0, 0, multisample.width, multisample.height,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  const bool resolved = glGetError() == GL_NO_ERROR;
  glBindFramebuffer(GL_FRAMEBUFFER, screen);
  if (!resolved) {
    // The frame stays in the framebuffer no one shows; from the next frame on the window's
    // own is drawn into, so the player loses the smoothing, never the picture.
    std::fprintf(stderr, "lustrabee: the driver cannot resolve a multisampled frame; drawing without anti-aliasing\n");
    FreeMultisample();
    multisample.refused = true;
    drawnSamples = 1;
  }
}

// The sizes go back to zero together with the names, so the next wanted frame builds the buffers
// anew. The refused flag is left alone; callers set it after this.
void GlRenderer::FreeMultisample() {
  if (multisample.framebuffer) glDeleteFramebuffers(1, &multisample.framebuffer);
  if (multisample.color) glDeleteRenderbuffers(1, &multisample.color);
  if (multisample.depth) glDeleteRenderbuffers(1, &multisample.depth);
  multisample.framebuffer = multisample.color = multisample.depth = 0;
  multisample.width = multisample.height = multisample.samples = 0;
}

// Rebuilds the frame's lists from the live scene. They are cleared and not replaced, so they keep
// their memory. They hold plain pointers to components, which are good for this frame's drawing
// and must not be used after the scene has changed.
void GlRenderer::CollectScene(Engine& engine) {
  engine.RootObjects(roots);
  cameras.clear();
  targetCameras.clear();
  canvases.clear();
  opaqueMeshes.clear();
  blendMeshes.clear();
  sprites.clear();
  particleSystems.clear();
  worldTexts.clear();
  sceneLights.clear();
  sceneShadows.clear();
  staticMembers.clear();
  preloads.clear();
  for (GameObject* root : roots) Collect(*root, false, nullptr);

  // Lowest depth first; the main camera (the first tagged one, as Camera::Main finds it)
  // goes first among cameras of the same depth.
  const Camera* main = nullptr;
  // Looked for before sorting, so that the first tagged camera means the first in scene order.
  for (const Camera* camera : cameras)
    if (camera->gameObject().CompareTag("MainCamera")) {
      main = camera;
      break;
    }
  // With two cameras of depth 0 and the main one second, the main one moves to the front. Other
  // ties keep the order of the scene, as StableSort never swaps equals.
  StableSort(cameras, [main](const Camera* a, const Camera* b) {
    if (a->depth != b->depth) return a->depth < b->depth;
    return a == main && b != main;
  });
  StableSort(canvases, [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

namespace {

// The same arithmetic as Transform::localToWorldMatrix, one level at a time.
Matrix4 WorldMatrix(const Transform& transform, const Matrix4* parentWorld) {
  // Translation times rotation times scale, written out: the products' other terms are
  // exact zeros and ones, so these are the same numbers without two 4 x 4 products, which
  // thousands of glitter flakes made a good part of collecting a frame.
  Matrix4 local = glm::mat4_cast(transform.localRotation());
  const Vector3 scale = transform.localScale();
  // Scaling the three axis columns is what a product with a scale matrix on the right would do.
  // The fourth column then takes the position, which the object's own scale must not touch.
  local[0] *= scale.x;
  local[1] *= scale.y;
  local[2] *= scale.z;
  local[3] = Vector4(transform.localPosition(), 1.0f);
  return parentWorld ? *parentWorld * local : local;
}

}  // namespace

GlRenderer::DrawnKind GlRenderer::KindOf(const Component& component) {
  // A scene holds a few dozen component types and thousands of components (every glitter
  // flake): each type is told apart once, not by a chain of casts per component per frame.
  const std::type_info* type = &typeid(component);
  // Types that draw nothing are remembered as none, so a scene full of game scripts costs one
  // look-up per component and no casts after the first.
  if (const auto found = componentKinds.find(type); found != componentKinds.end()) return found->second;
  DrawnKind kind = DrawnKind::none;
  // The first match wins. The casts accept derived classes, so a subclass of a drawable type is
  // drawn as its base, and a class that fitted two of them would take the earlier.
  if (dynamic_cast<const MeshRenderer*>(&component)) kind = DrawnKind::mesh;
  else if (dynamic_cast<const SpriteRenderer*>(&component)) kind = DrawnKind::sprite;
  else if (dynamic_cast<const RenderPreload*>(&component)) kind = DrawnKind::preload;
  else if (dynamic_cast<const ParticleSystem*>(&component)) kind = DrawnKind::particles;
  else if (dynamic_cast<const Light*>(&component)) kind = DrawnKind::light;
  else if (dynamic_cast<const Text*>(&component)) kind = DrawnKind::text;
  else if (dynamic_cast<const Camera*>(&component)) kind = DrawnKind::camera;
  else if (dynamic_cast<const Canvas*>(&component)) kind = DrawnKind::canvas;
  else if (dynamic_cast<const BlobShadow*>(&component)) kind = DrawnKind::shadow;
  componentKinds.emplace(type, kind);
  return kind;
}

// Visits an object, then its children, and files what it finds in the frame's lists. An inactive
// or dying object hides its whole subtree. Once underCanvas is true it stays so for everything
// below, which leaves text there to CollectUi.
void GlRenderer::Collect(GameObject& object, bool underCanvas, const Matrix4* parentWorld) {
  if (!object.activeSelf() || !object.IsAlive() || object.IsDestroyPending()) return;
  // A disabled canvas still owns its labels: they are UI, not world text.
  if (!underCanvas)
    for (const auto& owned : object.Components())
      if (KindOf(*owned) == DrawnKind::canvas) underCanvas = true;
  // Handed down the hierarchy rather than walked up from every object; the UI needs none.
  Matrix4 world(1.0f);
  // Under a canvas the matrix stays the identity and is not used: a mesh or sprite found there
  // asks its transform for the full matrix instead.
  if (!underCanvas) world = WorldMatrix(object.transform(), parentWorld);
  for (const auto& owned : object.Components()) {
    Component* component = owned.get();
    const DrawnKind kind = KindOf(*component);
    if (kind == DrawnKind::none || !Alive(*component)) continue;
    switch (kind) {
      case DrawnKind::none: break;
      case DrawnKind::mesh:
        CollectMesh(static_cast<const MeshRenderer&>(*component),
                    underCanvas ? object.transform().localToWorldMatrix() : world, object.layer(), object.engine().log());
        break;
      case DrawnKind::sprite: {
        auto* sprite = static_cast<SpriteRenderer*>(component);
        if (sprite->sprite && sprite->sprite->texture)
          sprites.push_back({sprite, underCanvas ? object.transform().localToWorldMatrix() : world, object.layer()});
        break;
      }
      case DrawnKind::preload: preloads.push_back(static_cast<RenderPreload*>(component)); break;
      case DrawnKind::particles: {
        auto* system = static_cast<ParticleSystem*>(component);
        // A system that has not been played has no burst to show, so it costs nothing further this
        // frame.
        if (system->playCount() > 0) particleSystems.push_back(system);
        break;
      }
      case DrawnKind::light:
        sceneLights.push_back({static_cast<Light*>(component), object.transform().position(),
                               object.transform().forward(), object.layer()});
        break;
      case DrawnKind::text: {
        auto* text = static_cast<Text*>(component);
        if (underCanvas || text->text.empty()) break;
        // The extra scale turns font units into world units, so layout results can be used as
        // local coordinates. The label's own font size is the starting value for choosing a bake,
        // until PickWorldTextBakes replaces it by the size seen.
        WorldTextItem item{text, glm::scale(world, Vector3(Text::kWorldUnitsPerFontUnit)), Vector2(0.0f),
                           Vector2(0.0f), false, text->fontSize, object.layer()};
        if (const RectTransform* rect = object.GetComponent<RectTransform>()) {
          item.boxSize = rect->sizeDelta;
          // The box is laid round the pivot: 200 x 50 with the pivot in the middle starts at
          // (-100, -25). Text without a rectangle has an empty box at the origin and does not
          // wrap.
          item.boxMin = -rect->sizeDelta * rect->pivot;
          item.wrap = true;
        }
        worldTexts.push_back(item);
        break;
      }
      case DrawnKind::camera: {
        auto* camera = static_cast<Camera*>(component);
        // A camera with a target does not take part in the window's frame. It waits in its own
        // list and draws only while a render is pending.
        if (camera->targetTexture)
          targetCameras.push_back(camera);
        else
          cameras.push_back(camera);
        break;
      }
      case DrawnKind::shadow: CollectShadow(*static_cast<BlobShadow*>(component), object); break;
      case DrawnKind::canvas: {
        // Only the outermost canvas is drawn on its own; a nested one is part of it.
        const Transform* parent = object.transform().parent();
        if (!parent || !parent->gameObject().GetComponentInParent<Canvas>())
          canvases.push_back(static_cast<Canvas*>(component));
        break;
      }
    }
  }
  const Transform& transform = object.transform();
  for (int i = 0; i < transform.childCount(); ++i)
    Collect(transform.GetChild(i)->gameObject(), underCanvas, underCanvas ? nullptr : &world);
}

// Draws what one camera sees into the bound framebuffer, within the current viewport. Opaque
// meshes come first and write depth; what blends follows from back to front, tested against that
// depth without adding to it. clearDepth is false for a target camera, whose depth has just been
// cleared.
void GlRenderer::DrawCamera(const Camera& camera, bool clearDepth) {
  if (clearDepth) glClear(GL_DEPTH_BUFFER_BIT);
  const Matrix4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
  const Transform& eyeTransform = camera.transform();
  const Vector3 eye = eyeTransform.position();
  const Vector3 forward = eyeTransform.forward();

  glEnable(GL_DEPTH_TEST);
  // Less or equal, so that of two surfaces at the same depth the one drawn later wins. BatchOpaque
  // puts the static scenery first on the strength of this.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // These three keep their order: the lights gathered here are what SetUpLighting uploads, and it
  // also puts the lit program in use, which SetUpShadows needs for its own uniforms.
  GatherLights(camera);
  SetUpLighting(viewProjection, eye);
  SetUpShadows(camera);
  BatchOpaque(camera);
  // Marks where the opaque batches end. BatchBlended adds to the same list, and those later ones
  // are drawn through blendItems.
  const size_t opaqueBatches = meshBatches.size();

  // Everything that blends, from the back to the front.
  blendItems.clear();
  for (size_t i = 0; i < blendMeshes.size(); ++i) {
    if (!camera.Draws(blendMeshes[i].layer)) continue;
    const Vector3 center(blendMeshes[i].model * Vector4(blendMeshes[i].mesh->boundsCenter, 1.0f));
    // Depth is measured along the view direction and not as the distance to the eye, so objects
    // side by side on a plane facing the camera sort as equals and keep scene order.
    blendItems.push_back({BlendItem::Kind::mesh, 0, glm::dot(center - eye, forward), static_cast<int>(i)});
  }
  for (size_t i = 0; i < sprites.size(); ++i) {
    if (!camera.Draws(sprites[i].layer)) continue;
    const Vector3 center(sprites[i].model[3]);
    // Sprites alone bring a sorting order; meshes, particles and text count as 0. A sprite of
    // order 1 is therefore drawn after them even when it lies further away, and one of order -1
    // before them.
    blendItems.push_back({BlendItem::Kind::sprite, sprites[i].renderer->sortingOrder, glm::dot(center - eye, forward),
                          static_cast<int>(i)});
  }
  for (size_t i = 0; i < particleSystems.size(); ++i) {
    if (!camera.Draws(particleSystems[i]->gameObject().layer())) continue;
    // A burst is sorted as a whole by the point it left from, not particle by particle. Asking
    // here also fixes a newly played burst's origin before it is drawn.
    const Vector3 center = BurstFor(*particleSystems[i]).origin;
    blendItems.push_back({BlendItem::Kind::particles, 0, glm::dot(center - eye, forward), static_cast<int>(i)});
  }
  if (bakes[0].font)
    for (size_t i = 0; i < worldTexts.size(); ++i) {
      if (!camera.Draws(worldTexts[i].layer)) continue;
      const Vector3 center(worldTexts[i].model[3]);
      blendItems.push_back({BlendItem::Kind::text, 0, glm::dot(center - eye, forward), static_cast<int>(i)});
    }
  StableSort(blendItems, [](const BlendItem& a, const BlendItem& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    return a.depth > b.depth;
  });
  BatchBlended();
  // One upload serves both kinds of mesh, so both lists have to be complete before the first draw.
  // The batches refer to instances by their place in this buffer.
  UploadInstances();
  for (size_t i = 0; i < opaqueBatches; ++i) DrawBatch(meshBatches[i]);
  if (blendItems.empty()) return;

  glEnable(GL_BLEND);
  // Colours mix by the source's alpha, while alpha itself builds up: half over half leaves 0.5 +
  // 0.5 * 0.5 = 0.75. A target texture thus ends with usable coverage where things were drawn over
  // a transparent ground.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  const Vector3 right = eyeTransform.right(), up = eyeTransform.up();
  textVertices.clear();  // labels gather here until something else is drawn
  for (const BlendItem& item : blendItems) {
    if (item.kind == BlendItem::Kind::text) {
      AddWorldText(worldTexts[static_cast<size_t>(item.index)]);
      continue;
    }
    // Labels gathered so far come before this item in the order, so they must reach the picture
    // first. Labels that follow each other directly share one draw.
    FlushWorldText(viewProjection);
    switch (item.kind) {
      case BlendItem::Kind::mesh:
        // A batch of -1 marks a mesh that joined the batch of the item before it and has already
        // been drawn with that one.
        if (item.batch >= 0) DrawBatch(meshBatches[static_cast<size_t>(item.batch)]);
        break;
      case BlendItem::Kind::sprite: DrawSprite(sprites[static_cast<size_t>(item.index)], viewProjection); break;
      case BlendItem::Kind::particles:
        DrawParticles(*particleSystems[static_cast<size_t>(item.index)], viewProjection, right, up, frameTime);
        break;
      case BlendItem::Kind::text: break;
    }
  }
  FlushWorldText(viewProjection);
  // The next camera's depth clear works only while depth writes are on.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Answers the cameras that have asked for a picture: each is drawn into an offscreen target and
// read back into its texture's pixels, after which the request is marked done. The framebuffer
// bound on entry, which may be the multisampled one, is bound again at the end.
void GlRenderer::DrawTargets() {
  const auto started = std::chrono::steady_clock::now();
  GLint screenFramebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFramebuffer);
  for (Camera* camera : targetCameras) {
    if (!camera->renderPending()) continue;
    Texture& texture = *camera->targetTexture;
    if (texture.width <= 0 || texture.height <= 0) {
      camera->MarkRendered();  // nothing to draw into: the ask is answered with nothing
      continue;
    }
    const RenderTarget& target = RenderTargetFor(camera->targetTexture);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    glScissor(0, 0, target.width, target.height);
    const Color& background = camera->backgroundColor;
    // The background's own alpha is used here, where a clear for the window takes 1, so a picture
    // can keep a transparent ground.
    glClearColor(background.r, background.g, background.b, background.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawCamera(*camera, false);
    texture.pixels.resize(static_cast<size_t>(target.width) * static_cast<size_t>(target.height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // This waits until the GPU has finished the picture. The wait is part of targetMilliseconds.
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, texture.pixels.data());
    // The target's colour texture is not the one that materials and images sample. Raising the
    // version makes TextureFor upload these pixels into that other copy the next time the picture
    // is used.
    ++texture.version;
    camera->MarkRendered();
    ++frameStats.targetRenders;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFramebuffer));
  frameStats.targetMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// Finds or makes the offscreen buffers for a texture, and makes them anew when its size changes or
// its address has gone to another texture. Making one leaves its framebuffer bound, so callers
// bind what they want afterwards.
GlRenderer::RenderTarget& GlRenderer::RenderTargetFor(const std::shared_ptr<Texture>& texture) {
  RenderTarget& target = renderTargets[texture.get()];
  const bool stale = target.source.expired() || target.source.lock().get() != texture.get();
  if (!stale && target.framebuffer && target.width == texture->width && target.height == texture->height)
    return target;
  // For a fresh entry the names are zero and this frees nothing; for a resized one it gives the
  // old buffers back before new names replace them.
  FreeRenderTarget(target);
  ++frameStats.targetsMade;
  target.source = texture;
  target.width = texture->width;
  target.height = texture->height;
  glGenTextures(1, &target.color);
  glBindTexture(GL_TEXTURE_2D, target.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target.width, target.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenRenderbuffers(1, &target.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, target.width, target.height);
  glGenFramebuffers(1, &target.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
  // Both attachments are formats every GL 3.3 and ES 3.0 driver renders to; anything else
  // is a broken driver, and the camera's picture stays what its owner drew.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    std::fprintf(stderr, "lustrabee: a render target of %d x %d is not complete\n", target.width, target.height);
  return target;
}

void GlRenderer::FreeRenderTarget(RenderTarget& target) {
  if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
  if (target.depth) glDeleteRenderbuffers(1, &target.depth);
  if (target.color) glDeleteTextures(1, &target.color);
  target.framebuffer = target.depth = target.color = 0;
}

// Fills the lights for one camera, leaving out those on layers it does not draw. The first
// directional light in scene order becomes the key and further ones have no effect; point lights
// count up to kMaxPointLights. BuildShadowMap uses the same member, so each camera gathers again
// before it draws.
void GlRenderer::GatherLights(const Camera& camera) {
  lights = {};
  for (const LightItem& item : sceneLights) {
    if (!camera.Draws(item.layer)) continue;
    const Light& light = *item.light;
    if (light.kind == Light::Kind::directional) {
      if (!lights.hasKey) {
        lights.hasKey = true;
        lights.keyDirection = glm::normalize(item.forward);
        lights.keyColor = Rgb(light.color, light.intensity);
      }
    } else if (lights.pointCount < kMaxPointLights) {
      // The range travels in the fourth component; the shader fades the light to nothing at that
      // distance.
      lights.pointPositionRange[lights.pointCount] = Vector4(item.position, light.range);
      lights.pointColor[lights.pointCount] = Rgb(light.color, light.intensity);
      ++lights.pointCount;
    }
  }
}

void GlRenderer::SetUpLighting(const Matrix4& viewProjection, const Vector3& eye) {
  glUseProgram(litProgram);
  glUniformMatrix4fv(litLoc.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3fv(litLoc.eye, 1, glm::value_ptr(eye));
  const Vector3 ambient = Rgb(options.ambient);
  glUniform3fv(litLoc.ambient, 1, glm::value_ptr(ambient));
  glUniform1i(litLoc.keyOn, lights.hasKey ? 1 : 0);
  glUniform3fv(litLoc.keyDirection, 1, glm::value_ptr(lights.keyDirection));
  glUniform3fv(litLoc.keyColor, 1, glm::value_ptr(lights.keyColor));
  glUniform1i(litLoc.pointCount, lights.pointCount);
  // The full arrays are sent whatever the count. Places past the count hold the values from the
  // reset in GatherLights, and the shader does not read them.
  glUniform4fv(litLoc.pointPositionRange, kMaxPointLights, glm::value_ptr(lights.pointPositionRange[0]));
  glUniform3fv(litLoc.pointColor, kMaxPointLights, glm::value_ptr(lights.pointColor[0]));
  glUniform1i(litLoc.texture, 0);
}

// Turns a shadow component into world measures. A radius of 0.5 under a parent scaled by 2 becomes
// 1, as the lengths of the matrix's x and z columns carry the scale. Shadows with no size,
// darkness or reach are dropped here, which keeps the later divisions by radius and reach away
// from zero.
void GlRenderer::CollectShadow(const BlobShadow& shadow, const GameObject& object) {
  const Matrix4 model = object.transform().localToWorldMatrix();
  const float scaleX = glm::length(Vector3(model[0])), scaleZ = glm::length(Vector3(model[2]));
  const float radiusX = shadow.radiusX * scaleX, radiusZ = shadow.radiusZ * scaleZ;
  if (radiusX <= 0 || radiusZ <= 0 || shadow.opacity <= 0 || shadow.reach <= 0) return;
  // The first vector holds the centre and the x radius; the second the z radius, opacity, reach
  // and softness, in the order BuildShadowMap reads them. Without a ground of its own a caster
  // rests at its own height: its drop is 0 and its shadow has full strength.
  sceneShadows.push_back({Vector4(Vector3(model[3]), radiusX),
                          Vector4(radiusZ, std::min(shadow.opacity, 1.0f), shadow.reach, std::clamp(shadow.softness, 0.01f, 1.0f)),
                          std::clamp(shadow.hole, 0.0f, 0.95f), shadow.ground.value_or(model[3].y), object.layer()});
}

size_t GlRenderer::FirstShownCamera() const {
  // A later camera that clears the view hides whatever those before it would draw.
  size_t first = 0;
  // Starts at the second camera, as the first is shown over a cleared view in any case. Of four
  // cameras where the first and third clear, the answer is 2, and the first two are not drawn at
  // all.
  for (size_t i = 1; i < cameras.size(); ++i)
    if (cameras[i]->clearsView) first = i;
  return first;
}

// Grows the list until the index exists. A new map's contents are undefined, but its record of
// drawn vertices is empty, so BuildShadowMap finds a difference and draws it before a camera uses
// it.
GlRenderer::ShadowMap& GlRenderer::ShadowMapAt(size_t index) {
  while (shadowMaps.size() <= index) {
    ShadowMap& map = shadowMaps.emplace_back();
    glGenTextures(1, &map.texture);
    glBindTexture(GL_TEXTURE_2D, map.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kShadowMapSize, kShadowMapSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Points off the map read its outermost texels. BuildShadowMap leaves those open, so surfaces
    // beyond the shadows stay lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGenFramebuffers(1, &map.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, map.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, map.texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      std::fprintf(stderr, "lustrabee: the shadow map's framebuffer is not complete\n");
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  }
  return shadowMaps[index];
}

// Gives each camera that will draw this frame a map of its own, since cameras may see different
// layers and lights. A camera without shadows takes no map, and the next one tries the same slot.
void GlRenderer::PrepareShadowMaps() {
  // Cleared first, so that SetUpShadows cannot match a camera with a map left from an earlier
  // frame.
  for (ShadowMap& map : shadowMaps) map.camera = nullptr;
  if (sceneShadows.empty()) return;
  size_t used = 0;
  const auto prepare = [&](const Camera& camera) {
    if (BuildShadowMap(camera, ShadowMapAt(used))) ++used;
  };
  for (size_t i = FirstShownCamera(); i < cameras.size(); ++i) prepare(*cameras[i]);
  for (const Camera* camera : targetCameras)
    if (camera->renderPending()) prepare(*camera);
}

// Lays out every caster this camera draws on one horizontal plane, fits the map's area round them
// and redraws the map if anything moved. Returns false when no shadow is left to show; the map
// then belongs to no camera.
bool GlRenderer::BuildShadowMap(const Camera& camera, ShadowMap& map) {
  GatherLights(camera);
  Vector3 direction(0, -1, 0);
  // A key direction with y = -0.2 is too flat and the shadows fall straight down. The limit also
  // keeps direction.y well away from zero, by which both this method and the shader divide.
  if (lights.hasKey && lights.keyDirection.y < kShadowSteepest) direction = lights.keyDirection;
  // Each caster as it lands on the map's plane: its centre there, its reach on the plane, and
  // what its drop to its ground makes of its edge and its darkness.
  struct Caster {
    Vector2 centre, half, radii;
    float blur, hole, strength, height;
    bool hovers = false;
  };
  Caster casters[kMaxShadows];
  int count = 0, taken = 0;
  float planeY = 0, lowest = 0, highest = 0;
  for (const ShadowItem& item : sceneShadows) {
    if (taken == kMaxShadows) break;
    if (!camera.Draws(item.layer)) continue;
    // Counted before the test of its reach, so a caster lifted out of reach still holds one of the
    // kMaxShadows places. Which casters are considered does not change as one of them rises.
    ++taken;
    const float radiusX = item.disc.w, radiusZ = item.shape.x, reach = item.shape.z;
    const float height = item.disc.y, drop = std::max(height - item.ground, 0.0f);
    if (drop >= reach) continue;
    // The first caster kept sets the plane's height. The others are slid along the light onto the
    // same plane, whatever ground they have.
    if (count == 0) planeY = lowest = highest = item.ground;
    lowest = std::min({lowest, item.ground, height});
    highest = std::max(highest, height);
    Caster& caster = casters[count++];
    // With a reach of 1 and a drop of 0.25 the fade is 0.75, and the strength is 0.5625 of the
    // opacity. With a smaller radius of 0.5 the same drop adds 0.25 * 0.5 / 0.5 = 0.25 to the
    // blur: a rising object's shadow grows paler and softer.
    const float fade = 1 - drop / reach;
    caster.strength = item.shape.y * fade * fade;
    caster.blur = item.shape.w + drop * kShadowSpread / std::max(std::min(radiusX, radiusZ), 0.001f);
    caster.hole = item.hole;
    caster.height = height;
    caster.radii = Vector2(radiusX, radiusZ);
    // The quad has to cover the blurred edge as well, which ends at 1 + blur radii from the
    // centre.
    caster.half = caster.radii * (1 + caster.blur);
    caster.centre = Vector2(item.disc.x, item.disc.z);  // moved onto the plane below
  }
  if (count == 0) return false;
  Vector2 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
  for (int i = 0; i < count; ++i) {
    Caster& caster = casters[i];
    // Slides the centre along the light to the plane. With a direction of (0.6, -0.8, 0) and a
    // caster 0.8 above the plane, the quotient is -1 and the shadow lands 0.6 further along x.
    // ShadowLight moves each lit point by the same rule, so the two agree.
    caster.centre -= Vector2(direction.x, direction.z) * ((caster.height - planeY) / direction.y);
    low = glm::min(low, caster.centre - caster.half);
    high = glm::max(high, caster.centre + caster.half);
  }
  // A caster over a lower one whose shadow it meets hovers: its own layer, so the lower
  // one's surfaces take its shadow and not their own.
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < count && !casters[i].hovers; ++j) {
      const Caster &a = casters[i], &b = casters[j];
      // The shadows' bounding boxes on the plane are compared, not their round outlines, so two
      // that touch only at the boxes' corners count as meeting.
      const bool meet = glm::all(glm::lessThan(glm::abs(a.centre - b.centre), a.half + b.half));
      casters[i].hovers = meet && b.height < a.height - kShadowLayerGap;
    }
  // A ring of texels round the edge stays open: the look-up clamps to it off the map.
  const Vector2 margin = (high - low) * (2.0f / kShadowMapSize) + Vector2(0.001f);
  low -= margin;
  high += margin;
  const Vector2 size = high - low;
  // When all heights are equal the span would be 0; the floor of 0.001 keeps the division below
  // finite.
  const float span = std::max(highest - lowest, 0.001f) * kShadowHeightRoom;
  map.camera = &camera;
  map.direction = direction;
  // Corner and reciprocal size, as uShadowArea expects them, so the shader finds its place in the
  // map with a subtraction and a product.
  map.area = Vector4(low.x, low.y, 1 / size.x, 1 / size.y);
  map.plane = Vector3(planeY, lowest, 1 / span);

  shadowVertices.clear();
  size_t lowCount = 0;
  // The resting casters are written first and the hovering ones after them. lowCount marks the
  // border, by which DrawShadowMap splits its draws.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < count; ++i) {
      const Caster& caster = casters[i];
      if (caster.hovers != (pass == 1)) continue;
      // Rounded up: a surface as high as its caster stays under it, as at contact.
      const float height = std::ceil((caster.height - lowest) / span * 255) / 255;
      const auto corner = [&](float sx, float sz) {
        const Vector2 at = caster.centre + caster.half * Vector2(sx, sz);
        // Measured in the caster's radii, so an ellipse becomes a circle for the shader and the
        // corners lie at 1 + blur.
        const Vector2 offset = (at - caster.centre) / caster.radii;
        const Vector2 onMap = (at - low) / size * 2.0f - Vector2(1.0f);
        shadowVertices.push_back({onMap.x, onMap.y, offset.x, offset.y, caster.blur, caster.hole, caster.strength,
                                  std::min(height, 1.0f)});
      };
      corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, -1), corner(1, 1), corner(-1, 1);
      if (pass == 0) lowCount = shadowVertices.size();
    }
  // Shadows that lie still keep last frame's map: drawing one costs a software driver a
  // frame's worth of handing work to its threads, on the main thread.
  if (map.drawn != shadowVertices || map.drawnLow != lowCount) {
    DrawShadowMap(map, lowCount);
    ++frameStats.shadowMapDraws;
    map.drawn = shadowVertices;
    map.drawnLow = lowCount;
  }
  return true;
}

// Draws shadowVertices into the map, the first lowCount as the resting layer and the rest as the
// hovering one. The framebuffer is restored, but the viewport stays at the map's size and the
// scissor and depth tests stay off, so callers set those before they draw anything else.
void GlRenderer::DrawShadowMap(const ShadowMap& map, size_t lowCount) {
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_FRAMEBUFFER, map.framebuffer);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  // Open: all light in both layers, no caster's height.
  glClearColor(1, 0, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(shadowMapProgram);
  glBindVertexArray(shadowVao);
  glBindBuffer(GL_ARRAY_BUFFER, shadowVbo);
  const size_t bytes = shadowVertices.size() * sizeof(ShadowVertex);
  if (bytes > shadowVboCapacity) {
    // Grown to at least twice the old size, so a slowly growing scene does not ask for new storage
    // every frame.
    shadowVboCapacity = std::max(bytes, shadowVboCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowVboCapacity), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), shadowVertices.data());
  glEnable(GL_BLEND);
  const auto draw = [this](size_t first, size_t count) {
    if (count == 0) return;
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    ++frameStats.drawCalls;
  };
  // What rests low: the light left multiplies into red, the highest caster stays in alpha.
  glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
  // These factors leave what is there times what comes in: shadows letting through 0.5 and 0.8
  // leave 0.4 where they overlap, in any order. GL_MAX, used for alpha, ignores its factors and
  // keeps the greater height.
  glBlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ONE, GL_ONE);
  draw(0, lowCount);
  // What hovers: its light into blue, then its highest caster into green.
  const size_t hovering = shadowVertices.size() - lowCount;
  // Blue must multiply while green takes the maximum, and GL has one blend equation for the three
  // colour channels together. The hovering quads are therefore drawn twice under different masks.
  glColorMask(GL_FALSE, GL_FALSE, GL_TRUE, GL_FALSE);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ZERO, GL_SRC_COLOR);
  draw(lowCount, hovering);
  glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
  glBlendEquation(GL_MAX);
  draw(lowCount, hovering);
  // The masks must be opened again, as they limit clears as well as draws.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlendEquation(GL_FUNC_ADD);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

// Points the lit program, which must be in use, at this camera's map, or switches shadows off when
// it has none.
void GlRenderer::SetUpShadows(const Camera& camera) {
  const ShadowMap* own = nullptr;
  for (const ShadowMap& map : shadowMaps)
    if (map.camera == &camera) own = &map;
  glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
  // Some valid map is bound even when shadows are off, because the program has a sampler on this
  // unit either way.
  glBindTexture(GL_TEXTURE_2D, own ? own->texture : shadowMaps.front().texture);
  // The other texture binds in the frame go to whichever unit is active and rely on that being
  // unit 0.
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(litLoc.shadowOn, own ? 1 : 0);
  if (!own) return;
  glUniform4fv(litLoc.shadowArea, 1, glm::value_ptr(own->area));
  glUniform3fv(litLoc.shadowPlane, 1, glm::value_ptr(own->plane));
  glUniform3fv(litLoc.shadowDirection, 1, glm::value_ptr(own->direction));
}

// Draws loose world-space triangles with one texture, in one call. Depth and blending are the
// caller's, and the vertices are copied into a shared buffer, so the list can be reused as soon as
// this returns.
void GlRenderer::DrawWorldVertices(const std::vector<WorldVertex>& vertices, unsigned texture,
                                   const Matrix4& viewProjection) {
  if (vertices.empty()) return;
  glUseProgram(unlitProgram);
  glUniformMatrix4fv(unlitLoc.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform1i(unlitLoc.texture, 0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(worldVao);
  glBindBuffer(GL_ARRAY_BUFFER, worldVbo);
  const size_t bytes = vertices.size() * sizeof(WorldVertex);
  // With room for 1000 bytes, a need of 1200 makes a store of 2000 and a need of 5000 one of 5000.
  // A smaller need keeps the store it has.
  if (bytes > worldVboCapacity) {
    worldVboCapacity = std::max(bytes, worldVboCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(worldVboCapacity), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  ++frameStats.drawCalls;
  ++frameStats.worldDrawCalls;
}

// Draws one quad centred on the object's origin. Each sprite is its own draw call, since sprites
// are not gathered as labels are. The list collected them with a non-null sprite and texture,
// which is relied on here.
void GlRenderer::DrawSprite(const SpriteItem& item, const Matrix4& viewProjection) {
  const SpriteRenderer& renderer = *item.renderer;
  const Texture& texture = *renderer.sprite->texture;
  // A scale of zero or less falls back to 100 pixels per unit: a picture 256 pixels wide is then
  // 2.56 units wide, 1.28 to either side.
  const float ppu = renderer.pixelsPerUnit > 0 ? renderer.pixelsPerUnit : 100;
  const float halfW = static_cast<float>(texture.width) / ppu * 0.5f;
  const float halfH = static_cast<float>(texture.height) / ppu * 0.5f;
  const Color32 c = ToColor32(renderer.color);
  const auto corner = [&](float x, float y, float u, float v) {
    const Vector4 p = item.model * Vector4(x, y, 0, 1);
    return WorldVertex{p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a};
  };
  const WorldVertex a = corner(-halfW, -halfH, 0, 0), b = corner(halfW, -halfH, 1, 0), d = corner(halfW, halfH, 1, 1),
                    e = corner(-halfW, halfH, 0, 1);
  worldVertices.clear();
  worldVertices.insert(worldVertices.end(), {a, b, d, d, e, a});
  DrawWorldVertices(worldVertices, TextureFor(renderer.sprite->texture, false), viewProjection);
}

// Gives the directions of a system's latest burst, choosing them once per Play. DrawCamera asks
// when sorting and DrawParticles asks when drawing, and both get the same burst. The frame number
// noted here keeps it from being forgotten in FreeUnused.
GlRenderer::Burst& GlRenderer::BurstFor(const ParticleSystem& system) {
  Burst& burst = bursts[&system];
  burst.lastFrame = frameNumber;
  if (burst.playCount == system.playCount() && burst.playedAt == system.lastPlayTime()) return burst;
  // A new Play: the burst leaves from where the emitter is now, as it is aimed now.
  burst.playCount = system.playCount();
  burst.playedAt = system.lastPlayTime();
  const Transform& transform = system.transform();
  burst.origin = transform.position();
  const Quaternion aim = transform.rotation();
  // The seed is built from the play count, the time and the place, not from a clock, so replaying
  // the same moment gives the same spray.
  std::uint64_t seed = 0xC0FFEEull;
  seed = Mix(seed, static_cast<std::uint64_t>(burst.playCount));
  seed = Mix(seed, Bits(burst.playedAt));
  // The x bits are shifted into the upper half and y fills the lower one, so both coordinates go
  // in with one step.
  seed = Mix(seed, Bits(burst.origin.x) << 32 | Bits(burst.origin.y));
  seed = Mix(seed, Bits(burst.origin.z));
  BurstRandom random(seed);
  const int count = std::max(0, system.burstCount);
  burst.velocities.resize(static_cast<size_t>(count));
  const float cosCone = std::cos(std::clamp(system.coneAngle, 0.0f, 180.0f) * kDeg2Rad);
  for (Vector3& velocity : burst.velocities) {
    // Uniform over the spherical cap around the up axis.
    const float cosTheta = 1 - random.Next01() * (1 - cosCone);
    const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    const float phi = random.Next01() * 2 * std::numbers::pi_v<float>;
    const Vector3 local(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
    // The cap was made round the local y axis; the emitter's rotation at the moment of Play turns
    // it. A later turn of the emitter does not bend particles already flying.
    velocity = aim * local * system.startSpeed;
  }
  return burst;
}

// Places every particle from the burst's age alone, with no state carried from frame to frame, so
// a skipped or repeated frame cannot make it drift. Colour and size run in a straight line from
// their start to their end values over the lifetime.
void GlRenderer::DrawParticles(const ParticleSystem& system, const Matrix4& viewProjection, const Vector3& right,
                               const Vector3& up, double now) {
  const Burst& burst = BurstFor(system);
  const float age = static_cast<float>(now - burst.playedAt);
  if (age < 0 || system.lifetime <= 0 || age > system.lifetime) return;
  const float life = age / system.lifetime;
  const Color color{
      Lerp(system.startColor.r, system.endColor.r, life), Lerp(system.startColor.g, system.endColor.g, life),
      Lerp(system.startColor.b, system.endColor.b, life), Lerp(system.startColor.a, system.endColor.a, life)};
  const Color32 c = ToColor32(color);
  if (c.a == 0) return;
  const float half = Lerp(system.startSize, system.endSize, life) * 0.5f;
  // The distance fallen after a time t is half of gravity times t squared: with a gravity of 10
  // and an age of 0.5 it is 1.25 units.
  const Vector3 fall(0, -0.5f * system.gravity * age * age, 0);
  // The camera's own right and up span the quads, so they face the viewer squarely whatever the
  // emitter's rotation.
  const Vector3 r = right * half, u = up * half;
  worldVertices.clear();
  for (const Vector3& velocity : burst.velocities) {
    const Vector3 p = burst.origin + velocity * age + fall;
    const auto vertex = [&](const Vector3& q, float s, float t) {
      return WorldVertex{q.x, q.y, q.z, s, t, c.r, c.g, c.b, c.a};
    };
    const WorldVertex a = vertex(p - r - u, 0, 0), b = vertex(p + r - u, 1, 0), d = vertex(p + r + u, 1, 1),
                      e = vertex(p - r + u, 0, 1);
    worldVertices.insert(worldVertices.end(), {a, b, d, d, e, a});
  }
  frameStats.particles += static_cast<int>(burst.velocities.size());
  const unsigned texture =
      system.sprite && system.sprite->texture ? TextureFor(system.sprite->texture, false) : dotTexture;
  DrawWorldVertices(worldVertices, texture, viewProjection);
}

// Works out for each world label the font size that would look as tall on a canvas, and stores it
// in pickSize for BakeFor. One camera decides for the whole frame, so a label keeps a single
// layout even when several cameras draw it.
void GlRenderer::PickWorldTextBakes(float fontScale) {
  if (worldTexts.empty() || cameras.empty() || fontScale <= 0) return;
  // The main camera, as Camera::Main finds it, else the first to draw.
  const Camera* viewer = cameras.front();
  for (const Camera* camera : cameras)
    if (camera->gameObject().CompareTag("MainCamera")) {
      viewer = camera;
      break;
    }
  const Transform& eye = viewer->transform();
  const float viewHeight = static_cast<float>(lastView.height);
  for (WorldTextItem& item : worldTexts) {
    const float line = item.text->fontSize * glm::length(Vector3(item.model[1]));  // world units
    float seen = 0;  // the share of the view's height the line covers
    if (viewer->orthographic) {
      // orthographicSize is half of the visible height, hence the 2.
      seen = line / (2 * viewer->orthographicSize);
    } else {
      const float depth = glm::dot(Vector3(item.model[3]) - eye.position(), eye.forward());
      // A label behind the viewer has no size on the screen and keeps its own font size as the
      // measure.
      if (depth <= 0) continue;
      seen = line / (2 * depth * std::tan(glm::radians(viewer->fieldOfView) * 0.5f));
    }
    if (std::isfinite(seen) && seen > 0) item.pickSize = seen * viewHeight / fontScale;
  }
}

// Appends a label's quads to textVertices, already in world space, and draws nothing itself.
// FlushWorldText has to follow before anything that must lie on top.
void GlRenderer::AddWorldText(const WorldTextItem& item) {
  const Text& text = *item.text;
  const Color32 c = ToColor32(text.color);
  if (c.a == 0) return;
  const CachedText& layout = LayoutFor(text, Rect{item.boxMin, item.boxSize}, item.wrap, item.pickSize);
  for (size_t i = 0; i < layout.quads.size(); ++i) {
    const Vector4& q = layout.quads[i];
    const Vector4& uv = layout.uvs[i];
    const auto corner = [&](float x, float y, float u, float v) {
      const Vector4 p = item.model * Vector4(x, y, 0, 1);
      return WorldVertex{p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a};
    };
    const WorldVertex a = corner(q.x, q.y, uv.x, uv.y), b = corner(q.z, q.y, uv.z, uv.y),
                      d = corner(q.z, q.w, uv.z, uv.w), e = corner(q.x, q.w, uv.x, uv.w);
    textVertices.insert(textVertices.end(), {a, b, d, d, e, a});
  }
}

// Draws the waiting labels in one call and empties the list, so a second flush in a row costs
// nothing.
void GlRenderer::FlushWorldText(const Matrix4& viewProjection) {
  if (textVertices.empty()) return;
  DrawWorldVertices(textVertices, fontTexture, viewProjection);
  textVertices.clear();
}

namespace {

// A whole number of pixels from 12 to 320. Size 64 at a scale of 1.5 bakes at 96, and size 160 at
// 2.5 is held to 320. Both the early bake and EnsureFont go through here, so equal inputs give
// exactly equal heights to compare.
float BakeHeightFor(float size, float scale) { return std::clamp(std::round(size * scale), 12.0f, 320.0f); }

}  // namespace

// Starts the bakes in the background and returns at once. The result holds a future from
// std::async, whose destructor waits for the work, so dropping it unused still takes the time of
// the bake.
GlRenderer::FontBakedAhead GlRenderer::BakeFontAhead(float scale) {
  FontBakedAhead ahead;
  ahead.scale = scale;
  ahead.fonts = std::async(std::launch::async, [scale] {
    std::array<std::unique_ptr<Font>, kFontBakes> fonts;
    const std::optional<std::filesystem::path> path = Font::FindSystemFont();
    if (!path) return fonts;
    // The title bake on a thread of its own: each takes about as long as the other.
    std::future<std::unique_ptr<Font>> title = std::async(std::launch::async, [&path, scale] {
      Log quiet;
      quiet.SetEcho(false);
      return Font::Load(*path, BakeHeightFor(kFontBakeSizes[1], scale), quiet);
    });
    // A failure is left for the renderer's own bake to report, in the engine's log.
    Log quiet;
    quiet.SetEcho(false);
    fonts[0] = Font::Load(*path, BakeHeightFor(kFontBakeSizes[0], scale), quiet);
    // The title's thread holds path by reference. Waiting for it here, before this function's
    // locals go, is what keeps that reference good.
    fonts[1] = title.get();
    return fonts;
  });
  return ahead;
}

void GlRenderer::TakeFontBakedAhead(FontBakedAhead ahead) { fontAhead = std::move(ahead); }

// Takes the early bakes if they were made for exactly these heights. On a mismatch it returns
// false without waiting, and EnsureFont bakes for itself.
bool GlRenderer::UseFontBakedAhead(const float (&heights)[kFontBakes], std::unique_ptr<Font> (&out)[kFontBakes]) {
  if (!fontAhead.fonts.valid()) return false;
  for (int i = 0; i < kFontBakes; ++i)
    if (BakeHeightFor(kFontBakeSizes[i], fontAhead.scale) != heights[i]) return false;
  // Waits if the bake is still running. It also empties the future, so these fonts can be handed
  // out once and later calls stop at the first line.
  std::array<std::unique_ptr<Font>, kFontBakes> fonts = fontAhead.fonts.get();
  // The label font is required. A missing title font is passed on as null, which EnsureFont skips.
  if (!fonts[0]) return false;
  for (int i = 0; i < kFontBakes; ++i) out[i] = std::move(fonts[i]);
  return true;
}

// Makes sure the two bakes suit the present scale and packs them into one texture with a strip of
// white, so text and plain images can share a draw. Without any font it reports once and gives up
// for good; text is then left out while everything else draws.
void GlRenderer::EnsureFont(Engine& engine, float scale) {
  if (fontMissing) return;
  const auto heightFor = [scale](float size) { return BakeHeightFor(size, scale); };
  const float wanted = heightFor(kFontBakeSizes[0]);
  const float current = bakes[0].pixelHeight;
  // A label bake of 64 pixels serves up to a ratio of 1.3: at a wanted 80 it stays, as 80 / 64 is
  // 1.25, and at 84 it is redone. This spares a bake at every step while a window is being
  // resized.
  if (bakes[0].font && std::max(wanted, current) / std::min(wanted, current) < kFontRebakeRatio) return;
  static const std::optional<std::filesystem::path> path = Font::FindSystemFont();
  if (!path) {
    fontMissing = true;
    engine.log().Error("No font found for the UI's text (install fonts-dejavu-core); text is not drawn");
    return;
  }
  std::unique_ptr<Font> baked[kFontBakes];
  const float heights[kFontBakes] = {heightFor(kFontBakeSizes[0]), heightFor(kFontBakeSizes[1])};
  const bool bakedAhead = UseFontBakedAhead(heights, baked);
  for (int i = 0; i < kFontBakes && !bakedAhead; ++i) {
    baked[i] = Font::Load(*path, heights[i], engine.log());
    if (!baked[i] && i == 0) {
      // If an older bake exists it goes on being used; text is given up only when there has never
      // been one.
      fontMissing = !bakes[0].font;
      return;
    }
  }

  // The atlases one above the other, each followed by a clear row, then the white strip.
  GLint maxSize = 2048;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // First pass: find the size of the combined texture, as wide as the widest atlas and as high as
  // all rows together, dropping the title bake where it would pass the driver's limit.
  int width = 0, height = 0;
  for (int i = 0; i < kFontBakes; ++i) {
    if (!baked[i]) continue;
    const Texture& atlas = baked[i]->atlas();
    // A display too small for the title bake draws titles from the label bake.
    if (i > 0 && (atlas.width > maxSize || height + atlas.height + kAtlasGapRows + kAtlasWhiteRows > maxSize)) {
      baked[i].reset();
      continue;
    }
    width = std::max(width, atlas.width);
    height += atlas.height + kAtlasGapRows;
  }
  height += kAtlasWhiteRows;
  // White without alpha, not black, so that filtering at a glyph's edge fades its alpha and does
  // not darken its colour.
  Texture combined(width, height, Color32{255, 255, 255, 0});
  int row = 0;
  for (int i = 0; i < kFontBakes; ++i) {
    bakes[i] = {};
    if (!baked[i]) continue;
    const Texture& atlas = baked[i]->atlas();
    for (int y = 0; y < atlas.height; ++y) std::copy_n(&atlas.At(0, y), atlas.width, &combined.At(0, row + y));
    bakes[i].pixelHeight = baked[i]->bakePixelHeight();
    // A glyph's coordinates run from 0 to 1 over its own atlas. An atlas 512 wide in a texture
    // 1024 wide scales u by 0.5, and vOffset moves v up to the row where this atlas begins.
    bakes[i].uvScale = Vector2(static_cast<float>(atlas.width) / static_cast<float>(width),
                               static_cast<float>(atlas.height) / static_cast<float>(height));
    bakes[i].vOffset = static_cast<float>(row) / static_cast<float>(height);
    bakes[i].font = std::move(baked[i]);
    row += atlas.height + kAtlasGapRows;
  }
  for (int y = row; y < height; ++y)
    for (int x = 0; x < width; ++x) combined.At(x, y) = Color32{255, 255, 255, 255};
  if (!fontTexture) glGenTextures(1, &fontTexture);
  UploadTexture(fontTexture, combined, false);
  // The middle of the white strip, two rows in from either side. Linear filtering there blends
  // white with white and reaches neither the glyphs nor the edge.
  whiteUv = Vector2(0.5f, (static_cast<float>(row) + kAtlasWhiteRows * 0.5f) / static_cast<float>(height));
  ++bakeGeneration;  // every cached layout's texture coordinates belong to the old bakes
}

// A size of 110 or more takes the title bake, if there is one; 109 takes the label bake. The
// caller must know that the label bake exists.
const GlRenderer::FontBake& GlRenderer::BakeFor(float fontSize) const {
  return fontSize >= kTitleFontFrom && bakes[1].font ? bakes[1] : bakes[0];
}

// Gathers the canvases' quads in sorting order and draws them in one go. The lists are emptied
// even when there is no canvas, so nothing is left from the frame before.
void GlRenderer::DrawCanvases() {
  uiVertices.clear();
  uiRuns.clear();
  if (canvases.empty()) return;
  const PixelRect wholeView{0, 0, lastView.width, lastView.height};
  for (const Canvas* canvas : canvases) {
    GameObject& object = canvas->gameObject();
    const Transform* parent = object.transform().parent();
    // CollectUi multiplies in the groups from the canvas downwards. Groups on the objects above it
    // are not visited there, so their alpha is asked for here.
    CollectUi(object, parent ? GroupAlpha(parent->gameObject()) : 1.0f, canvas->scaleFactor(), wholeView);
  }
  FlushUi();
}

namespace {

// The part of a clipping rectangle (view pixels) inside a mask's screen rectangle, to whole
// pixels: a pixel is kept when its centre lies inside.
PixelRect Intersect(const PixelRect& clip, const Rect& mask) {
  const int x0 = std::max(clip.x, static_cast<int>(std::lround(mask.min.x)));
  const int y0 = std::max(clip.y, static_cast<int>(std::lround(mask.min.y)));
  const int x1 = std::min(clip.x + clip.width, static_cast<int>(std::lround(mask.max().x)));
  const int y1 = std::min(clip.y + clip.height, static_cast<int>(std::lround(mask.max().y)));
  // Rectangles that miss each other give a size of 0 and not a negative one, which glScissor would
  // reject. CollectUi takes 0 to mean that nothing below can be seen.
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

// Adds an object's image, then its text, then its children, so children lie over their parents and
// later siblings over earlier ones. Alpha is multiplied on the way down. Here clip is relative to
// the view, in pixels.
void GlRenderer::CollectUi(GameObject& object, float alphaAbove, float scale, const PixelRect& clip) {
  if (!object.activeSelf() || !object.IsAlive() || object.IsDestroyPending()) return;
  float alpha = alphaAbove;
  if (const CanvasGroup* group = object.GetComponent<CanvasGroup>()) alpha *= group->alpha;
  const RectTransform* rect = object.GetComponent<RectTransform>();
  if (rect && alpha > 0) {
    if (const Image* image = object.GetComponent<Image>(); image && image->enabled()) {
      const Rect screen = rect->ScreenRect();
      Vector2 min = screen.min, max = screen.max();
      const std::shared_ptr<Texture>& texture = image->sprite ? image->sprite->texture : nullptr;
      const bool textured = texture && texture->width > 0 && texture->height > 0;
      if (textured && image->preserveAspect && screen.size.x > 0 && screen.size.y > 0) {
        // The sprite's shape, as large as fits, centred in the rectangle.
        const float aspect = static_cast<float>(texture->width) / static_cast<float>(texture->height);
        Vector2 size = screen.size;
        // A square picture in a rectangle of 200 x 100 has an aspect of 1 against 2, so its width
        // shrinks to 100 and it sits 50 pixels in from either side.
        if (size.x / size.y > aspect)
          size.x = size.y * aspect;
        else
          size.y = size.x / aspect;
        min = screen.center() - size * 0.5f;
        max = min + size;
      }
      Vector2 uvMax(1.0f);
      if (image->filled) {
        const float fill = Clamp01(image->fillAmount);
        // The quad and the texture are cut by the same share, so a bar filled to 0.25 shows the
        // left quarter of its picture instead of squeezing the whole into it.
        max.x = min.x + (max.x - min.x) * fill;
        uvMax.x = fill;
      }
      Color color = image->color;
      // A button that cannot be pressed shows it, tinted grey and half see-through.
      if (const Button* button = object.GetComponent<Button>(); button && !button->IsInteractable())
        color = {color.r * kDisabledButtonTint.r, color.g * kDisabledButtonTint.g, color.b * kDisabledButtonTint.b,
                 color.a * kDisabledButtonTint.a};
      color.a *= alpha;
      if (max.x > min.x && max.y > min.y && color.a > 0) {
        // A plain image takes its white from the font texture where it can, so that images and the
        // labels between them fall into one run. Without a font the 1 x 1 white texture does the
        // same at the cost of more draws.
        if (textured)
          AddUiQuad(TextureFor(texture, false), min, max, Vector2(0.0f), uvMax, color, clip);
        else if (bakes[0].font)
          AddUiQuad(fontTexture, min, max, whiteUv, whiteUv, color, clip);
        else
          AddUiQuad(whiteTexture, min, max, Vector2(0.5f), Vector2(0.5f), color, clip);
      }
    }
    if (const Text* text = object.GetComponent<Text>(); text && text->enabled() && bakes[0].font && !text->text.empty())
      AddText(*text, *rect, alpha, scale, clip);
  }
  PixelRect inner = clip;
  if (const RectMask* mask = object.GetComponent<RectMask>(); mask && mask->enabled() && rect) {
    // The mask narrows what its children may cover; its own image and text were added above with
    // the wider clip. Masks inside each other narrow further.
    inner = Intersect(clip, rect->ScreenRect());
    if (inner.width <= 0 || inner.height <= 0) return;  // everything under it is hidden
  }
  const Transform& transform = object.transform();
  for (int i = 0; i < transform.childCount(); ++i)
    CollectUi(transform.GetChild(i)->gameObject(), alpha, scale, inner);
}

// Adds one quad in view pixels. One wholly outside its clip is dropped here, while one partly
// outside goes in whole and is cut by the scissor in FlushUi.
void GlRenderer::AddUiQuad(unsigned texture, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax,
                           const Color& color, const PixelRect& clip) {
  if (max.x <= static_cast<float>(clip.x) || min.x >= static_cast<float>(clip.x + clip.width) ||
      max.y <= static_cast<float>(clip.y) || min.y >= static_cast<float>(clip.y + clip.height))
    return;
  const Color32 c = ToColor32(color);
  // A new run begins when the texture or the clip changes, and quads are never reordered to avoid
  // it, because their order decides what covers what. Twenty glyphs of one label thus make one run
  // of 120 vertices.
  if (uiRuns.empty() || uiRuns.back().texture != texture || !(uiRuns.back().clip == clip))
    uiRuns.push_back({texture, clip, static_cast<int>(uiVertices.size()), 0});
  const UiVertex a{min.x, min.y, uvMin.x, uvMin.y, c.r, c.g, c.b, c.a};
  const UiVertex b{max.x, min.y, uvMax.x, uvMin.y, c.r, c.g, c.b, c.a};
  const UiVertex d{max.x, max.y, uvMax.x, uvMax.y, c.r, c.g, c.b, c.a};
  const UiVertex e{min.x, max.y, uvMin.x, uvMax.y, c.r, c.g, c.b, c.a};
  uiVertices.insert(uiVertices.end(), {a, b, d, d, e, a});
  uiRuns.back().vertexCount += 6;
  ++frameStats.uiQuads;
}

// Returns the placed glyphs of a label, laying it out only if something that shapes it has
// changed. The cache is keyed by the component's address, but the contents are compared as well,
// so another label that turns up at the same address does not get the old layout.
const GlRenderer::CachedText& GlRenderer::LayoutFor(const Text& text, const Rect& box, bool wrap, float pickSize) {
  CachedText& cached = texts[&text];
  cached.lastFrame = frameNumber;
  const FontBake& bake = BakeFor(pickSize);
  // Colour is not compared, since the layout holds none; a label that only fades costs no new
  // layout. The bake generation is, because a new atlas moves every glyph's texture coordinates.
  if (cached.bakeGeneration == bakeGeneration && cached.bake == &bake && cached.text == text.text &&
      cached.fontSize == text.fontSize && cached.alignment == static_cast<int>(text.alignment) &&
      cached.boxMin == box.min && cached.boxSize == box.size && cached.wrap == wrap)
    return cached;
  // Laid out again only when the label changes, not every frame; a label that moves (a bar
  // sliding in) or counts (the pour's percentage) changes every frame, so the layout and the
  // cached lists are reused rather than made anew: they grow to the longest label and stay.
  static thread_local TextLayout layout;
  LayoutText(*bake.font, text.text, text.fontSize, text.alignment, box, wrap, layout);
  cached.text = text.text;
  cached.fontSize = text.fontSize;
  cached.alignment = static_cast<int>(text.alignment);
  cached.boxMin = box.min;
  cached.boxSize = box.size;
  cached.wrap = wrap;
  cached.bake = &bake;
  cached.bakeGeneration = bakeGeneration;
  cached.quads.clear();
  cached.uvs.clear();
  for (const PlacedGlyph& glyph : layout.glyphs) {
    cached.quads.emplace_back(glyph.quad.min, glyph.quad.max());
    // From the glyph's place in its own atlas to its place in the combined texture, as set up in
    // EnsureFont. This is why a layout is tied to one bake.
    const Vector2 low = glyph.uv.min * bake.uvScale + Vector2(0, bake.vOffset);
    const Vector2 high = glyph.uv.max() * bake.uvScale + Vector2(0, bake.vOffset);
    cached.uvs.emplace_back(low, high);
  }
  return cached;
}

// Adds a canvas label's glyphs as quads. The layout is in canvas units and is multiplied by the
// canvas scale only here, so a new scale with the same rectangle needs no new layout.
void GlRenderer::AddText(const Text& text, const RectTransform& rect, float alpha, float scale,
                         const PixelRect& clip) {
  Color color = text.color;
  color.a *= alpha;
  if (color.a <= 0) return;
  const CachedText& layout = LayoutFor(text, rect.CanvasRect(), true, text.fontSize);
  for (size_t i = 0; i < layout.quads.size(); ++i) {
    const Vector4& q = layout.quads[i];
    const Vector4& uv = layout.uvs[i];
    AddUiQuad(fontTexture, Vector2(q.x, q.y) * scale, Vector2(q.z, q.w) * scale, Vector2(uv.x, uv.y),
              Vector2(uv.z, uv.w), color, clip);
  }
}

// Uploads the gathered quads once and draws them run by run in the order they were added. Depth is
// neither tested nor written, so the canvases cover the world whatever its depth.
void GlRenderer::FlushUi() {
  if (uiVertices.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProgram);
  glUniform2f(uiLoc.screenSize, static_cast<float>(lastView.width), static_cast<float>(lastView.height));
  glUniform1i(uiLoc.texture, 0);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  const size_t bytes = uiVertices.size() * sizeof(UiVertex);
  if (bytes > uiVboCapacity) {
    uiVboCapacity = std::max(bytes, uiVboCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVboCapacity), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiVertices.data());
  for (const UiRun& run : uiRuns) {
    // The scissor test is on for the whole frame, set to the view; a run narrows it.
    glScissor(lastView.x + run.clip.x, lastView.y + run.clip.y, run.clip.width, run.clip.height);
    glBindTexture(GL_TEXTURE_2D, run.texture);
    glDrawArrays(GL_TRIANGLES, run.firstVertex, run.vertexCount);
    ++frameStats.drawCalls;
    ++frameStats.uiDrawCalls;
  }
  // Put back to the view, since the last run may have left a narrow mask.
  glScissor(lastView.x, lastView.y, lastView.width, lastView.height);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

// Deletes the GL copies whose owners have let go of the mesh or texture. The weak reference is
// what tells: the cache itself never keeps a picture alive. Layouts and bursts have no such
// reference and go by age instead.
void GlRenderer::FreeUnused() {
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (it->second.source.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures.begin(); it != textures.end();) {
    if (it->second.source.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = renderTargets.begin(); it != renderTargets.end();) {
    if (it->second.source.expired()) {
      FreeRenderTarget(it->second);
      it = renderTargets.erase(it);
    } else {
      ++it;
    }
  }
  // A label last drawn in frame 100 survives frame 220, as 100 + 120 is not below 220, and is
  // dropped in frame 221. A label hidden for a moment keeps its layout.
  std::erase_if(texts, [this](const auto& entry) { return entry.second.lastFrame + kForgetAfterFrames < frameNumber; });
  std::erase_if(bursts,
                [this](const auto& entry) { return entry.second.lastFrame + kForgetAfterFrames < frameNumber; });
}

// Reads part of the view back into memory and waits for the GPU to do it. The rectangle is cut to
// the view, so out may be smaller than asked for, or 0 x 0. Rows come bottom-up, as GL stores
// them. The framebuffer bound for reading must hold the frame.
void GlRenderer::ReadPixels(const PixelRect& rectInView, Texture& out) const {
  const int x0 = std::clamp(rectInView.x, 0, lastView.width), y0 = std::clamp(rectInView.y, 0, lastView.height);
  const int x1 = std::clamp(rectInView.x + rectInView.width, 0, lastView.width);
  const int y1 = std::clamp(rectInView.y + rectInView.height, 0, lastView.height);
  const int w = x1 - x0, h = y1 - y0;
  // A texture that already has the right size is overwritten in place, so repeated reads of one
  // area take no new memory.
  if (out.width != w || out.height != h || out.pixels.size() != static_cast<size_t>(w) * h) {
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<size_t>(w) * h, Color32{});
  }
  if (w > 0 && h > 0) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(lastView.x + x0, lastView.y + y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    // A screenshot is opaque whatever the framebuffer keeps in its alpha channel.
    for (Color32& pixel : out.pixels) pixel.a = 255;
  }
  ++out.version;
}

// Starts a read-back without waiting and returns its slot, or nothing when the view is empty or
// every slot is taken. A slot goes from idle through copying, packing and mapped back to idle;
// MapFrameRead moves it on and ReleaseFrameRead ends it. The frame must still be in the
// framebuffer at this call but may be overwritten afterwards.
std::optional<int> GlRenderer::StartFrameRead() {
  const int w = lastView.width, h = lastView.height;
  if (w <= 0 || h <= 0) return std::nullopt;
  for (int i = 0; i < kFrameReads; ++i) {
    FrameRead& read = frameReads[i];
    if (read.stage != ReadStage::idle) continue;
    read.width = w;
    read.height = h;
    if (CopyFrameForRead(read)) {
      read.stage = ReadStage::copying;
    } else {
      // No copy texture here: packed straight from the frame, converting as the driver must.
      GLint drawn = 0;
      glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &drawn);
      PackFrameRead(read, static_cast<unsigned>(drawn), lastView.x, lastView.y);
      read.stage = ReadStage::packing;
    }
    return i;
  }
  return std::nullopt;
}

// Copies the view, without its bars, into a texture of the slot's own, so the next frame can be
// drawn while the read goes on. Returns false where the driver cannot render to such a texture,
// and remembers that, so later reads go straight to packing.
bool GlRenderer::CopyFrameForRead(FrameRead& read) {
  if (frameCopyUnsupported) return false;
  const int w = read.width, h = read.height;
  GLint drawn = 0, drawing = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &drawn);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
  if (!read.copyFramebuffer) glGenFramebuffers(1, &read.copyFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, read.copyFramebuffer);
  if (read.copyWidth != w || read.copyHeight != h) {
    // Immutable storage, so a new size is a new texture.
    if (read.copyTexture) glDeleteTextures(1, &read.copyTexture);
    glGenTextures(1, &read.copyTexture);
    glBindTexture(GL_TEXTURE_2D, read.copyTexture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, read.copyTexture, 0);
    read.copyWidth = w;
    read.copyHeight = h;
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      frameCopyUnsupported = true;
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawing));
      glDeleteFramebuffers(1, &read.copyFramebuffer);
      glDeleteTextures(1, &read.copyTexture);
      read.copyFramebuffer = read.copyTexture = 0;
      read.copyWidth = read.copyHeight = 0;
      return false;
    }
  }
  // The blit is clipped by the scissor like any drawing.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(lastView.x, lastView.y, lastView.x + w, lastView.y + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  // The read and draw bindings are saved and restored separately, because they may name different
  // framebuffers.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawing));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
  // The fence is passed once the GPU has finished the copy. MapFrameRead watches it, so the
  // packing starts from a finished picture.
  read.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  return true;
}

// Starts moving the pixels of a framebuffer into the slot's buffer and sets a new fence behind
// that work. The caller changes the slot's stage.
void GlRenderer::PackFrameRead(FrameRead& read, unsigned framebuffer, int x, int y) {
  const size_t bytes = static_cast<size_t>(read.width) * static_cast<size_t>(read.height) * sizeof(Color32);
  GLint drawn = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &drawn);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  if (!read.buffer) glGenBuffers(1, &read.buffer);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, read.buffer);
  // Kept at its largest, so a run of screenshots takes its memory once.
  if (read.capacity < bytes) {
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    read.capacity = bytes;
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // With a pack buffer bound the last argument is an offset into it, and null means its start. The
  // call then queues the transfer and need not wait for the pixels.
  glReadPixels(x, y, read.width, read.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Every other read-back goes to client memory.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
  read.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

namespace {

// Whether the GPU has passed the fence (which then goes); the first look flushes, so the
// work before it is on its way even if no swap follows.
bool FencePassed(void*& fence, bool wait) {
  if (!fence) return true;
  constexpr GLuint64 kForever = ~GLuint64{0};
  // A timeout of 0 only asks; all bits set waits as long as it takes.
  const GLenum state = glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, wait ? kForever : 0);
  // A timeout is the one answer that means not yet. Any other, an error included, drops the fence
  // and lets the read go on, so no caller is left asking for ever.
  if (state == GL_TIMEOUT_EXPIRED) return false;
  glDeleteSync(static_cast<GLsync>(fence));
  fence = nullptr;
  return true;
}

}  // namespace

// Moves a read on as far as the GPU allows. Nothing comes back while it is under way, so callers
// ask again in a later frame, or pass wait to sit through both fences. A mapped slot gives the
// same pointer again until ReleaseFrameRead. Nothing also comes back after a failed map, which
// FrameReadUnderWay tells apart by the idle slot.
std::optional<GlRenderer::MappedFrame> GlRenderer::MapFrameRead(int index, bool wait) {
  if (index < 0 || index >= kFrameReads || frameReads[index].stage == ReadStage::idle) return std::nullopt;
  FrameRead& read = frameReads[index];
  if (read.stage == ReadStage::copying) {
    if (!FencePassed(read.fence, wait)) return std::nullopt;
    // The copy starts at 0, 0, whatever the view's place in the window was. From here the fence is
    // that of the packing, which the next block looks at in the same call.
    PackFrameRead(read, read.copyFramebuffer, 0, 0);
    read.stage = ReadStage::packing;
  }
  if (read.stage == ReadStage::packing) {
    if (!FencePassed(read.fence, wait)) return std::nullopt;
    const size_t bytes = static_cast<size_t>(read.width) * static_cast<size_t>(read.height) * sizeof(Color32);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, read.buffer);
    void* data = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!data) {
      // A driver that cannot map the buffer: the read is over, with nothing to show.
      read.stage = ReadStage::idle;
      return std::nullopt;
    }
    read.stage = ReadStage::mapped;
    mappedFrames[index] = static_cast<const Color32*>(data);
  }
  return MappedFrame{mappedFrames[index], read.width, read.height};
}

// Ends a read at any stage and frees its slot. The mapped pixels may not be touched after this.
// The buffer and the copy texture stay with the slot for the next read.
void GlRenderer::ReleaseFrameRead(int index) {
  if (index < 0 || index >= kFrameReads) return;
  FrameRead& read = frameReads[index];
  if (read.stage == ReadStage::mapped) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, read.buffer);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    mappedFrames[index] = nullptr;
  }
  if (read.fence) glDeleteSync(static_cast<GLsync>(read.fence));
  read.fence = nullptr;
  read.stage = ReadStage::idle;
}

bool GlRenderer::FrameReadUnderWay(int index) const {
  return index >= 0 && index < kFrameReads && frameReads[index].stage != ReadStage::idle;
}

// Runs the slots through a full read at the present size, so their textures and buffers exist
// before the first real one. It waits for the GPU, and does nothing when the size is the one last
// readied.
void GlRenderer::PrepareFrameReads() {
  if (lastView.width == readsReadyWidth && lastView.height == readsReadyHeight) return;
  readsReadyWidth = lastView.width;
  readsReadyHeight = lastView.height;
  std::optional<int> started[kFrameReads];
  // All of them are started before any is released. Releasing each in turn would hand the first
  // slot out again and leave the others unprepared.
  for (std::optional<int>& read : started) read = StartFrameRead();
  for (const std::optional<int>& read : started) {
    if (!read) continue;
    MapFrameRead(*read, true);
    ReleaseFrameRead(*read);
  }
}

// Releasing comes first, as it unmaps the buffer that is deleted next. Clearing the slot lets a
// later read start with nothing allocated.
void GlRenderer::FreeFrameReads() {
  for (int i = 0; i < kFrameReads; ++i) {
    ReleaseFrameRead(i);
    if (frameReads[i].buffer) glDeleteBuffers(1, &frameReads[i].buffer);
    if (frameReads[i].copyFramebuffer) glDeleteFramebuffers(1, &frameReads[i].copyFramebuffer);
    if (frameReads[i].copyTexture) glDeleteTextures(1, &frameReads[i].copyTexture);
    frameReads[i] = {};
  }
}

}  // namespace lb

// --- Draw submission -------------------------------------------------------------------------

namespace lb {

namespace {

// Which ways of drawing are readied, one a frame, while a preload is in the scene. A software
// driver builds code per program and per state (blending, depth writes, a texture's wrap
// mode, the vertex layout, the framebuffer's format), so each is drawn once as the frame
// would draw it.
struct WarmDraw {
  enum class Kind { lit, litStatic, unlit, ui, shadowMap } kind;
  bool blended;
  bool repeat;       // a material's repeating texture, else a clamped one
  bool intoTexture;  // into a camera's target texture, else the screen
  // A texture whose sides are no powers of two (a picked photo), which the driver samples
  // with a program of its own.
  bool oddSize = false;
};
// A row's place is its step number, so WarmUp draws one row a call from the top. A state or vertex
// layout that the frame begins to use needs a row here, or its first real draw pays for the
// driver's work.
constexpr WarmDraw kWarmDraws[] = {
    {WarmDraw::Kind::shadowMap, true, false, true},
    {WarmDraw::Kind::lit, false, false, false},      {WarmDraw::Kind::lit, false, true, false},
    {WarmDraw::Kind::lit, true, false, false},       {WarmDraw::Kind::lit, true, true, false},
    {WarmDraw::Kind::litStatic, false, false, false}, {WarmDraw::Kind::litStatic, false, true, false},
    {WarmDraw::Kind::unlit, true, false, false},     {WarmDraw::Kind::ui, true, false, false},
    {WarmDraw::Kind::lit, false, false, true},       {WarmDraw::Kind::lit, false, true, true},
    {WarmDraw::Kind::lit, true, false, true},        {WarmDraw::Kind::lit, true, true, true},
    {WarmDraw::Kind::litStatic, false, false, true}, {WarmDraw::Kind::unlit, true, false, true},
    {WarmDraw::Kind::lit, false, true, false, true},  {WarmDraw::Kind::lit, true, true, false, true},
    {WarmDraw::Kind::lit, false, true, true, true},   {WarmDraw::Kind::lit, true, true, true, true},
};
constexpr int kWarmSteps = static_cast<int>(std::size(kWarmDraws));
// A triangle a pixel or two wide in the view's corner, where the frame's clear wipes it.
constexpr float kWarmCorner = -0.999f;
constexpr int kWarmTargetSize = 4;

// A merged static vertex: position, normal, uv, colour.
constexpr int kStaticFloats = 12;

// An FNV hash taken over the value's raw bytes. It suits types without padding, whose stray bytes
// could differ between equal values and change the hash for no reason.
template <class T>
void Fnv(std::uint64_t& hash, const T& value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  for (size_t i = 0; i < sizeof(T); ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
}

}  // namespace

// Asks without changing anything: find is used because the subscript would create an entry. The
// answer is true only for this very object at its present version, so a mesh edited since its
// upload counts as not uploaded.
bool GlRenderer::HasUploaded(const Mesh& mesh) const {
  const auto found = meshes.find(&mesh);
  return found != meshes.end() && found->second.vao && found->second.source.lock().get() == &mesh &&
         found->second.version == mesh.version;
}

bool GlRenderer::HasUploaded(const Texture& texture) const {
  const auto found = textures.find(&texture);
  return found != textures.end() && found->second.id && found->second.source.lock().get() == &texture &&
         found->second.version == texture.version;
}

// What two meshes must have in common to share an instanced call. Placement and colour are missing
// on purpose, since each instance brings its own. Building the key uploads the texture if need be,
// so it is done while collecting and not while drawing.
GlRenderer::DrawKey GlRenderer::KeyFor(const MeshRenderer& renderer, const GpuMesh& mesh) {
  const Material& material = renderer.material;
  // Repeating, so the texture offset scrolls it.
  return {litProgram,   TextureFor(material.mainTexture, true), mesh.order, mesh.vao, mesh.indexCount,
          SurfaceOf(material), material.mainTextureOffset};
}

// Files a mesh into one of three lists: static members to be merged, opaque, or blended. A mesh
// that cannot be drawn goes into none.
void GlRenderer::CollectMesh(const MeshRenderer& renderer, const Matrix4& model, int layer, Log& log) {
  const GpuMesh* mesh = MeshFor(renderer.mesh, log);
  if (!mesh) return;
  // The material's own alpha decides; transparent texels in its texture do not make a mesh blend.
  const bool blends = renderer.material.color.a < 1;
  // A merged batch is drawn as one plain opaque surface. A glossy or metal mesh would lose its
  // look in it, and a blended one could no longer be sorted by depth.
  if (batching && renderer.isStatic && !blends && SurfaceOf(renderer.material) == kPlainSurface) {
    staticMembers.push_back({&renderer, model, layer, TextureFor(renderer.material.mainTexture, true)});
    return;
  }
  (blends ? blendMeshes : opaqueMeshes).push_back({&renderer, mesh, model, layer, KeyFor(renderer, *mesh)});
}

// Appends one mesh's placement and colour to the frame's instances. glm stores columns, so the
// indices are swapped to write rows; the translation ends up at places 3, 7 and 11. The last row
// of an affine matrix is 0, 0, 0, 1 and is left out.
void GlRenderer::AddInstance(const Matrix4& model, const Color& color) {
  MeshInstance& instance = instances.emplace_back();
  // Rows, so that the software driver fetches three attributes, not seven, per vertex;
  // the normals' matrix is made from them in the shader.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) instance.modelRows[row * 4 + column] = model[column][row];
  instance.color[0] = color.r;
  instance.color[1] = color.g;
  instance.color[2] = color.b;
  instance.color[3] = color.a;
}

// Starts the batch and instance lists for a camera, so it has to run before BatchBlended, which
// adds to both. Meshes with equal keys are brought next to each other and drawn together: thirty
// coins of one mesh and texture become a single batch of 30. With batching off each mesh keeps its
// scene order and its own call.
void GlRenderer::BatchOpaque(const Camera& camera) {
  meshBatches.clear();
  instances.clear();
  // Makes the first DrawBatch set its uniforms, whatever was drawn before.
  boundBatch.valid = false;
  // The static scenery first: what stands on it wins where the two meet at the same depth.
  for (const StaticBatch& merged : staticBatches) {
    if (!camera.Draws(merged.layer)) continue;
    meshBatches.push_back({{litProgram, merged.texture, merged.order, merged.vao, merged.indexCount, false,
                            merged.uvOffset},
                           static_cast<int>(instances.size()),
                           1});
    // A merged mesh's vertices are already in world space and carry their colours, so its one
    // instance changes neither.
    AddInstance(Matrix4(1.0f), Color{1, 1, 1, 1});
  }
  opaqueOrder.clear();
  for (size_t i = 0; i < opaqueMeshes.size(); ++i)
    if (camera.Draws(opaqueMeshes[i].layer)) opaqueOrder.push_back(static_cast<int>(i));
  // By program, texture and mesh (the ties in the order the scene holds them), so that
  // every state change happens once and equal draws meet.
  if (batching)
    std::sort(opaqueOrder.begin(), opaqueOrder.end(), [this](int a, int b) {
      const DrawKey& x = opaqueMeshes[static_cast<size_t>(a)].key;
      const DrawKey& y = opaqueMeshes[static_cast<size_t>(b)].key;
      if (x.program != y.program) return x.program < y.program;
      if (x.texture != y.texture) return x.texture < y.texture;
      if (x.surface != y.surface) return x.surface < y.surface;
      if (x.meshOrder != y.meshOrder) return x.meshOrder < y.meshOrder;
      if (x.uvOffset.x != y.uvOffset.x) return x.uvOffset.x < y.uvOffset.x;
      if (x.uvOffset.y != y.uvOffset.y) return x.uvOffset.y < y.uvOffset.y;
      // The last resort is the place in the scene, which makes the order complete: std::sort may
      // shuffle equals, and no two items are equal here.
      return a < b;
    });
  // A batch is just a first instance and a count, so the instances have to be appended in the very
  // order in which the batches count them.
  for (int index : opaqueOrder) {
    const MeshItem& item = opaqueMeshes[static_cast<size_t>(index)];
    if (batching && !meshBatches.empty() && meshBatches.back().key == item.key)
      ++meshBatches.back().count;
    else
      meshBatches.push_back({item.key, static_cast<int>(instances.size()), 1});
    AddInstance(item.model, item.renderer->material.color);
  }
}

// Adds a batch for each blended mesh in back-to-front order, merging only direct neighbours with
// equal keys. The opaque batches before them stay untouched.
void GlRenderer::BatchBlended() {
  for (size_t i = 0; i < blendItems.size(); ++i) {
    BlendItem& item = blendItems[i];
    if (item.kind != BlendItem::Kind::mesh) continue;
    const MeshItem& mesh = blendMeshes[static_cast<size_t>(item.index)];
    // Only the item just before can share the call: anything between them must be drawn
    // between them.
    const bool joins = batching && i > 0 && blendItems[i - 1].kind == BlendItem::Kind::mesh &&
                       meshBatches.back().key == mesh.key;
    // When the item before is a mesh, the last batch is that item's own. This test also keeps the
    // first blended mesh from joining the last opaque batch, which would draw it without blending.
    if (joins) {
      ++meshBatches.back().count;
      item.batch = -1;
    } else {
      item.batch = static_cast<int>(meshBatches.size());
      meshBatches.push_back({mesh.key, static_cast<int>(instances.size()), 1});
    }
    AddInstance(mesh.model, mesh.renderer->material.color);
  }
}

void GlRenderer::UploadInstances() {
  if (instances.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  const size_t bytes = instances.size() * sizeof(MeshInstance);
  // The size only grows, but new storage is asked for at every call, unlike for the other streamed
  // buffers.
  if (bytes > instanceVboCapacity) instanceVboCapacity = std::max(bytes, instanceVboCapacity * 2);
  // A fresh store for every camera: a driver may still be drawing the last one's.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceVboCapacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

// Needs the target vertex array bound. A divisor of 1 makes these attributes advance once per
// instance and not once per vertex.
void GlRenderer::EnableInstanceAttributes() {
  for (unsigned attribute = kModelAttribute; attribute <= kInstanceColorAttribute; ++attribute) {
    glEnableVertexAttribArray(attribute);
    glVertexAttribDivisor(attribute, 1);
  }
}

// Drawing from a given first instance is not part of GL 3.3 or ES 3.0, so the start is expressed
// by moving the attribute pointers: instance 10 begins ten strides into the buffer. The pointers
// go into the bound vertex array, so the batch's own must be bound first.
void GlRenderer::PointInstances(int firstInstance) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  const GLsizei stride = sizeof(MeshInstance);
  const size_t base = static_cast<size_t>(firstInstance) * sizeof(MeshInstance);
  const auto at = [base](size_t offset) { return reinterpret_cast<void*>(base + offset); };
  for (unsigned row = 0; row < 3; ++row)
    glVertexAttribPointer(kModelAttribute + row, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(MeshInstance, modelRows) + row * 4 * sizeof(float)));
  glVertexAttribPointer(kInstanceColorAttribute, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, color)));
}

// Draws one batch with the lit program, whose lights and camera SetUpLighting has already set.
// Surface and texture offset are sent only when they differ from the last batch's; boundBatch must
// be marked invalid when that record may no longer hold.
void GlRenderer::DrawBatch(const MeshBatch& batch) {
  const DrawKey& key = batch.key;
  glUseProgram(key.program);
  if (!boundBatch.valid || boundBatch.surface != key.surface) glUniform1i(litLoc.surface, key.surface);
  if (!boundBatch.valid || boundBatch.uvOffset != key.uvOffset) glUniform2f(litLoc.uvOffset, key.uvOffset.x, key.uvOffset.y);
  boundBatch.valid = true;
  boundBatch.texture = key.texture;
  boundBatch.surface = key.surface;
  boundBatch.uvOffset = key.uvOffset;
  glBindTexture(GL_TEXTURE_2D, key.texture);
  glBindVertexArray(key.vao);
  PointInstances(batch.firstInstance);
  glDrawElementsInstanced(GL_TRIANGLES, key.indexCount, GL_UNSIGNED_INT, nullptr, batch.count);
  ++frameStats.drawCalls;
  ++frameStats.worldDrawCalls;
  frameStats.meshInstances += batch.count;
}

// --- Static batches --------------------------------------------------------------------------

void GlRenderer::AppendStatic(const Mesh& mesh, const Matrix4& model, const Color& color) {
  // The inverse transpose keeps normals perpendicular to surfaces that are scaled unevenly. Their
  // length is left as it falls, since the fragment shader normalises them.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
  // The mesh's indices count from its own first vertex. With 24 vertices already merged, its index
  // 0 becomes 24.
  const auto first = static_cast<std::uint32_t>(staticVertices.size() / kStaticFloats);
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    const Vector3 p(model * Vector4(mesh.positions[i], 1.0f));
    // As an unmerged mesh's upload does: a missing or zero normal points up.
    const Vector3 own = i < mesh.normals.size() && glm::dot(mesh.normals[i], mesh.normals[i]) > 0 ? mesh.normals[i]
                                                                                                 : Vector3(0, 1, 0);
    const Vector3 n = normalMatrix * own;
    const Vector2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vector2(0.0f);
    staticVertices.insert(staticVertices.end(),
                          {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, color.r, color.g, color.b, color.a});
  }
  const size_t indexCount = mesh.indices.size() / 3 * 3;
  for (size_t i = 0; i < indexCount; ++i) staticIndices.push_back(first + mesh.indices[i]);
}

// Makes the GL objects for the merged vertices and indices now in staticVertices and
// staticIndices; after this the two lists can be reused. The batch must not own GL objects yet, as
// their names would be overwritten.
void GlRenderer::UploadStatic(StaticBatch& batch) {
  glGenVertexArrays(1, &batch.vao);
  glGenBuffers(1, &batch.vbo);
  glGenBuffers(1, &batch.ibo);
  // Taken from the same counter as the meshes' numbers, so a merged batch and a mesh never share
  // one.
  batch.order = nextMeshOrder++;
  batch.indexCount = static_cast<int>(staticIndices.size());
  glBindVertexArray(batch.vao);
  glBindBuffer(GL_ARRAY_BUFFER, batch.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staticVertices.size() * sizeof(float)), staticVertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(staticIndices.size() * sizeof(std::uint32_t)),
               staticIndices.data(), GL_STATIC_DRAW);
  const GLsizei stride = kStaticFloats * sizeof(float);
  const auto at = [](int floats) { return reinterpret_cast<void*>(static_cast<size_t>(floats) * sizeof(float)); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(3));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(6));
  glEnableVertexAttribArray(kVertexColorAttribute);
  // Colour begins at float 8 of the 12. It is this enabled attribute that replaces the constant
  // white a single mesh reads.
  glVertexAttribPointer(kVertexColorAttribute, 4, GL_FLOAT, GL_FALSE, stride, at(8));
  EnableInstanceAttributes();
  glBindVertexArray(0);
}

// The names are set to zero, so freeing the same batch twice is harmless.
void GlRenderer::FreeStatic(StaticBatch& batch) {
  if (batch.vao) glDeleteVertexArrays(1, &batch.vao);
  if (batch.vbo) glDeleteBuffers(1, &batch.vbo);
  if (batch.ibo) glDeleteBuffers(1, &batch.ibo);
  batch.vao = batch.vbo = batch.ibo = 0;
  batch.indexCount = 0;
}

void GlRenderer::FreeStaticBatches() {
  for (StaticBatch& batch : staticBatches) FreeStatic(batch);
  staticBatches.clear();
}

// Keeps the merged scenery in step with the scene. A signature over all members is compared with
// last frame's; while it is the same, the merged meshes are used as they are and no vertex is
// touched.
void GlRenderer::UpdateStaticBatches() {
  // Everything the merged meshes were made from: while it stays the same, they stand.
  std::uint64_t signature = 0xCBF29CE484222325ull;
  for (const StaticMember& member : staticMembers) {
    const MeshRenderer& renderer = *member.renderer;
    Fnv(signature, member.renderer);
    Fnv(signature, renderer.mesh.get());
    // The mesh is not null here: CollectMesh lets a renderer through only after MeshFor accepted
    // its mesh.
    Fnv(signature, renderer.mesh->version);
    Fnv(signature, member.texture);
    Fnv(signature, renderer.material.color);
    Fnv(signature, renderer.material.mainTextureOffset);
    Fnv(signature, member.layer);
    Fnv(signature, member.model);
  }
  Fnv(signature, staticMembers.size());
  // One signature covers everything, so a single static object that moves, changes colour or
  // disappears has every batch built again. Objects that change often should not be marked static.
  if (signature == staticSignature) return;
  staticSignature = signature;
  FreeStaticBatches();
  frameStats.staticMerges += static_cast<int>(staticMembers.size());
  // One merged mesh per layer, texture and offset, in the order the scene first shows each.
  const auto sameGroup = [](const StaticMember& a, const StaticMember& b) {
    return a.layer == b.layer && a.texture == b.texture &&
           a.renderer->material.mainTextureOffset == b.renderer->material.mainTextureOffset;
  };
  for (size_t i = 0; i < staticMembers.size(); ++i) {
    const StaticMember& lead = staticMembers[i];
    bool seen = false;
    // A group is built when its first member comes up. With groups A, B, A the third member finds
    // the first and is skipped, as it was merged with it.
    for (size_t j = 0; j < i && !seen; ++j) seen = sameGroup(staticMembers[j], lead);
    if (seen) continue;
    staticVertices.clear();
    staticIndices.clear();
    // Starts at the leader, since no earlier member belongs to its group. The colour goes into the
    // vertices, which is why members of different colours can be merged.
    for (size_t j = i; j < staticMembers.size(); ++j)
      if (sameGroup(staticMembers[j], lead))
        AppendStatic(*staticMembers[j].renderer->mesh, staticMembers[j].model, staticMembers[j].renderer->material.color);
    StaticBatch& merged = staticBatches.emplace_back();
    merged.layer = lead.layer;
    merged.texture = lead.texture;
    merged.uvOffset = lead.renderer->material.mainTextureOffset;
    UploadStatic(merged);
  }
}

// --- Preloading ------------------------------------------------------------------------------

void GlRenderer::RunPreloads(Engine& engine) {
  // A preload gone from the scene is forgotten, so one made later starts from the beginning.
  std::erase_if(preloadProgress, [this](const auto& entry) { return entry.second.lastFrame + 1 < frameNumber; });
  // Without a preload in the scene nothing is readied, the drawing states included; each cost then
  // falls on the first frame that needs it.
  if (preloads.empty()) return;
  const auto started = std::chrono::steady_clock::now();
  const auto withinBudget = [&started] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() <
           kPreloadMillisecondsPerFrame;
  };
  for (const RenderPreload* preload : preloads) {
    // How far each preload has come is kept between frames, so the next one goes on where this one
    // stopped. The time limit is shared by all of them, as the clock was started once above.
    PreloadProgress& progress = preloadProgress[preload];
    progress.lastFrame = frameNumber;
    // The time is looked at before each upload and not during it, so one large mesh can run past
    // the limit.
    while (progress.meshes < preload->meshes.size() && withinBudget())
      MeshFor(preload->meshes[progress.meshes++], engine.log());
    // Uploaded for clamped use. A material that repeats the picture later changes only its wrap
    // mode in TextureFor, without sending the pixels again.
    while (progress.textures < preload->textures.size() && withinBudget())
      TextureFor(preload->textures[progress.textures++], false);
  }
  // The drawing states come last and wait for a frame with time to spare. warmStep belongs to the
  // renderer and not to a preload, so the steps run once in its life.
  if (warmStep < kWarmSteps && lastView.width > 0 && lastView.height > 0 && withinBudget())
    WarmUp(warmStep++, engine.log());
}

// Draws one row of kWarmDraws for real, so the driver does its preparing now. What is drawn lies
// in a corner that the frame's clear wipes. The framebuffer is restored at the end; viewport and
// scissor are not, as Render sets them next.
void GlRenderer::WarmUp(int step, Log& log) {
  if (!warmMesh) {
    warmMesh = std::make_shared<Mesh>();
    warmMesh->name = "warm-up";
    const float e = 0.002f;
    // The sides are 0.002 of clip space long: on a view 1080 pixels wide that is 0.002 / 2 * 1080,
    // a little over one pixel. Matrices are the identity below, so these positions are clip space
    // already.
    warmMesh->positions = {{kWarmCorner, kWarmCorner, 0}, {kWarmCorner + e, kWarmCorner, 0}, {kWarmCorner, kWarmCorner + e, 0}};
    warmMesh->normals.assign(3, Vector3(0, 0, -1));
    warmMesh->uvs = {{0, 0}, {1, 0}, {0, 1}};
    warmMesh->indices = {0, 1, 2};
    warmMesh->version = 1;
    // These lists are scratch space. UpdateStaticBatches has finished with them by this point in
    // the frame and clears them before each batch it builds.
    staticVertices.clear();
    staticIndices.clear();
    AppendStatic(*warmMesh, Matrix4(1.0f), Color{1, 1, 1, 1});
    UploadStatic(warmStatic);
    glGenTextures(1, &warmRepeatTexture);
    UploadTexture(warmRepeatTexture, Texture(1, 1, Color32{255, 255, 255, 255}), true);
    glGenTextures(1, &warmOddTexture);
    UploadTexture(warmOddTexture, Texture(3, 3, Color32{255, 255, 255, 255}), true);
    warmTarget = std::make_shared<Texture>(kWarmTargetSize, kWarmTargetSize);
  }
  const WarmDraw& draw = kWarmDraws[step];
  if (draw.kind == WarmDraw::Kind::shadowMap) {
    // One caster in each layer, so each of the map's three ways of blending is drawn once.
    shadowVertices.clear();
    for (int i = 0; i < 2; ++i)
      for (int corner = 0; corner < 3; ++corner)
        shadowVertices.push_back({corner == 1 ? -0.99f : -1.0f, corner == 2 ? -0.99f : -1.0f, 0, 0, 0.1f, 0, 0, 0});
    // The first three vertices are the resting caster and the other three the hovering one. Their
    // strength is 0, so the light they multiply in is 1.
    DrawShadowMap(shadowMaps.front(), 3);
    shadowMaps.front().drawn.clear();  // what it holds now is no camera's
    return;
  }
  const GpuMesh* mesh = MeshFor(warmMesh, log);
  // The world's framebuffer: the multisampled one while the frame is smoothed.
  GLint worldFramebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &worldFramebuffer);
  glEnable(GL_SCISSOR_TEST);
  const bool ui = draw.kind == WarmDraw::Kind::ui;
  if (ui) {
    // The canvases go onto the resolved picture, in the window's own framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFramebuffer));
  }
  if (draw.intoTexture) {
    const RenderTarget& target = RenderTargetFor(warmTarget);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    glScissor(0, 0, target.width, target.height);
  } else {
    glViewport(lastView.x, lastView.y, lastView.width, lastView.height);
    glScissor(lastView.x, lastView.y, lastView.width, lastView.height);
  }
  glDisable(GL_CULL_FACE);
  // The lit program samples a shadow map whether or not it uses one: the driver's program
  // depends on what is bound there too.
  glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
  glBindTexture(GL_TEXTURE_2D, shadowMaps.front().texture);
  glActiveTexture(GL_TEXTURE0);
  // The states the frame draws in: opaque meshes, what blends in the world, the UI.
  if (ui) {
    glDisable(GL_DEPTH_TEST);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  }
  glDepthMask(draw.blended ? GL_FALSE : GL_TRUE);
  if (draw.blended) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  const unsigned texture = draw.oddSize ? warmOddTexture : draw.repeat ? warmRepeatTexture : whiteTexture;
  switch (draw.kind) {
    case WarmDraw::Kind::lit:
    case WarmDraw::Kind::litStatic: {
      if (draw.kind == WarmDraw::Kind::lit && !mesh) break;
      SetUpLighting(Matrix4(1.0f), Vector3(0, 0, -1));
      instances.clear();
      AddInstance(Matrix4(1.0f), Color{1, 1, 1, draw.blended ? 0.5f : 1.0f});
      UploadInstances();
      boundBatch.valid = false;
      const bool merged = draw.kind == WarmDraw::Kind::litStatic;
      // The key is written by hand, with order 0 and the plain surface, because the batch is drawn
      // directly and never sorted or merged.
      DrawBatch({{litProgram, texture, 0, merged ? warmStatic.vao : mesh->vao,
                  merged ? warmStatic.indexCount : mesh->indexCount, false, Vector2(0.0f)},
                 0,
                 1});
      break;
    }
    case WarmDraw::Kind::unlit: {
      worldVertices.clear();
      for (const Vector3& p : warmMesh->positions) worldVertices.push_back({p.x, p.y, p.z, 0, 0, 255, 255, 255, 128});
      DrawWorldVertices(worldVertices, texture, Matrix4(1.0f));
      break;
    }
    case WarmDraw::Kind::ui: {
      // The canvas shader expects view pixels, so the clip-space corners are turned back: -0.999
      // on a view 1080 wide becomes 0.0005 * 1080 = 0.54.
      uiVertices.clear();
      uiRuns.clear();
      for (const Vector3& p : warmMesh->positions)
        uiVertices.push_back({(p.x + 1) * 0.5f * static_cast<float>(lastView.width),
                              (p.y + 1) * 0.5f * static_cast<float>(lastView.height), 0, 0, 255, 255, 255, 128});
      uiRuns.push_back({texture, PixelRect{0, 0, lastView.width, lastView.height}, 0, 3});
      FlushUi();
      uiVertices.clear();
      uiRuns.clear();
      break;
    }
    case WarmDraw::Kind::shadowMap: break;  // drawn above
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(worldFramebuffer));
  // The frame's clear that follows clears depth only while depth writes are on.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  // After the last row warmStep has reached kWarmSteps and RunPreloads does not call this again,
  // so the names freed here are not needed any more.
  if (step + 1 >= kWarmSteps) {
    // Done: what only the readying used goes (the mesh's and target's copies at the frame's end).
    FreeStatic(warmStatic);
    warmMesh.reset();
    warmTarget.reset();
    glDeleteTextures(1, &warmRepeatTexture);
    warmRepeatTexture = 0;
    glDeleteTextures(1, &warmOddTexture);
    warmOddTexture = 0;
  }
}

}  // namespace lb
