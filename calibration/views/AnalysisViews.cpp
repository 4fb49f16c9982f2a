// The six views behind AnalysisView. A view class has a constructor taking
// the controller, its refresh and plot(), its GraphDisplay.

#include "AnalysisView.h"
#include "ClarityComponent.h"
#include "DetailComponent.h"
#include "DistortionComponent.h"
#include "GraphDisplay.h"
#include "OverviewComponent.h"
#include "TimeDomainComponent.h"
#include "WaterfallComponent.h"

namespace {

// A view class with its refresh (the Clarity view's is its plot update).
template <typename View, void (View::*refreshView)() = &View::refreshFromDelegate>
class ViewOf final : public AnalysisView {
 public:
  explicit ViewOf(CALDelegate& delegate) : view(delegate) {}
  juce::Component& component() override { return view; }
  void refresh() override { (view.*refreshView)(); }
  GraphDisplay* graph() override { return &view.plot(); }

 private:
  View view;
};

}  // namespace

std::unique_ptr<AnalysisView> makeAnalysisView(AnalysisView::Tab tab, CALDelegate& delegate) {
  switch (tab) {
    case AnalysisView::overview:
      return std::make_unique<ViewOf<OverviewComponent>>(delegate);
    case AnalysisView::detail:
      return std::make_unique<ViewOf<DetailComponent>>(delegate);
    case AnalysisView::decay:
      return std::make_unique<ViewOf<WaterfallComponent>>(delegate);
    case AnalysisView::timeDomain:
      return std::make_unique<ViewOf<TimeDomainComponent>>(delegate);
    case AnalysisView::clarity:
      return std::make_unique<ViewOf<ClarityComponent, &ClarityComponent::updatePlot>>(delegate);
    case AnalysisView::distortion:
      return std::make_unique<ViewOf<DistortionComponent>>(delegate);
    case AnalysisView::count:
      break;
  }
  return nullptr;
}
