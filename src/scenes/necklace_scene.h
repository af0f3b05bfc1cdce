#pragma once
// The finale's necklace holder and the pendant's grow-in and rise, as an editor would
// author them.

namespace lb {

class Engine;
class GameObject;
class NeacleasHolder;
class ParticleSystem;
class SelectingNeacklesHolder;
struct GameContent;

// The holder at its spot on the bench under `level`. Its own object stays active so that
// its timed turns run; the visible ring (the stand's mesh, its spin and the attach point
// the pendant is hung on) is hidden until the UV step ends.
SelectingNeacklesHolder* BuildNecklaceHolder(Engine& engine, const GameContent& content, GameObject& level);

// The sparkle that bursts around the pendant hung on `holder`, one of the finale's
// celebration particles. It stands beside the attach point rather than under the spinning
// ring, so its burst leaves the pendant's place however the ring has turned.
ParticleSystem* BuildNecklaceSparkle(Engine& engine, SelectingNeacklesHolder& holder);

// The grow-in curve and the resin's rise heights of a pendant frame template.
void SetUpPendantGrowth(NeacleasHolder& pendant);

}  // namespace lb
