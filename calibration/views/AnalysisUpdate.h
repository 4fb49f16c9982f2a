#pragma once
// The step the analysis views' plot updates share: while a measurement is
// loaded and the controller flags the view as changed, the calibration
// library's parameters are brought up to date (when the view's analysis
// needs them), the view's analysis runs, a failing library call ends the
// program with its message, an equaliser overlay the analysis drew leaves
// its level offset for the handle editing, and the flag is cleared. Each
// view supplies its analysis and draws what it gives.

#include <optional>
#include <type_traits>
#include <utility>

#include "AnalysisViewControls.h"
#include "CALDelegate.h"
#include "cal.h"

namespace analysisview {

// Which loudspeakers' parameters the library is given before the analysis.
enum class LibraryParams { unchanged, includedLoudspeakers, allLoudspeakers };

// Whether an analysis result carries an equaliser overlay (`overlay`,
// `overlayOffset_dB`).
template <typename Result, typename = void>
struct DrawsEqOverlay : std::false_type {};
template <typename Result>
struct DrawsEqOverlay<Result, std::void_t<decltype(std::declval<Result>().overlayOffset_dB)>>
    : std::true_type {};

// Runs `analyse` (no arguments; its result has a PlotFailure `failure`)
// when the view is due; the result, or nothing when the view was not due.
// An overlay the result carries sets the level offset of `overlayView`.
template <typename Analyse>
auto updateWhenDirty(CALDelegate& delegate, CALDelegate::AnalysisTab view, LibraryParams params,
                     std::optional<CALDelegate::EqView> overlayView, Analyse&& analyse)
    -> std::optional<decltype(analyse())> {
  if (cal_main_buffers()->excitation == nullptr || !delegate.analysisViewDirty(view)) return std::nullopt;
  if (params != LibraryParams::unchanged)
    delegate.updateCalParams(params == LibraryParams::includedLoudspeakers);
  auto result = analyse();
  if (result.failure) endOnLibraryFailure(result.failure.code, result.failure.message);
  if constexpr (DrawsEqOverlay<decltype(result)>::value)
    if (result.overlay && overlayView) delegate.setViewLevelOffset(*overlayView, result.overlayOffset_dB);
  delegate.clearAnalysisViewDirty(view);
  return result;
}

}  // namespace analysisview
