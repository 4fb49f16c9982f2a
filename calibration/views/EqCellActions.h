#pragma once
// What the equaliser cell menus of the graph and of the mixer share with
// the controller: the link state of a cell in the live project, and the
// choices both carry out on it.

#include "CALDelegate.h"
#include "EqHandleEditing.h"

namespace eqhandle {

// The outputs with their link to (output, cell), whether the cell is
// linked, can be copied and is linked to every output; the rest of the
// state stays empty.
HandleMenuState linkStateOf(const CALDelegate& delegate, int output, int cell);

// Carries out a decoded choice on (output, cell), a cell of the live
// project: link, unlink, link all, Q, type, copy to the clipboard, delete.
void performCellAction(CALDelegate& delegate, const HandleAction& action, int output, int cell);

}  // namespace eqhandle
