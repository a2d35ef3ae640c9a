// Activity and mentions: what counts as a mention, the tabs' unread states and counts, the title's count, the
// popup rule, the read marker, the nick list's colours, and a mention from the server end to end.
#include "TrafficFixture.h"
#include "skin/SkinManager.h"
#include "ui/main/Mentions.h"
#include "ui/main/TabActivity.h"
#include "view/NickColours.h"

#include <QTabBar>

namespace morva::test {
namespace {

// --- what mentions the user ---------------------------------------------------------------------------------------

struct MentionCase
{
    const char* name;
    const char* nick;
    const char* words; // as stored in "HighlightWords"
    const char* line;  // the text said, codes written as ^B...
    bool mention;
};

class MentionTable : public ::testing::TestWithParam<MentionCase>
{};

TEST_P(MentionTable, WholeWordsOnlyInAnyCase)
{
    const MentionCase& c = GetParam();
    Mentions m;
    m.setWords(text::fromUtf8(c.words));
    EXPECT_EQ(m.mentions(coded(c.line), text::fromUtf8(c.nick)), c.mention);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Mentions, MentionTable, ::testing::Values(
    MentionCase{"NickAlone",              "me",    "",            "me",                      true},
    MentionCase{"NickAddressed",          "me",    "",            "me: hi",                  true},
    MentionCase{"NickInTheMiddle",        "me",    "",            "hi me, how are you",      true},
    MentionCase{"NickOtherCase",          "Alice", "",            "ALICE?",                  true},
    MentionCase{"NickInPunctuation",      "me",    "",            "(@me!)",                  true},
    MentionCase{"NickCyrillicOtherCase",  "Вася",  "",            "привет, ВАСЯ.",           true},
    MentionCase{"NickInBold",             "me",    "",            "^Bme^B: look",            true},
    MentionCase{"NickInsideAWord",        "me",    "",            "some meat",               false},
    MentionCase{"NickBeforeANickChar",    "me",    "",            "me_away said",            false},
    MentionCase{"NickInBrackets",         "me",    "",            "[me] is here",            false},
    MentionCase{"NickGluedToBrackets",    "me",    "",            "x|me",                    false},
    MentionCase{"CyrillicInsideAWord",    "Вася",  "",            "Васятка пришёл",          false},
    MentionCase{"NickWithSpecials",       "[bot]", "",            "hey [BOT], ping",         true},
    MentionCase{"NoNickNoWords",          "",      "",            "anything",                false},
    MentionCase{"ExtraWord",              "me",    "ёлка, tree",  "Под ЁЛКОЙ? нет, под Ёлка!", true},
    MentionCase{"ExtraWordLatin",         "me",    "ёлка, tree",  "a TREE here",             true},
    MentionCase{"ExtraWordInsideAWord",   "me",    "tree",        "street",                  false},
    MentionCase{"ExtraWordsBlankSeparated","me",   " a  b ",      "just b",                  true},
    MentionCase{"NoneOfThem",             "me",    "tree",        "nothing to see",          false}),
    [](const ::testing::TestParamInfo<MentionCase>& i) { return std::string(i.param.name); });
// clang-format on

// --- the unread states ------------------------------------------------------------------------------------------

TEST(TabActivity, RisesOnlyCountsMentionsAndClearsWhenSeen)
{
    using L = TabActivity::Level;
    TabActivity a;
    const int t1 = 0, t2 = 0;
    struct Step
    {
        const void* tab;
        L level;
        L expect; // the tab's level after it
        int count;
        int total;
        bool changed; // what the tab shows: the main window repaints it only then
    };
    // clang-format off
    const Step steps[] = {
        {&t1, L::Event,   L::Event,   0, 0, true},  {&t1, L::Message, L::Message, 0, 0, true},
        {&t1, L::Message, L::Message, 0, 0, false}, {&t1, L::Event,   L::Message, 0, 0, false},
        {&t1, L::Mention, L::Mention, 1, 1, true},  {&t1, L::Message, L::Mention, 1, 1, false},
        {&t1, L::Mention, L::Mention, 2, 2, true},  {&t2, L::None,    L::None,    0, 2, false},
        {&t2, L::Mention, L::Mention, 1, 3, true},
    };
    // clang-format on
    for (const Step& s : steps) {
        EXPECT_EQ(a.note(s.tab, s.level), s.changed);
        EXPECT_EQ(a.level(s.tab), s.expect);
        EXPECT_EQ(a.count(s.tab), s.count);
        EXPECT_EQ(a.total(), s.total);
    }
    a.seen(&t1);
    EXPECT_EQ(a.level(&t1), L::None);
    EXPECT_EQ(a.count(&t1), 0);
    EXPECT_EQ(a.total(), 1);
}

// --- who gets a popup -------------------------------------------------------------------------------------------

struct PopupCase
{
    const char* name;
    bool active, inView, privateWindow, mention, mentionsOnly;
    bool popup;
};

class PopupTable : public ::testing::TestWithParam<PopupCase>
{};

TEST_P(PopupTable, FollowsTheWindowAndTheSwitch)
{
    const PopupCase& c = GetParam();
    EXPECT_EQ(PopupRule{c.mentionsOnly}.wanted(c.active, c.inView, c.privateWindow, c.mention), c.popup);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Popups, PopupTable, ::testing::Values(
    //         name                         active inView private mention only  popup
    PopupCase{"ActiveChannelOutOfView",      true,  false, false,  false,  false, true},
    PopupCase{"ActiveChannelInView",         true,  true,  false,  false,  false, false},
    PopupCase{"ActiveMentionInView",         true,  true,  false,  true,   false, false},
    PopupCase{"ActiveOnlyMentionsPlain",     true,  false, false,  false,  true,  false},
    PopupCase{"ActiveOnlyMentionsMention",   true,  false, false,  true,   true,  true},
    PopupCase{"ActiveOnlyMentionsPrivate",   true,  false, true,   false,  true,  true},
    PopupCase{"InactiveChannel",             false, false, false,  false,  false, false},
    PopupCase{"InactiveMentionInView",       false, true,  false,  true,   false, true},
    PopupCase{"InactivePrivateInView",       false, true,  true,   false,  false, true},
    PopupCase{"InactiveMentionOutOfView",    false, false, false,  true,   true,  true}),
    [](const ::testing::TestParamInfo<PopupCase>& i) { return std::string(i.param.name); });
// clang-format on

// --- the main window --------------------------------------------------------------------------------------------

class Activity : public TrafficFixture
{
protected:
    void beforeConnect() override
    {
        form->applicationActive = [this] { return active; };
    }

    // The caption and the text colour of the tab of that window.
    std::string caption(std::string_view window) const
    {
        return form->sPageControl1->tabText(page(window)).toStdString();
    }
    QColor colour(std::string_view window) const { return form->sPageControl1->tabBar()->tabTextColor(page(window)); }
    int page(std::string_view window) const
    {
        const WindowRegistry& r = form->registry();
        return form->sPageControl1->indexOf(
            form->tabAt(r.IndexOf(text::fromUtf8(window) + "_Tabs", WindowRegistry::Kind::Tab)));
    }
    std::string title() const { return form->windowTitle().toStdString(); }

    bool active = true;
};

struct ActivityCase
{
    const char* name;
    const char* line;
    const char* window;
    const char* caption; // of its tab, out of view
    TabActivity::Level level;
    bool highlighted; // the line in the window
    const char* title;
};

class ActivityTable : public Activity, public ::testing::WithParamInterface<ActivityCase>
{};

TEST_P(ActivityTable, ATabOutOfViewShowsWhatCame)
{
    const ActivityCase& c = GetParam();
    joinWithNames("#chan", "me bob");
    activate(kSystem);
    in(c.line);
    QWidget* tab = form->sPageControl1->widget(page(c.window));
    EXPECT_EQ(caption(c.window), c.caption);
    EXPECT_EQ(form->activity().level(tab), c.level);
    // Without activity a tab out of view keeps the skin's muted text colour.
    EXPECT_EQ(colour(c.window) == skins->skin().mutedText, c.level == TabActivity::Level::None);
    const TIRCMemo* v = view(c.window);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->lineHighlighted(v->lineCount() - 1), c.highlighted);
    EXPECT_EQ(title(), c.title);

    // Coming into view clears it all; the tab in view takes no activity.
    activate(c.window);
    EXPECT_EQ(caption(c.window), c.window);
    EXPECT_EQ(form->activity().level(tab), TabActivity::Level::None);
    EXPECT_EQ(colour(c.window), skins->skin().mutedText);
    EXPECT_EQ(title(), "MORVA");
    in(c.line);
    EXPECT_EQ(form->activity().level(tab), TabActivity::Level::None);
    EXPECT_EQ(title(), "MORVA");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Activity, ActivityTable, ::testing::Values(
    ActivityCase{"Join",          ":ann!a@h JOIN :#chan",             "#CHAN", "#CHAN",     TabActivity::Level::Event,   false, "MORVA"},
    ActivityCase{"Part",          ":bob!b@h PART #chan :bye",         "#CHAN", "#CHAN",     TabActivity::Level::Event,   false, "MORVA"},
    ActivityCase{"Quit",          ":bob!b@h QUIT :gone",              "#CHAN", "#CHAN",     TabActivity::Level::Event,   false, "MORVA"},
    ActivityCase{"Mode",          ":bob!b@h MODE #chan +o me",        "#CHAN", "#CHAN",     TabActivity::Level::Event,   false, "MORVA"},
    ActivityCase{"Message",       ":bob!b@h PRIVMSG #chan :hi all",   "#CHAN", "#CHAN",     TabActivity::Level::Message, false, "MORVA"},
    ActivityCase{"Mention",       ":bob!b@h PRIVMSG #chan :ME: hi",   "#CHAN", "#CHAN (1)", TabActivity::Level::Mention, true,  "MORVA (1)"},
    ActivityCase{"ActionMention", ":bob!b@h PRIVMSG #chan :^AACTION pokes me^A", "#CHAN", "#CHAN (1)", TabActivity::Level::Mention, true, "MORVA (1)"},
    ActivityCase{"Private",       ":bob!b@h PRIVMSG me :psst",        "bob",   "bob (1)",   TabActivity::Level::Mention, false, "MORVA (1)"}),
    [](const ::testing::TestParamInfo<ActivityCase>& i) { return std::string(i.param.name); });
// clang-format on

TEST_F(Activity, CountsAddUpInTheTabAndTheTitle)
{
    joinWithNames("#chan", "me bob");
    activate(kSystem);
    for (const char* line : {":bob!b@h PRIVMSG #chan :me: one", ":bob!b@h PRIVMSG #chan :plain",
                             ":bob!b@h PRIVMSG #chan :me two", ":carol!c@h PRIVMSG me :hi"})
        in(line);
    EXPECT_EQ(caption("#CHAN"), "#CHAN (2)");
    EXPECT_EQ(caption("carol"), "carol (1)");
    EXPECT_EQ(title(), "MORVA (3)");
    activate("carol");
    EXPECT_EQ(title(), "MORVA (2)");
    // A window closed takes its count with it.
    form->DeleteTabs(text::fromUtf8("#CHAN"));
    EXPECT_EQ(title(), "MORVA");
}

TEST_F(Activity, HighlightWordsComeFromTheAppearanceSettings)
{
    joinWithNames("#chan", "me bob");
    setStored("HighlightWords", QStringLiteral("релиз, deploy"));
    form->loadAppearance();
    activate(kSystem);
    in(":bob!b@h PRIVMSG #chan :Релиз готов");
    EXPECT_EQ(caption("#CHAN"), "#CHAN (1)");
    EXPECT_TRUE(view("#CHAN")->lineHighlighted(view("#CHAN")->lineCount() - 1));
}

TEST_F(Activity, PopupsFollowTheActiveWindowAndTheMentionsOnlySwitch)
{
    joinWithNames("#chan", "me bob");
    activate(kSystem);
    struct Step
    {
        const char* name;
        bool active;
        bool mentionsOnly;
        const char* line;
        std::vector<Popup> popups; // all open after the line
    };
    const Step steps[] = {
        {"InactivePlain", false, false, ":bob!b@h PRIVMSG #chan :plain", {}},
        {"InactiveMention", false, false, ":bob!b@h PRIVMSG #chan :me there?", {{"#chan", "bob: me there?"}}},
        {"ActiveOnlyMentionsPlain", true, true, ":bob!b@h PRIVMSG #chan :plain", {{"#chan", "bob: me there?"}}},
        {"ActivePlain",
         true,
         false,
         ":bob!b@h PRIVMSG #chan :plain two",
         {{"#chan", "bob: me there?"}, {"#chan", "bob: plain two"}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        active = s.active;
        setStored("PopupMentionsOnly", s.mentionsOnly ? QStringLiteral("-1") : QStringLiteral("0"));
        form->loadAppearance();
        in(s.line);
        EXPECT_EQ(popups(), s.popups);
    }
}

TEST_F(Activity, TheReadMarkerFollowsTheUserBetweenTabs)
{
    joinWithNames("#chan", "me bob");
    activate("#CHAN");
    in(":bob!b@h PRIVMSG #chan :seen");
    TIRCMemo* chan = view("#CHAN");
    const int seen = chan->lineCount();
    activate(kSystem);
    EXPECT_EQ(chan->markerLine(), -1) << "nothing new yet";
    in(":bob!b@h PRIVMSG #chan :new one");
    in(":bob!b@h PRIVMSG #chan :new two");
    activate("#CHAN");
    EXPECT_EQ(chan->markerLine(), seen);
    // Read now; leaving again moves it past what was read.
    activate(kSystem);
    in(":bob!b@h PRIVMSG #chan :newer");
    EXPECT_EQ(chan->markerLine(), seen + 2);
}

TEST_F(Activity, NickColoursInTheViewAndOptionallyInTheList)
{
    joinWithNames("#chan", "me @Bob");
    activate("#CHAN");
    in(":Bob!b@h PRIVMSG #chan :hi");
    // The nick's place in the shown line is marked for its colour; the line's text and codes are as before.
    const TIRCMemo* v = view("#CHAN");
    const LineMarks marks = v->marksOf(v->lineCount() - 1);
    EXPECT_EQ(v->lineText(v->lineCount() - 1).substr(marks.nickFrom, marks.nickTo - marks.nickFrom), "Bob");
    EXPECT_EQ(v->formatAt(v->lineCount() - 1, static_cast<int>(marks.nickFrom)).foreground, 9);

    form->Timer1Timer(); // the nick list box's refresh, as its timer would run it
    const auto foreground = [&](int row) { return form->sListBox1->item(row)->data(Qt::ForegroundRole); };
    ASSERT_EQ(form->sListBox1->count(), 2);
    EXPECT_FALSE(foreground(0).isValid());
    setStored("NickListColours", QStringLiteral("-1"));
    form->loadAppearance();
    ASSERT_EQ(form->sListBox1->count(), 2);
    for (int row = 0; row < 2; ++row) {
        // By the nick without its status prefix, in any case.
        const std::string entry = box()[static_cast<std::size_t>(row)];
        const char* nick = entry == "@Bob" ? "bob" : "ME";
        EXPECT_EQ(foreground(row).value<QBrush>().color(), NickColours::colour(nick, skins->skin().base)) << entry;
    }
}

TEST_F(Activity, AMentionFromTheServerMarksTheTabAndRaisesThePopup)
{
    joinWithNames("#chan", "me bob");
    activate(kSystem);
    active = false;
    // Over the loopback connection, as the server sends it, in Windows-1251.
    server.send(text::encodeLine(text::fromUtf8(":bob!b@h PRIVMSG #chan :Me, глянь сюда"), text::WireEncoding::Cp1251) +
                "\r\n");
    for (int i = 0; i < 100 && caption("#CHAN") == "#CHAN"; ++i)
        QTest::qWait(20);
    EXPECT_EQ(caption("#CHAN"), "#CHAN (1)");
    EXPECT_EQ(title(), "MORVA (1)");
    EXPECT_EQ(popups(), (std::vector<Popup>{{"#chan", "bob: Me, глянь сюда"}}));
    const TIRCMemo* v = view("#CHAN");
    EXPECT_TRUE(v->lineHighlighted(v->lineCount() - 1));
}

} // namespace
} // namespace morva::test
