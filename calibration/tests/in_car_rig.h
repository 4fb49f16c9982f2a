#pragma once
// The in-car page against the controller on the simulated VOQ08A, with two
// simulated OSC peers on 127.0.0.1: the listening application (connection 1)
// and the DSP application (connection 2). The page's receive ports are free
// ports the system chose; the controller holds them and the peers' ports
// before the page is built.
//
//   TEST_F(InCarRig, ...) {
//     makeDataFolder();            // C1 Sedan, C2 Van, S1 Jazz=Live, S2 Pop, S10 Rock, R1 Asphalt
//     buildPage();
//     scan();                      // the page's data folder is the example folder
//     listener.send({"/kestrova/full-sync", 0}, receivePort1);
//   }

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "NORVComponent.h"
#include "project_rig.h"
#include "sim/osc_peer.h"
#include "udp_ports.h"
#include "wav.h"

class InCarRig : public ProjectRig {
 protected:
  InCarRig() {
    connectProgram();
    receivePort1 = udpports::freePort();
    receivePort2 = udpports::freePort();
    delegate->setOscPeer(1, {listener.port(), receivePort1, "127.0.0.1"});
    delegate->setOscPeer(2, {dsp.port(), receivePort2, "127.0.0.1"});
  }
  ~InCarRig() override { page.reset(); }

  void buildPage() { page = std::make_unique<NORVComponent>(*delegate); }

  std::string folder(const std::string& name = "cars") const { return scratch.path(name); }
  std::string inFolder(const std::string& name, const std::string& sub = "cars") const {
    return folder(sub) + "/" + name;
  }

  // A WAVE file of `channels` channels and `frames` frames of a quiet tone.
  static void writeWave(const std::string& path, int channels, int frames, float rate = 48000.0f) {
    WavFormat format{};
    format.channels = channels;
    format.fs = rate;
    format.code = WAV_PCM_16;
    format.bits = 16;
    WavFile* file = wav_open(path.c_str(), 1, &format);
    ASSERT_NE(file, nullptr) << path;
    std::vector<float> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.01f * std::sin(0.05f * static_cast<float>(i));
    wav_write_float(file, samples.data(), frames);
    ASSERT_EQ(wav_close(file), 0);
  }

  // The fixture project copied as a car of the folder, with its WAVE pair.
  void addCar(const std::string& name, const std::string& sub = "cars") {
    const juce::File into(folder(sub));
    into.createDirectory();
    const std::string base = juce::File(name).getFileNameWithoutExtension().toStdString();
    const juce::File source = fixture::folder();
    ASSERT_TRUE(source.getChildFile(fixture::kProjectName).copyFileTo(into.getChildFile(name)));
    ASSERT_TRUE(source.getChildFile(fixture::kExcitationName)
                    .copyFileTo(into.getChildFile(base + "_excitation.wav")));
    ASSERT_TRUE(source.getChildFile(fixture::kMeasurementName)
                    .copyFileTo(into.getChildFile(base + "_measurement.wav")));
  }

  // The example folder: two cars, three songs (listed Jazz, Pop, Rock) and
  // a road of 7 channels.
  void makeDataFolder(const std::string& sub = "cars") {
    addCar("C1 Sedan.voqc", sub);
    addCar("C2 Van.voqc", sub);
    for (const char* song : {"S1 Jazz=Live.wav", "S2 Pop.wav", "S10 Rock.wav"})
      writeWave(inFolder(song, sub), 2, 4800);
    writeWave(inFolder("R1 Asphalt.wav", sub), 7, 4800);
  }

  // The page's data folder chosen and scanned.
  void scan(const std::string& sub = "cars") {
    preferences.setLastNORVDirectory(folder(sub));
    page->scanDataDirectory();
  }

  // Runs the message loop until `count` alerts were shown (or 2 s passed).
  bool waitForAlerts(int count) {
    return testsupport::pumpMessagesUntil([&] { return static_cast<int>(alertTitles().size()) >= count; },
                                          2000);
  }
  juce::StringArray alertTitles() {
    juce::StringArray titles;
    for (const auto& shown : ui->shown())
      if (shown.kind == "alert") titles.add(shown.title);
    return titles;
  }

  static void pumpFor(int ms) {
    const auto until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    testsupport::pumpMessagesUntil([&] { return juce::Time::getMillisecondCounter() >= until; }, ms + 100);
  }
  // What the waits of the peers run: the message loop, a little.
  static sim::osc::WaitStep pump() {
    return [] { testsupport::pumpMessagesUntil([] { return false; }, 5); };
  }

  sim::osc::Peer listener;  // connection 1
  sim::osc::Peer dsp;       // connection 2
  int receivePort1 = 0, receivePort2 = 0;
  std::unique_ptr<NORVComponent> page;
};
