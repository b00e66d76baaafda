#pragma once

// The real history window over a started coordinator, shown on the offscreen display: the suites of what the window
// does with its items (its palettes, its menus) start from it.

#include "CoordinatorTestSupport.h"
#include "FloatingHistoryWindow.h"

#include <QCoreApplication>

#include <memory>

struct ShownHistoryWindow
{
    explicit ShownHistoryWindow(const QList<ClipboardItem> &items
        = {testItem(1, QStringLiteral("apple pie")), testItem(2, QStringLiteral("banana bread"))})
    {
        h.storeOnboardedPreferences();
        h.storeItems(items);
        h.coordinator->start();
        window = std::make_unique<FloatingHistoryWindow>(h.model, *h.coordinator,
            HistoryWindowDesktop {&h.keyPoster, nullptr, nullptr, {}, {}, &h.workspace, nullptr, nullptr,
                {{&h.filePreviews, &h.icons, &h.capturedPictures}}});
        window->show(false);
        QCoreApplication::processEvents();
    }

    CoordinatorHarness h;
    std::unique_ptr<FloatingHistoryWindow> window;
};
