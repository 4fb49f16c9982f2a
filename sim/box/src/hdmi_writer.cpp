// The application's HDMI flash writer, group 0: the board's microcontroller
// image through (0,7) and (0,8), its parts through (0,18), (0,8) and (0,19),
// and (0,17) once the parts are written. The box checks every chunk and,
// when a writer is left after success, takes the image: the
// microcontroller's version marker gives the HDMI firmware version and
// hardware it reports.

#include "box_core.h"
#include "voq_firmware.h"

namespace sim::detail {
namespace {

// A chunk's payload is one length byte, four address bytes, the data and one checksum byte, so 56
// data bytes put the checksum at payload(61).
constexpr size_t kMaxChunk = 56;

size_t slot(HdmiImage target) { return static_cast<size_t>(target); }

// Microcontroller chunks carry addresses that start at kHdmiMicrocontrollerBase, while those of
// the two parts count from 0.
uint32_t baseOf(HdmiImage target) {
  return target == HdmiImage::Microcontroller ? kHdmiMicrocontrollerBase : 0;
}

// Opens a writer and drops whatever an unfinished one had collected. The last chunk must be
// forgotten too: a first chunk with the same address and length would otherwise count as a repeat,
// and its length would be subtracted from an empty buffer.
void startWriting(HdmiFlash& hdmi, HdmiImage target) {
  hdmi.writing = target;
  hdmi.incoming.clear();
  hdmi.lastChunkAddress.reset();
  hdmi.lastChunkLength = 0;
}

// The length in the marker must equal the bytes received, so a truncated or padded image fails
// even when its marker reads well and has the right kind.
bool hasMarker(const std::vector<uint8_t>& image, uint8_t kind, voq_firmware_marker* marker) {
  return voq_firmware_read_marker(image.data(), image.size(), marker) == 0 && marker->kind == kind &&
         marker->length == image.size();
}

// An image the board cannot run reports HDMI firmware 0.0.
void takeMicrocontroller(BoxCore& box, uint64_t now_us) {
  HdmiFlash& hdmi = box.flash.hdmi;
  // The image is kept before its marker is checked, so a rejected one can still be found in
  // `taken`. On the early return below the version stays at the 0.0 set on entering, and the
  // hardware number keeps its old value.
  hdmi.taken[slot(HdmiImage::Microcontroller)] = hdmi.incoming;
  voq_firmware_marker marker{};
  if (!hasMarker(hdmi.incoming, VOQ_FIRMWARE_KIND_HDMI_MICROCONTROLLER, &marker)) {
    box.violation(now_us, "HDMI microcontroller image without a valid version marker");
    return;
  }
  box.persona.hdmiHardware = static_cast<uint8_t>(marker.target);
  box.persona.hdmiFirmwareMajor = marker.major;
  box.persona.hdmiFirmwareMinor = marker.minor;
}

void writer(BoxCore& box, Exchange& ex) {
  HdmiFlash& hdmi = box.flash.hdmi;
  Persona& persona = box.persona;
  switch (ex.payload(0)) {
    case 0:
      // Entering erases the board's microcontroller.
      startWriting(hdmi, HdmiImage::Microcontroller);
      // The version stays 0.0 until an image with a valid marker is taken, so leaving with byte 2
      // or never leaving also reports 0.0.
      persona.hdmiFirmwareMajor = persona.hdmiFirmwareMinor = 0;
      return;
    case 1:
      if (hdmi.writing != HdmiImage::Microcontroller) {
        box.violation(ex.now_us, "HDMI flash writer left after success without being entered");
        ex.refuse = true;
        return;
      }
      takeMicrocontroller(box, ex.now_us);
      hdmi.writing.reset();
      return;
    case 2:
      // Also sent when entering failed.
      if (hdmi.writing == HdmiImage::Microcontroller) hdmi.writing.reset();
      return;
    default:
      box.violation(ex.now_us, "HDMI flash writer byte " + std::to_string(ex.payload(0)));
      ex.refuse = true;
  }
}

void chunk(BoxCore& box, Exchange& ex) {
  HdmiFlash& hdmi = box.flash.hdmi;
  // The length byte counts the data and the checksum, so 57 stands for 56 data bytes. A byte of 0
  // must not wrap around here; it is refused further down.
  const size_t length = ex.payload(0) > 0 ? ex.payload(0) - 1u : 0;
  uint32_t address = 0;
  // The address travels low byte first.
  for (int i = 0; i < 4; ++i) address |= static_cast<uint32_t>(ex.payload(1 + i)) << (8 * i);
  // An exact repeat of the last chunk (its reply got lost) is taken again.
  const bool repeat = hdmi.lastChunkAddress == address && hdmi.lastChunkLength == length;
  // A repeat replaces the chunk it repeats. With 112 bytes held and the last chunk 56 long, kept
  // is 56, so the repeated address matches `expected` again. The subtraction cannot wrap, because
  // a remembered chunk is still the tail of `incoming`.
  const size_t kept = hdmi.incoming.size() - (repeat ? length : 0);
  std::string fault;
  if (!hdmi.writing) {
    fault = "HDMI chunk at " + hexNumber(address) + " outside a flash writer";
  } else if (ex.payload(0) == 0 || length > kMaxChunk) {
    fault = "HDMI chunk with length byte " + std::to_string(ex.payload(0));
  } else {
    // Data and checksum must add up to 0 modulo 256: data 1 and 2 need checksum 253. The length
    // was bounded before this, which keeps the reads within the chunk layout.
    unsigned sum = ex.payload(5 + length);
    for (size_t i = 0; i < length; ++i) sum += ex.payload(5 + i);
    const uint32_t expected = baseOf(*hdmi.writing) + static_cast<uint32_t>(kept);
    if ((sum & 0xFF) != 0)
      fault = "HDMI chunk at " + hexNumber(address) + " with a wrong checksum";
    else if (address != expected)
      fault = "HDMI chunk at " + hexNumber(address) + " where " + hexNumber(expected) + " comes next";
    else if (kept + length > kHdmiImageCapacity)
      fault = "HDMI image larger than " + std::to_string(kHdmiImageCapacity) + " bytes";
  }
  if (!fault.empty()) {
    box.violation(ex.now_us, fault);
    ex.refuse = true;
    return;
  }
  // Cuts off the earlier copy of a repeated chunk and changes nothing otherwise. State changes
  // only from here on, so a refused chunk can be sent again.
  hdmi.incoming.resize(kept);
  for (size_t i = 0; i < length; ++i) hdmi.incoming.push_back(ex.payload(5 + i));
  hdmi.lastChunkAddress = address;
  hdmi.lastChunkLength = length;
}

void enterPart(BoxCore& box, Exchange& ex) {
  if (ex.payload(0) > 1) {
    box.violation(ex.now_us, "HDMI part writer " + std::to_string(ex.payload(0)));
    ex.refuse = true;
    return;
  }
  // Payload 0 opens part 2 and payload 1 opens part 3.
  startWriting(box.flash.hdmi, ex.payload(0) == 0 ? HdmiImage::Part2 : HdmiImage::Part3);
}

void leavePart(BoxCore& box, Exchange& ex) {
  HdmiFlash& hdmi = box.flash.hdmi;
  if (hdmi.writing != HdmiImage::Part2 && hdmi.writing != HdmiImage::Part3) {
    box.violation(ex.now_us, "HDMI part writer left without being entered");
    ex.refuse = true;
    return;
  }
  const HdmiImage part = *hdmi.writing;
  voq_firmware_marker marker{};
  const uint8_t kind = part == HdmiImage::Part2 ? VOQ_FIRMWARE_KIND_HDMI_PART2 : VOQ_FIRMWARE_KIND_HDMI_PART3;
  // A bad marker is only logged: the part is still taken, the writer closes and the request is not
  // refused.
  if (!hasMarker(hdmi.incoming, kind, &marker))
    box.violation(ex.now_us, std::string("HDMI part ") + (part == HdmiImage::Part2 ? "2" : "3") +
                                 " image without a valid version marker");
  hdmi.taken[slot(part)] = hdmi.incoming;
  hdmi.writing.reset();
}

void partsWritten(BoxCore& box, Exchange& ex) {
  HdmiFlash& hdmi = box.flash.hdmi;
  // An open writer is logged but neither closed nor refused, and the counter below rises either
  // way.
  if (hdmi.writing) box.violation(ex.now_us, "HDMI parts written while a writer is open");
  ++hdmi.partsWritten;
}

}  // namespace

// The empty first handler is the read side, so these addresses have a write handler only.
void registerHdmiWriterAddresses(AddressMap& map) {
  map.add(0, 7, {nullptr, writer});
  map.add(0, 8, {nullptr, chunk});
  map.add(0, 17, {nullptr, partsWritten});
  map.add(0, 18, {nullptr, enterPart});
  map.add(0, 19, {nullptr, leavePart});
}

}  // namespace sim::detail
