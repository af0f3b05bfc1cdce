#include "scenes/sound_synth.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <utility>

namespace lb {

namespace {

constexpr double kRate = kSynthSampleRate;
constexpr double kMusicRate = kMusicSampleRate;
constexpr double kPi = std::numbers::pi;

// --- Building blocks ---------------------------------------------------------------------

// A sine read from a table with linear interpolation (error below 1e-6, far under what
// 16-bit output can carry): the music runs millions of oscillator samples.
class SineTable {
 public:
  SineTable() {
    for (size_t i = 0; i <= kSize; ++i)
      values[i] = static_cast<float>(std::sin(2 * kPi * static_cast<double>(i) / kSize));
  }
  // turns: the phase in whole turns, not negative. Wrapping by masking the table index
  // keeps std::floor (a library call in a baseline x86-64 build) out of the inner loops.
  float operator()(double turns) const {
    assert(turns >= 0 && "the table reads non-negative phases only");
    const double at = turns * kSize;
    const auto whole = static_cast<std::int64_t>(at);
    const float fraction = static_cast<float>(at - static_cast<double>(whole));
    const size_t index = static_cast<size_t>(whole) & (kSize - 1);
    const float a = values[index];
    return a + (values[index + 1] - a) * fraction;
  }

 private:
  static constexpr size_t kSize = 4096;  // a power of two, for the mask
  std::array<float, kSize + 1> values{};
};

const SineTable& Sine() {
  static const SineTable table;
  return table;
}

// White noise from a fixed seed (xorshift32), so every run makes the same sounds.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state(seed ? seed : 1) {}
  std::uint32_t NextBits() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float Uniform() { return static_cast<float>(NextBits() >> 8) / static_cast<float>(1 << 24); }  // 0..1
  float Signed() { return Uniform() * 2 - 1; }                                                  // -1..1
  float Range(float low, float high) { return low + (high - low) * Uniform(); }

 private:
  std::uint32_t state;
};

double NoteHz(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

// 0 to 1 along half a cosine: an edge with no corner, so no click.
double SmoothStep(double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return 0.5 - 0.5 * Sine()(0.5 * x + 0.25);  // cos(pi x) as a sine a quarter turn on
}

size_t Samples(double seconds, double rate = kRate) { return static_cast<size_t>(std::lround(seconds * rate)); }

// One tone: a harmonic stack whose pitch may glide and wobble, under an envelope that
// rises (attack), holds, decays exponentially and fades out over its release once its
// length has passed.
struct Tone {
  double start = 0;  // seconds into the clip
  double frequency = 440;
  double glideTo = 0;   // Hz reached after glideTime (exponentially); 0 for a steady pitch
  double glideTime = 0;
  double vibratoRate = 0;  // Hz
  double vibratoDepth = 0;  // fraction of the frequency
  double attack = 0.005;
  double hold = 0;
  double decay = 0;  // time constant in seconds; 0 holds the level until the release
  double length = 0.1;
  double release = 0.05;
  float amplitude = 0.5f;
  std::vector<float> partials{1.0f};  // amplitude of harmonic 1, 2, 3 ...
};

// Adds the tone into out. With wrap, what runs past the end comes round to the start, so
// a loop rendered this way joins itself seamlessly. Pitch glide and decay advance by a
// factor per sample, which keeps the music's millions of samples cheap.
void AddTone(std::vector<float>& out, const Tone& tone, bool wrap = false, double rate = kRate) {
  const SineTable& sine = Sine();
  const size_t total = out.size();
  const size_t first = Samples(tone.start, rate);
  const size_t count = Samples(tone.length + tone.release, rate);
  const size_t attackEnd = Samples(tone.attack, rate);
  const size_t releaseFrom = Samples(tone.length, rate);
  const double releaseCount = static_cast<double>(std::max<size_t>(1, Samples(tone.release, rate)));
  const size_t glideEnd = Samples(tone.glideTime, rate);
  const double glideStep = tone.glideTo > 0 && glideEnd > 0
                               ? std::exp(std::log(tone.glideTo / tone.frequency) / static_cast<double>(glideEnd))
                               : 1.0;
  const size_t decayFrom = Samples(tone.attack + tone.hold, rate);
  const double decayStep = tone.decay > 0 ? std::exp(-1.0 / (tone.decay * rate)) : 1.0;
  // Locals, not the tone's fields: stores into out could otherwise alias them.
  std::array<float, 8> partials{};
  assert(tone.partials.size() <= partials.size() && "a tone has at most eight harmonics");
  const size_t partialCount = std::min(tone.partials.size(), partials.size());
  std::copy_n(tone.partials.begin(), partialCount, partials.begin());
  const float amplitude = tone.amplitude;
  const double vibratoDepth = tone.vibratoDepth;
  const double vibratoStep = tone.vibratoRate / rate;

  // The attack and release edges are half cosines, turned by a rotating phasor rather
  // than looked up: long pad swells spend most of their samples on them.
  struct Edge {
    explicit Edge(size_t samples)
        : stepCos(std::cos(kPi / static_cast<double>(std::max<size_t>(samples, 1)))),
          stepSin(std::sin(kPi / static_cast<double>(std::max<size_t>(samples, 1)))) {}
    double Next() {  // 0 rising to 1 over the edge's samples
      const double rising = 0.5 - 0.5 * c;
      const double turned = c * stepCos - s * stepSin;
      s = c * stepSin + s * stepCos;
      c = turned;
      return rising;
    }
    double stepCos, stepSin;
    double c = 1, s = 0;
  };
  Edge attackEdge(attackEnd);
  Edge releaseEdge(static_cast<size_t>(releaseCount));

  double hz = tone.frequency;
  double decayLevel = 1;
  double phase = 0;  // turns, kept within 0..1
  // A tone of steady pitch (most of the music) turns a phasor instead of reading the
  // table: four multiplications a sample, and exact.
  const bool steady = glideStep == 1.0 && vibratoDepth <= 0;
  const double stepCos = std::cos(2 * kPi * hz / rate);
  const double stepSin = std::sin(2 * kPi * hz / rate);
  double oc = 1, os = 0;  // the cosine and sine of the phase
  for (size_t i = 0; i < count; ++i) {
    size_t at = first + i;
    if (at >= total) {
      if (!wrap || total == 0) break;
      at %= total;
    }
    double level = decayLevel;
    if (i < attackEnd) level *= attackEdge.Next();
    if (i >= releaseFrom) level *= 1.0 - releaseEdge.Next();
    double value = 0;
    if (steady) {
      // Harmonic k+1 from harmonic k by angle addition: no table reads at all.
      double hc = oc, hs = os;
      value = partials[0] * hs;
      for (size_t k = 1; k < partialCount; ++k) {
        const double next = hc * oc - hs * os;
        hs = hs * oc + hc * os;
        hc = next;
        value += partials[k] * hs;
      }
      const double turned = oc * stepCos - os * stepSin;
      os = oc * stepSin + os * stepCos;
      oc = turned;
    } else {
      for (size_t k = 0; k < partialCount; ++k) value += partials[k] * sine(phase * static_cast<double>(k + 1));
    }
    out[at] += amplitude * static_cast<float>(level * value);

    double step = hz / rate;
    if (vibratoDepth > 0) step *= 1.0 + vibratoDepth * sine(vibratoStep * static_cast<double>(i));
    phase += step;
    if (phase >= 1) phase -= 1;
    if (i < glideEnd) hz *= glideStep;
    if (i >= decayFrom) decayLevel *= decayStep;
  }
}

// A one-pole low-pass; cutoff in Hz.
class LowPass {
 public:
  explicit LowPass(double cutoff) : a(static_cast<float>(1.0 - std::exp(-2 * kPi * cutoff / kRate))) {}
  float operator()(float x) { return y += a * (x - y); }

 private:
  float a;
  float y = 0;
};

// Filters a loop as if it had always been repeating: the first pass only warms the filter
// up on the loop's own end, so the second pass starts exactly where the loop ends.
template <class Filter>
void FilterLoop(std::vector<float>& loop, Filter filter) {
  for (float x : loop) filter(x);
  for (float& x : loop) x = filter(x);
}

template <class Filter>
void FilterOnce(std::vector<float>& samples, Filter filter) {
  for (float& x : samples) x = filter(x);
}

// Band-limits noise between two corners (low-pass minus a lower low-pass).
struct BandPass {
  BandPass(double low, double high) : below(low), above(high) {}
  float operator()(float x) {
    const float band = above(x);
    return band - below(band);
  }
  LowPass below;
  LowPass above;
};

void Normalise(std::vector<float>& samples, float peak) {
  float largest = 0;
  for (float x : samples) largest = std::max(largest, std::abs(x));
  if (largest <= 0) return;
  const float scale = peak / largest;
  for (float& x : samples) x *= scale;
}

// A one-shot starts and ends on silence, so starting or cutting it never clicks.
void FadeEnds(std::vector<float>& samples, double fadeIn = 0.001, double fadeOut = 0.01) {
  const size_t in = std::min(Samples(fadeIn), samples.size());
  const size_t out = std::min(Samples(fadeOut), samples.size());
  for (size_t i = 0; i < in; ++i) samples[i] *= static_cast<float>(SmoothStep(static_cast<double>(i) / in));
  for (size_t i = 0; i < out; ++i)
    samples[samples.size() - 1 - i] *= static_cast<float>(SmoothStep(static_cast<double>(i) / out));
}

AudioClipRef MakeClip(std::string name, std::vector<float> samples, int sampleRate = kSynthSampleRate) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = sampleRate;
  clip->samples = std::move(samples);
  return clip;
}

// Short noise bursts with their own decay, each added at a time in seconds.
void AddNoiseBurst(std::vector<float>& out, Noise& noise, double start, double decay, double length, float amplitude) {
  const size_t first = Samples(start);
  const size_t count = Samples(length);
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[first + i] += amplitude * static_cast<float>(std::exp(-t / decay)) * noise.Signed();
  }
}

// --- The effects -------------------------------------------------------------------------

// A soft tick, bright but short.
std::vector<float> Button() {
  std::vector<float> out(Samples(0.09));
  AddTone(out, {.frequency = 1750, .glideTo = 1250, .glideTime = 0.025, .attack = 0.0015, .decay = 0.016,
                .length = 0.035, .release = 0.04, .amplitude = 0.5f, .partials = {1, 0, 0.2f}});
  AddTone(out, {.frequency = 620, .attack = 0.001, .decay = 0.01, .length = 0.02, .release = 0.02, .amplitude = 0.25f});
  FadeEnds(out);
  Normalise(out, 0.6f);
  return out;
}

// A bubble bursting: a quick upward sweep.
std::vector<float> Pop() {
  std::vector<float> out(Samples(0.15));
  AddTone(out, {.frequency = 330, .glideTo = 1150, .glideTime = 0.055, .attack = 0.002, .decay = 0.035,
                .length = 0.07, .release = 0.05, .amplitude = 0.7f, .partials = {1, 0.12f}});
  Noise noise(0x50f);
  std::vector<float> click(out.size());
  AddNoiseBurst(click, noise, 0, 0.0012, 0.006, 0.25f);
  FilterOnce(click, BandPass(1500, 7000));
  for (size_t i = 0; i < out.size(); ++i) out[i] += click[i];
  FadeEnds(out);
  Normalise(out, 0.7f);
  return out;
}

// The two-note chime of a coin: B5 then a ringing E6.
std::vector<float> Coin() {
  std::vector<float> out(Samples(0.7));
  const std::vector<float> bright = {1, 0, 0.3f, 0, 0.12f};
  AddTone(out, {.frequency = NoteHz(83), .attack = 0.002, .hold = 0.06, .length = 0.075, .release = 0.012,
                .amplitude = 0.4f, .partials = bright});
  AddTone(out, {.start = 0.075, .frequency = NoteHz(88), .attack = 0.002, .hold = 0.03, .decay = 0.2,
                .length = 0.5, .release = 0.1, .amplitude = 0.4f, .partials = bright});
  FadeEnds(out);
  Normalise(out, 0.6f);
  return out;
}

// A rising C major arpeggio landing on a held chord.
std::vector<float> Win() {
  std::vector<float> out(Samples(1.6));
  const std::vector<float> warm = {1, 0.3f, 0.12f, 0.05f};
  const std::array<double, 3> run = {72, 76, 79};
  for (size_t i = 0; i < run.size(); ++i)
    AddTone(out, {.start = 0.1 * static_cast<double>(i), .frequency = NoteHz(run[i]), .attack = 0.004, .decay = 0.22,
                  .length = 0.25, .release = 0.1, .amplitude = 0.35f, .partials = warm});
  AddTone(out, {.start = 0.3, .frequency = NoteHz(84), .vibratoRate = 5.5, .vibratoDepth = 0.004, .attack = 0.006,
                .hold = 0.12, .decay = 0.45, .length = 1.0, .release = 0.25, .amplitude = 0.4f, .partials = warm});
  for (double note : run)
    AddTone(out, {.start = 0.3, .frequency = NoteHz(note), .attack = 0.04, .hold = 0.1, .decay = 0.5, .length = 0.95,
                  .release = 0.3, .amplitude = 0.16f, .partials = {1, 0.1f}});
  FadeEnds(out);
  Normalise(out, 0.75f);
  return out;
}

// Sparkles: high bell notes scattered over a gentle upward shimmer.
std::vector<float> Shine() {
  std::vector<float> out(Samples(1.1));
  Noise noise(0x5417e);
  const std::array<double, 6> notes = {96, 98, 100, 103, 105, 108};  // C major pentatonic, very high
  for (int i = 0; i < 14; ++i) {
    const double start = 0.55 * noise.Uniform();
    const double note = notes[noise.NextBits() % notes.size()];
    AddTone(out, {.start = start, .frequency = NoteHz(note), .attack = 0.003, .decay = 0.09, .length = 0.25,
                  .release = 0.08, .amplitude = 0.2f * static_cast<float>(1.0 - start), .partials = {1, 0, 0.1f}});
  }
  AddTone(out, {.frequency = 1500, .glideTo = 3000, .glideTime = 0.5, .vibratoRate = 9, .vibratoDepth = 0.01,
                .attack = 0.05, .decay = 0.3, .length = 0.6, .release = 0.2, .amplitude = 0.1f});
  FadeEnds(out);
  Normalise(out, 0.6f);
  return out;
}

// A camera shutter: two clacks, each a band of noise over a small thump.
std::vector<float> Photo() {
  std::vector<float> out(Samples(0.32));
  Noise noise(0xf0705);
  std::vector<float> clacks(out.size());
  AddNoiseBurst(clacks, noise, 0.0, 0.006, 0.03, 0.8f);
  AddNoiseBurst(clacks, noise, 0.12, 0.01, 0.045, 0.55f);
  FilterOnce(clacks, BandPass(1200, 6500));
  for (size_t i = 0; i < out.size(); ++i) out[i] += clacks[i];
  for (double start : {0.0, 0.12})
    AddTone(out, {.start = start, .frequency = 170, .glideTo = 90, .glideTime = 0.03, .attack = 0.001, .decay = 0.02,
                  .length = 0.04, .release = 0.02, .amplitude = 0.35f});
  FadeEnds(out);
  Normalise(out, 0.65f);
  return out;
}

// Thick resin running from the bottle: a soft band of noise breathing slowly, with
// bubbles rising through it. A 2 s loop.
std::vector<float> Pour() {
  const double seconds = 2.0;
  std::vector<float> out(Samples(seconds));
  Noise noise(0x9041);
  for (float& x : out) x = noise.Signed();
  FilterLoop(out, BandPass(220, 900));
  FilterLoop(out, LowPass(1100));  // a second pole: thick resin, not hiss
  for (size_t i = 0; i < out.size(); ++i) {
    const double cycle = static_cast<double>(i) / static_cast<double>(out.size());  // whole cycles keep the seam
    const double swell = 0.8 + 0.14 * std::sin(2 * kPi * 3 * cycle) + 0.06 * std::sin(2 * kPi * 7 * cycle);
    out[i] *= static_cast<float>(swell);
  }
  Normalise(out, 0.3f);
  for (int i = 0; i < 26; ++i) {
    const double start = seconds * noise.Uniform();
    const double hz = noise.Range(260, 700);
    AddTone(out, {.start = start, .frequency = hz, .glideTo = hz * 1.6, .glideTime = 0.04, .attack = 0.003,
                  .decay = 0.025, .length = 0.05, .release = 0.025, .amplitude = noise.Range(0.06f, 0.16f)},
            true);
  }
  Normalise(out, 0.5f);
  return out;
}

// The glitter can shaken three times: each stroke a rush of tiny ticks with a few glints.
std::vector<float> Glitter() {
  std::vector<float> out(Samples(0.95));
  Noise noise(0x611e);
  for (double stroke : {0.0, 0.28, 0.56}) {
    for (int i = 0; i < 240; ++i) {
      const double u = noise.Uniform();
      const double at = stroke + 0.16 * u * u;  // dense at the start of the stroke, thinning out
      const float level = noise.Range(0.1f, 0.45f) * static_cast<float>(1.0 - 0.7 * u);
      AddNoiseBurst(out, noise, at, 0.0004, 0.002, level);
    }
    for (int i = 0; i < 5; ++i)
      AddTone(out, {.start = stroke + 0.12 * noise.Uniform(), .frequency = noise.Range(5200, 8000), .attack = 0.001,
                    .decay = 0.03, .length = 0.05, .release = 0.03, .amplitude = 0.06f});
  }
  FilterOnce(out, [high = LowPass(2800)](float x) mutable { return x - high(x); });
  FadeEnds(out);
  Normalise(out, 0.55f);
  return out;
}

constexpr double kHumHz = 100;
const std::vector<float> kHumPartials = {1, 0.55f, 0.3f, 0.18f, 0.1f, 0.06f};

// The UV lamp: a mains hum with a faint whine and a slow flutter. Every part turns a whole
// number of times in the 1 s loop, so it joins itself exactly.
std::vector<float> UvHum() {
  std::vector<float> out(Samples(1.0));
  const SineTable& sine = Sine();
  Noise noise(0x0f);
  std::vector<float> hiss(out.size());
  for (float& x : hiss) x = noise.Signed();
  FilterLoop(hiss, LowPass(3000));
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    float hum = 0;
    for (size_t k = 0; k < kHumPartials.size(); ++k)
      hum += kHumPartials[k] * sine(kHumHz * static_cast<double>(k + 1) * t);
    const float flutter = 1.0f + 0.08f * sine(6 * t);
    out[i] = flutter * (hum + 0.04f * sine(2900 * t)) + 0.08f * hiss[i];
  }
  Normalise(out, 0.35f);
  return out;
}

// The lamp switched off: a click, then the hum sinking away.
std::vector<float> UvEnd() {
  std::vector<float> out(Samples(0.7));
  AddTone(out, {.frequency = kHumHz, .glideTo = 45, .glideTime = 0.5, .attack = 0.004, .decay = 0.18, .length = 0.45,
                .release = 0.2, .amplitude = 0.35f, .partials = kHumPartials});
  Noise noise(0xe9d);
  std::vector<float> click(out.size());
  AddNoiseBurst(click, noise, 0, 0.0015, 0.008, 0.5f);
  FilterOnce(click, BandPass(900, 5000));
  for (size_t i = 0; i < out.size(); ++i) out[i] += click[i];
  FadeEnds(out);
  Normalise(out, 0.5f);
  return out;
}

// --- The music ---------------------------------------------------------------------------

// Eight bars at 80 beats a minute in C major, 24 s: soft pads, a walking bass, a quiet
// arpeggio and a pentatonic tune, with an echo. Every note is rendered round the loop and
// the echo runs round it too, so the end flows back into the start.
std::vector<float> Music() {
  constexpr double kBeat = 0.75;
  constexpr int kBars = 8;
  std::vector<float> pads(Samples(kBars * 4 * kBeat, kMusicRate));
  std::vector<float> lead(pads.size());  // the part that goes through the echo

  struct Chord {
    std::array<double, 4> notes;
    double bass;
  };
  const std::array<Chord, kBars> chords = {{
      {{60, 64, 67, 71}, 36},  // Cmaj7
      {{57, 60, 64, 67}, 33},  // Am7
      {{53, 57, 60, 64}, 41},  // Fmaj7
      {{55, 59, 62, 67}, 43},  // G
      {{60, 64, 67, 71}, 36},  // Cmaj7
      {{52, 55, 59, 62}, 40},  // Em7
      {{53, 57, 60, 64}, 41},  // Fmaj7
      {{55, 59, 62, 67}, 43},  // G
  }};

  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& chord = chords[static_cast<size_t>(bar)];
    const double barStart = bar * 4 * kBeat;
    for (double note : chord.notes) {
      // Two voices a few cents apart give the pad its slow movement.
      for (double detune : {-0.07, 0.07})
        AddTone(pads, {.start = barStart, .frequency = NoteHz(note + detune), .attack = 0.9, .length = 4 * kBeat,
                       .release = 1.4, .amplitude = 0.05f, .partials = {1, 0.18f, 0.05f}},
                true, kMusicRate);
    }
    for (int half = 0; half < 2; ++half) {
      const double root = half == 0 ? chord.bass : chord.bass + 7;  // root, then the fifth
      AddTone(pads, {.start = barStart + half * 2 * kBeat, .frequency = NoteHz(root), .attack = 0.03, .decay = 1.2,
                     .length = 1.8 * kBeat, .release = 0.25, .amplitude = 0.2f, .partials = {1, 0.25f, 0.08f}},
              true, kMusicRate);
    }
    const std::array<int, 8> pattern = {0, 2, 1, 3, 2, 1, 3, 2};
    for (int step = 0; step < 8; ++step)
      AddTone(lead, {.start = barStart + step * kBeat / 2,
                     .frequency = NoteHz(chord.notes[static_cast<size_t>(pattern[static_cast<size_t>(step)])] + 12),
                     .attack = 0.006, .decay = 0.25, .length = 0.4, .release = 0.2, .amplitude = 0.045f,
                     .partials = {1, 0.2f}},
                 true, kMusicRate);
  }

  struct Note {
    double beat, beats, pitch;
  };
  const Note tune[] = {
      {0, 1.5, 76},  {1.5, 0.5, 79}, {2, 1, 81},    {3, 1, 79},     // bar 1
      {4, 2, 76},    {6, 1, 74},     {7, 1, 72},                    // bar 2
      {8, 1, 69},    {9, 1, 72},     {10, 1, 74},   {11, 1, 76},    // bar 3
      {12, 3, 74},                                                  // bar 4
      {16, 1.5, 76}, {17.5, 0.5, 79}, {18, 1, 84},  {19, 1, 81},    // bar 5
      {20, 2, 79},   {22, 1, 76},    {23, 1, 74},                   // bar 6
      {24, 1, 72},   {25, 1, 74},    {26, 1, 76},   {27, 1, 81},    // bar 7
      {28, 2, 79},   {30, 1.5, 74},                                 // bar 8
  };
  for (const Note& note : tune)
    AddTone(lead, {.start = note.beat * kBeat, .frequency = NoteHz(note.pitch), .vibratoRate = 5, .vibratoDepth = 0.003,
                   .attack = 0.03, .hold = 0.1, .decay = 1.5, .length = note.beats * kBeat - 0.05, .release = 0.25,
                   .amplitude = 0.13f, .partials = {1, 0.12f, 0.04f}},
            true, kMusicRate);

  // A dotted-eighth echo fed back round the loop until it settles into the repeat.
  const size_t delay = Samples(0.75 * kBeat, kMusicRate);
  std::vector<float> echoed = lead;
  for (int pass = 0; pass < 4; ++pass)
    for (size_t i = 0; i < echoed.size(); ++i)
      echoed[i] = lead[i] + 0.3f * echoed[(i + echoed.size() - delay) % echoed.size()];

  for (size_t i = 0; i < pads.size(); ++i) pads[i] += echoed[i];
  Normalise(pads, 0.7f);
  return pads;
}

}  // namespace

namespace {

std::vector<AudioClipRef> SynthesiseEffects() {
  std::vector<AudioClipRef> sounds;
  sounds.push_back(MakeClip("button", Button()));
  sounds.push_back(MakeClip("pop", Pop()));
  sounds.push_back(MakeClip("coin", Coin()));
  sounds.push_back(MakeClip("win", Win()));
  sounds.push_back(MakeClip("shine", Shine()));
  sounds.push_back(MakeClip("photo", Photo()));
  sounds.push_back(MakeClip("pour", Pour()));
  sounds.push_back(MakeClip("glitter", Glitter()));
  sounds.push_back(MakeClip("uvHum", UvHum()));
  sounds.push_back(MakeClip("uvEnd", UvEnd()));
  return sounds;
}

AudioClipRef SynthesiseMusic() { return MakeClip(std::string(kMusicSoundName), Music(), kMusicSampleRate); }

std::once_flag started;
std::shared_future<std::vector<AudioClipRef>> synthesised;

}  // namespace

std::vector<AudioClipRef> SynthesiseSounds() {
  std::vector<AudioClipRef> sounds = SynthesiseEffects();
  sounds.push_back(SynthesiseMusic());
  return sounds;
}

void StartSynthesisingSounds() {
  std::call_once(started, [] {
    synthesised = std::async(std::launch::async, [] {
                    std::future<AudioClipRef> music = std::async(std::launch::async, SynthesiseMusic);
                    std::vector<AudioClipRef> sounds = SynthesiseEffects();
                    sounds.push_back(music.get());
                    return sounds;
                  }).share();
  });
}

const std::vector<AudioClipRef>& SynthesisedSounds() {
  StartSynthesisingSounds();
  return synthesised.get();
}

AudioClipRef FindSound(const std::vector<AudioClipRef>& sounds, std::string_view name) {
  for (const AudioClipRef& sound : sounds)
    if (sound && sound->name == name) return sound;
  return nullptr;
}

}  // namespace lb
