/*
 * Runs a table of command lines and variable values through ui::parseProgramOptions and checks
 * whether each is accepted, and with which simulate flag and model.
 */
#include "ui/program_options.h"

#include <gtest/gtest.h>

namespace {

struct OptionCase {
  const char* label;
  std::vector<const char*> arguments;
  // Passed straight to the parser, so no case touches the real environment; null stands for no
  // value.
  const char* variable;
  bool valid;
  bool simulate;
  // Compared only when valid is true; refused rows leave it empty.
  const char* model;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.label; }

class ProgramOptionsCases : public testing::TestWithParam<OptionCase> {};

TEST_P(ProgramOptionsCases, Parse) {
  const auto& c = GetParam();
  juce::StringArray arguments;
  for (auto* a : c.arguments) arguments.add(a);
  juce::String error;
  const auto options = ui::parseProgramOptions(arguments, c.variable, error);
  // Stops the case on a mismatch, so the dereferences below never meet an empty optional.
  ASSERT_EQ(options.has_value(), c.valid) << error;
  if (!c.valid) {
    EXPECT_TRUE(error.isNotEmpty());
    return;
  }
  EXPECT_EQ(options->simulate, c.simulate);
  EXPECT_EQ(options->simulatedModel, c.model);
}

// Without a model named, VOQ16A is expected even with simulation off; "voq08a" comes back in
// capitals.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramOptionsCases,
    testing::Values(OptionCase{"none", {}, nullptr, true, false, "VOQ16A"},
                    OptionCase{"switch", {"--simulate"}, nullptr, true, true, "VOQ16A"},
                    OptionCase{"model", {"--simulate=voq08a"}, nullptr, true, true, "VOQ08A"},
                    OptionCase{"code", {"--simulate=2113"}, nullptr, true, true, "2113"},
                    OptionCase{"variable", {}, "VOQ02A", true, true, "VOQ02A"},
                    OptionCase{"variable on", {}, "1", true, true, "VOQ16A"},
                    OptionCase{"variable off", {}, "0", true, false, "VOQ16A"},
                    OptionCase{"argument wins", {"--simulate=VOQ04A"}, "VOQ02A", true, true, "VOQ04A"},
                    OptionCase{"unknown model", {"--simulate=VOQ99"}, nullptr, false, false, ""},
                    OptionCase{"unknown variable", {}, "banana", false, false, ""},
                    OptionCase{"unknown option", {"--fast"}, nullptr, false, false, ""}),
    [](const testing::TestParamInfo<OptionCase>& info) {
      // Test names allow no spaces, so "variable on" becomes "variable_on"; labels must stay
      // unique after this.
      return juce::String(info.param.label).replaceCharacter(' ', '_').toStdString();
    });

}  // namespace
