#include "FlatTable.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

// Entries of an id and a word, found by their word; few distinct words, so that many entries share one and long
// runs of probing form.
struct Entry
{
    QUuid id;
    quint32 word = 0;
};

quint32 hashOf(const Entry &entry)
{
    return entry.word;
}

QUuid idOf(int n)
{
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

std::vector<int> idsOfWord(FlatTable<Entry> &table, quint32 word)
{
    std::vector<int> ids;
    table.forEachOf(word, [&](const Entry &slot) {
        if (slot.word == word)
            ids.push_back(int(slot.id.data1));
    });
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

TEST(FlatTable, AnyWalkOfInsertsAndErasuresFindsWhatAMultimapHolds)
{
    // Growth, entries taken out and the marks they leave (built again at a growth), repeated (word, id) pairs, and a
    // table emptied and filled again.
    std::mt19937 random(7);
    FlatTable<Entry> table;
    std::multimap<quint32, int> expected;
    for (int step = 0; step < 20000; ++step) {
        const quint32 word = random() % 37;
        const int id = int(random() % 300);
        if (step == 12000) {
            table.clear();
            expected.clear();
        }
        if (random() % 3 == 0) {
            Entry *slot = table.find(word, [&](const Entry &slot) { return slot.word == word && slot.id == idOf(id); });
            const auto range = expected.equal_range(word);
            const auto held
                = std::find_if(range.first, range.second, [&](const auto &entry) { return entry.second == id; });
            ASSERT_EQ(slot != nullptr, held != range.second) << "step " << step;
            if (slot) {
                table.erase(slot);
                expected.erase(held);
            }
        } else {
            table.insert({idOf(id), word}, word, hashOf);
            expected.emplace(word, id);
        }
        ASSERT_EQ(table.size(), qsizetype(expected.size())) << "step " << step;
        if (step % 97 == 0) {
            for (quint32 w = 0; w < 37; ++w) {
                std::vector<int> ids;
                const auto range = expected.equal_range(w);
                for (auto it = range.first; it != range.second; ++it)
                    ids.push_back(it->second);
                std::sort(ids.begin(), ids.end());
                ASSERT_EQ(idsOfWord(table, w), ids) << "step " << step << ", word " << w;
            }
            qsizetype visited = 0;
            table.forEach([&](Entry &) { ++visited; });
            ASSERT_EQ(visited, table.size());
        }
    }
}
