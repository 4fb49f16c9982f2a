#include "PresetChoiceDialog.h"

PresetChoiceDialog::~PresetChoiceDialog() { deleteAllChildren(); }
