// The desktop seen through Qt (the primary screen's geometry, QDesktopServices), and on Windows through the shell.
#include "popup/QtPopupPlatform.h"

#include "text/QtText.h"

#include <array>
#include <utility>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#ifdef Q_OS_WIN
// clang-format off
#include <windows.h> // before the shell's header, which needs its types
#include <shellapi.h>
// clang-format on
#endif

namespace morva {

#ifdef Q_OS_WIN
namespace {

// The system's pixels in the program's (device-independent) ones.
QRect fromDevice(const RECT& r)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    return QRect(QPoint(qRound(r.left / ratio), qRound(r.top / ratio)),
                 QPoint(qRound(r.right / ratio) - 1, qRound(r.bottom / ratio) - 1));
}

} // namespace

// Windows: the desktop's work area and the taskbar as the shell reports them.
QRect QtPopupPlatform::workArea()
{
    RECT r{};
    if (::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0))
        return fromDevice(r);
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

ScreenEdge QtPopupPlatform::taskbarEdge()
{
    APPBARDATA bar{};
    bar.cbSize = sizeof bar;
    if (!::SHAppBarMessage(ABM_GETTASKBARPOS, &bar))
        return ScreenEdge::None;
    switch (bar.uEdge) {
    case ABE_LEFT: return ScreenEdge::Left;
    case ABE_TOP: return ScreenEdge::Top;
    case ABE_RIGHT: return ScreenEdge::Right;
    case ABE_BOTTOM: return ScreenEdge::Bottom;
    default: return ScreenEdge::None;
    }
}

void QtPopupPlatform::openUrl(const std::string& url)
{
    const std::wstring wide = text::toQString(url).toStdWString();
    ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
#else
QRect QtPopupPlatform::workArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

ScreenEdge QtPopupPlatform::taskbarEdge()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return ScreenEdge::None;
    return edgeFromGeometry(screen->geometry(), screen->availableGeometry());
}

void QtPopupPlatform::openUrl(const std::string& url)
{
    QDesktopServices::openUrl(QUrl::fromUserInput(text::toQString(url)));
}
#endif

ScreenEdge QtPopupPlatform::edgeFromGeometry(const QRect& full, const QRect& available)
{
    // Several panels (a top bar and a dock) take several sides; the widest one stands for the taskbar.
    const std::array<std::pair<ScreenEdge, int>, 4> insets{{
        {ScreenEdge::Bottom, (full.y() + full.height()) - (available.y() + available.height())},
        {ScreenEdge::Right, (full.x() + full.width()) - (available.x() + available.width())},
        {ScreenEdge::Top, available.y() - full.y()},
        {ScreenEdge::Left, available.x() - full.x()},
    }};
    ScreenEdge best = ScreenEdge::None;
    int widest = 0;
    for (const auto& [edge, inset] : insets) {
        if (inset > widest) {
            widest = inset;
            best = edge;
        }
    }
    return best;
}

} // namespace morva
