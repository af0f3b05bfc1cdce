#pragma once
// The look of the workshop in one place: positions, sizes and colours that an editor
// would set. Tune the look here without touching game code. Units are world units (about a
// metre) for the scene and canvas units of the 1080 x 1920 reference for the UI.

#include <array>
#include <string_view>

#include "platform/color.h"
#include "platform/math.h"

namespace lb::layout {

// --- Palette ------------------------------------------------------------------------
// The named colours the pictures, cups and orders share. The resin colours match the
// orders' wanted colours byte for byte (assets/orders.json), so a cup gives exactly what a
// customer asks for.

struct NamedColor {
  std::string_view name;
  Color color;
};
inline constexpr Color Rgb(int r, int g, int b, int a = 255) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

inline constexpr std::array<NamedColor, 8> kResinPalette = {{
    {"Sky", Rgb(0x4F, 0xB3, 0xFF)},
    {"White", Rgb(0xFF, 0xFF, 0xFF)},
    {"Pink", Rgb(0xFF, 0x6F, 0xA8)},
    {"Mint", Rgb(0x5E, 0xE0, 0xB0)},
    {"Lemon", Rgb(0xFF, 0xE4, 0x5C)},
    {"Lilac", Rgb(0xB4, 0x8C, 0xFF)},
    {"Coral", Rgb(0xFF, 0x7F, 0x50)},
    {"Gold", Rgb(0xE8, 0xB8, 0x3A)},
}};

inline constexpr Color kBackground = Rgb(0xFD, 0xED, 0xE6);
inline constexpr Color kInk = Rgb(0x4A, 0x32, 0x3C);          // text and outlines
inline constexpr Color kCard = Rgb(0xFF, 0xF8, 0xF2);         // picture cards
inline constexpr Color kCardEdge = Rgb(0xF0, 0xD8, 0xCC);
inline constexpr Color kAccent = Rgb(0xFF, 0x6F, 0xA8);       // buttons
inline constexpr Color kAccentDark = Rgb(0xD9, 0x4A, 0x86);
inline constexpr Color kCoinGold = Rgb(0xFF, 0xC8, 0x3D);
inline constexpr Color kCoinDark = Rgb(0xD9, 0x93, 0x1E);
inline constexpr Color kMetalGold = Rgb(0xE8, 0xC2, 0x61);
inline constexpr Color kMetalShade = Rgb(0xB8, 0x8A, 0x2E);
inline constexpr Color kIconBlue = Rgb(0x4F, 0xB3, 0xFF);
inline constexpr Color kIconGreen = Rgb(0x5E, 0xC8, 0x8A);
inline constexpr Color kLockGrey = Rgb(0x8C, 0x86, 0x99);
inline constexpr Color kNewRed = Rgb(0xFF, 0x4D, 0x5E);
inline constexpr Color kSkinHand = Rgb(0xFF, 0xDB, 0xC4);

inline constexpr Color kWorkbench = Rgb(0xC9, 0x9A, 0x72);
inline constexpr Color kWorkbenchLegs = Rgb(0xA8, 0x7A, 0x55);
inline constexpr Color kFloor = Rgb(0xF3, 0xD9, 0xC8);
inline constexpr Color kWall = Rgb(0xFF, 0xE9, 0xE0);
// The plastic sheet: a milky film over the bench, drawn opaque in the colour the lit film
// and bench make together under the workshop's light. Translucent, it had the bench lit under
// most of the crafting view and then itself lit over it, and a software rasteriser lights
// every pixel in full each time.
inline constexpr Color kSheet = Rgb(0xC8, 0xB7, 0xA8);
inline constexpr Color kFrameMetal = kMetalGold;
// The resin's material lets a little of the sheet through, so painted colours read as
// cast in resin rather than printed; kResinPour is clear resin's own aqua tint, what the
// pour lays into the empty frame and paints until a cup is picked: light enough to read
// as clear, strong enough to stand out from the white sheet.
inline constexpr Color kResinClear = {1, 1, 1, 0.82f};
inline constexpr Color kResinPour = Rgb(0xA6, 0xDE, 0xEA);
inline constexpr Color kPhotoBorder = Rgb(0xF4, 0xD6, 0x8A);
inline constexpr Color kBoxColor = Rgb(0xF6, 0xC9, 0xD8);
inline constexpr Color kHolderColor = Rgb(0xE6, 0xB4, 0xA6);  // rose gold: warm, never lit to white
// Mostly see-through, so the paint inside shows as liquid in a glass.
inline constexpr Color kCupGlass = {0.95f, 0.97f, 1.0f, 0.35f};
inline constexpr Color kEyeColor = Rgb(0x2B, 0x20, 0x28);
inline constexpr Color kSmileColor = Rgb(0xC4, 0x4E, 0x62);
inline constexpr Color kUvLight = Rgb(0xA8, 0x6B, 0xFF);
inline constexpr Color kGlitterCan = Rgb(0x9F, 0xD8, 0xF5);
inline constexpr Color kGlitterLid = Rgb(0xE8, 0xE8, 0xF0);

// Tool looks in the shop's order (item 0 is the free one).
inline constexpr std::array<Color, 4> kToolSkins = {Rgb(0xFF, 0x9E, 0xC4), Rgb(0x7F, 0xC8, 0xFF), Rgb(0x8E, 0xE0, 0xA8),
                                                    Rgb(0xFF, 0xD2, 0x6B)};

// --- Pendant frames -------------------------------------------------------------------

// Frame shapes by id; kPhotoFrameId carries a photo frame.
inline constexpr std::array<std::string_view, 6> kFrameShapes = {"Circle", "Heart", "Star", "Drop", "Hexagon", "Square"};
inline constexpr int kPhotoFrameId = 5;

inline constexpr float kFrameSize = 0.5f;       // the larger side of a frame's outline
inline constexpr float kFrameRimWidth = 0.035f;
inline constexpr float kFrameHeight = 0.06f;
inline constexpr float kResinLift = 0.01f;      // the resin's base above the frame's base
// The resin is a slab this high at scale 1; the pendant's rise scales it in y from 0.05 to
// 0.15, which fills the frame from 0.015 to 0.045, just under the rim.
inline constexpr float kResinMeshHeight = 0.3f;
inline constexpr float kResinStartScaleY = 0.05f;
inline constexpr float kPhotoLift = kFrameHeight + 0.004f;  // the photo frame lies on the rim

// --- Decorations ----------------------------------------------------------------------

// Decoration kinds by index into the box's templates, each with its colour and, for kinds
// with a second part, the detail colour.
struct DecorationLook {
  std::string_view kind;
  Color color;
  Color detail;
};
inline constexpr std::array<DecorationLook, 8> kDecorationLooks = {{
    {"Flower", Rgb(0xFF, 0x8F, 0xBD), Rgb(0xFF, 0xD9, 0x4D)},
    {"Star", Rgb(0xFF, 0xD2, 0x3F), {}},
    {"Shell", Rgb(0xFF, 0xC4, 0xA8), {}},
    {"Heart", Rgb(0xFF, 0x4D, 0x73), {}},
    {"Pearl", Rgb(0xF8, 0xF2, 0xEC), {}},
    {"Butterfly", Rgb(0x7F, 0xB8, 0xFF), Rgb(0x4A, 0x32, 0x3C)},
    {"Leaf", Rgb(0x6C, 0xCB, 0x6E), Rgb(0x3F, 0x9A, 0x48)},
    {"Moon", Rgb(0xFF, 0xE0, 0x7A), {}},
}};
inline constexpr float kDecorationScale = 0.12f;  // decorations are modelled one unit across

// --- Customers ------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 3> kHairStyles = {"Bun", "Short", "Long"};

struct CustomerLook {
  std::string_view name;
  Color skin;
  Color outfit;
  Color hair;
  std::string_view hairStyle;  // one of kHairStyles
};
inline constexpr std::array<CustomerLook, 3> kCustomers = {{
    {"Maya", {0.96f, 0.80f, 0.69f, 1}, {0.98f, 0.44f, 0.66f, 1}, Rgb(0x5A, 0x34, 0x22), "Bun"},
    {"Theo", {0.78f, 0.58f, 0.42f, 1}, {0.31f, 0.70f, 1.00f, 1}, Rgb(0xE8, 0xC0, 0x6A), "Short"},
    {"Lena", {0.55f, 0.38f, 0.26f, 1}, {0.37f, 0.88f, 0.69f, 1}, Rgb(0x1E, 0x18, 0x22), "Long"},
}};
inline constexpr float kHeadHeight = 1.56f;  // the head's centre above the customer's feet
inline constexpr float kHeadRadius = 0.22f;
// The head (face and hair with it) a little large for the body, as cartoon faces are, so the
// face reads on a phone.
inline constexpr float kHeadScale = 1.1f;
inline constexpr float kNeckHeight = 1.28f;  // where the neck leaves the neckline
// Shoulders, where the arms hang from. The left arm is the one on the customer's +x side
// (the viewer's left once the customer turns to face the camera), as the animations expect.
inline const Vector3 kShoulderLeft{0.31f, 1.2f, 0};
inline const Vector3 kShoulderRight{-0.31f, 1.2f, 0};
inline constexpr Color kEyeShineColor = {1, 1, 1, 1};
inline constexpr Color kCheekColor = Rgb(0xF4, 0x8F, 0x9E);
inline constexpr float kArmLength = 0.52f;  // shoulder to hand

// --- Pictures -------------------------------------------------------------------------

// Reference pictures ("Reference.<frame shape>.<palette colour>") and prize cards
// ("Prize.Frame.<frame shape>", "Prize.Cup.<palette colour>") the data assets may name.
inline constexpr std::array<std::string_view, 6> kReferenceSprites = {
    "Reference.Circle.Sky",  "Reference.Heart.Pink", "Reference.Circle.Mint",
    "Reference.Star.Lemon",  "Reference.Drop.Lilac", "Reference.Hexagon.Coral"};
inline constexpr std::array<std::string_view, 6> kPrizeSprites = {"Prize.Frame.Star", "Prize.Frame.Drop",
                                                                  "Prize.Frame.Hexagon", "Prize.Cup.Lilac",
                                                                  "Prize.Cup.Coral", "Prize.Cup.Gold"};
inline constexpr int kPictureSize = 160;  // pixels of a reference picture or prize card
inline constexpr int kIconSize = 128;

// The UI's own sprites.
inline constexpr std::string_view kPanelSprite = "UI.Panel";
inline constexpr std::string_view kButtonSprite = "UI.Button";
inline constexpr std::string_view kHandSprite = "UI.Hand";
// The HUD's step markers (waiting, current, done) and the day's customers (waiting, served).
inline constexpr std::string_view kStepIdleSprite = "UI.StepIdle";
inline constexpr std::string_view kStepCurrentSprite = "UI.StepCurrent";
inline constexpr std::string_view kStepDoneSprite = "UI.StepDone";
inline constexpr std::string_view kCustomerWaitingSprite = "UI.Customer";
inline constexpr std::string_view kCustomerServedSprite = "UI.CustomerDone";
inline constexpr std::array<std::string_view, 17> kIconSprites = {
    "Icon.Coin",    "Icon.Gear",   "Icon.Sound",  "Icon.Music",    "Icon.Vibration", "Icon.Shop",     "Icon.Gift",
    "Icon.Next",    "Icon.Camera", "Icon.Gallery", "Icon.StarEmpty", "Icon.StarFull", "Icon.Lock", "Icon.New",
    "Icon.Restart", "Icon.Close", "Icon.Back"};
inline constexpr std::string_view kRestartSprite = "Icon.Restart";

// The reaction emojis: faces that pop up over the play screen, the good ones after a step
// well done, the bad ones for disappointment.
inline constexpr std::array<std::string_view, 3> kGoodEmojiSprites = {"Emoji.Happy", "Emoji.Love", "Emoji.Wow"};
inline constexpr std::array<std::string_view, 2> kBadEmojiSprites = {"Emoji.Sad", "Emoji.Angry"};
inline constexpr Color kEmojiFace = Rgb(0xFF, 0xD2, 0x4A);
inline constexpr Color kEmojiCheek = Rgb(0xFF, 0x8F, 0xA3);
inline constexpr Color kEmojiAngry = Rgb(0xFF, 0x8A, 0x5C);

// --- The box of decorations ---------------------------------------------------------------
// One compartment per placement point, in a 3 x 2 grid.
inline constexpr int kBoxColumns = 3;
inline constexpr int kBoxRows = 2;
inline constexpr float kBoxCellWidth = 0.3f;
inline constexpr float kBoxCellDepth = 0.3f;
inline constexpr float kBoxWallHeight = 0.1f;
inline constexpr float kBoxPointHeight = 0.05f;

// --- Workshop placement ---------------------------------------------------------------

inline constexpr float kBenchTop = 1.0f;  // height of the workbench's top surface
inline const Vector3 kBenchMin{-3.4f, 0.0f, -0.9f};
inline const Vector3 kBenchMax{3.4f, kBenchTop, 2.9f};
inline constexpr float kBenchTopThickness = 0.08f;
inline constexpr float kBenchLegSize = 0.12f;
inline const Vector3 kSheetSize{1.2f, 0.012f, 1.0f};
inline const Vector3 kFloorSize{14, 0.02f, 14};
inline const Vector3 kWallSize{14, 6, 0.1f};
inline constexpr float kWallZ = 4.5f;  // the shop's back wall, behind the customer

// The main camera starts behind the workbench facing the customer across it, and moves to
// look down on the pendant when play begins.
inline const Vector3 kCameraStart{0, 1.8f, -1.2f};
inline const Vector3 kCameraStartEuler{10, 0, 0};
inline const Vector3 kCameraPlay{0, 2.75f, -0.75f};
inline const Vector3 kCameraPlayEuler{66.6f, 0, 0};
inline constexpr float kCameraFieldOfView = 60;  // the camera zoom's rest value
// The win panel's camera looks level at the necklace on its holder, with the necklace in
// the top of the screen above the panel's card. It follows the holder's attach point along
// x, so wherever the stand stands the necklace is framed the same way.
inline const Vector3 kSecondaryCamera{1.85f, 1.05f, -2.4f};
inline const Vector3 kSecondaryCameraEuler{0, 0, 0};
inline constexpr float kSecondaryCameraFieldOfView = 50;
inline const Vector3 kPendantSpot{0, 1.02f, 0};
// The chosen frame lies here turned over about x, undoing its parts' own turn (see the frame
// templates): it lies face up on the bench and hangs upright on the holder.
inline const Vector3 kPendantSpotEuler{180, 0, 0};
inline const Vector3 kBoxSpot{-1.35f, kBenchTop, 0.55f};
// The holder stands to the right of the pendant's spot on the bench.
inline const Vector3 kHolderSpot{1.85f, kBenchTop, 0.6f};
inline const Vector3 kAttachOffset{0, 0.75f, 0};
inline constexpr float kHolderHookHeight = 1.06f;  // the hook above the attach point
// Where the camera looks at the pendant on the holder in the finale: straight at it from a
// little above, close enough for the pendant to fill a good part of the width, with the
// stand's foot in view. Looking down keeps the key light's shine on the wall out of view.
inline const Vector3 kCameraEnd{kHolderSpot.x, 2.2f, -1.4f};
inline const Vector3 kCameraEndEuler{12, 0, 0};
inline const Vector3 kCustomerSpot{0, 0, 3.4f};
// Where the customer comes back to at the finale: behind the bench to the right of the stand,
// whole in the finale camera's view, looking at her necklace.
inline const Vector3 kCustomerFinaleSpot{kHolderSpot.x + 0.95f, 0, 3.4f};
inline constexpr float kCustomerFinaleYaw = 200;  // turned a little towards the stand
inline constexpr float kCustomerScale = 1.25f;
inline const Vector3 kCupsSpot{0, kBenchTop, -0.55f};
inline constexpr float kCupSpacing = 0.25f;  // in the cup row's own units
inline const Vector3 kSheetMoveOut{0, -0.2f, 0};
inline const Vector3 kKeyLightPosition{2, 6, -3};
inline const Vector3 kKeyLightEuler{50, -30, 0};
// The finale's light: warm, in front of and above the pendant on its stand, reaching the
// pendant and the stand but not the pale wall behind them.
inline const Vector3 kPointLightPosition{kHolderSpot.x + 0.3f, 2.25f, -0.4f};
inline constexpr Color kFinaleLightColor = {1.0f, 0.78f, 0.55f, 1};
inline constexpr float kFinaleLightIntensity = 1.1f;
inline constexpr float kFinaleLightRange = 2.8f;
// At the finale the key light turns warm and softer, so the pale wall and floor behind the
// stand read as a warm room, not as a white glare around the necklace.
inline constexpr Color kFinaleKeyLightColor = {1.0f, 0.88f, 0.74f, 1};
inline constexpr float kFinaleKeyLightIntensity = 0.7f;
// The sparkle around the hung pendant, a little in front of it so it shows over the resin.
inline const Vector3 kSparkleOffset{0, 0, -0.12f};
inline constexpr Color kSparkleColor = {1.0f, 0.96f, 0.8f, 1};
inline const std::array<Vector3, 2> kEndParticleSpots = {Vector3(-1, 2, 1), Vector3(1, 2, 1)};

// --- Screen layout (canvas units) ---------------------------------------------------------

inline constexpr Color kStartScreenShade = {0.99f, 0.93f, 0.90f, 0.0f};  // clear: no veil
inline constexpr Color kTitleGlow = {1, 1, 1, 0.9f};
inline constexpr float kStartTitleFontSize = 128;  // clear of the order picture in the corner
inline const Vector2 kTitleGlowOffset{4, -6};
inline constexpr float kTitleFontSize = 150;
inline constexpr float kButtonFontSize = 80;
inline const Vector2 kStartButtonSize{560, 200};
inline const Vector2 kReferenceImageSize{220, 220};  // at rest; its intro enlarges it
inline constexpr int kStepMarkers = 5;
inline const Vector2 kStepMarkerSize{80, 80};
inline constexpr float kStepMarkerSpacing = 110;
inline constexpr int kDayCustomers = 3;
inline const Vector2 kDayCustomerSize{80, 80};
inline constexpr float kDayCustomerSpacing = 95;

// HUD panels.
inline constexpr float kSmallButtonFontSize = 56;
inline const Vector2 kTrackerSize{520, 160};
inline const Vector2 kSettingsPanelSize{860, 760};
inline const Vector2 kSwitchSize{170, 170};
inline constexpr float kSwitchSpacing = 230;
inline const Vector2 kExitPanelSize{860, 480};
// The canvases drawn over the game's own: the end screen's, and over it the exit question,
// which must show above whatever screen the back key finds.
inline constexpr int kEndScreenSortingOrder = 20;
inline constexpr int kExitQuestionSortingOrder = 100;
static_assert(kExitQuestionSortingOrder > kEndScreenSortingOrder);
// The splash lies over every canvas of the game scene while that scene's first frames draw.
inline constexpr int kSplashSortingOrder = 500;
static_assert(kSplashSortingOrder > kExitQuestionSortingOrder);
inline constexpr Color kExitQuestionShade = {0, 0, 0, 0.45f};
inline const Vector2 kHandSize{160, 160};
inline constexpr int kBurstPoolSize = 5;

// --- Dialogs and the screens' fit ---------------------------------------------------------
// The dim backdrop behind settings, the shop, the daily calendar and the exit question: the
// screen under a dialog stays recognisable but steps back.
inline constexpr Color kDialogBackdrop = {0.16f, 0.08f, 0.12f, 0.5f};

// --- Light and shadow -----------------------------------------------------------------
// The gold frame is polished metal; the resin stays "Glossy".
inline constexpr std::string_view kMetalShader = "Metal";
// Soft shadows (see platform/shadow.h): each at the caster's lowest point, radii in the
// caster's own units along x and z, the darkness at contact, and the drop where it is gone.
struct ShadowLook {
  float lift;  // above the caster's origin
  float radiusX, radiusZ;
  float opacity;
  float reach;
  float softness;  // the share of the radius the edge blurs over at contact
  float hole = 0;  // the share of the radius lit again in the middle (a ring)
  float ground = kBenchTop;  // the height it falls on, which its drop is measured to
};
// A pendant lying on the sheet: a dark halo about its rim, the middle lit through the empty
// frame or the clear resin; hung on the holder, a faint ring on the stand's foot below.
inline constexpr ShadowLook kPendantShadow{0, 0.3f, 0.3f, 0.42f, 1.0f, 0.18f, 0.72f};
// The tools hover over the pendant: their shadow on it says how high they are, and a tool
// lifted away casts none on the bench far behind.
inline constexpr ShadowLook kResinToolShadow{0, 0.09f, 0.09f, 0.4f, 0.6f, 0.3f};
inline constexpr ShadowLook kTongsShadow{0, 0.07f, 0.07f, 0.4f, 0.6f, 0.3f};
inline constexpr ShadowLook kGlitterCanShadow{0, 0.09f, 0.09f, 0.4f, 0.6f, 0.3f};
inline constexpr ShadowLook kScannerShadow{0, 0.17f, 0.09f, 0.45f, 0.6f, 0.3f};
// The customer standing on the floor, and the stand on the bench.
inline constexpr ShadowLook kCustomerShadow{0.05f, 0.3f, 0.22f, 0.45f, 0.6f, 0.4f, 0, 0};  // onto the floor
inline constexpr ShadowLook kHolderShadow{0.006f, 0.2f, 0.2f, 0.45f, 0.3f, 0.2f};

}  // namespace lb::layout
