/*
 * Turns a cell's links in the live project into the plain state its menu is built from, and a
 * decoded menu choice back into controller calls. Both sides number the outputs from 0 up to the
 * count in use, so the position of an entry in the menu state is the output number that later
 * arrives as action.output.
 */
#include "EqCellActions.h"

#include <algorithm>

#include "eq_cells.h"
#include "ui/text.h"

namespace eqhandle {

HandleMenuState linkStateOf(const CALDelegate& delegate, int output, int cell) {
  const ProjectState& state = delegate.liveState();
  HandleMenuState menu;
  for (int n = 0; n < eqChannelsInUse(state); ++n) {
    // The cell's own output is sorted out first, so the link query cannot mark it as linked or
    // other. An answer other than 1 shows as other, while linkAll below copies on 0 alone.
    const auto link = n == output                                       ? OutputLink::current
                      : CALDelegate::isEqLinkedTo(output, cell, n) == 1 ? OutputLink::linked
                                                                        : OutputLink::other;
    menu.outputs.push_back({ui::textFromField(state.measurement.names_spk[n]), link});
  }
  menu.unlinked = CALDelegate::isEqUnlinked(output, cell);
  menu.canCopy = CALDelegate::canCopyEq(output, cell);
  menu.linkedToAll = CALDelegate::isEqLinkedToAll(output, cell);
  return menu;
}

void performCellAction(CALDelegate& delegate, const HandleAction& action, int output, int cell) {
  const ProjectState& state = delegate.liveState();
  // A cell not in use turns the choice into a no-op before its index reaches the controller.
  if (!isEqCellInUse(state, output, cell)) return;
  using Action = HandleAction;
  switch (action.kind) {
    case Action::setQ:
      delegate.setEqQ(output, cell, true, action.q);
      break;
    case Action::copyTo:
      delegate.copyEqToChannel(output, cell, action.output);
      break;
    case Action::unlink:
      // The other output's member of the group may sit in another cell.
      delegate.unlinkEq(action.output, eqGroupMemberIn(state, output, cell, action.output));
      break;
    case Action::unlinkAll:
      delegate.unlinkEqGroup(output, cell);
      break;
    case Action::linkAll:
      // Asked again before each copy: the first copy gives the cell its group.
      for (int n = 0; n < eqChannelsInUse(state); ++n)
        if (CALDelegate::isEqLinkedTo(output, cell, n) == 0) delegate.copyEqToChannel(output, cell, n);
      break;
    case Action::changeType:
      delegate.changeEqType(output, action.type, cell);
      break;
    case Action::copy:
      delegate.copyEq(output, cell);
      break;
    case Action::remove:
      delegate.deleteEq(output, cell);
      break;
    case Action::none:
      break;
  }
}

}  // namespace eqhandle
