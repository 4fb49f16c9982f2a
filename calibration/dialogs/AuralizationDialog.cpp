#include "AuralizationDialog.h"

AuralizationDialog::AuralizationDialog(CALDelegate&, int listMode) : mode(listMode) {}
