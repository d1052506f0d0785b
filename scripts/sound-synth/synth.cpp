// Synthesises the reminder chime and the three calm tone pieces that stand
// in for the recorded calls to prayer. Writes 16-bit mono RIFF WAVE files;
// make-sounds.sh encodes the tone pieces to Ogg Opus.
//
//   synth chime OUT.wav          22,050 Hz, exactly 70,560 samples
//   synth sunni|fajr|shia OUT.wav 48,000 Hz, under 30 s

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// Writes the value least significant byte first, as RIFF requires: 22050 (0x5622) goes out as
// 0x22, 0x56, 0x00, 0x00.
void put_u32(std::ofstream& out, std::uint32_t v) {
  const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff),
                     char((v >> 24) & 0xff)};
  out.write(b, 4);
}
void put_u16(std::ofstream& out, std::uint16_t v) {
  const char b[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
  out.write(b, 2);
}

// Writes a 44-byte header and then the samples. The RIFF size is 36 plus the data bytes, because
// it leaves out the first 8 bytes. The chime's 70,560 samples give 141,120 data bytes and a RIFF
// size of 141,156. The answer is the stream's state, so a failure to open or to write gives false.
bool write_wav(const std::string& path, const std::vector<double>& samples, std::uint32_t rate) {
  std::ofstream out(path, std::ios::binary);
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  put_u32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put_u32(out, 16);
  put_u16(out, 1);  // integer PCM
  put_u16(out, 1);  // mono
  put_u32(out, rate);
  // Byte rate and block align follow from one channel of 2-byte samples.
  put_u32(out, rate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  out.write("data", 4);
  put_u32(out, data_bytes);
  for (const double s : samples) {
    // Clamping keeps the scaled value within int16. Casting to int16 first and then to uint16
    // keeps the two's-complement bits, so negative samples are written correctly.
    const double clamped = std::clamp(s, -1.0, 1.0);
    put_u16(out,
            static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767))));
  }
  return static_cast<bool>(out);
}

// A struck bell: inharmonic partials, each with its own exponential decay.
void add_bell(std::vector<double>& out, std::uint32_t rate, double start_s, double freq,
              double gain) {
  struct Partial {
    double ratio, level, decay_s;
  };
  static constexpr Partial PARTIALS[] = {
      {0.5, 0.35, 1.6}, {1.0, 1.0, 1.2}, {2.0, 0.32, 0.7}, {2.76, 0.18, 0.45}, {4.07, 0.08, 0.3}};
  // The bell is added onto what is already in the buffer and rings on to its end, so later bells
  // overlap earlier ones. At 22,050 Hz, 0.42 s starts at sample 9,261.
  const auto first = static_cast<std::size_t>(start_s * rate);
  for (std::size_t i = first; i < out.size(); ++i) {
    const double t = double(i - first) / rate;
    // A 6 ms linear rise, about 132 samples at 22,050 Hz, so the strike does not click.
    const double attack = std::min(1.0, t / 0.006);
    double v = 0;
    for (const auto& p : PARTIALS) {
      v += p.level * std::exp(-t / p.decay_s) * std::sin(2 * PI * freq * p.ratio * t);
    }
    out[i] += gain * attack * v;
  }
}

// Fades both ends so that no piece starts or stops with a click.
void fade(std::vector<double>& out, std::uint32_t rate, double in_s, double out_s) {
  // Sizes are truncated to whole samples: 0.002 s at 22,050 Hz is 44 samples. A zero count skips
  // its loop, so there is no division by zero. The fade-out counts back from the end, so the last
  // sample becomes 0.
  const auto n_in = static_cast<std::size_t>(in_s * rate);
  const auto n_out = static_cast<std::size_t>(out_s * rate);
  for (std::size_t i = 0; i < n_in && i < out.size(); ++i) out[i] *= double(i) / n_in;
  for (std::size_t i = 0; i < n_out && i < out.size(); ++i) {
    out[out.size() - 1 - i] *= double(i) / n_out;
  }
}

// Scales every sample by the same factor so that the largest magnitude equals peak. An all-silent
// buffer is left as it is.
void normalise(std::vector<double>& out, double peak) {
  double max = 0;
  for (const double s : out) max = std::max(max, std::abs(s));
  if (max > 0) {
    for (double& s : out) s *= peak / max;
  }
}

std::vector<double> chime() {
  constexpr std::uint32_t rate = 22050;
  // 70,560 samples at 22,050 Hz is exactly 3.2 s.
  std::vector<double> out(70560, 0.0);
  add_bell(out, rate, 0.00, 659.25, 1.0);  // E5
  add_bell(out, rate, 0.42, 493.88, 0.8);  // B4
  fade(out, rate, 0.002, 0.35);
  normalise(out, 0.55);
  return out;
}

// A slow sung-like line: sine tones with gentle vibrato and a soft drone.
struct Note {
  double semitones;  // from the piece's base pitch
  double beats;
};

std::vector<double> tone_piece(double base_hz, double beat_s, double drone_level,
                               const std::vector<Note>& line) {
  constexpr std::uint32_t rate = 48000;
  double total = 0;
  for (const auto& n : line) total += n.beats * beat_s;
  // The length is the notes plus 1.5 s: a 0.5 s lead-in (where at starts) and a 1 s tail. Sunni's
  // 27 beats at 0.8 s make 21.6 s, so 23.1 s, or 1,108,800 samples.
  std::vector<double> out(static_cast<std::size_t>((total + 1.5) * rate), 0.0);
  double at = 0.5;
  // The phase carries on from one note to the next, so a change of pitch does not jump the
  // waveform.
  double phase = 0;
  for (const auto& n : line) {
    const double len = n.beats * beat_s;
    // Equal temperament from the base pitch: 7 semitones above 220 Hz is about 329.6 Hz.
    const double freq = base_hz * std::pow(2.0, n.semitones / 12.0);
    const auto first = static_cast<std::size_t>(at * rate);
    const auto count = static_cast<std::size_t>(len * rate);
    for (std::size_t k = 0; k < count && first + k < out.size(); ++k) {
      const double t = double(k) / rate;
      // A note rises over 0.25 s and falls over its last 0.35 s; the smaller of the limits wins.
      const double env = std::min({1.0, t / 0.25, (len - t) / 0.35});
      // A 5 Hz vibrato of 0.4 % depth that grows in over the first 0.6 s.
      const double vib = 1.0 + 0.004 * std::sin(2 * PI * 5.0 * t) * std::min(1.0, t / 0.6);
      phase += 2 * PI * freq * vib / rate;
      const double v = std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.08 * std::sin(3 * phase);
      out[first + k] += 0.6 * std::max(0.0, env) * v;
    }
    at += len;
  }
  // The drone is an octave below the base plus a tone at 0.75 of the base. It runs through the
  // lead-in and tail too, and the fades that follow shape its ends.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / rate;
    out[i] += drone_level *
              (std::sin(2 * PI * base_hz / 2 * t) + 0.3 * std::sin(2 * PI * base_hz * 0.75 * t));
  }
  fade(out, rate, 1.0, 2.0);
  normalise(out, 0.7);
  return out;
}

// Any name other than sunni or fajr gives the shia line; main passes only the three known names.
std::vector<double> piece(std::string_view name) {
  if (name == "sunni") {
    return tone_piece(220.0, 0.8, 0.12,
                      {{0, 2},
                       {3, 1},
                       {5, 2},
                       {3, 1},
                       {1, 1},
                       {0, 3},
                       {-2, 1},
                       {0, 2},
                       {5, 2},
                       {7, 1},
                       {8, 2},
                       {7, 1},
                       {5, 1},
                       {3, 2},
                       {1, 1},
                       {0, 4}});
  }
  if (name == "fajr") {
    return tone_piece(196.0, 1.0, 0.15,
                      {{0, 3},
                       {2, 1},
                       {3, 2},
                       {5, 2},
                       {3, 1},
                       {2, 1},
                       {0, 3},
                       {7, 2},
                       {5, 1},
                       {3, 2},
                       {2, 1},
                       {0, 4}});
  }
  // shia
  return tone_piece(246.94, 0.7, 0.1,
                    {{0, 2},
                     {1, 1},
                     {4, 2},
                     {5, 1},
                     {7, 3},
                     {5, 1},
                     {4, 1},
                     {1, 2},
                     {0, 2},
                     {4, 2},
                     {7, 2},
                     {8, 1},
                     {7, 2},
                     {4, 1},
                     {1, 1},
                     {0, 4}});
}

}  // namespace

// Exit codes are 2 for a usage error or an unknown name, 1 for a failed write and 0 for success.
// The rate given to write_wav must match the one each generator uses.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: synth chime|sunni|fajr|shia OUT.wav\n");
    return 2;
  }
  const std::string_view name = argv[1];
  if (name == "chime") return write_wav(argv[2], chime(), 22050) ? 0 : 1;
  if (name == "sunni" || name == "fajr" || name == "shia") {
    return write_wav(argv[2], piece(name), 48000) ? 0 : 1;
  }
  std::fprintf(stderr, "unknown sound %s\n", argv[1]);
  return 2;
}
