#pragma once
/* Shared pieces of the calibration tests: set-up parameters, a synthetic
 * room, and double-precision references computed with FFTW. */

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cal.h"

namespace caltest {

/* Fills output past what a call may write, to catch overruns. */
constexpr float kSentinel = -12345.0f;
/* The sample rates the program measures at. */
const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

inline double db(double power) { return 10.0 * std::log10(power); }

/* The workflow's parameters for a sweep of sweep_s plus pad_s of silence. */
CalInitParams initParams(float fs, int nmic, int nspk, double sweep_s = 1.0, double pad_s = 0.5,
                         float ir_len_ms = 500.0f);

/* A CalState/CalBuffers pair released at the end of its scope. */
struct CalPair {
  CalState state{};
  CalBuffers buffers{};
  CalPair() = default;
  CalPair(const CalPair&) = delete;
  CalPair& operator=(const CalPair&) = delete;
  ~CalPair() { cal_free(&state, &buffers); }
  int init(const CalInitParams& p) { return cal_init(&state, &buffers, &p); }
};

/* The program's main pair, set up by a test and released (and zeroed) at
 * its end. */
struct MainPair {
  CalState& state = *cal_main_state();
  CalBuffers& buffers = *cal_main_buffers();
  MainPair() = default;
  MainPair(const MainPair&) = delete;
  MainPair& operator=(const MainPair&) = delete;
  ~MainPair() {
    cal_free(&state, &buffers);
    state = CalState{};
    buffers = CalBuffers{};
  }
  int init(const CalInitParams& p) { return cal_init(&state, &buffers, &p); }
};

/* Linear convolution of x with h, first `length` samples (double precision). */
std::vector<float> convolve(const std::vector<float>& x, const std::vector<double>& h, size_t length);

/* |X_k|^2 for k = 0 .. n/2 of x zero-padded (or cut) to n points. */
std::vector<double> powerSpectrum(const std::vector<double>& x, int n);

/* Plain deconvolution in double precision: the recording placed `lead`
 * samples into an n-point buffer, divided by the spectrum of the excitation
 * (zero-padded to n) under the flat floor 1e-6 x mean power. */
std::vector<double> referenceDeconvolution(const std::vector<float>& excitation,
                                           const std::vector<float>& recording, int n, int lead);

/* ---- The synthetic room ----
 * Known responses of every (microphone position, loudspeaker) pair: at each
 * position a direct sound, two reflections and a decaying diffuse tail,
 * delayed and scaled per loudspeaker. */
constexpr int kRoomMics = 2;
constexpr int kRoomSpks = 3;

/* Propagation delay in ms and signed gain of every pair. */
struct Room {
  double delay_ms[kRoomMics][kRoomSpks];
  double gain[kRoomMics][kRoomSpks];
};

/* Loudspeaker 2 is connected with inverted polarity. */
extern const Room kRoom;

int roomDelaySamples(const Room& room, int mic, int spk, double fs);

/* The full response of a pair: its delay, then the position's shape scaled
 * by the pair's gain. */
std::vector<double> roomResponse(const Room& room, int mic, int spk, double fs);

/* Records every pair of the room by convolving the records' excitation with
 * its response (background noise about -85 dB) and submits it. */
void measureRoom(CalState& state, CalBuffers& buffers, const Room& room);

/* |H|^2 in dB of a cascade of sections at f Hz. */
double cascadeDb(const IirSosCoeffs& filter, double f, double fs);

}  // namespace caltest
