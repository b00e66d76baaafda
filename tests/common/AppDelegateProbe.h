#pragma once

#include "AppDelegate.h"

// What tests and benchmarks reach of the objects the program's root built for itself, which the program itself never
// asks the root for.
class AppDelegateProbe
{
public:
    static AppModel &model(AppDelegate &delegate) { return delegate.m_model; }
    static AppCoordinator &coordinator(AppDelegate &delegate) { return delegate.m_coordinator; }
    static PasteboardMonitor &clipboardMonitor(AppDelegate &delegate) { return delegate.m_clipboardMonitor; }
    static AppcastUpdateService &updateService(AppDelegate &delegate) { return delegate.m_updateService; }
    static StatusItemController &statusItems(AppDelegate &delegate) { return delegate.m_statusItems; }
};
