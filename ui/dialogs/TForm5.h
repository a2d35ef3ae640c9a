// TForm5: the appearance dialog: the skin, its extended borders, the font of the text views, the highlight words,
// the popups, the nick list's colours and how notes are shown.
#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QFont>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSettings;

namespace morva {

class SkinManager;
struct ChosenFont;

// Where mentions and private messages are announced ("Notify"): the program's own popups ("popup", also for a value
// it does not know), the desktop's notifications ("desktop", the popup again where the desktop has none), or both.
enum class NotifyMode
{
    Popup,
    Desktop,
    Both
};
NotifyMode readStoredNotifyMode(const QSettings& store);

// The appearance dialog "Внешний вид". A click on a skin row and every change of "Улучшенное качество" are
// previewed at once through the skin engine; "Применить" stores the skin and the switch and closes; closing by
// any means re-applies what is stored, which undoes an unsaved preview. "Шрифт" replaces the chosen font of the
// main window (held by reference, not owned) for the text views created afterwards. The highlight words and the two
// switches below them are stored by "Применить" too; the main window reads them when the dialog closes.
// "Уведомления" is stored with "Применить" and read by the main window at each note. Created once by the main
// program, shown modally from the main menu; UI thread only.
class TForm5 : public QDialog
{
    Q_OBJECT

public:
    // Asks the user for a font, starting from the given one; nothing when the user cancels.
    using FontPicker = std::function<std::optional<QFont>(const QFont& initial, QWidget* parent)>;

    TForm5(SkinManager& skins, ChosenFont& chosenFont, QWidget* parent = nullptr);

    QListWidget* sListBox1; // the skins
    QCheckBox* sCheckBox1;  // "Улучшенное качество"
    QPushButton* sButton1;  // "Применить"
    QPushButton* sButton2;  // "Шрифт"
    QLineEdit* sEdit1;      // "Подсвечивать слова": "HighlightWords", blank- or comma-separated
    QCheckBox* sCheckBox2; // "Всплывающие окна только при упоминании": "PopupMentionsOnly"
    QCheckBox* sCheckBox3; // "Цвета ников в списке": "NickListColours"
    QComboBox* notifyBox;  // "Уведомления", in the order of NotifyMode

    // The system font dialog by default; tests put their own in.
    void setFontPicker(FontPicker picker);

    void FormShow();
    void FormClose();
    void sListBox1Click();
    void sCheckBox1Change();
    void sButton1Click();
    void sButton2Click();

    // Every way of closing the dialog ends here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    SkinManager& m_skins;
    ChosenFont& m_font;
    FontPicker m_pickFont;
    bool m_filling = false;
};

} // namespace morva
