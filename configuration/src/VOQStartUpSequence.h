#pragma once
// The start-up connection sequence: open the box, check its firmware against
// the versions this program supports (offering an update), check that it is
// switched on, or let the user continue offline with a model of their
// choice; then read every setting and warn when the firmware is older than
// the one the program carries. Each failure ends in a dialog whose choices
// are to retry or to continue offline; none ends the program.

class VOQDelegate;
struct voq_version;

class VOQStartUpSequence {
 public:
  explicit VOQStartUpSequence(VOQDelegate& delegate);

  // Leaves the program connected or offline with the records filled.
  void run();

  // major * 1000 + minor, as the start-up checks count firmware versions.
  static int firmwareNumber(const voq_version& version);

 private:
  enum class Step {
    open,
    firmwareAtConnection,
    readVersion,
    powerCheck,
    readVersionAgain,
    versionWindow,
    offline,
    done
  };

  Step open();
  Step checkFirmwareAtConnection();
  Step readVersion(Step retry, Step next);
  Step checkPower();
  Step checkVersionWindow();
  void installFirmwareAtConnection();
  bool updateAcrossVersionWindow();
  void chooseOfflineModel();
  void warnWhenFirmwareBehind();

  VOQDelegate& delegate;
};
