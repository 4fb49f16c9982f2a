#pragma once
// A slot of the controller's page registry as the page class that fills it
// (the controller knows each slot only by the role its page plays).

// Null when the slot is empty.
template <typename Page, typename Role>
Page* registeredPage(Role* slot) {
  return dynamic_cast<Page*>(slot);
}

// The page of a filled slot.
template <typename Page, typename Role>
Page& registeredPageIn(Role* filledSlot) {
  return dynamic_cast<Page&>(*filledSlot);
}
