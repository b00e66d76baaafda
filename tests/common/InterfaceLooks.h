#pragma once

// The looks the window suites take their pictures in: light and dark in English, German (the longest words) in light
// and Japanese (another script and font) in dark.

#include "AppAppearance.h"
#include "AppearanceApplier.h"
#include "Localization.h"

#include <QString>

struct InterfaceLook
{
    AppAppearance appearance;
    QString language;
    QString name; // in the names of the pictures
};

inline const InterfaceLook interfaceLooks[] = {{AppAppearance::light, QStringLiteral("en"), QStringLiteral("light")},
    {AppAppearance::dark, QStringLiteral("en"), QStringLiteral("dark")},
    {AppAppearance::light, QStringLiteral("de"), QStringLiteral("de")},
    {AppAppearance::dark, QStringLiteral("ja"), QStringLiteral("ja-dark")}};

// The look put on in this process: its appearance through the applier, and its language.
inline void applyInterfaceLook(AppearanceApplier &appearance, const InterfaceLook &look)
{
    appearance.apply(look.appearance);
    setCurrentInterfaceLanguage(look.language);
}
