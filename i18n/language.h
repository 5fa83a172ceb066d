// SPDX-License-Identifier: MIT
#pragma once
/*! \file
 * \brief The interface's language: Russian (the source language of every text) or English
 * (translations/obrotk_en.ts, built into the program).
 *
 * Numbers follow the locale whatever the language: an English interface under a Russian
 * locale keeps the decimal comma. Data files and the saved log keep their Russian texts.
 */
#include <QLocale>
#include <QString>

#include <optional>

class QObject;

namespace obr::i18n {

enum class Language { Russian, English };

//! "ru" or "en".
QString code(Language lang);

//! The language named by \a text ("ru", "en", any case), or nothing.
std::optional<Language> parseLanguage(const QString &text);

/*! The language to start in: the remembered choice \a setting when it names one, else the
 *  system locale's: Russian for a Russian locale, English for any other. */
Language chooseLanguage(const QString &setting, const QLocale &system);

/*! Installs the translators of \a lang into the application, replacing those this function
 *  installed before: for English the program's translation, for Russian Qt's own
 *  qtbase_ru (so that Qt's dialogs and buttons speak Russian). The translators are
 *  children of \a owner. Returns false when a translation could not be loaded; the
 *  interface then stays in the source language. */
bool installLanguage(Language lang, QObject *owner);

//! The language last installed by installLanguage (Russian before any).
Language currentLanguage();

//! The settings key of the remembered choice (QSettings of the program).
inline constexpr char kSettingsKey[] = "interface/language";

}   // namespace obr::i18n
