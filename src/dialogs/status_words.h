// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string_view>

namespace kuren {

// A row's stored status text as the list shows it: the outcome's words, the running mark and the
// notes in the user's language (context "StatusWords"), the detail (a code, sizes, a name) as
// stored. Lists keep the Japanese words, so they load in either language and sort the same.
QString ShownStatusText(std::string_view stored);

}  // namespace kuren
