/*
 * Runs the download history against files in the documents folder of the fixture. Tests of the
 * load and save path put bytes on disk, load, save, and then look at both the file written and the
 * one moved aside. The last test sets the clock and the zone to pin down how new entries are
 * dated.
 */
#include "store/VDRDownloadHistory.h"

#include <gtest/gtest.h>

#include "platform/base/Clock.h"
#include "platform/base/Date.h"
#include "platform/base/Log.h"
#include "platform/system/PropertyList.h"
#include "store/VDRDownloadHistoryItem.h"
#include "tests/store/StoreTestSupport.h"

using platform::base::Array;
using platform::base::Dictionary;
using platform::base::Value;
using platform::system::Files;
using platform::system::PropertyList;
using tests::product;
using tests::StoreTest;

namespace {

struct HistoryTest : StoreTest {
    std::string path;
    void SetUp() override {
        StoreTest::SetUp();
        // Asked for after the base's SetUp, because the path is built from the documents folder at
        // the moment of the call.
        path = VDRDownloadHistory::defaultSavePath();
    }

    // An entry with all four texts, which toDict gives back unchanged; a file of such entries
    // alone needs no copy.
    Dictionary entry(const char* title, const char* id, const char* order, const char* date) {
        return {{"title", title}, {"product_identifier", id}, {"order", order}, {"date_display", date}};
    }
};

}  // namespace

// Four elements go in and three become entries: the whole one, the one with the number 7 for a
// title and the one without a title. With the new entry in front, the save writes four again.
TEST_F(HistoryTest, EntriesComeBackFinishedWithTheirDatesInFileOrderAndAreWrittenBackSo) {
    Dictionary untitled = entry("", "p3", "3", "d3");
    // The key is erased because an empty text would still count as a title and be written back.
    untitled.erase("title");
    Array file = {Value(entry("One", "p1", "1", "d1")), Value("not an entry"),
                  Value(Dictionary{{"title", 7}, {"product_identifier", "p2"}}), Value(untitled)};
    Files::createDirectories(documents() + "/vdr");
    ASSERT_TRUE(PropertyList::write(path, Value(file)));
    EXPECT_EQ(path, documents() + "/vdr/downloads");
    // Raw bytes, so that the copy is checked to be the very file and not merely an equal list.
    auto original = Files::read(path);

    VDRDownloadHistory history;
    history.loadHistory();
    ASSERT_TRUE(history.historyLoaded());
    const auto& items = history.downloadItems();
    ASSERT_EQ(items.size(), 3u) << "elements that are not dictionaries are skipped";
    EXPECT_EQ(items[0]->title(), "One");
    EXPECT_EQ(items[0]->productId(), "p1");
    EXPECT_EQ(items[0]->order(), "1");
    EXPECT_EQ(items[0]->dateDisplay(), "d1");
    EXPECT_EQ(items[1]->title(), std::nullopt) << "a value that is no text counts as absent";
    EXPECT_EQ(items[1]->productId(), "p2");
    EXPECT_EQ(items[2]->title(), std::nullopt);
    for (const auto& i : items) EXPECT_TRUE(i->finished());

    history.addDownload(*product("new"));
    history.saveToDisk();
    auto written = PropertyList::readArray(path);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->size(), 4u);
    EXPECT_EQ(*(*written)[0].dictionary()->at("product_identifier").text(), "new");
    EXPECT_EQ((*written)[1], Value(entry("One", "p1", "1", "d1")));
    EXPECT_EQ((*written)[2], Value(Dictionary{{"product_identifier", "p2"}}));
    EXPECT_EQ((*written)[3], Value(untitled));
    // What the save dropped (the element that is no entry, the title 7) is
    // in the copy of the file read.
    EXPECT_EQ(Files::read(Files::asidePath(path, 0)), original);
}

// A file whose every element reads back whole is written over; one that
// would lose something is kept, and each such file gets a copy of its own.
TEST_F(HistoryTest, EachFileThatASaveWouldCutIsKeptUnderItsOwnNumber) {
    // The element is the only one in its file; kept says whether the save must move that file
    // aside.
    struct Case {
        const char* what;
        Value element;
        bool kept;
    };
    // The inner list is kept because it is no dictionary, the last two because toDict gives back
    // less than was read.
    const Case cases[] = {
        {"a whole entry", Value(entry("One", "p1", "1", "d1")), false},
        {"a list in the list", Value(Array{Value("x")}), true},
        {"a key of its own", Value(Dictionary{{"title", "t"}, {"size", 5}}), true},
        {"a number for a title", Value(Dictionary{{"title", 7}}), true},
    };
    ASSERT_TRUE(Files::createDirectories(documents() + "/vdr"));
    // Copies made so far, and so the index of the next free name: the three kept cases take 0, 1
    // and 2.
    unsigned copies = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PropertyList::write(path, Value(Array{c.element})));
        auto original = Files::read(path);
        // A new history for each case starts with a clear flag, while the copies of earlier cases
        // stay on disk and force the next index.
        VDRDownloadHistory history;
        history.loadHistory();
        history.saveToDisk();
        // The index moves on only for a kept case, so the line below looks at the first unused
        // one: after the second case, 0 holds the copy and 1 must be free.
        if (c.kept) EXPECT_EQ(Files::read(Files::asidePath(path, copies++)), original);
        EXPECT_FALSE(Files::exists(Files::asidePath(path, copies))) << "no copy of a file saved whole";
    }
    EXPECT_EQ(copies, 3u);
}

TEST_F(HistoryTest, NothingIsWrittenBeforeALoadAndAMissingFileIsAnEmptyHistory) {
    VDRDownloadHistory history;
    history.addDownload(*product("p"));
    history.saveToDisk();
    EXPECT_FALSE(Files::exists(path));

    history.loadHistory();
    EXPECT_TRUE(history.historyLoaded());
    // The load clears the list even without a file to read, so the entry added above is gone.
    EXPECT_TRUE(history.downloadItems().empty());
    history.saveToDisk();
    // An empty array differs from no array, so this holds only if a file was really written.
    EXPECT_EQ(PropertyList::readArray(path), Array{}) << "the folder is made for it";
}

// Covers a property list that is cut off, plain garbage, and at the end a well-formed file with a
// dictionary at the top, which gives no array and is kept the same way.
TEST_F(HistoryTest, AFileThatCannotBeReadIsMovedAsideNotOverwritten) {
    // The length 9 is passed because the second text begins with a zero byte, where a plain C
    // string would end: two control bytes and seven letters.
    for (const std::string& bytes : {std::string("<?xml version=\"1.0\"?><plist><array><dict>"),
                                     std::string("\0\1garbage", 9)}) {
        // Removes the copy of the round before as well, so that each round finds its own at index
        // 0.
        Files::remove(documents() + "/vdr");
        tests::writeFile(path, bytes);
        VDRDownloadHistory history;
        history.loadHistory();
        EXPECT_TRUE(history.downloadItems().empty());
        EXPECT_EQ(Files::read(path), bytes) << "reading changes nothing";
        history.addDownload(*product("p"));
        history.saveToDisk();
        EXPECT_EQ(Files::read(Files::asidePath(path, 0)), bytes);
        auto written = PropertyList::readArray(path);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->size(), 1u);
    }
    // A readable file that holds no list is not a history either.
    Files::remove(documents() + "/vdr");
    ASSERT_TRUE(Files::createDirectories(documents() + "/vdr"));
    ASSERT_TRUE(PropertyList::write(path, Value(Dictionary{{"a", 1}})));
    auto original = Files::read(path);
    VDRDownloadHistory history;
    history.loadHistory();
    history.saveToDisk();
    EXPECT_EQ(Files::read(Files::asidePath(path, 0)), original);
}

TEST_F(HistoryTest, AFailedWriteIsLoggedAndLeavesTheFileAlone) {
    // A plain file with the folder's name makes the folder's creation fail, so the save ends
    // before any move or write.
    tests::writeFile(documents() + "/vdr", "a file where the folder should be");
    VDRDownloadHistory history;
    // Without this load the save would return at once and log nothing.
    history.loadHistory();
    history.saveToDisk();
    EXPECT_TRUE(platform::base::Log::contains("Failed to save history to disk"));
    EXPECT_EQ(Files::read(documents() + "/vdr"), "a file where the folder should be");
}

TEST_F(HistoryTest, NewEntriesAreDatedNowInTheDevicesZone) {
    platform::base::TimeZone::setDevice(platform::base::TimeZone::forSecondsFromGmt(3600));
    // 2026-01-01 00:00:00 GMT plus 3723.045 s: 02:02:03.045 local time.
    platform::base::Clock::setSecondsSince1970(1767225600.0 + 3723.045);
    VDRDownloadHistoryItem a(*product("p")), b(*product("q"));
    // The zone can be put back before the checks, since the entries made their texts when they
    // were constructed.
    platform::base::TimeZone::setDeviceToSystem();
    // The sum is 7323045, the milliseconds since local midnight.
    EXPECT_EQ(a.order(), "20260101020203" + std::to_string(2 * 3600000 + 2 * 60000 + 3045));
    EXPECT_EQ(a.dateDisplay(), "2026-01-01 02:02:03");
    // The order text is therefore no unique key.
    EXPECT_EQ(a.order(), b.order()) << "the same millisecond";
    EXPECT_EQ(a.title(), "p");
    EXPECT_EQ(a.productId(), "p");
    EXPECT_FALSE(a.finished());
}
