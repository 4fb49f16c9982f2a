/*
 * Turns off, in the target record, the selected equaliser cell and the cells grouped with it, and
 * returns how many it set to type 0. The live state decides which cells go; only the target is
 * written.
 */
#include "eq_disable.h"

#include "eq_cells.h"

int switchOffDisabledEqCells(DspParams& target, const ProjectState& live) {
  const int channel = live.main.spk_select, cell = live.main.eq_select;
  if (!live.main.eq_edit || !isEqCellInUse(live, channel, cell)) return 0;
  const int32_t type = live.dsp.eq_cells[channel][cell].type;
  if (isPassEqType(type)) return 0;

  const EqGroupList group = eqGroupList(live, channel, cell);
  const bool twoSections = isFirstSectionEqType(type);
  int switchedOff = 0;
  for (int i = 0; i < group.count; ++i) {
    const EqCellRef& member = group.cells[i];
    if (twoSections) {
      // A member without a partner is skipped whole, so a two-section filter is not left half
      // cleared; one with a partner counts as 2.
      const int partner = eqPartnerCell(live.dsp, member.channel, member.cell);
      if (partner < 0) continue;
      target.eq_cells[member.channel][partner].type = 0;
      ++switchedOff;
    }
    target.eq_cells[member.channel][member.cell].type = 0;
    ++switchedOff;
  }
  return switchedOff;
}
