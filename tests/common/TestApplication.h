#pragma once

// What the programs of the suites and benchmarks set up in their application before anything runs, as the program's own
// main() does: the names it keeps its settings under and, for programs that show windows, what the windows tell
// screen readers.

#ifdef VARNISTO_TEST_WINDOWS
#include "AccessibleInterfaces.h"
#endif

#include <QCoreApplication>

inline void prepareTestApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Varnisto"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnisto"));
#ifdef VARNISTO_TEST_WINDOWS
    // As the program does before its first window.
    installAccessibleInterfaces();
#endif
}
