// SPDX-License-Identifier: MIT
#include "i18n/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace obr::i18n {

namespace {

QPointer<QTranslator> g_installed;
Language g_current = Language::Russian;

/*! The program's translation to \a lang: an installed copy beside the program
 *  (share/obrotk/translations, where a translator may drop a newer one) first, then the
 *  one built into the program. */
bool loadProgramTranslation(QTranslator *t, const QString &lang)
{
    const QString name = QStringLiteral("obrotk_") + lang;
    const QString appDir = QCoreApplication::applicationDirPath();
    if (!appDir.isEmpty() &&
        t->load(name, QDir(appDir).filePath(QStringLiteral("../share/obrotk/translations"))))
        return true;
    return t->load(name, QStringLiteral(":/i18n"));
}

}   // namespace

QString code(Language lang)
{
    return lang == Language::English ? QStringLiteral("en") : QStringLiteral("ru");
}

std::optional<Language> parseLanguage(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"ru")
        return Language::Russian;
    if (t == u"en")
        return Language::English;
    return std::nullopt;
}

Language chooseLanguage(const QString &setting, const QLocale &system)
{
    if (const auto chosen = parseLanguage(setting))
        return *chosen;
    return system.language() == QLocale::Russian ? Language::Russian : Language::English;
}

bool installLanguage(Language lang, QObject *owner)
{
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed);
        delete g_installed;
    }
    auto *t = new QTranslator(owner);
    const bool loaded = lang == Language::English
                            ? loadProgramTranslation(t, code(lang))
                            : t->load(QStringLiteral("qtbase_ru"),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded || !QCoreApplication::installTranslator(t)) {
        delete t;
        g_current = Language::Russian;
        return false;
    }
    g_installed = t;
    g_current = lang;
    return true;
}

Language currentLanguage() { return g_current; }

}   // namespace obr::i18n
