#pragma once

#include <QLocale>
#include <QString>

class QFileDialog;

// Dates, numbers and sizes that Qt writes itself (the file dialogs, number fields) in the interface language, as its
// texts already are: QLocale's default follows the language from the start and whenever it changes.
namespace InterfaceLocale {

// The locale for an interface language: the system's own where it speaks that language (so that its region's forms
// stay, de_AT beside de_DE), else the language's usual one.
QLocale forLanguage(const QString &code, const QLocale &system = QLocale::system());
// Makes the interface language's locale QLocale's default. On the window thread, at the start or when the user
// changes the language.
void apply(const QString &code);
// Qt's own file dialog lists the files' dates and sizes in the system's locale whatever the default is: its list
// writes them in the default locale instead. Before the dialog is shown; nothing for a desktop's own dialog.
void followInFileDialog(QFileDialog &dialog);

} // namespace InterfaceLocale
