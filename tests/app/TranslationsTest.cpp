// Qt's own words in Russian: where the program finds the translations, and what they change.
#include "app/Translations.h"

#include <memory>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace morva {
namespace {

const QString kQtFolder = QStringLiteral("/usr/share/qt6/translations");

// The translation beside the executable comes first; a folder without one is passed over; without any, Qt stays
// as it is.
TEST(Translations, TheFirstFolderThatHasThemWins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString beside = QDir(dir.path()).filePath(QStringLiteral("translations"));
    ASSERT_TRUE(QDir().mkpath(beside));
    ASSERT_TRUE(QFile::copy(QDir(kQtFolder).filePath(QStringLiteral("qtbase_ru.qm")),
                            QDir(beside).filePath(QStringLiteral("qtbase_ru.qm"))))
        << "qt6-translations-l10n is not installed (tools/install-deps.sh installs it)";
    const QString empty = QDir(dir.path()).filePath(QStringLiteral("empty"));
    EXPECT_EQ(installQtTranslations(*qApp, {empty, beside, kQtFolder}), beside);
    EXPECT_EQ(installQtTranslations(*qApp, {empty}), QString());
}

// Once installed, the prompts' standard buttons and the input line's context menu speak Russian.
TEST(Translations, QtsOwnWordsAreRussian)
{
    ASSERT_FALSE(installQtTranslations(*qApp).isEmpty());
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QLineEdit edit(QStringLiteral("текст"));
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    int items = 0;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        ++items;
        // The shortcut after the tab stays as the keyboard names it.
        const QString words = a->text().section(QLatin1Char('\t'), 0, 0);
        EXPECT_FALSE(words.contains(latin)) << words.toStdString();
    }
    EXPECT_GE(items, 5);
}

} // namespace
} // namespace morva
