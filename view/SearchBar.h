// SearchBar: the search strip over a text view (Ctrl+F).
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace morva {

class TIRCCustomRichEdit;

// A field, "up" and "down" buttons, a note and a close button, at the top of the text view that owns it (its Qt
// parent; the view opens and closes it). Typing searches at once from the newest line upward; Enter (or the up
// button) finds the next match further up, toward older lines, Shift+Enter (or the down button) the next one down;
// both go round past the ends. Escape closes it. UI thread only.
class SearchBar : public QWidget
{
    Q_OBJECT

public:
    explicit SearchBar(TIRCCustomRichEdit* view);

    QLineEdit* field() const { return m_field; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }
    QToolButton* closeButton() const { return m_close; }
    // What the note says: empty, "Не найдено", or that the search went round.
    QString note() const;

    void findUp();
    void findDown();

    // The widget that had the focus before the bar opened gets it back when it closes.
    void rememberFocus(QWidget* widget) { m_before = widget; }
    void restoreFocus();
    void focusField();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(bool older, bool restart);

    TIRCCustomRichEdit* m_view;
    QLineEdit* m_field;
    QToolButton* m_up;
    QToolButton* m_down;
    QToolButton* m_close;
    QLabel* m_note;
    QPointer<QWidget> m_before;
};

} // namespace morva
