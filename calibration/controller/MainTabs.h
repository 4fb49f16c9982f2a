#pragma once
// What the controller asks of the main window's tabs (MainComponent):
// Measurement 0, Tuning 1, Testing 2.

class MainTabs {
 public:
  virtual ~MainTabs() = default;
  virtual int getMainTabIndex() const = 0;
  virtual void showMainTab(int index) = 0;
};
