// A main window on real servers: helpers that wait for what its windows and nick lists show.
#pragma once

#include "TrafficFixture.h"

#include <algorithm>
#include <functional>

#include <QElapsedTimer>

namespace morva::test {

class LiveFormFixture : public FormFixture
{
protected:
    using Strings = std::vector<std::string>;

    // Waits (running the event loop) until pred holds; false after ms.
    static bool until(const std::function<bool()>& pred, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            if (t.elapsed() > ms)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    TIRCMemo* view(std::string_view utf8Name) const
    {
        const WindowRegistry& r = form->registry();
        return r.viewAt(r.IndexOf(text::fromUtf8(utf8Name), WindowRegistry::Kind::View));
    }
    Strings shown(std::string_view utf8Name) const
    {
        Strings out;
        const TIRCMemo* v = view(utf8Name);
        for (int i = 0; v && i < v->lineCount(); ++i)
            out.push_back(std::string(v->lineText(i)).substr(std::min<std::size_t>(9, v->lineText(i).size())));
        return out;
    }
    bool shows(std::string_view utf8Name, const std::string& line) const
    {
        const Strings s = shown(utf8Name);
        return std::find(s.begin(), s.end(), line) != s.end();
    }
    Strings entries(std::string_view utf8Name) const
    {
        Strings out;
        const WindowRegistry& r = form->registry();
        if (const NickList* l = r.listAt(r.IndexOf(text::fromUtf8(utf8Name) + "_List", WindowRegistry::Kind::List)))
            for (const std::string& e : l->entries())
                out.push_back(std::string(e));
        return out;
    }
    bool showsStart(std::string_view utf8Name, const std::string& start) const
    {
        const Strings s = shown(utf8Name);
        return std::any_of(s.begin(), s.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    }
    int count(std::string_view utf8Name, const std::string& line) const
    {
        const Strings s = shown(utf8Name);
        return static_cast<int>(std::count(s.begin(), s.end(), line));
    }
    std::string dump(std::string_view utf8Name) const
    {
        std::string s;
        for (const std::string& l : shown(utf8Name))
            s += "  " + l + "\n";
        return s;
    }
};

} // namespace morva::test
