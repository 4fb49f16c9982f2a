/*
 * Checks the codec against literal datagrams and the peer over real loopback sockets in real time.
 * The peer tests send from one peer to another in the same process, and the second peer's
 * receiving thread queues what arrives. They therefore wait through expect or collectDspParams
 * before looking at counts or leftovers.
 */
#include <gtest/gtest.h>

#include <thread>

#include "sim/osc_codec.h"
#include "sim/osc_peer.h"

namespace {

using sim::osc::Message;
using namespace std::chrono_literals;

// The bytes of a string literal, without the literal's own final NUL.
template <size_t N>
std::vector<uint8_t> bytesOf(const char (&text)[N]) {
  // The length comes from the array type, not from a search for NUL, so embedded NULs survive:
  // "/a\0\0" has N = 5 and gives 4 bytes.
  return std::vector<uint8_t>(text, text + N - 1);
}

TEST(OscCodec, EncodesTheDspParamsDatagramsByteForByte) {
  struct Case {
    Message message;
    std::vector<uint8_t> datagram;
  };
  // Each string ends in at least one NUL and is padded to a multiple of 4. The start address has
  // 26 characters and gets 2 NULs; the chunk address has 20, already a multiple, and still gets 4.
  const Case cases[] = {
      {{"/kestrova/dsp_params_start", int32_t{1}},
       bytesOf("/kestrova/dsp_params_start\0\0"
               ",i\0\0"
               "\0\0\0\x01")},
      {{"/kestrova/dsp_params", std::string("x = 1\n")},
       bytesOf("/kestrova/dsp_params\0\0\0\0"
               ",s\0\0"
               "x = 1\n\0\0")},
      {{"/kestrova/dsp_params", std::string("caf\xC3\xA9")},  // Latin-1 carried as UTF-8
       bytesOf("/kestrova/dsp_params\0\0\0\0"
               ",s\0\0"
               "caf\xC3\xA9\0\0\0")},
      {{"/kestrova/dsp_params_stop", int32_t{3}},
       bytesOf("/kestrova/dsp_params_stop\0\0\0"
               ",i\0\0"
               "\0\0\0\x03")},
      {{"/kestrova/volume", -0.75f},  // float32 big-endian: BF 40 00 00
       bytesOf("/kestrova/volume\0\0\0\0"
               ",f\0\0"
               "\xBF\x40\0\0")},
      {{"/kestrova/dsp_params_ack", int32_t{-1}},
       bytesOf("/kestrova/dsp_params_ack\0\0\0\0"
               ",i\0\0"
               "\xFF\xFF\xFF\xFF")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.message));
    // Both directions are held against the same literal bytes, so errors in encode and decode that
    // cancel each other out would still show.
    EXPECT_EQ(sim::osc::encode(c.message), c.datagram);
    const auto decoded = sim::osc::decode(c.datagram.data(), c.datagram.size());
    // Must stop the test here, because the next line dereferences the result.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, c.message);
  }
}

TEST(OscCodec, RefusesAnythingButOneWellFormedMessage) {
  struct Case {
    const char* label;
    std::vector<uint8_t> datagram;
  };
  // The cases sit close to valid messages: "abcd" fills its 4 bytes and leaves no room for the
  // NUL, and "/a\0x" has its terminator but a wrong padding byte.
  const Case cases[] = {
      {"empty", {}},
      {"bundle", bytesOf("#bundle\0\0\0\0\0\0\0\0\x01")},
      {"no type tag", bytesOf("/a\0\0")},
      {"type tag without comma", bytesOf("/a\0\0i\0\0\0\0\0\0\x01")},
      {"two arguments", bytesOf("/a\0\0,ii\0\0\0\0\x01\0\0\0\x02")},
      {"unknown type", bytesOf("/a\0\0,d\0\0\0\0\0\0\0\0\0\x01")},
      {"int cut short", bytesOf("/a\0\0,i\0\0")},
      {"string without NUL", bytesOf("/a\0\0,s\0\0abcd")},
      {"padding not NUL", bytesOf("/a\0x,i\0\0\0\0\0\x01")},
      {"bytes left over", bytesOf("/a\0\0,i\0\0\0\0\0\x01\0\0\0\0")},
      {"length not a multiple of 4", bytesOf("/a\0\0,i\0\0\0\0\0\x01\0")},
      {"address without NUL", bytesOf("/abc")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Does not stop the test, so one wrongly accepted datagram does not hide the cases after it.
    EXPECT_FALSE(sim::osc::decode(c.datagram.data(), c.datagram.size()));
  }
}

TEST(OscPeer, RoundTripsEachArgumentTypeOverLoopback) {
  sim::osc::Peer sender, receiver;
  ASSERT_NE(receiver.port(), 0);
  ASSERT_NE(receiver.port(), sender.port());
  // The empty string and "abcd" are the edges of string padding: both need a full group of 4 NULs.
  // The two name-car messages differ only in value, so swapping them would be noticed.
  const std::vector<Message> messages = {
      {"/kestrova/index-car", int32_t{2}},     {"/kestrova/n-cars", int32_t{-7}},
      {"/kestrova/euler-yaw", -12.5f},         {"/kestrova/name-car", std::string("Sedan")},
      {"/kestrova/name-car", std::string("")}, {"/kestrova/name-seat", std::string("abcd")},
  };
  for (const auto& message : messages) ASSERT_TRUE(sender.send(message, receiver.port()));
  EXPECT_EQ(receiver.expect(messages, 2000ms), "");
  // expect takes just as many messages as it was given, so a surplus one already received would
  // show here.
  EXPECT_TRUE(receiver.takeReceived().empty());
}

TEST(OscPeer, ReportsWhatDiffersOrWhatArrivedBeforeTheTimeOut) {
  sim::osc::Peer sender, receiver;
  sender.send({"/kestrova/volume", int32_t{3}}, receiver.port());
  // The same number with another type has to count as a difference. The mismatched message is
  // consumed, so the next expect starts on an empty queue.
  const std::string wrongType = receiver.expect({{"/kestrova/volume", 3.0f}}, 2000ms);
  EXPECT_NE(wrongType.find("expected /kestrova/volume ,f"), std::string::npos) << wrongType;

  sender.send({"/kestrova/all-sent", int32_t{0}}, receiver.port());
  int steps = 0;
  // Two messages are expected but one is sent, so the call lasts the full 100 ms. The step sleeps
  // because the peer itself does not pause between steps.
  const std::string tooFew =
      receiver.expect({{"/kestrova/all-sent", int32_t{0}}, {"/kestrova/volume", int32_t{1}}}, 100ms, [&] {
        ++steps;
        std::this_thread::sleep_for(1ms);
      });
  EXPECT_NE(tooFew.find("/kestrova/all-sent ,i 0"), std::string::npos) << tooFew;
  EXPECT_GT(steps, 0);  // the wait step ran while the peer waited
}

TEST(OscPeer, CountsDatagramsItCannotDecode) {
  sim::osc::Peer sender, receiver;
  ASSERT_TRUE(sender.sendDatagram(bytesOf("#bundle\0"), receiver.port()));
  // Serves as a marker: the receiving thread handles datagrams one after another, so once this
  // message is seen the bundle before it has been counted.
  ASSERT_TRUE(sender.send({"/kestrova/all-sent", int32_t{0}}, receiver.port()));
  EXPECT_EQ(receiver.expect({{"/kestrova/all-sent", int32_t{0}}}, 2000ms), "");
  EXPECT_EQ(receiver.undecodableCount(), 1u);
}

TEST(OscPeer, CollectsADspParamsTransferAndJoinsItsChunks) {
  sim::osc::Peer sender, receiver;
  const std::string first(100 * 6, 'a');  // full chunks of a large file
  // The empty last chunk adds nothing to the joined text but must still appear in the list and
  // matches the stop count of 3.
  const std::vector<std::string> chunks = {first, "line\n", ""};
  sender.send({"/kestrova/dsp_params_start", int32_t{1}}, receiver.port());
  for (const auto& chunk : chunks) sender.send({"/kestrova/dsp_params", chunk}, receiver.port());
  sender.send({"/kestrova/dsp_params_stop", int32_t{3}}, receiver.port());

  const auto transfer = receiver.collectDspParams(2000ms);
  EXPECT_EQ(transfer.error, "");
  EXPECT_EQ(transfer.startValue, 1);
  EXPECT_EQ(transfer.chunks, chunks);
  EXPECT_EQ(transfer.stopCount, 3);
  EXPECT_EQ(transfer.text, first + "line\n");
}

TEST(OscPeer, RefusesATransferThatIsOutOfOrderOrUnfinished) {
  sim::osc::Peer sender, receiver;
  // A chunk with no start before it is refused at once, and it is consumed, so it does not disturb
  // the transfer below.
  sender.send({"/kestrova/dsp_params", std::string("x")}, receiver.port());
  EXPECT_NE(receiver.collectDspParams(2000ms).error, "");

  sender.send({"/kestrova/dsp_params_start", int32_t{1}}, receiver.port());
  sender.send({"/kestrova/dsp_params", std::string("x")}, receiver.port());
  // No stop message follows, so this waits out its 100 ms; the chunk received until then must be
  // kept.
  const auto unfinished = receiver.collectDspParams(100ms);
  EXPECT_EQ(unfinished.error, "the transfer did not end within the time-out");
  EXPECT_EQ(unfinished.chunks, std::vector<std::string>{"x"});
}

}  // namespace
