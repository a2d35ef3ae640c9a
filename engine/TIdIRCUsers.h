// The engine's collection of user records.
#pragma once

#include "engine/OrderedBucket.h"
#include "engine/TIdIRCUser.h"
#include "text/Cp1251.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morva {

// Users in creation order; lookups by nick are case-blind and the first (oldest) match wins. A hash index keeps
// lookups constant-time without changing that rule. UI thread only.
//
// A record lives while something holds a reference on it: every channel it is a member of, the engine for its own
// record, the handling of a line for the line's sender. A record that nothing holds any more (a user who left the
// last channel we share) leaves the collection; while a line is being handled it is only retired, and the retired
// records go when the handling of that line ends, so that every record its handlers were handed stays valid.
class TIdIRCUsers
{
public:
    // mapping: how the server folds nicks (the engine's, which may change while connected); null for rfc1459.
    explicit TIdIRCUsers(TIdIRC* owner, const text::CaseMapping* mapping = nullptr)
        : m_owner(owner), m_index(0, text::NickHash{}, text::NickEqual{mapping})
    {}
    TIdIRCUsers(const TIdIRCUsers&) = delete;
    TIdIRCUsers& operator=(const TIdIRCUsers&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TIdIRCUser* Items(int index) const { return m_items.at(static_cast<std::size_t>(index)).get(); }
    // Index of the first record of nick, or -1.
    int Find(std::string_view nick) const;
    TIdIRCUser* FindUser(std::string_view nick) const;
    // Finds the record of nick (taking over a non-empty, different address) or creates it; takes one reference.
    TIdIRCUser* Add(std::string_view nick, std::string_view address);
    // Drops one reference; at none the record leaves the collection (retired while a line is being handled).
    void Release(TIdIRCUser* user);
    // Drops one reference of each (a channel that goes lets go of all its members at once).
    void ReleaseAll(const std::vector<TIdIRCUser*>& users);
    void Clear();
    // The engine's own record: it holds it for the whole session, so no release reaches its last reference, not
    // even one a hostile server aims at it (two members of one nick in a channel, the one releasing by nick
    // finding ours). Null lets it go like any other.
    void Pin(TIdIRCUser* user) { m_pinned = user; }
    // The handling of one received line begins and ends (lines may nest while a handler lets the host run); the
    // records retired meanwhile go when the outermost line ends.
    void BeginLine() { ++m_lineDepth; }
    void EndLine();
    // Records taken out of the collection that the line being handled may still hold.
    int RetiredCount() const { return static_cast<int>(m_retired.size()); }
    // Grows with every Clear, so that a holder of a record can tell that it is gone.
    std::uint64_t Generation() const { return m_generation; }
    // Changes the nick of a record, keeping the index right. Another record that still held the new nick (a user
    // who left without a word we saw) is stale and goes.
    void Rename(TIdIRCUser* user, std::string_view newNick);
    // Index the records again after the server's case mapping changed.
    void Reindex();

private:
    static bool olderThan(const TIdIRCUser* a, const TIdIRCUser* b) { return a->m_seq < b->m_seq; }
    struct Older
    {
        bool operator()(const TIdIRCUser* a, const TIdIRCUser* b) const { return olderThan(a, b); }
    };
    using Bucket = OrderedBucket<TIdIRCUser*, nullptr, Older>;
    void indexAdd(TIdIRCUser* u);
    void indexRemove(TIdIRCUser* u);
    // Drops a reference; at none takes the record out of the index and marks it to leave m_items.
    void dropReference(TIdIRCUser* u);
    void removeLeaving();
    void retire(std::unique_ptr<TIdIRCUser> u);

    TIdIRC* m_owner;
    std::vector<std::unique_ptr<TIdIRCUser>> m_items;
    // Records taken out of the collection while a line is being handled: a user who left, or a stale record a
    // rename replaced. The line may still hold one (its sender: ":x 001 x" renames us onto the sender's own nick),
    // so they live until its handling ends; never more than one line's worth.
    std::vector<std::unique_ptr<TIdIRCUser>> m_retired;
    std::vector<TIdIRCUser*> m_leaving; // records at no reference, until removeLeaving takes them out
    TIdIRCUser* m_pinned = nullptr;
    int m_lineDepth = 0;
    std::unordered_map<std::string, Bucket, text::NickHash, text::NickEqual> m_index;
    std::uint64_t m_nextSeq = 0;
    std::uint64_t m_generation = 0;
};

} // namespace morva
