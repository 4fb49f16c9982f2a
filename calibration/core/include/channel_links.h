#pragma once
// The gain and delay strips' arithmetic: the link mode and link presets of
// the main settings, gain, delay and polarity edits carried to the linked
// channels, the delay slider's curved drag, the link menu and what its
// choices do, and the name labels' colours.
//
// A link preset is a row of group numbers, one per loudspeaker channel;
// channels with the same positive number in the active row are linked.
// Channels count 0..channels-1, held to the arrays; other indices change
// nothing.

#include <stdint.h>

#include <functional>
#include <optional>

#include "project_state.h"

// spk_auto_link_on: 0 not linked, 1..10 a link preset, 11 on/off and 12
// solo by a click on a channel's name.
enum {
  LINK_MODE_NONE = 0,
  LINK_MODE_LAST_PRESET = PROJECT_PRESETS,
  LINK_MODE_ON_OFF = 11,
  LINK_MODE_SOLO = 12
};

constexpr float kStripGainMinDb = -20.1f;  // the gain slider's left end: mute
constexpr float kStripGainMaxDb = 20.0f;
constexpr float kMutedGainDb = -120.0f;   // stored for a muted channel
constexpr float kMutedBelowDb = -100.0f;  // a stored gain below counts as muted
constexpr float kStripDelayMinMs = -50.0f;
constexpr float kStripDelayMaxMs = 50.0f;

// The group of the channel in the active link preset; 0 while no preset is
// active, for a channel outside the arrays and for a negative number.
int activeLinkGroup(const MainSettings& main, int channel);

// ---- Edits of one channel, carried to its linked channels ----

// The gain slider at sliderDb: the channel stores it, or -120 at the left
// end. Linked channels are muted with it; a muted one takes the value; any
// other moves by the same change, from the mute position when the channel
// was muted, held to -20.1..+20.
void applyStripGain(DspParams& dsp, const MainSettings& main, int channels, int channel, float sliderDb);
// The channel's delay becomes delayMs; linked channels move by the change,
// held to -50..+50 ms.
void applyStripDelay(DspParams& dsp, const MainSettings& main, int channels, int channel, float delayMs);
// The channel's polarity becomes inverted (1) or not; when that changed,
// every linked channel flips its own.
void applyStripPolarity(DspParams& dsp, const MainSettings& main, int channels, int channel, bool inverted);

// ---- The delay slider's gesture ----

// The delay a drag gives for the raw slider value: a power curve of
// exponent 3.5 from the anchor (the delay when the drag started) to the
// nearer end of -50..+50 ms, in single precision.
float curvedDelayMs(float anchorMs, float rawMs);

// One press-to-release gesture on the delay slider. Each value change gives
// the curved delay; the end keeps it after three or more changes and takes
// the raw value after fewer (a click on the track, a typed value).
class DelayGesture {
 public:
  // The slider's value changed to rawMs while the channel holds
  // currentDelayMs: the delay to store.
  float valueChanged(float currentDelayMs, float rawMs);
  // The gesture ended with the slider at sliderMs: the delay to store, none
  // when no value changed. Starts the next gesture.
  std::optional<float> ended(float sliderMs);
  int changeCount() const { return changes_; }

 private:
  int changes_ = 0;
  float lastRawMs_ = 0.0f;
  float anchorMs_ = 0.0f;
};

// ---- The link menu of a channel's name ----

enum {
  LINK_MENU_JOIN = 200,          // + channel: join the clicked channel's group
  LINK_MENU_LEAVE = 300,         // + channel: leave the group
  LINK_MENU_UNLINK_GROUP = 400,  // the clicked channel's group
  LINK_MENU_UNLINK_ALL = 410,
  LINK_MENU_LINK_UNLINKED = 420,  // every unlinked channel into the group
  LINK_MENU_LINK_ALL = 430,
  LINK_MENU_OTHER_GROUP = 500,  // + channel: in another group, disabled
  LINK_MENU_CANCEL = 500
};

struct LinkMenuItem {
  int id;
  bool enabled, ticked;
};

struct LinkMenu {
  int channels;  // items used
  LinkMenuItem channel[PROJECT_MAX_SPEAKERS];
  bool unlinkGroup, unlinkAll, linkUnlinked, linkAll;  // enabled
};

// Sets to 0 every positive group held by one channel alone.
void dissolveSingleLinkMembers(int32_t* row, int channels);
// The menu for a click on the channel's name.
LinkMenu linkMenuFor(const int32_t* row, int channels, int channel);
// Acts on the chosen id (see the enum; 0, 500 and disabled items do
// nothing), then dissolves single members.
void performLinkMenuChoice(int32_t* row, int channels, int channel, int id);

// A click on the channel's name in the link mode of `main`: on/off toggles
// the channel in spk_include, solo leaves it alone there, a link preset
// dissolves single members, asks `choose` for an id of the menu and acts on
// it. False, with nothing changed or asked, when the mode is none of these.
bool applyNameClick(MainSettings& main, int channels, int channel,
                    const std::function<int(const LinkMenu&)>& choose);

// ---- Colours ----

// The name label's background (ARGB): with a link preset active the
// palette entry of the channel's group (white for none), otherwise light
// blue for a channel in spk_include and white for one outside.
uint32_t stripLabelColour(const MainSettings& main, int channel);

// Whether the channel takes over another's measurement: in a copy group
// and none of the groups' sources.
bool isCopiedChannel(const MeasurementSettings& measurement, int channel);
