#pragma once
// What the controller asks of the minimised mixer (EQPaneComponentSmall).

class MinimisedMixer {
 public:
  virtual ~MinimisedMixer() = default;
  // Sets the toggles from the working mixer record.
  virtual void refreshToggles() = 0;
};
