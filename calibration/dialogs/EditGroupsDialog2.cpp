#include "EditGroupsDialog2.h"

EditGroupsDialog2::EditGroupsDialog2(CALDelegate&) {}
