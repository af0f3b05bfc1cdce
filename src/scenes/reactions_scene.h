#pragma once
// The reactions' scene objects: the emoji faces over the middle of the play screen, and the
// floating praise word with its background bursts.

namespace lb {

class EmojiParticles_Manager;
class Engine;
class GameObject;
struct GameContent;
struct TextEffectData;

// Builds "Reactions" under the canvas: one hidden emoji per good and bad emoji sprite
// ("Emoji.Happy", ...) wired to the manager, and the "TextEffect" holder with its word and
// two bursts in the world over the pendant. The canvas's centre is the emojis' origin.
void BuildReactions(Engine& engine, const GameContent& content, GameObject& canvas, GameObject& level,
                    EmojiParticles_Manager& emojis, const TextEffectData& words);

}  // namespace lb
