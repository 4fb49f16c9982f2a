#pragma once
// The controller of VOQ Configuration: the command table and its handlers,
// the setters through which the tabs change the box (each stores the new
// values in the program-wide records, writes them while connected and lets
// the user reconnect or go offline when a transfer fails), the background
// tasks, the settings-file flows with their saved and initial copies, and
// the save question before quitting offline.
// It is the tabs' one route to the box and to the program-wide records,
// which they read through records() and change only through the setters.
// A setup edit made by typing reaches the box once typing pauses, sent on a
// thread of its own; every other transfer, every command and the program's
// end wait for it and send it first. Every command and the program's end
// first commit the edit in progress in any field, as Return does.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

#include "VOQDeferredWrite.h"
#include "VOQDeviceState.h"
#include "voq.h"

class VOQMainComponent;
namespace ui {
class ProgressTask;
}

class VOQDelegate final : public juce::ApplicationCommandTarget {
 public:
  enum CommandIDs : juce::CommandID {
    openSettingsCommand = 0x200010,
    saveSettingsCommand = 0x200020,
    saveSettingsAsCommand = 0x200021,
    revertToSavedCommand = 0x200022,
    aboutCommand = 0x200030,
    showSoundSettingsCommand = 0x200040,
    showInputsCommand = 0x200050,
    showOutputsCommand = 0x200060,
    showMiscCommand = 0x200070,
    loudspeakerSetupCommand = 0x200080,
    revertCommand = 0x200081
  };

  // What an output of the output channel list carries.
  enum OutputKind {
    channelOutput = 0,     // a channel of the loudspeaker format
    channelSubOutput = 1,  // a channel, on a subwoofer output
    otherOutput = 2,       // no channel of the format (a copy, for example)
    otherSubOutput = 3     // a subwoofer output without a channel of the format
  };

  // The window whose title tells the connection state and the open file.
  // The program starts offline: a device left open is closed.
  explicit VOQDelegate(juce::DocumentWindow& window);
  ~VOQDelegate() override;

  // ---- Commands
  juce::ApplicationCommandTarget* getNextCommandTarget() override;
  void getAllCommands(juce::Array<juce::CommandID>& commands) override;
  void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
  bool perform(const InvocationInfo& info) override;

  // The application name, followed by " - offline" when not connected.
  void updateWindowTitle(bool connected);
  void setMainComponent(VOQMainComponent* component) { mainComponent = component; }
  VOQMainComponent* getMainComponent() const { return mainComponent; }

  // The program-wide records and the connection, for reading.
  const VOQDeviceState& records() const { return voqState(); }

  // ---- Setters: store, write while connected, refresh the tabs
  void setSpeakerFormat(const voq_speaker_format& format);
  // Written once; a failure is ignored. With `limit` the volume rises by at
  // most 1 dB.
  void setControl(const voq_control& control, bool limit);
  // Each record may be null (not sent).
  void setPresetsInputsOutputs(const voq_presets* presets, const voq_inputs* inputs,
                               const voq_calibration* calibration);
  void setAdhoc(const voq_adhoc& adhoc);
  // When a setup edit reaches the box.
  enum class Send { now, whenTypingPauses };
  // Stores the setup but keeps the program's loudspeaker format. A
  // keystroke's edit is sent once typing pauses, in place of one still
  // waiting, so no key waits for the box.
  void setSetupNoSpkFmt(const voq_setup& setup, Send send = Send::now);
  // Sends a setup edit still waiting for typing to pause, after the one out
  // has reached the box: the device is then free for the caller.
  void flushPendingWrites() { typedSetup.flush(); }
  // Commits the edit in progress in any field, as Return does, and sends it
  // with a setup edit still waiting.
  void commitTypedEdits();
  // One equaliser cell of the output strip at `position`.
  void setEQ(const voq_eq_cell& cell, int position, unsigned cellIndex);
  // An LFE gain below -10 dB (the Outputs tab's "OFF") switches the LFE off.
  void setBassManagement(int limiter, float subsonicFreqHz, float subOverheadDb, float lfeGainDb,
                         float bassTrimDb);
  void setInput(const voq_input& input, unsigned index);
  // Phono type, analog filter, USB audio class and network name.
  void setInputsCommon(const voq_inputs& inputs);
  void getInputs(voq_inputs& inputs) const;
  // One preset as its column shows it: while connected, one write per
  // field that differs from the stored preset, then the activation check;
  // then the preset is stored and the tabs show it.
  void setPreset(const voq_preset& preset, unsigned index);
  // Gain, delay, polarity and loudspeaker size (0 large, 1 small 1, 2
  // small 2) of the output strip at `position`.
  void setOutput(int position, float gainDb, float delayMs, int polarity, int speakerSize);
  void setEqOnGain(float gainDb);
  // Crossover 0 or 1; stored, and sent once it has an order (the box has no
  // "off" crossover).
  void setCrossover(const voq_xover& crossover, int which);
  // The box's network record, read again after a reconnect; zero offline
  // and after the user went offline.
  voq_network_info readNetworkInfo();

  // ---- The used outputs of the loudspeaker format
  // Names and kinds of the used outputs in output order; also rebuilds the
  // map from strip positions to device outputs.
  void buildOutputChannelList(juce::StringArray& names, juce::Array<int>& kinds);
  // The calibration with the strips' outputs in slots 0..outputCount-1.
  void buildOutputCalibrationView(voq_calibration& view) const;
  int getOutputCount() const { return outputCount; }
  // Device output of the strip at `position` (0..getOutputCount()-1).
  int deviceOutputOf(int position) const { return outputMap[position]; }
  // Rebuilds the list and the view and hands them to the Outputs tab.
  void refreshOutputs();

  // ---- Reading the box
  // What the records hold when the box could not be read.
  enum class WhenOffline { modelDefaults, keepRecords };
  // Connected: reads every record in a background task (a failed transfer
  // brings up the communication-error dialog); the records change only when
  // every one was read. Offline, or after the user went offline: the
  // defaults of the model in the program's version record, or the records
  // as they were. The first call also takes the initial copies for "Revert".
  // True when the records hold what the box reported.
  bool readVOQdata(WhenOffline whenOffline = WhenOffline::modelDefaults);
  // One device call of a write and what it sends, for messages.
  struct DeviceWrite {
    juce::String what;
    std::function<int(voq_device*)> call;
  };
  // After a failed transfer, the attempt stops at once, or (for the parts of
  // a whole transfer) goes on unless the device is gone.
  enum class StopAfter { failedTransfer, lostDevice };

  // Sends the writes while connected (inside a progress task when a title
  // is given). A failed transfer brings up the communication-error dialog
  // and, after a reconnect, sends every write again; a write whose argument
  // the library refuses is reported, counts as done and is never repeated.
  void writeWithRetry(std::vector<DeviceWrite> writes, StopAfter stop = StopAfter::failedTransfer,
                      const juce::String& taskTitle = {});
  // Closes the device and asks the user to reconnect ("Retry") or go
  // offline; returns connected or offline.
  void handleCommunicationError();

  // ---- Firmware
  // 0 on success. mode 0: full update (standby, microcontroller and DSP,
  // restart), 1: microcontroller only, 2: DSP and restart. Fails at once
  // without a device.
  int updateVOQ(int mode);
  // Optionally writes every setting, stores them permanently, powers on.
  int restoreVOQ(bool writeSettings);
  // The full update with the user's retry choice; ends connected, or
  // offline with every record kept when the user gives up.
  void updateFirmware();
  // The HDMI 2.0b board's update with the questions its version calls for.
  void updateHDMI();

  // ---- Settings files
  void openSettings();
  // True when the settings reached the file.
  bool saveSettings();
  bool saveSettingsAs();
  void revertToSaved();
  void revertToInitial();
  const juce::String& getFilePath() const { return filePath; }
  bool anyPartSaved() const {
    return controlSaved || presetsSaved || inputsSaved || calibrationSaved || setupSaved;
  }
  // Offline, what a save writes differs, in some part, from that part as
  // last opened or saved, or from the model's defaults for a part never
  // opened or saved. Connected, the box holds every edit: false.
  bool hasUnsavedEdits() const;
  // Before the settings are replaced (an Open) or left (Quit), with the
  // typed edits committed: true at once without unsaved edits; otherwise
  // asks the save question. Save saves as Save Settings does (true only
  // when the file was written), Don't Save gives true, Cancel false.
  bool mayReplaceSettings();
  // Quit and closing the window.
  bool mayQuit() { return mayReplaceSettings(); }

 private:
  struct WriteResult {
    int code = VOQ_OK;
    bool refused = false;
    bool failedTransfer = false;
  };
  // Sends the writes not skipped, in order, on the calling thread; uses
  // nothing but the device and the writes' own copies.
  static std::vector<WriteResult> sendWrites(const std::vector<DeviceWrite>& writes,
                                             const std::vector<bool>& skip, StopAfter stop);
  // The same, inside a progress task when a title is given.
  std::vector<WriteResult> attemptWrites(const std::vector<DeviceWrite>& writes,
                                         const std::vector<bool>& skip, StopAfter stop,
                                         const juce::String& taskTitle);
  // After an attempt: reports the refused writes, and after a failed
  // transfer lets the user reconnect and sends the rest again.
  void concludeWrites(const std::vector<DeviceWrite>& writes, std::vector<WriteResult> results,
                      StopAfter stop, const juce::String& taskTitle);
  // A copy of the program-wide settings records.
  struct SettingsCopy {
    voq_control control{};
    voq_presets presets{};
    voq_inputs inputs{};
    voq_calibration calibration{};
    voq_setup setup{};
    voq_adhoc adhoc{};
    static SettingsCopy ofCurrent();
    // What an offline start edits: the model's defaults.
    static SettingsCopy ofModelDefaults(int model);
    // The records a settings file holds (all but adhoc) are the same, byte
    // by byte.
    bool sameInFileAs(const SettingsCopy& other) const;
  };
  // What the edits of each part are measured against: the part as last
  // opened or saved; for a part never opened or saved, the model's defaults
  // that an offline start edits, or, connected, the part as the box holds it.
  SettingsCopy savedReference() const;

  // Runs `work` on a background thread behind a modal progress window with
  // an endless bar.
  static void runInTask(const juce::String& title, bool progressBar,
                        const std::function<void(ui::ProgressTask&)>& work);
  // The setup as given, then the preset applied.
  static DeviceWrite setupWrite(const voq_setup& setup);
  // Sent once typing pauses, on the held write's own thread.
  VOQDeferredWrite::Write heldWrite(DeviceWrite write);
  void fillOfflineDefaults();
  void setAllSavedFlags(bool flag);
  void commandStatusChanged();
  void showAbout();
  // From the About box: asks first when the box already has the carried
  // firmware.
  void updateFirmwareFromAbout();
  // The program's version record and the device's own take the box's version
  // and the Misc tab shows it; false when it could not be read.
  bool readVersionAfterUpdate();
  // Refreshes every tab from the program-wide records.
  void refreshAllTabs();
  void chooseLoudspeakerSetup();
  void selectTab(int index);
  // Names the file in the title: the application name, "  -  " and fileName.
  void showFileInTitle();
  void rememberFolderOf(const juce::File& file);
  // Writes the settings into the file; false after saying why it failed.
  bool saveTo(const juce::File& file);

  juce::DocumentWindow& window;

  bool controlSaved = false;
  bool presetsSaved = false;
  bool inputsSaved = false;
  bool calibrationSaved = false;
  bool setupSaved = false;
  // As last opened or saved, for "Revert To Saved", in the parts whose flag
  // is set.
  SettingsCopy saved;
  // As found at start-up, for "Revert".
  bool initialCopiesTaken = false;
  SettingsCopy initial;
  int outputCount = 0;
  int outputMap[VOQ_MAX_OUTPUTS] = {};
  juce::String filePath;
  juce::String fileName;
  VOQMainComponent* mainComponent = nullptr;
  VOQDeferredWrite typedSetup;
};
