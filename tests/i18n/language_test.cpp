// SPDX-License-Identifier: MIT
#include "desktop/desktop_texts.h"
#include "i18n/language.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using obr::i18n::Language;

TEST(Language, StartsInTheRememberedChoiceElseTheLocales)
{
    struct Case {
        const char *setting;
        QLocale locale;
        Language expected;
    } cases[] = {
        {"", QLocale(QLocale::Russian, QLocale::Russia), Language::Russian},
        {"", QLocale(QLocale::Russian, QLocale::Ukraine), Language::Russian},
        {"", QLocale(QLocale::English, QLocale::UnitedStates), Language::English},
        {"", QLocale(QLocale::German, QLocale::Germany), Language::English},
        {"", QLocale::c(), Language::English},
        {"en", QLocale(QLocale::Russian, QLocale::Russia), Language::English},
        {" RU ", QLocale(QLocale::English, QLocale::UnitedStates), Language::Russian},
        {"fr", QLocale(QLocale::Russian, QLocale::Russia), Language::Russian},   // unknown: locale
    };
    for (const Case &c : cases)
        EXPECT_EQ(obr::i18n::chooseLanguage(QString::fromUtf8(c.setting), c.locale), c.expected)
            << c.setting << ' ' << c.locale.name().toStdString();
    EXPECT_EQ(obr::i18n::code(Language::English), QStringLiteral("en"));
    EXPECT_FALSE(obr::i18n::parseLanguage(QStringLiteral("english")).has_value());
}

TEST(Language, InstallingChangesWhatTheTablesShowAndBack)
{
    int argc = 1;
    char name[] = "i18n_test";
    char *argv[] = {name};
    QCoreApplication app(argc, argv);
    const QString russian = QString::fromUtf8("Расчет прерван непредвиденной ошибкой");
    EXPECT_EQ(obr::desktop::txt::unknownFailure.str(), russian);

    ASSERT_TRUE(obr::i18n::installLanguage(Language::English, &app));
    EXPECT_EQ(obr::i18n::currentLanguage(), Language::English);
    EXPECT_EQ(obr::desktop::txt::unknownFailure.str(),
              QStringLiteral("The calculation was stopped by an unexpected error"));
    // Records that stay Russian read the source whatever the interface.
    EXPECT_EQ(obr::desktop::txt::unknownFailure.russian(), russian);

    obr::i18n::installLanguage(Language::Russian, &app);   // qtbase_ru may be absent
    EXPECT_EQ(obr::i18n::currentLanguage(), Language::Russian);
    EXPECT_EQ(obr::desktop::txt::unknownFailure.str(), russian);
}
