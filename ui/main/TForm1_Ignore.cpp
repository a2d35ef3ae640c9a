// "В игнор" in the nick menu: a mask proposed for the selected user goes onto the ignore list.
#include "engine/TIdIRCUser.h"
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "ui/dialogs/Prompts.h"
#include "ui/main/NickPrefix.h"
#include "ui/main/TForm1.h"

#include <QListWidget>

namespace morva {

void TForm1::N32Click(QObject* /*Sender*/)
{
    const QList<QListWidgetItem*> selected = sListBox1->selectedItems();
    if (selected.isEmpty())
        return;
    const std::string nick = GetClearNick(text::fromQString(selected.front()->text()));
    // Without a known address (no record, or one from a names reply only) nick "!" alone would match no sender
    // ever, since every message carries an address: any address of that nick is what is meant.
    std::string proposal = nick + "!*@*";
    if (const TIdIRCUser* user = IdIRC1.Users().FindUser(nick); user && !user->Address().empty())
        proposal = user->Nick() + "!" + user->Address();
    const auto mask = InputBox(std::string("Добавить в игнор"), std::string("Введите маску"), proposal, this);
    if (!mask || mask->empty())
        return;
    m_ignore.Masks().push_back(*mask);
    m_ignore.Changed();
}

} // namespace morva
