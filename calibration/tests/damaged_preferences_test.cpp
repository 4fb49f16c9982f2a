// The preferences file (compressed binary) as the program finds it when it
// starts, damaged by a full disk, a crash or another program: the window
// comes up with the default preferences, a warning names the file and
// where it was set aside, nothing of it is lost, and the next start is
// silent.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "calibration_fixture.h"
#include "testsupport/scratch.h"
#include "testsupport/special_files.h"

namespace {

struct Damage {
  const char* label;
  // The damaged bytes, made of the file as the program saved it.
  std::function<std::string(const std::string& saved)> damage;
};

void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.label; }

class DamagedPreferences : public CalibrationApp, public ::testing::WithParamInterface<Damage> {
 protected:
  std::string file() const { return scratch.path("home/.config/Kestrova/VOQ Calibration.settings"); }
};

TEST_P(DamagedPreferences, AreSetAsideAndTheProgramStartsOnTheDefaults) {
  // The fixture saved the file with ports of this test's own.
  const std::string damaged = GetParam().damage(testsupport::readFile(file()));
  ASSERT_TRUE(testsupport::writeFile(file(), damaged));

  ui->expectAlert("Warning", "*", "OK");
  {
    const testsupport::HangGuard guard("starting with damaged preferences");
    start();
  }
  ASSERT_TRUE(window().isShowing());
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; })) << "no warning";
  const juce::String said = ui->shown().back().message;
  EXPECT_TRUE(said.contains("could not be read as a whole")) << said;
  EXPECT_TRUE(said.contains(file() + "\n")) << said;
  EXPECT_TRUE(said.contains(file() + ".damaged\n")) << said;

  EXPECT_EQ(getPreferences()->getAllProperties().size(), 0);
  EXPECT_EQ(getPreferences()->getIntValue(CALPreferences::lastReceivePortKey), 9001);
  EXPECT_EQ(testsupport::readFile(file() + ".damaged"), damaged);

  stop();
  const int alertsBefore = alertTitles().size();
  start();
  testsupport::pumpMessagesUntil([] { return false; }, 500);
  EXPECT_EQ(alertTitles().size(), alertsBefore);
  EXPECT_EQ(testsupport::readFile(file() + ".damaged"), damaged);
}

std::string flipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedPreferences,
    ::testing::Values(Damage{"CutShort",
                             [](const std::string& saved) { return saved.substr(0, saved.size() / 2); }},
                      Damage{"WithItsChecksumDamaged",
                             [](const std::string& saved) { return flipped(saved, saved.size() - 1); }},
                      Damage{"BinaryWithAValueCutShort",
                             [](const std::string&) {
                               return std::string(
                                   "PROP\x01\x00\x00\x00lastSendPort\x00"
                                   "80",
                                   22);
                             }},
                      // Once this made every start spin before any window showed.
                      Damage{"XmlWithProcessingInstructionsAmongText",
                             [](const std::string&) {
                               return std::string(
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>x<?"
                                   "?>y<?"
                                   "?");
                             }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.label); });

}  // namespace
