// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace kuren {
namespace {

const QString kTsFile = QStringLiteral(KUREN_SOURCE_DIR "/translations/kuren_en.ts");

struct TsMessage {
    QString context;
    QString source;
    QString translation;
    QString type;  // of the translation: empty when finished, "unfinished", "vanished", ...
};

// The messages of a .ts file; Qt writes a carriage return as <byte value="xd"/>.
std::vector<TsMessage> ReadTs(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::vector<TsMessage> messages;
    QString context;
    QString* text = nullptr;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (xml.name() == QLatin1String("name")) {
                    context = xml.readElementText();
                } else if (xml.name() == QLatin1String("message")) {
                    messages.push_back({context, {}, {}, {}});
                } else if (xml.name() == QLatin1String("source") && !messages.empty()) {
                    text = &messages.back().source;
                } else if (xml.name() == QLatin1String("translation") && !messages.empty()) {
                    text = &messages.back().translation;
                    messages.back().type = xml.attributes().value(QLatin1String("type")).toString();
                } else if (xml.name() == QLatin1String("byte") && text != nullptr) {
                    const QString value = xml.attributes().value(QLatin1String("value")).toString();
                    text->append(QChar(value.mid(1).toInt(nullptr, 16)));
                }
                break;
            case QXmlStreamReader::Characters:
                if (text != nullptr) {
                    text->append(xml.text());
                }
                break;
            case QXmlStreamReader::EndElement:
                if (xml.name() == QLatin1String("source") ||
                    xml.name() == QLatin1String("translation")) {
                    text = nullptr;
                }
                break;
            default:
                break;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

std::string Where(const TsMessage& message) {
    return (message.context + QStringLiteral(": ") + message.source).toStdString();
}

// lupdate over the sources into a copy of the translation file: a text new in the sources comes
// in unfinished, so every text the windows show must have its English.
TEST(TranslationFileTest, EverySourceTextHasItsEnglish) {
    test::TempFolder folder;
    const QString copy = QString::fromStdString(folder / "kuren_en.ts");
    ASSERT_TRUE(QFile::copy(kTsFile, copy));
    QProcess update;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUPDATE"), QStringLiteral(KUREN_LUPDATE));
    update.setProcessEnvironment(env);
    update.start(QStringLiteral(KUREN_SOURCE_DIR "/scripts/update-translations"),
                 {QStringLiteral("--ts"), copy});
    ASSERT_TRUE(update.waitForFinished(120000));
    ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();

    const std::vector<TsMessage> messages = ReadTs(copy);
    EXPECT_GT(messages.size(), 200u);
    for (const TsMessage& message : messages) {
        EXPECT_TRUE(message.type.isEmpty()) << message.type.toStdString() << " " << Where(message);
        EXPECT_FALSE(message.translation.isEmpty()) << Where(message);
    }
    // The copy says no more than the file in the repository: nothing was added or dropped.
    EXPECT_EQ(messages.size(), ReadTs(kTsFile).size());
}

// The conversions of a printf format in order ("%d", "%.2f", "%s"); "%%" is none.
QStringList PrintfConversions(const QString& text) {
    static const QRegularExpression conversion(QStringLiteral(
        "%(?:%|[-+ #0]*[0-9]*(?:\\.[0-9]+)?(?:hh|h|ll|l|z|j|t|L)?[diouxXeEfFgGcsp])"));
    QStringList found;
    for (const QRegularExpressionMatch& match : conversion.globalMatch(text)) {
        if (match.captured() != QLatin1String("%%")) {
            found.append(match.captured());
        }
    }
    return found;
}

// Qt's numbered places ("%1", "%2"), in any order.
QStringList QtPlaces(const QString& text) {
    static const QRegularExpression place(QStringLiteral("%[1-9][0-9]?"));
    QStringList found;
    for (const QRegularExpressionMatch& match : place.globalMatch(text)) {
        found.append(match.captured());
    }
    found.sort();
    return found;
}

TEST(TranslationFileTest, EveryTranslationKeepsItsConversionsAndKeys) {
    const std::vector<TsMessage> messages = ReadTs(kTsFile);
    ASSERT_FALSE(messages.empty());
    for (const TsMessage& message : messages) {
        SCOPED_TRACE(Where(message));
        const QStringList conversions = PrintfConversions(message.source);
        if (!conversions.isEmpty()) {
            EXPECT_EQ(PrintfConversions(message.translation), conversions)
                << message.translation.toStdString();
        } else {
            EXPECT_EQ(QtPlaces(message.translation), QtPlaces(message.source))
                << message.translation.toStdString();
        }
        // A menu item's key after the tab is the accelerator's name, the same in both languages.
        const qsizetype tab = message.source.indexOf(QLatin1Char('\t'));
        if (tab >= 0) {
            EXPECT_TRUE(message.translation.endsWith(message.source.mid(tab)))
                << message.translation.toStdString();
        }
        // A mnemonic in the source has one in the translation.
        const auto mnemonics = [](const QString& text) {
            static const QRegularExpression mnemonic(QStringLiteral("(?<!&)&[A-Za-z0-9]"));
            return text.count(mnemonic);
        };
        EXPECT_EQ(mnemonics(message.translation) > 0, mnemonics(message.source) > 0)
            << message.translation.toStdString();
    }
}

// The check above finds a conversion dropped or moved.
TEST(TranslationFileTest, ConversionsAreComparedInOrder) {
    EXPECT_EQ(PrintfConversions(QStringLiteral("(%d/%d) %.2fK %s 100%%")),
              (QStringList{"%d", "%d", "%.2f", "%s"}));
    EXPECT_NE(PrintfConversions(QStringLiteral("%s: %d")), PrintfConversions("%d: %s"));
    EXPECT_EQ(QtPlaces(QStringLiteral("%2 of %1")), QtPlaces(QStringLiteral("%1 の %2")));
}

}  // namespace
}  // namespace kuren
