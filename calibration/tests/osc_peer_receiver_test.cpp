// The in-car page's OSC decoding: what the simulated peers' own encoder
// makes comes out whole; a datagram that is not exactly one well-formed
// message comes out as nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OscPeerReceiver.h"
#include "sim/osc_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::optional<juce::OSCMessage> decoded(const Bytes& bytes) {
  return decodeOscMessage(bytes.data(), bytes.size());
}

Bytes raw(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(OscDecoding, EachArgumentTypeOfTheEncoderComesOutWhole) {
  const auto number = decoded(sim::osc::encode({"/kestrova/index-car", int32_t{-70000}}));
  ASSERT_TRUE(number.has_value());
  EXPECT_EQ(number->getAddressPattern().toString(), "/kestrova/index-car");
  ASSERT_EQ(number->size(), 1);
  EXPECT_EQ((*number)[0].getInt32(), -70000);

  const auto real = decoded(sim::osc::encode({"/kestrova/volume", -33.25f}));
  ASSERT_TRUE(real.has_value());
  EXPECT_EQ((*real)[0].getFloat32(), -33.25f);

  // Strings whose terminating NUL needs no padding and three bytes of it.
  for (const std::string text : {"abc", "abcd", ""}) {
    const auto string = decoded(sim::osc::encode({"/kestrova/dsp_params", text}));
    ASSERT_TRUE(string.has_value()) << text;
    EXPECT_EQ((*string)[0].getString(), juce::String(text));
  }

  // A blob of 5 bytes with 3 bytes of padding, and a message without arguments.
  const auto blob = decoded(raw(std::string("/b\0\0,b\0\0\0\0\0\5hello\0\0\0", 20)));
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ((*blob)[0].getBlob(), juce::MemoryBlock("hello", 5));
  const auto none = decoded(raw(std::string("/n\0\0,\0\0\0", 8)));
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->size(), 0);
}

TEST(OscDecoding, AnythingButOneWellFormedMessageIsNothing) {
  const Bytes good = sim::osc::encode({"/kestrova/index-car", int32_t{1}});
  Bytes extra = good;
  extra.insert(extra.end(), 4, 0);
  Bytes unpadded = sim::osc::encode({"/kestrova/volume", 1.0f});
  unpadded[18] = 'x';  // in the padding after the address's NUL
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"truncated argument", Bytes(good.begin(), good.end() - 1)},
      {"bytes left over", extra},
      {"padding that is not NUL", unpadded},
      {"no type tags", raw(std::string("/a\0\0", 4))},
      {"address without a slash", raw(std::string("a\0\0\0,i\0\0\0\0\0\1", 12))},
      {"address the framework refuses", raw(std::string("/a b\0\0\0\0,i\0\0\0\0\0\1", 16))},
      {"address that is not ASCII", raw(std::string("/\xF0\0\0,i\0\0\0\0\0\1", 12))},
      {"string that is not UTF-8", raw(std::string("/a\0\0,s\0\0\xC3\0\0\0", 12))},
      {"unknown type", raw(std::string("/a\0\0,q\0\0\0\0\0\1", 12))},
      {"string without its NUL", raw(std::string("/a\0\0,s\0\0abcd", 12))},
      {"blob longer than the datagram", raw(std::string("/a\0\0,b\0\0\0\0\0\x40xxxx", 16))},
      {"bundle", raw(std::string("#bundle\0\0\0\0\0\0\0\0\1", 16))},
  };
  for (const auto& c : cases) EXPECT_FALSE(decoded(c.bytes).has_value()) << c.name;
}

}  // namespace
