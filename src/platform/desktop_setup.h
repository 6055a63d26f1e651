#pragma once
// What the desktop needs before the first window: the Windows font names the forms and settings use,
// drawn with the installed IPA fonts, and Qt's own dialogs and buttons in Japanese.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QFileDialog;
class QTranslator;

namespace zr {

// The installed family that draws a Windows font name ("ＭＳ Ｐゴシック" → "IPAPGothic"); the fixed-pitch
// names map onto the fixed-pitch IPA fonts. Empty for a name the table does not hold.
std::string IpaFamilyFor(std::string_view windowsName);

// The table itself: Windows name and IPA family, in a fixed order.
std::vector<std::pair<std::string, std::string>> WindowsFontNames();

// Makes Qt draw each Windows font name of the table with its IPA family. Safe to call more than once.
void InstallFontSubstitutions();

// Makes Japanese the program's default locale (Qt's dialogs name months, days and file kinds in it)
// and loads Qt's own Japanese translations (file dialog, standard buttons) into the application, with
// the few words the installed translations lack; answers the translator (owned by the application).
// Nothing is loaded when the translations are not installed or there is no application object yet.
QTranslator* LoadQtTranslations();

// Qt's file dialog writes sizes and dates in the session's locale whatever the default: this dialog
// writes them in the default locale (Japanese once LoadQtTranslations ran).
void ShowSizesAndDatesInDefaultLocale(QFileDialog& Dialog);

} // namespace zr
