// The in-car page's OSC decoding: what the simulated peers' own encoder
// makes comes out whole; a datagram that is not exactly one well-formed
// message comes out as nothing, and the receiver drops it with a warning.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OscPeerReceiver.h"
#include "sim/osc_peer.h"
#include "testsupport/bad_utf8.h"
#include "testsupport/gui.h"
#include "udp_ports.h"
#include "ui/text.h"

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

// Strings that are not well-formed UTF-8, overlong forms too, which the
// framework's own check takes.
TEST(OscDecoding, AStringThatIsNotUtf8IsNothing) {
  for (const testsupport::BadUtf8& row : testsupport::badUtf8Table())
    EXPECT_FALSE(decoded(sim::osc::encode({"/kestrova/dsp_params", row.bytes})).has_value()) << row.label;
  const auto good =
      decoded(sim::osc::encode({"/kestrova/dsp_params", std::string("M\xC3\xBCller \xE2\x82\xAC")}));
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ((*good)[0].getString(), ui::textFromBytes("M\xC3\xBCller \xE2\x82\xAC"));
}

class CollectingListener final : public OscPeerReceiver::Listener {
 public:
  void oscMessageReceived(const juce::OSCMessage& message) override { received.push_back(message); }
  std::vector<juce::OSCMessage> received;
};

// On the wire: each datagram with such a string is dropped with its warning
// line, and the message after them is the only one the listener gets.
TEST(OscPeerReceiver, DropsEachDatagramWithAStringThatIsNotUtf8WithAWarning) {
  CollectingListener listener;
  auto receiver = std::make_unique<OscPeerReceiver>(listener);
  const int port = udpports::freePort();
  ASSERT_TRUE(receiver->connect(port, "127.0.0.1"));
  sim::osc::Peer peer;
  testing::internal::CaptureStderr();
  for (const testsupport::BadUtf8& row : testsupport::badUtf8Table())
    ASSERT_TRUE(peer.send({"/kestrova/dsp_params", row.bytes}, static_cast<uint16_t>(port))) << row.label;
  ASSERT_TRUE(peer.send({"/kestrova/volume", 7.0f}, static_cast<uint16_t>(port)));
  const bool arrived = testsupport::pumpMessagesUntil([&] { return !listener.received.empty(); });
  receiver.reset();  // no datagram is read after this
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(arrived);
  ASSERT_EQ(listener.received.size(), 1u);
  EXPECT_EQ(listener.received[0].getAddressPattern().toString(), "/kestrova/volume");
  size_t warnings = 0;
  for (size_t at = err.find("Warning: ignored a malformed OSC datagram"); at != std::string::npos;
       at = err.find("Warning: ignored a malformed OSC datagram", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, testsupport::badUtf8Table().size()) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), static_cast<long>(warnings)) << "nothing else:\n"
                                                                                   << err;
}

}  // namespace
