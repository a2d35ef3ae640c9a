// The packed line store: lines keep their text and spans across block boundaries while old lines are dropped.
#include "view/LineStore.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace morva;

namespace {

// Builds the text for sequence number seq, so any line can be rebuilt later and checked without
// keeping a copy. Its length is 1 + seq % 300 and every character is 'a' + seq % 26; for example,
// seq 301 gives "pp".
std::string textOf(std::uint64_t seq)
{
    return std::string(1 + seq % 300, static_cast<char>('a' + seq % 26));
}

// Builds the spans for seq: one default span, then seq % 4 more starting at characters 1, 2 and so
// on. Each extra span has foreground seq % 16 and is bold only on even i; seq 7 gives spans at 0,
// 1, 2 and 3, with foreground 7 and bold only at 2.
std::vector<FormatSpan> spansOf(std::uint64_t seq)
{
    std::vector<FormatSpan> s{FormatSpan{}};
    for (std::uint32_t i = 1; i <= seq % 4; ++i)
        s.push_back(FormatSpan{i, CharFormat{static_cast<std::uint8_t>(seq % 16), 0, i % 2 == 0, false}});
    return s;
}

void expectLine(const LineStore& store, std::size_t index)
{
    // Indexes are counted from the oldest line still kept, so adding firstSeq recovers the number
    // the line was appended under, even after drops.
    const std::uint64_t seq = store.firstSeq() + index;
    ASSERT_EQ(store.text(index), textOf(seq)) << "line " << seq;
    const std::vector<FormatSpan> want = spansOf(seq);
    const auto got = store.spans(index);
    ASSERT_EQ(got.size(), want.size()) << "line " << seq;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].start, want[i].start) << "line " << seq;
        EXPECT_TRUE(got[i].format == want[i].format) << "line " << seq;
    }
}

TEST(LineStore, LinesSurviveBlockBoundariesAndDropsFromTheFront)
{
    LineStore store;
    std::size_t chars = 0;
    for (std::uint64_t seq = 0; seq < 20000; ++seq) { // about 3 MB: a dozen blocks
        store.append(textOf(seq), spansOf(seq));
        // textBytes counts one byte more than the text for each line, so the expected total adds 1
        // per line.
        chars += textOf(seq).size() + 1;
    }
    EXPECT_EQ(store.textBytes(), chars);
    for (int i = 0; i < 15000; ++i) {
        // Measures the front line before dropping it, so the running total stays matched to
        // textBytes.
        chars -= store.text(0).size() + 1;
        store.dropFront();
    }
    // Sequence numbers keep counting past dropped lines; only the indexes restart at 0.
    EXPECT_EQ(store.firstSeq(), 15000u);
    EXPECT_EQ(store.textBytes(), chars);
    for (std::uint64_t seq = 20000; seq < 30000; ++seq)
        store.append(textOf(seq), spansOf(seq));
    // 20000 appended, less 15000 dropped, plus 10000 more leaves 15000 lines.
    ASSERT_EQ(store.size(), 15000u);
    for (std::size_t i = 0; i < store.size(); ++i)
        expectLine(store, i);
    // Dropping everything and starting again reuses the last block.
    while (!store.empty())
        store.dropFront();
    EXPECT_EQ(store.textBytes(), 0u);
    store.append(textOf(30000), spansOf(30000));
    expectLine(store, 0);
    // About 3 MB was written, so staying under 1 MB shows that the emptied earlier blocks are not
    // all still held.
    EXPECT_LT(store.bytesReserved(), 1024u * 1024u);
}

TEST(LineStore, FormatAtFindsTheSpanOfEachCharacter)
{
    LineStore store;
    const std::vector<FormatSpan> spans = {
        {0, {1, 0, false, false}}, {3, {4, 0, true, false}}, {5, {2, 8, false, true}}};
    store.append("abcdefg", spans);
    // Spans begin at 0, 3 and 5, so characters 0-2 take foreground 1, characters 3-4 take 4, and
    // characters 5-6 take 2.
    const int want[] = {1, 1, 1, 4, 4, 2, 2};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(store.formatAt(0, static_cast<std::size_t>(i)).foreground, want[i]) << i;
    EXPECT_TRUE(store.formatAt(0, 4).bold);
    EXPECT_TRUE(store.formatAt(0, 6).underline);
}

} // namespace
