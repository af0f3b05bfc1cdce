#pragma once
// The look of the workshop in one place: positions, sizes and colours that an editor
// would set. Tune the look here without touching game code.

#include <array>
#include <string_view>

#include "platform/color.h"
#include "platform/math.h"

namespace lb::layout {

// Frame shapes by id; the last one carries a photo frame.
inline constexpr std::array<std::string_view, 6> kFrameShapes = {"Circle", "Heart", "Star", "Drop", "Hexagon", "Square"};
inline constexpr int kPhotoFrameId = 5;

// Decoration kinds by index into the box's templates.
inline constexpr std::array<std::string_view, 8> kDecorations = {"Flower", "Star", "Shell", "Heart",
                                                                 "Pearl", "Butterfly", "Leaf", "Moon"};

struct CustomerLook {
  std::string_view name;
  Color skin;
  Color outfit;
};
inline constexpr std::array<CustomerLook, 3> kCustomers = {{
    {"Maya", {0.96f, 0.80f, 0.69f, 1}, {0.98f, 0.44f, 0.66f, 1}},
    {"Theo", {0.78f, 0.58f, 0.42f, 1}, {0.31f, 0.70f, 1.00f, 1}},
    {"Lena", {0.55f, 0.38f, 0.26f, 1}, {0.37f, 0.88f, 0.69f, 1}},
}};

// Reference pictures and prize cards the data assets may name.
inline constexpr std::array<std::string_view, 6> kReferenceSprites = {
    "Reference.Circle.Sky",  "Reference.Heart.Pink", "Reference.Circle.Mint",
    "Reference.Star.Lemon",  "Reference.Drop.Lilac", "Reference.Hexagon.Coral"};
inline constexpr std::array<std::string_view, 6> kPrizeSprites = {"Prize.Frame.Star", "Prize.Frame.Drop",
                                                                  "Prize.Frame.Hexagon", "Prize.Cup.Lilac",
                                                                  "Prize.Cup.Coral", "Prize.Cup.Gold"};

// The box of decorations: one compartment per point, in a 3 x 2 grid.
inline constexpr int kBoxColumns = 3;
inline constexpr int kBoxRows = 2;
inline constexpr float kBoxCellWidth = 0.45f;
inline constexpr float kBoxCellDepth = 0.7f;

// Workshop placement.
inline const Vector3 kCameraStart{0, 3.2f, -4.5f};
inline const Vector3 kCameraStartEuler{28, 0, 0};
inline const Vector3 kCameraPlay{0, 3.6f, -1.6f};
inline const Vector3 kCameraPlayEuler{62, 0, 0};
inline const Vector3 kPendantSpot{0, 1.02f, 0};
inline const Vector3 kBoxSpot{-1.6f, 1.0f, 0.4f};
inline const Vector3 kHolderSpot{1.2f, 1.0f, 1.2f};
inline const Vector3 kAttachOffset{0, 1.1f, 0};
inline const Vector3 kCustomerSpot{0, 0, 3.2f};
inline const Vector3 kSheetMoveOut{0, -0.2f, 0};

inline constexpr Color kBackground{0.99f, 0.93f, 0.90f, 1};
inline constexpr Color kWorkbench{0.80f, 0.62f, 0.47f, 1};
inline constexpr Color kSheet{0.92f, 0.95f, 0.98f, 0.6f};
inline constexpr Color kFrameMetal{0.91f, 0.76f, 0.38f, 1};
inline constexpr Color kResinClear{1, 1, 1, 0.35f};

}  // namespace lb::layout
