// Sending the mixer record to the box: only what differs from what the box
// last took, in the fixed order, with the box's encodings (golden write
// logs, the expected bytes worked out from the wire encodings), and the
// failures: data errors go on, transport failures offer Retry or offline.

#include <cmath>
#include <cstring>
#include <functional>

#include "controller_rig.h"

namespace {

using sim::Fault;
using sim::FaultKind;

const juce::String deviceErrorTitle = "An error occurred while communicating with VOQ.\n";

// One write as writes() renders it.
std::string line(int group, int index, std::vector<int> bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  // Trailing zero bytes are already dropped here, so an expected line(2, 14, {0}) and line(2, 14,
  // {}) are the same text. Log comparisons therefore cannot tell a final zero from a missing one.
  std::string text = std::to_string(group) + "," + std::to_string(index);
  for (int b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", b & 0xff);
    text += hex;
  }
  return text;
}

// u16 little-endian of round(x), halves away from zero.
std::vector<int> word(double x) {
  const long v = std::lround(x);
  // Low byte first. Negative values come out as two's complement: a delay of -4.0 ms is
  // word(-400), the bytes 70 fe.
  return {static_cast<int>(v & 0xff), static_cast<int>((v >> 8) & 0xff)};
}

// 20 steps per dB, shifted so that -96 dB is code 0: 3 dB gives 1980, the bytes bc 07.
std::vector<int> gainCode(double dB) { return word(dB * 20 + 1920); }

std::vector<int> withArgument(int argument, std::vector<int> value) {
  value.insert(value.begin(), argument);
  return value;
}

// voq_set_output: gain, delay, polarity, size.
Lines outputWrites(int output, double gainDb, double delayMs, int polarity, int size) {
  // The four writes belong together: a change of gain or delay alone still expects all of them, in
  // this order.
  return {line(4, 0, withArgument(output, gainCode(gainDb))),
          line(4, 1, withArgument(output, word(delayMs * 100))), line(4, 5, {output, polarity}),
          line(5, 0, {output, size})};
}

// The 9-byte cell: output, cell, frequency, Q x 100, gain code, type.
std::string cellWrite(int output, int cell, double freqHz, double q, double gainDb, int type) {
  // For example, cellWrite(1, 3, 90, 0.71, 0, 4) gives the bytes 01 03 5a 00 47 00 80 07 04. With
  // type 0 the last byte disappears from the text, as line() drops it.
  std::vector<int> bytes{output, cell};
  for (auto part : {word(freqHz), word(q * 100), gainCode(gainDb)})
    bytes.insert(bytes.end(), part.begin(), part.end());
  bytes.push_back(type);
  return line(6, 0, bytes);
}

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the action with one stream captured and returns its text. Google Test allows one capture
// per stream at a time, so calls for the same stream must not be nested.
std::string captured(bool standardOutput, const std::function<void()>& action) {
  standardOutput ? testing::internal::CaptureStdout() : testing::internal::CaptureStderr();
  action();
  std::fflush(stdout);
  return standardOutput ? testing::internal::GetCapturedStdout() : testing::internal::GetCapturedStderr();
}

// Compares bytes, not values: a NaN equals a NaN with the same bits, which lets send() check
// records that hold one, while 0.0 and -0.0 would differ.
bool sameRecord(const DspParams& a, const DspParams& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class DeviceSend : public ControllerRig {
 protected:
  // Sends and returns the writes; afterwards the live record is as it was.
  Lines send(bool withProgress = false) {
    // Dropping the earlier log entries makes the result the writes of this send alone, so two
    // calls in a row show whether the first one settled the difference.
    box.clearLogs();
    const DspParams before = live().dsp;
    CALDelegate::sendToVOQ(withProgress);
    EXPECT_TRUE(sameRecord(live().dsp, before)) << "the live record is restored after the send";
    return writes();
  }
};

// Looks at the request log, not only at writes, and does not clear it first, so connectWithProject
// must leave it empty as well.
TEST_F(DeviceSend, NothingChangedMakesNoDeviceCallAtAll) {
  connectWithProject({3, 1});
  CALDelegate::sendToVOQ(false);
  EXPECT_TRUE(box.requestLog().empty());
  EXPECT_EQ(box.presetApplyCount(), 0);
}

TEST_F(DeviceSend, OfflineNothingIsSent) {
  takeProject();
  live().dsp.bass_gain = 3.0f;
  // The device copy must not move while offline; otherwise the bass change would count as sent and
  // be left out of a later send.
  const DspParams before = state().deviceCopy;
  CALDelegate::sendToVOQ(false);
  EXPECT_TRUE(box.requestLog().empty());
  EXPECT_TRUE(sameRecord(state().deviceCopy, before));
}

struct SingleChange {
  const char* label;
  std::function<void(DspParams&)> change;
  Lines expected;
};

TEST_F(DeviceSend, EachFieldGoesOutWithItsOperationAndTheApplyWhereItBelongs) {
  connectWithProject({3, 1});
  const DspParams base = live().dsp;
  // Preset operations carry preset 0 as their first byte. The switch byte is a bit set: the four
  // switches set together give 0x17, and the upmix has the remaining bit 0x08, the only one of
  // these followed by the apply write 2,14. Band 1 of the early reflections goes to sub-index 2,
  // with 20 ms x 0.2 = 4 as its value.
  const SingleChange cases[] = {
      {"bass gain alone: preset 0, no apply",
       [](DspParams& d) { d.bass_gain = 3.0f; },
       {line(2, 6, withArgument(0, gainCode(3.0)))}},
      {"depth: then apply", [](DspParams& d) { d.depth = 0.5f; }, {line(2, 1, {0, 13}), line(2, 14, {})}},
      {"upmix switch: preset switches, then apply",
       [](DspParams& d) { d.apply_kestrova = 1; },
       {line(2, 10, {0, 0x08}), line(2, 14, {})}},
      {"all preset switches",
       [](DspParams& d) { d.apply_bm = d.apply_eq = d.apply_trim = d.apply_tc = 1; },
       {line(2, 10, {0, 0x17})}},
      {"clarity early reflections of band 1",
       [](DspParams& d) { d.er_ms[1] = 20.0f; },
       {line(2, 19, {2, 4}), line(2, 14, {})}},
      {"library type 24 is the box's low pass",
       [](DspParams& d) {
         // EqCell takes type, frequency, gain, Q, but cellWrite takes frequency, Q, gain, type;
         // mind the swap when adding cases.
         d.eq_cells[1][3] = EqCell{24, 90, 0, 0.71f};
       },
       {cellWrite(1, 3, 90, 0.71, 0, 4)}},
      {"library type 33 is the box's high pass",
       [](DspParams& d) {
         d.eq_cells[2][9] = EqCell{33, 60, 0, 0.5f};
       },
       {cellWrite(2, 9, 60, 0.5, 0, 5)}},
      {"cells beyond the box's ten are never sent",
       [](DspParams& d) {
         // Index 10 is the eleventh cell; the case above uses index 9, the last one that is sent.
         d.eq_cells[0][10] = EqCell{5, 90, 3, 1};
       },
       {}},
      {"a subwoofer keeps the size the box reported",
       [](DspParams& d) {
         // The gain change forces the output writes out, so the size byte can be seen: it is the
         // box's size, not the 0 set here.
         d.gain_trim[subwoofer] = -6.0f;
         d.spk_size[subwoofer] = 0;
       },
       outputWrites(subwoofer, -6.0, 0.0, 0, deviceSubwooferSize)},
      {"sub overhead, bass trim, limiter, subsonic",
       [](DspParams& d) {
         // The expected order is that of the send, not of these assignments: the subsonic
         // frequency goes first and the limiter last.
         d.sub_overhead_dB = -15.0f;
         d.bass_gain_dB = 2.0f;
         d.limiter = 2;
         d.bass_hp_Hz = 25.0f;
       },
       {line(4, 6, word(25)), line(5, 4, gainCode(-15.0)), line(5, 6, gainCode(2.0)), line(4, 2, {2})}},
  };
  for (const SingleChange& c : cases) {
    SCOPED_TRACE(c.label);
    // Both records go back to the base, although the box still holds the value of the previous
    // case: the send compares with the device copy and does not look at the box.
    live().dsp = state().deviceCopy = base;
    c.change(live().dsp);
    EXPECT_EQ(send(), c.expected);
    EXPECT_EQ(send(), Lines{}) << "the box holds it now";
  }
}

TEST_F(DeviceSend, LoudspeakerOneTakesTheDelayOfLoudspeakerZeroWhileLinked) {
  connectWithProject({3, 1});
  // The link is set in both records so that it is no difference itself. The delays alone then
  // cause the writes: 2.5 ms against the held value for each of the two loudspeakers.
  live().dsp.ch2_uses_ch1_del = state().deviceCopy.ch2_uses_ch1_del = 1;
  live().dsp.delay_trim[0] = 2.5f;
  live().dsp.delay_trim[1] = -4.0f;
  state().deviceCopy.delay_trim[1] = 0.0f;
  EXPECT_EQ(send(), outputWrites(0, 0, 2.5, 0, 0) + outputWrites(1, 0, 2.5, 0, 0));
  EXPECT_EQ(send(), Lines{});

  // The device copy holds the 2.5 ms that was sent for loudspeaker 1, so its own -4.0 ms,
  // untouched in the live record, now counts as a change.
  live().dsp.ch2_uses_ch1_del = 0;  // loudspeaker 1 gets its own delay back
  EXPECT_EQ(send(), outputWrites(1, 0, -4.0, 0, 0));
}

TEST_F(DeviceSend, LoudspeakerFifteenIsAlwaysSentLarge) {
  connectWithProject({3, 1});
  live().measurement.nchan_spk = 16;
  // The output number on the wire comes from this map: loudspeaker 15 is written as output 7.
  live().measurement.chmap_spk[15] = 7;
  live().dsp.spk_size[15] = state().deviceCopy.spk_size[15] = 2;
  live().dsp.gain_trim[15] = -3.0f;
  EXPECT_EQ(send(), outputWrites(7, -3.0, 0.0, 0, 0));
  // The device copy records the size that went out, while the live record keeps the user's 2.
  EXPECT_EQ(state().deviceCopy.spk_size[15], 0);
  EXPECT_EQ(live().dsp.spk_size[15], 2);
}

TEST_F(DeviceSend, DisableSwitchesALinkedTwoSectionShelfOffButNotAPass) {
  connectWithProject({3, 1});
  DspParams& d = live().dsp;
  for (int ch : {0, 1}) {
    d.eq_cells[ch][0] = EqCell{11, 100, 3, 1};  // "Low Shelving (24dB/oct)"
    d.eq_cells[ch][1] = EqCell{12, 100, 3, 1};
    d.eq_grps[ch][0] = 1;
  }
  d.eq_cells[2][0] = EqCell{1, 80, 0, 0.7f};  // "Low Pass (12dB/oct)"
  // With equal records, the Disable toggle is the only thing that can cause writes below.
  state().deviceCopy = d;
  const DspParams real = d;

  // The toggle acts on the cell chosen by spk_select and eq_select. Loudspeaker 2 has a pass
  // there, so its type stays and nothing is sent.
  live().main.eq_edit = 1;
  live().main.spk_select = 2;
  live().main.eq_select = 0;
  EXPECT_EQ(send(), Lines{});

  live().main.spk_select = 1;
  // Selecting one cell switches off four: both sections of the shelf, on both linked loudspeakers.
  // Frequency, Q and gain go out unchanged; only the type becomes 0.
  EXPECT_EQ(send(), (Lines{cellWrite(0, 0, 100, 1, 3, 0), cellWrite(0, 1, 100, 1, 3, 0),
                           cellWrite(1, 0, 100, 1, 3, 0), cellWrite(1, 1, 100, 1, 3, 0)}));
  EXPECT_TRUE(sameRecord(live().dsp, real));
  EXPECT_EQ(state().deviceCopy.eq_cells[1][1].type, 0);
  // The type is replaced before the comparison, so Off meets the Off held in the device copy.
  // Comparing the live types 11 and 12 would send the cells again each time.
  EXPECT_EQ(send(), Lines{}) << "kept Off while the toggle is on";

  live().main.eq_edit = 0;  // the real types go back
  EXPECT_EQ(send(), (Lines{cellWrite(0, 0, 100, 1, 3, 11), cellWrite(0, 1, 100, 1, 3, 12),
                           cellWrite(1, 0, 100, 1, 3, 11), cellWrite(1, 1, 100, 1, 3, 12)}));
}

TEST_F(DeviceSend, ValuesBeyondTheBoxsRangesAreClampedWithAWarning) {
  connectWithProject({3, 1});
  live().dsp.eq_cells[1][3] = EqCell{5, 30000, 0, 0.71f};
  live().dsp.cross_over_1 = DspCrossover{7, 80, 0, 0, 0, 0};
  Lines sent;
  // The whole of standard output is compared, so the warnings must come in this order with nothing
  // between them. The invalid type warning in the next test goes to standard error instead.
  EXPECT_EQ(captured(true, [&] { sent = send(); }),
            "Warning: invalid values found in EQ 3 for channel 1. Replaced by valid values.\n"
            "Warning: invalid values found in xover 1. Replaced by valid values.\n");
  EXPECT_EQ(sent, (Lines{cellWrite(1, 3, 20000, 0.71, 0, 1), line(5, 1, {0, 1}),
                         line(5, 2, withArgument(0, word(80)))}));
  // If the copy held the clamped 20000, the live 30000 would differ from it at each send and the
  // cell would go out again.
  EXPECT_EQ(state().deviceCopy.eq_cells[1][3].freq, 30000.0f) << "the records keep the unclamped values";
}

TEST_F(DeviceSend, ATypeBeyondTheLibrarysIsSentOff) {
  connectWithProject({3, 1});
  live().dsp.eq_cells[0][2] = EqCell{40, 500, 2, 1};
  Lines sent;
  EXPECT_EQ(captured(false, [&] { sent = send(); }),
            "Warning: invalid EQ type 40 in EQ 2 for channel 0. Sent as OFF.\n");
  EXPECT_EQ(sent, Lines{cellWrite(0, 2, 500, 1, 2, 0)});
  ASSERT_TRUE(state().connected());
}

// A value the box library refuses never reaches the box; the device copy
// keeps what the box holds, so the next send tries it again.
TEST_F(DeviceSend, ARefusedValueIsADataErrorAndStaysUnsent) {
  connectWithProject({3, 1});
  const DspParams base = live().dsp;
  const struct {
    const char* label;
    std::function<void(DspParams&)> change;
    // The part of the warning text that names the refused operation. An output is refused as a
    // whole even when its gain write has gone out: at 60 ms the gain is written, then the delay is
    // refused, and polarity and size do not follow.
    const char* refused;
    Lines partial;  // what the box takes of the refused operation
  } cases[] = {
      {"crossover off", [](DspParams& d) { d.cross_over_1.order = 0; }, "crossover 1", {}},
      {"gain above +20 dB", [](DspParams& d) { d.gain_trim[2] = 25.0f; }, "output settings", {}},
      {"delay beyond 50 ms", [](DspParams& d) { d.delay_trim[1] = 60.0f; }, "output settings",
       Lines{line(4, 0, withArgument(1, gainCode(base.gain_trim[1])))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    live().dsp = state().deviceCopy = base;
    c.change(live().dsp);
    // A valid change beside the refused one shows that the send carries on past the refusal.
    live().dsp.bass_gain = 2.0f;
    const std::string warning =
        std::string("Warning: VOQ refuses the ") + c.refused + " (error 4); it is not sent.\n";
    Lines sent;
    std::string errors = captured(false, [&] { sent = send(); });
    EXPECT_NE(errors.find(warning), std::string::npos) << errors;
    EXPECT_EQ(sent, c.partial + Lines{line(2, 6, withArgument(0, gainCode(2.0)))}) << "the send goes on";
    EXPECT_TRUE(state().connected());
    EXPECT_TRUE(ui->shown().empty()) << "no device-error dialog";
    DspParams held = base;
    held.bass_gain = 2.0f;
    EXPECT_TRUE(sameRecord(state().deviceCopy, held)) << "the device copy is what the box holds";

    // The bass gain is now held and stays away, while the refused operation is tried again with
    // the same warning and the same partial writes.
    errors = captured(false, [&] { sent = send(); });
    EXPECT_NE(errors.find(warning), std::string::npos) << "tried again: " << errors;
    EXPECT_EQ(sent, c.partial);
  }
}

TEST_F(DeviceSend, FirmwareGapsCountAsSent) {
  connectWithProject({2, 6});
  live().dsp.er_ms[0] = 20.0f;
  Lines sent;
  EXPECT_EQ(captured(false, [&] { sent = send(); }),
            "Warning: Outdated VOQ firmware does not support clarity er.\n");
  // The clarity value itself is not written, but the apply that belongs to it still is.
  EXPECT_EQ(sent, Lines{line(2, 14, {})});
  // Counting the value as held stops the next send from repeating the apply.
  EXPECT_EQ(state().deviceCopy.er_ms[0], 20.0f);
  EXPECT_EQ(send(), Lines{});
  EXPECT_TRUE(box.violationLog().empty());
}

TEST_F(DeviceSend, ANaNAlwaysCountsAsChanged) {
  connectWithProject({3, 1});
  // NaN is unequal even to itself, so equal bytes in both records still count as a change. It goes
  // out as -20.1 dB, code 1518, and the second send repeats it.
  live().dsp.gain_trim[0] = state().deviceCopy.gain_trim[0] = NAN;
  EXPECT_EQ(send(), outputWrites(0, -20.1, 0, 0, 0));
  EXPECT_EQ(send(), outputWrites(0, -20.1, 0, 0, 0));
}

TEST_F(DeviceSend, WithProgressTheSameWritesRunInTheSendingTask) {
  connectWithProject({3, 1});
  live().dsp.depth = 0.5f;
  EXPECT_EQ(send(true), (Lines{line(2, 1, {0, 13}), line(2, 14, {})}));
  // Must be an ASSERT: the lines below index the first entry.
  ASSERT_EQ(ui->shown().size(), 1u);
  EXPECT_EQ(ui->shown()[0].kind, "task");
  EXPECT_EQ(ui->shown()[0].title, "Sending data to VOQ...");
  EXPECT_EQ(ui->shown()[0].progress, std::vector<double>{-1.0});
  EXPECT_EQ(send(true), Lines{});
}

class DeviceSendFailure : public DeviceSend {
 protected:
  void SetUp() override {
    DeviceSend::SetUp();
    connectWithProject({3, 1});
    // A different gain for each loudspeaker, -1, -2 and so on, makes all outputs differ and lets
    // the log show which one a write belongs to.
    for (int j = 0; j < loudspeakers; ++j) live().dsp.gain_trim[j] = -1.0f - j;
    live().dsp.spk_size[subwoofer] = 0;  // sent with the box's size, restored afterwards
    before = state().deviceCopy;
  }
  Lines allOutputs() const {
    Lines all;
    for (int j = 0; j < loudspeakers; ++j)
      all = all + outputWrites(j, -1.0 - j, 0, 0, j == subwoofer ? deviceSubwooferSize : 0);
    return all;
  }
  DspParams before{};
};

TEST_F(DeviceSendFailure, RetryWritesTheEarlierLoudspeakersAgain) {
  Fault fault = Fault::onAddress(FaultKind::FailedWrite, 4, 0);
  // Lets the first two gain writes pass and fails the third once, so the failure falls on
  // loudspeaker 2 after 0 and 1 are complete.
  fault.from = 3;
  fault.times = 1;
  box.injectFault(fault);
  ui->expectAlert(deviceErrorTitle, "*", "Retry");
  const Lines sent = send();
  const Lines first = outputWrites(0, -1, 0, 0, 0) + outputWrites(1, -2, 0, 0, 0);
  // After Retry comes the write 2,20 and then the full set from loudspeaker 0: outputs written
  // before the failure do not count as held until the send succeeds.
  EXPECT_EQ(sent, first + Lines{line(2, 20, {})} + allOutputs());
  EXPECT_TRUE(state().connected());
  DspParams expectedCopy = live().dsp;
  expectedCopy.spk_size[subwoofer] = deviceSubwooferSize;
  EXPECT_TRUE(sameRecord(state().deviceCopy, expectedCopy));
}

TEST_F(DeviceSendFailure, GoingOfflineRestoresTheLiveRecordAndKeepsTheDeviceCopy) {
  box.injectFault(Fault::onAddress(FaultKind::FailedWrite, 4, 0));
  ui->expectAlert(deviceErrorTitle, "*", "Go to Offline Mode");
  send();
  EXPECT_FALSE(state().connected());
  // Nothing of the broken send is recorded as held, so its changes still differ from the device
  // copy.
  EXPECT_TRUE(sameRecord(state().deviceCopy, before));
  EXPECT_EQ(live().dsp.spk_size[subwoofer], 0);
}

}  // namespace
