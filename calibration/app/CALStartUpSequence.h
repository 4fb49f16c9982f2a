#pragma once
// The device connection at start-up: open the box, read its version, accept
// firmware 4.0 only, wait for a box in standby to be switched on, and set the
// session flag; every failure offers to retry or to continue offline, where
// the user chooses the model to work with. Nothing here ends the program.

class CALDelegate;

class CALStartUpSequence {
 public:
  // The only firmware this program works with, as major * 1000 + minor.
  static constexpr int supportedFirmware = 4000;
  // The power byte of a box that is on.
  static constexpr int powerOn = 2;

  explicit CALStartUpSequence(CALDelegate& delegate);

  // Leaves the box open with the session flag set, or no box open; returns
  // the model code to work with (the box's, or the one the user chose).
  int connect();

 private:
  enum class State { open, version, windowCheck, power, session, modelChoice, connected };

  State open();
  State readVersion();
  State checkWindow();
  State checkPower();
  State setSessionFlag();
  int chooseOfflineModel();
  // Clears the session flag when the box keeps one (retried through the
  // device-error dialog while the box stays open), then closes the box.
  void disconnect();

  CALDelegate& delegate;
  int modelCode = 0;
  int firmware = 0;  // of the version record just read
};
