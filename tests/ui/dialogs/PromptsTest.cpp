// The shared text prompt: what comes back on "OK", on "Cancel" and from a test's stand-in.
#include "ui/dialogs/Prompts.h"

#include "text/QtText.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace morva {
namespace {

// Answers the next modal prompt: types text into its field, then accepts or rejects it.
void answerNextPrompt(const QString& text, bool accept)
{
    QTimer::singleShot(0, [text, accept] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        accept ? box->accept() : box->reject();
    });
}

// The caller learns which way the box ended: "Cancel", Escape and closing the box give nothing back, not the
// default, so that a cancelled command carries out nothing.
TEST(InputBox, OkReturnsTheEditedTextAndEveryOtherEndNothing)
{
    answerNextPrompt(QStringLiteral("Новый 😀"), true);
    EXPECT_EQ(InputBox("caption", "prompt", "default"), std::optional<std::string>("Новый 😀"));
    answerNextPrompt(QStringLiteral("typed"), false);
    EXPECT_EQ(InputBox("caption", "prompt", "default"), std::nullopt);
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(InputBox("caption", "prompt", "default"), std::nullopt) << "Escape";
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        box->close();
    });
    EXPECT_EQ(InputBox("caption", "prompt", "default"), std::nullopt) << "closed";
    answerNextPrompt(QString(), true);
    EXPECT_EQ(InputBox("caption", "prompt", "default"), std::optional<std::string>("")) << "OK on an empty field";
}

// The buttons speak the interface's language.
TEST(InputBox, StartsFromTheDefaultAndShowsTheCaption)
{
    QString seenText, seenCaption;
    QStringList seenButtons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenCaption = box->windowTitle();
        seenText = box->findChild<QLineEdit*>()->text();
        for (const QPushButton* b : box->findChildren<QPushButton*>())
            seenButtons << b->text();
        box->accept();
    });
    EXPECT_EQ(InputBox("Войти...", "p", "#chan"), "#chan");
    EXPECT_EQ(seenCaption, QStringLiteral("Войти..."));
    EXPECT_EQ(seenText, QStringLiteral("#chan"));
    seenButtons.sort();
    EXPECT_EQ(seenButtons, (QStringList{QStringLiteral("OK"), QStringLiteral("Отмена")}));
}

TEST(InputBox, HooksStandInForTheBoxesUntilTheyGo)
{
    std::vector<std::pair<std::string, bool>> shown;
    {
        ScopedPromptHooks hooks({[](const std::string& c, const std::string& p, const std::string& d) {
                                     return std::optional<std::string>(c + "|" + p + "|" + d);
                                 },
                                 [&](const std::string& text, bool error) { shown.emplace_back(text, error); }});
        EXPECT_EQ(InputBox("a", "b", "c"), "a|b|c");
        ShowMessage("info");
        ShowError("Нет подключения к серверу");
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], std::make_pair(std::string("info"), false));
    EXPECT_EQ(shown[1], std::make_pair(std::string("Нет подключения к серверу"), true));
    answerNextPrompt(QStringLiteral("real"), true);
    EXPECT_EQ(InputBox("a", "b", "c"), "real");
}

} // namespace
} // namespace morva
