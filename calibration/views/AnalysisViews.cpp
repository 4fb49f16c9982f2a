// The six views behind AnalysisView. A view class needs a constructor taking
// the controller, refreshFromDelegate() (the Clarity view: updatePlot()) and
// plot(), its GraphDisplay. Until a view's class is in the program its tab
// holds an empty view.

#include "AnalysisView.h"
#include "GraphDisplay.h"

#if __has_include("OverviewComponent.h")
#include "OverviewComponent.h"
#define VOQ_HAS_OVERVIEW_VIEW 1
#endif
#if __has_include("DetailComponent.h")
#include "DetailComponent.h"
#define VOQ_HAS_DETAIL_VIEW 1
#endif
#if __has_include("WaterfallComponent.h")
#include "WaterfallComponent.h"
#define VOQ_HAS_DECAY_VIEW 1
#endif
#if __has_include("TimeDomainComponent.h")
#include "TimeDomainComponent.h"
#define VOQ_HAS_TIME_DOMAIN_VIEW 1
#endif
#if __has_include("ClarityComponent.h")
#include "ClarityComponent.h"
#define VOQ_HAS_CLARITY_VIEW 1
#endif
#if __has_include("DistortionComponent.h")
#include "DistortionComponent.h"
#define VOQ_HAS_DISTORTION_VIEW 1
#endif

namespace {

constexpr juce::uint32 viewBackground = 0xff333333;

// A tab whose view is not built yet: the views' background.
class EmptyView final : public AnalysisView, private juce::Component {
 public:
  juce::Component& component() override { return *this; }
  void refresh() override {}
  GraphDisplay* graph() override { return nullptr; }

 private:
  void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(viewBackground)); }
};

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

std::unique_ptr<AnalysisView> makeAnalysisView(AnalysisView::Tab tab,
                                               [[maybe_unused]] CALDelegate& delegate) {
  switch (tab) {
#ifdef VOQ_HAS_OVERVIEW_VIEW
    case AnalysisView::overview:
      return std::make_unique<ViewOf<OverviewComponent>>(delegate);
#endif
#ifdef VOQ_HAS_DETAIL_VIEW
    case AnalysisView::detail:
      return std::make_unique<ViewOf<DetailComponent>>(delegate);
#endif
#ifdef VOQ_HAS_DECAY_VIEW
    case AnalysisView::decay:
      return std::make_unique<ViewOf<WaterfallComponent>>(delegate);
#endif
#ifdef VOQ_HAS_TIME_DOMAIN_VIEW
    case AnalysisView::timeDomain:
      return std::make_unique<ViewOf<TimeDomainComponent>>(delegate);
#endif
#ifdef VOQ_HAS_CLARITY_VIEW
    case AnalysisView::clarity:
      return std::make_unique<ViewOf<ClarityComponent, &ClarityComponent::updatePlot>>(delegate);
#endif
#ifdef VOQ_HAS_DISTORTION_VIEW
    case AnalysisView::distortion:
      return std::make_unique<ViewOf<DistortionComponent>>(delegate);
#endif
    default:
      return std::make_unique<EmptyView>();
  }
}
