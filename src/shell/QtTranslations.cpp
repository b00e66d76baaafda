#include "QtTranslations.h"

#include "Localization.h"
#include "ShellLogging.h"

#include <QLibraryInfo>
#include <QLocale>

#include <cstring>

QString QtTranslations::systemFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QtTranslations::QtTranslations(const QString &folder, QObject *parent) : QTranslator(parent)
{
    for (const QString &language : supportedInterfaceLanguages()) {
        auto translator = std::make_shared<QTranslator>();
        // "zh-Hans" finds qtbase_zh_CN.qm, "pt-BR" qtbase_pt_BR.qm, "en-GB" qtbase_en.qm.
        if (translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            m_languages.insert(language, std::move(translator));
        else
            qCInfo(lcShell).noquote() << "Qt's own texts stay in English for" << language << "- no translation in"
                                      << folder;
    }
}

QtTranslations::~QtTranslations() = default;

bool QtTranslations::hasLanguage(const QString &language) const
{
    return m_languages.contains(language);
}

QString QtTranslations::translate(const char *context, const char *sourceText, const char *disambiguation, int n) const
{
    if (context && std::strcmp(context, "QShortcut") == 0)
        return {};
    const auto found = m_languages.constFind(currentInterfaceLanguage());
    return found != m_languages.cend() ? (*found)->translate(context, sourceText, disambiguation, n) : QString();
}
