// SPDX-License-Identifier: MIT
#pragma once
/*! \file
 * \brief A user text of a text table: its Russian source and the context a translation
 * looks it up in.
 *
 * The tables are built before any translator is installed, so they keep the source and
 * translate each time the text is shown. Write every entry as
 *
 *     inline constexpr Text name{"obr::txt", QT_TRANSLATE_NOOP("obr::txt", "Исходный текст")};
 *
 * with the same context string twice: `lupdate` reads the macro, the program reads the
 * pair. With no translation loaded a Text shows its source byte for byte.
 */
#include <QCoreApplication>
#include <QString>

#include <utility>

namespace obr {

struct Text {
    const char *context;
    const char *source;

    //! The text in the interface's language.
    QString str() const { return QCoreApplication::translate(context, source); }
    operator QString() const { return str(); }

    template <typename... A>
    QString arg(A &&...a) const
    {
        return str().arg(std::forward<A>(a)...);
    }

    //! The Russian source, for records that stay Russian whatever the interface (the log).
    QString russian() const { return QString::fromUtf8(source); }

    friend QString operator+(const Text &a, const QString &b) { return a.str() + b; }
    friend QString operator+(const QString &a, const Text &b) { return a + b.str(); }
    friend QString operator+(const Text &a, const Text &b) { return a.str() + b.str(); }
    friend QString operator+(const Text &a, QChar b) { return a.str() + b; }
    friend QString operator+(QChar a, const Text &b) { return a + b.str(); }
    friend QString operator+(const Text &a, const char16_t *b)
    {
        return a.str() + QString::fromUtf16(b);
    }
    friend QString operator+(const Text &a, const char *b)
    {
        return a.str() + QString::fromUtf8(b);
    }
};

}   // namespace obr
