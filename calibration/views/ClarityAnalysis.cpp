/*
 * Recomputes the clarity curves through the shared dirty-flag helper, whose empty optional becomes
 * false when nothing ran.
 */
#include "ClarityAnalysis.h"

#include "AnalysisUpdate.h"

bool ClarityAnalysis::update() {
  return analysisview::updateWhenDirty(delegate, AnalysisTabs::clarity,
                                       analysisview::LibraryParams::allLoudspeakers, std::nullopt,
                                       [this] { return delegate.analyseClarity(work, result); })
      .has_value();
}
