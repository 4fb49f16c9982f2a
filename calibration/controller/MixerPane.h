#pragma once
// What the controller asks of the full mixer pane (EQPaneComponent).

class MixerPane {
 public:
  virtual ~MixerPane() = default;
  // Updates every panel from the controller's working mixer record.
  virtual void refreshFromDelegate() = 0;
};
