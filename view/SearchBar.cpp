// SearchBar.
#include "view/SearchBar.h"

#include "text/QtText.h"
#include "view/TIRCCustomRichEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace morva {

SearchBar::SearchBar(TIRCCustomRichEdit* view) : QWidget(view), m_view(view)
{
    setObjectName(QStringLiteral("searchBar"));
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(QStringLiteral("Найти в окне..."));
    m_field->setClearButtonEnabled(true);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_up->setToolTip(QStringLiteral("Искать выше (Enter)"));
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    m_down->setToolTip(QStringLiteral("Искать ниже (Shift+Enter)"));
    m_note = new QLabel(this);
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("✕"));
    m_close->setToolTip(QStringLiteral("Закрыть (Esc)"));
    m_close->setAutoRaise(true);
    for (QToolButton* b : {m_up, m_down, m_close})
        b->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(4);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    layout->addWidget(m_note);
    layout->addWidget(m_close);

    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, [this] { search(true, true); });
    connect(m_up, &QToolButton::clicked, this, [this] { findUp(); });
    connect(m_down, &QToolButton::clicked, this, [this] { findDown(); });
    connect(m_close, &QToolButton::clicked, this, [this] { m_view->closeSearch(); });
}

QString SearchBar::note() const
{
    return m_note->text();
}

void SearchBar::findUp()
{
    search(true, false);
}

void SearchBar::findDown()
{
    search(false, false);
}

void SearchBar::search(bool older, bool restart)
{
    // A changed text starts again from the newest line, so that the match shown is the latest one.
    if (restart)
        m_view->clearMatch();
    const std::string needle = text::fromQString(m_field->text());
    if (needle.empty()) {
        m_view->clearMatch();
        m_note->clear();
        return;
    }
    if (!m_view->find(needle, older))
        m_note->setText(QStringLiteral("Не найдено"));
    else if (m_view->searchWrapped())
        m_note->setText(older ? QStringLiteral("Продолжено с конца") : QStringLiteral("Продолжено с начала"));
    else
        m_note->clear();
}

void SearchBar::restoreFocus()
{
    if (m_before && m_before != m_field && m_before->isVisible())
        m_before->setFocus(Qt::OtherFocusReason);
    else
        m_view->setFocus(Qt::OtherFocusReason);
}

void SearchBar::focusField()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                findDown();
            else
                findUp();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            m_view->closeSearch();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace morva
