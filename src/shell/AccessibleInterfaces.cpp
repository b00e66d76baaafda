#include "AccessibleInterfaces.h"

#include "AccessibleWidgets.h"
#include "CommandPaletteAccessibility.h"
#include "FloatingHistoryWindow.h"
#include "OnboardingView.h"
#include "RetentionRow.h"
#include "SearchSuggestionsPopup.h"

void installAccessibleInterfaces()
{
    AccessibleWidgets::install();
    CommandPaletteAccessibility::install();
    SearchSuggestionsPopup::installAccessibility();
    HistoryContentWindow::installAccessibility();
    RetentionSlider::installAccessibility();
    OnboardingView::installAccessibility();
}
