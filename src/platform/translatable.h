// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Marks a text the windows show in the user's language, without Qt: it stays the Japanese
// literal here, lupdate collects it (scripts/update-translations names this macro to it), and
// the window layer looks it up with QCoreApplication::translate(context, text). Texts of the
// core use the context "kuren", status words "StatusWords".
#define KUREN_TRANSLATE_NOOP(context, text) text
