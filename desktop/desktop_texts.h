// SPDX-License-Identifier: MIT
#pragma once
/*! \file
 * \brief Texts of the desktop helpers, each written once.
 */
#include "model/text.h"

namespace obr::desktop::txt {

inline constexpr Text unknownFailure{
    "obr::desktop", QT_TRANSLATE_NOOP("obr::desktop", "Расчет прерван непредвиденной ошибкой")};

}   // namespace obr::desktop::txt
