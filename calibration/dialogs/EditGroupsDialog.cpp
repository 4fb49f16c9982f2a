#include "EditGroupsDialog.h"

EditGroupsDialog::EditGroupsDialog(CALDelegate&, int groupKind) : kind(groupKind) {}
