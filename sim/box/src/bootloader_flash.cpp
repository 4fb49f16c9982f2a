// Bootloader commands that erase, write and read the microcontroller's
// program region and the DSP flash. Flash bits are only cleared by writing:
// a write ANDs its data into the memory, so only an erased memory takes an
// image unchanged.

#include <algorithm>

#include "box_core.h"

namespace sim::detail {
namespace {

// While the microcontroller erase runs the bootloader takes no request.
bool erasing(BoxCore& box, Exchange& ex) {
  // On true the caller must return at once: the exchange is already marked silent and the request
  // logged as a violation.
  if (!box.flash.pic.busy(ex.now_us)) return false;
  ex.silent = true;
  box.violation(ex.now_us,
                "bootloader command " + hexNumber(ex.command()) + " during the microcontroller erase");
  return true;
}

// Bytes 2 to 5 hold a word address, lowest byte first, and a word counts as two byte addresses: 00
// 30 00 00 is word 0x3000, byte address 0x6000.
uint32_t byteAddress(const Exchange& ex) {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(ex.report[2 + i]) << (8 * i);
  return word * 2;
}

// The order of the tests matters: the subtraction cannot wrap once the address is known to be at
// most kPicProgramEnd. The end is exclusive, so one byte at kPicProgramEnd itself is refused (1 >
// 0).
bool insideProgram(uint32_t address, size_t length) {
  return address >= kPicProgramStart && address <= kPicProgramEnd && length <= kPicProgramEnd - address;
}

void erasePic(BoxCore& box, Exchange& ex) {
  ex.silent = true;
  if (erasing(box, ex)) return;
  PicFlash& pic = box.flash.pic;
  std::fill(pic.program.begin(), pic.program.end(), 0xFF);
  pic.rewritten = true;
  // The memory already reads 0xFF here; the erase's duration exists only as this deadline. With
  // the default 3.5 s, an erase at 10,000,000 us holds requests off until 13,500,000 us.
  pic.busyUntil_us = ex.now_us + pic.eraseDuration_us;
}

void writePic(BoxCore& box, Exchange& ex) {
  ex.silent = true;
  if (erasing(box, ex)) return;
  const uint32_t address = byteAddress(ex);
  const size_t length = ex.report[6];
  // A malformed write leaves the memory untouched and, like a good one, gets no reply, so only the
  // violation log tells them apart.
  if (length == 0 || length > 56 || ex.report[7] != 0 || ex.report[8] != 0) {
    box.violation(ex.now_us, "microcontroller write at " + hexNumber(address) + " with length byte " +
                                 std::to_string(length) + " and bytes 7..8 " + std::to_string(ex.report[7]) +
                                 ", " + std::to_string(ex.report[8]));
    return;
  }
  if (!insideProgram(address, length)) {
    box.violation(ex.now_us, "microcontroller write outside region 2 at " + hexNumber(address) + " (" +
                                 std::to_string(length) + " bytes)");
    return;
  }
  PicFlash& pic = box.flash.pic;
  // The data sit at the end of the report, whatever their length: 8 bytes start at kReportSize -
  // 8.
  const uint8_t* data = ex.report.data() + kReportSize - length;
  // Writing 0x0F over an erased 0xFF gives 0x0F, but over 0xF0 it gives 0x00. The region check
  // above keeps the index inside the program.
  for (size_t i = 0; i < length; ++i) pic.program[address - kPicProgramStart + i] &= data[i];
  pic.rewritten = true;
}

void endPicSegment(BoxCore& box, Exchange& ex) {
  ex.silent = true;
  if (erasing(box, ex)) return;
  ++box.flash.pic.segmentEnds;
}

void readPic(BoxCore& box, Exchange& ex) {
  if (erasing(box, ex)) return;
  const uint32_t address = byteAddress(ex);
  const size_t length = ex.report[6];
  if (length > 56) {
    box.violation(ex.now_us, "microcontroller read of " + std::to_string(length) + " bytes");
    return;
  }
  const PicFlash& pic = box.flash.pic;
  // The reply repeats report bytes 1 to 6, which include the address and length, and is
  // zero-filled up to the data at its end.
  ex.data.assign(ex.report.begin() + 1, ex.report.begin() + 7);
  ex.data.resize(kReplySize, 0);
  for (size_t i = 0; i < length; ++i) {
    const uint32_t at = address + static_cast<uint32_t>(i);
    // Outside the program region the bootloader reads erased memory.
    uint8_t value = insideProgram(at, 1) ? pic.program[at - kPicProgramStart] : 0xFF;
    // Only the reply is changed, not the stored program. An empty optional equals no address, so
    // without a planted difference nothing is inverted.
    if (pic.readBackDifference == at) value = static_cast<uint8_t>(~value);
    ex.data[kReplySize - length + i] = value;
  }
}

void eraseDsp(BoxCore& box, Exchange& ex) {
  if (erasing(box, ex)) return;
  // A non-zero byte 2 is logged, yet the erase still goes ahead and is answered.
  if (ex.report[2] != 0) box.violation(ex.now_us, "DSP erase with byte 2 " + std::to_string(ex.report[2]));
  DspFlash& dsp = box.flash.dsp;
  std::fill(dsp.bytes.begin(), dsp.bytes.end(), 0xFF);
  // DSP requests carry no address, so these positions decide where the next chunk goes or comes
  // from. Among the handlers here only the erase rewinds them.
  dsp.writePosition = dsp.readPosition = 0;
  dsp.rewritten = true;
  ex.data = {ex.report[1], ex.report[2]};
}

void writeDsp(BoxCore& box, Exchange& ex) {
  if (erasing(box, ex)) return;
  DspFlash& dsp = box.flash.dsp;
  // A chunk that does not fit whole is dropped and the position stays, while the reply is the same
  // as for a good write.
  if (dsp.writePosition + kDspChunk > dsp.bytes.size()) {
    box.violation(ex.now_us, "DSP write past the end of the flash at " + std::to_string(dsp.writePosition));
  } else {
    for (size_t i = 0; i < kDspChunk; ++i) dsp.bytes[dsp.writePosition + i] &= ex.report[2 + i];
    dsp.writePosition += kDspChunk;
    dsp.rewritten = true;
  }
  ex.data = {ex.command()};
}

void readDsp(BoxCore& box, Exchange& ex) {
  if (erasing(box, ex)) return;
  DspFlash& dsp = box.flash.dsp;
  ex.data.assign(1 + kDspChunk, 0xFF);
  ex.data[0] = ex.command();
  // Bytes past the end of the flash keep the 0xFF filled in above, and the position moves on by a
  // whole chunk even then.
  for (size_t i = 0; i < kDspChunk && dsp.readPosition + i < dsp.bytes.size(); ++i)
    ex.data[1 + i] = dsp.bytes[dsp.readPosition + i];
  dsp.readPosition += kDspChunk;
}

}  // namespace

void registerBootloaderFlash(BootloaderCommands& commands) {
  commands.add(0x04, erasePic);
  commands.add(0x05, writePic);
  commands.add(0x06, endPicSegment);
  commands.add(0x07, readPic);
  commands.add(0x09, eraseDsp);
  commands.add(0x0A, writeDsp);
  commands.add(0x0B, readDsp);
}

}  // namespace sim::detail
