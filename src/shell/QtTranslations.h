#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

#include <memory>

// Qt's own texts (a text field's edit menu, the file dialog, the buttons of a message box) in the interface language
// in effect, from the translations of Qt that the system installs (qtbase_de.qm and so on in Qt's translations
// folder). Installed once on the application; it reads the language at each lookup, so Qt's texts change with ours
// the moment the language does. A language whose file is not there stays in English. Key names are left to the
// key-name translator: Qt's own differ from the names our key caps and menus write ("Control", "Backspae").
class QtTranslations final : public QTranslator
{
    Q_OBJECT

public:
    // Qt's translations folder of this system.
    static QString systemFolder();

    // Reads Qt's translation of every interface language from the folder at once (a fraction of a millisecond):
    // a lookup, which Qt makes from any thread, then only reads.
    explicit QtTranslations(const QString &folder = systemFolder(), QObject *parent = nullptr);
    ~QtTranslations() override;

    // Whether the folder held Qt's translation of the language (a supported interface language code).
    bool hasLanguage(const QString &language) const;

    QString translate(
        const char *context, const char *sourceText, const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    QHash<QString, std::shared_ptr<const QTranslator>> m_languages;
};
