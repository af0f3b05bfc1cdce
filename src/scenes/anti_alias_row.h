#pragma once
// The settings panel's smooth-edges row: a label and a switch that reads "On" or "Off",
// added below what the panel already holds (the panel grows downwards to make room).

namespace lb {

class Engine;
class RectTransform;
class SettingsHolder;
struct GameContent;

void BuildAntiAliasRow(Engine& engine, const GameContent& content, RectTransform& panel, SettingsHolder& holder);

}  // namespace lb
