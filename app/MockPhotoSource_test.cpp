// The photo model: creation by type, counting, lookups, the simulated load
// with its notices, cancelling, and the addresses of a photo's versions.
#include "app/MockPhotoSource.h"

#include <gtest/gtest.h>

#include "app/MockPhoto.h"
#include "platform/base/RunLoop.h"
#include "platform/system/test/TestEnvironment.h"

using platform::toolkit::Model;
using platform::toolkit::Photo;

namespace {

// Hears every notice of a source, in order.
struct Recorder : platform::toolkit::ModelDelegate {
    // Words are appended in the order the calls arrive, so one comparison of the whole vector
    // checks both number and order.
    std::vector<std::string> notices;
    bool errorObject = false;
    void modelDidStartLoad(Model&) override { notices.push_back("start"); }
    void modelDidFinishLoad(Model&) override { notices.push_back("finish"); }
    void modelDidFailLoadWithError(Model&, const platform::toolkit::ErrorRef& error) override {
        notices.push_back("fail");
        // Once a failure has carried an error object the flag stays set, even if a later failure
        // has none.
        errorObject = errorObject || error != nullptr;
    }
    void modelDidCancelLoad(Model&) override { notices.push_back("cancel"); }
};

std::shared_ptr<Photo> photo(int n) {
    return std::make_shared<MockPhoto>("bundle://" + std::to_string(n) + ".jpg",
                                       "bundle://" + std::to_string(n) + ".small.jpg",
                                       platform::graphics::Size{320, 480});
}

// photos(20, 2) makes numbers 20 and 21. Each is a new object, so a test can tell by pointer which
// photo has arrived.
MockPhotoSource::PhotoList photos(int first, int count) {
    MockPhotoSource::PhotoList list;
    for (int i = 0; i < count; ++i) list.push_back(photo(first + i));
    return list;
}

// gtest builds a new fixture for each test, so env is set up before and torn down after each one.
// The simulated loads run on the main run loop, which the tests drive with advance().
class MockPhotoSourceTest : public ::testing::Test {
protected:
    tests::TestEnvironment env;

    std::shared_ptr<Recorder> observe(const std::shared_ptr<MockPhotoSource>& source) {
        // Attached after creation, so a first load completed by the factory leaves nothing in the
        // recorder.
        auto recorder = std::make_shared<Recorder>();
        source->addDelegate(recorder);
        return recorder;
    }
    void advance(double seconds) { platform::base::RunLoop::main().advance(seconds); }

    // Every loaded photo knows its source and its position.
    static void expectPlaced(const MockPhotoSource& source) {
        // With nothing loaded the highest index is -1 and the loop checks nothing.
        for (int i = 0; i <= source.maxPhotoIndex(); ++i) {
            auto p = source.photoAtIndex(i);
            // An empty slot has no photo to ask, but it still takes up an index.
            if (!p) continue;
            EXPECT_EQ(p->index(), i);
            // The cast picks the PhotoSource part of the object, which is what a photo refers to.
            EXPECT_EQ(p->photoSource().get(), static_cast<const platform::toolkit::PhotoSource*>(&source));
        }
    }
};

// In these cases creation leaves a loaded list that is set, even if empty, so isLoaded() is true
// also for types 1, 3 and 4, where no photo can be looked up yet. Type 3 is 1 + 2, delayed and
// counting only loaded photos, hence 0. With two lists the count is 3 + 2 = 5, or 3 when bit 2
// leaves out the waiting ones; the highest index is 2 both times.
TEST_F(MockPhotoSourceTest, CreationByTypeDecidesWhatIsLoadedAndCounted) {
    struct Case {
        const char* name;
        int type;
        bool secondList;
        bool loaded;
        int count;
        int maxIndex;
    };
    // Three photos as the first list; with a second list two more wait there.
    const Case cases[] = {
        {"type 0 loads at once", 0, false, true, 3, 2},
        {"type 1 keeps them waiting, counted", 1, false, true, 3, -1},
        {"type 3 keeps them waiting, uncounted", 3, false, true, 0, -1},
        {"type 4 fails its first load, they wait", 4, false, true, 3, -1},
        {"two lists: the first loaded, the second waiting", 0, true, true, 5, 2},
        {"two lists, type 2: the waiting ones uncounted", 2, true, true, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto second = c.secondList ? std::optional(photos(20, 2)) : std::nullopt;
        auto source = MockPhotoSource::initWithTypeTitlePhotosPhotos2(c.type, "T", photos(10, 3), second);
        EXPECT_EQ(source->isLoaded(), c.loaded);
        EXPECT_FALSE(source->isLoading());
        EXPECT_EQ(source->numberOfPhotos(), c.count);
        EXPECT_EQ(source->maxPhotoIndex(), c.maxIndex);
        EXPECT_EQ(source->title(), "T");
        expectPlaced(*source);
        // Here photos may be counted and still not be reachable: a type 1 source counts 3 but
        // answers null at position 0.
        if (c.maxIndex < 0) {
            EXPECT_EQ(source->photoAtIndex(0), nullptr);
        }
    }
}

// The photos pass through the waiting list and are appended in order by the load that creation
// completes, so the last of the 210 sits at 209. Comparing pointers shows that the source hands
// out the very objects it was given.
TEST_F(MockPhotoSourceTest, ACollectionOf210IsLoadedInOrderWithItsIndexes) {
    auto list = photos(10001, 210);
    auto source = MockPhotoSource::initWithTypeTitlePhotosPhotos2(0, "Vorl Pictures", list, std::nullopt);
    ASSERT_EQ(source->numberOfPhotos(), 210);
    EXPECT_EQ(source->maxPhotoIndex(), 209);
    // Both ends of the list and two positions between them.
    for (int i : {0, 1, 105, 209}) {
        ASSERT_EQ(source->photoAtIndex(i), list[static_cast<std::size_t>(i)]);
        EXPECT_EQ(list[static_cast<std::size_t>(i)]->index(), i);
    }
    expectPlaced(*source);
}

TEST_F(MockPhotoSourceTest, LookupsOutsideTheListAndAtPlaceholdersGiveNothing) {
    // A placeholder from the waiting list arrives with the load and counts.
    auto p0 = photo(1), p2 = photo(3);
    auto source = MockPhotoSource::initWithTypeTitlePhotosPhotos2(0, "T", MockPhotoSource::PhotoList{p0, nullptr, p2},
                                                                  std::nullopt);
    EXPECT_EQ(source->numberOfPhotos(), 3);
    // Index 1 is the empty slot and 3 is one past the end. Taken as unsigned, -1 becomes
    // 4294967295 and INT_MIN 2147483648, both far beyond the size.
    for (int i : {-1, 1, 3, INT_MIN}) EXPECT_EQ(source->photoAtIndex(i), nullptr) << i;
    EXPECT_EQ(source->photoAtIndex(2), p2);
    // Checked before the next source is built, because placing writes into the photo itself: a
    // photo shared by two sources keeps the values written last, as p0 does below.
    EXPECT_EQ(p2->index(), 2);

    // With two lists the first is taken as it is, placeholders included.
    auto two = MockPhotoSource::initWithTypeTitlePhotosPhotos2(0, "T", MockPhotoSource::PhotoList{nullptr, p0},
                                                               MockPhotoSource::PhotoList{p2});
    // Two slots of the loaded list, one of them empty, and one photo waiting.
    EXPECT_EQ(two->numberOfPhotos(), 3);
    EXPECT_EQ(two->photoAtIndex(0), nullptr);
    EXPECT_EQ(two->photoAtIndex(1), p0);

    // A second list without a first: nothing is loaded until a load brings it.
    auto onlySecond = MockPhotoSource::initWithTypeTitlePhotosPhotos2(0, "T", std::nullopt, photos(20, 2));
    // Only when there is no second list does an empty list stand in for the first; here it stays
    // absent.
    EXPECT_FALSE(onlySecond->isLoaded());
    // 0 loaded + 2 waiting, although no index can be looked up.
    EXPECT_EQ(onlySecond->numberOfPhotos(), 2);
    EXPECT_EQ(onlySecond->maxPhotoIndex(), -1);
    onlySecond->load(platform::toolkit::CachePolicyNetwork, false);
    platform::base::RunLoop::main().advance(2.0);
    EXPECT_TRUE(onlySecond->isLoaded());
    EXPECT_EQ(onlySecond->maxPhotoIndex(), 1);
}

TEST_F(MockPhotoSourceTest, ALoadFromTheNetworkDropsThePhotosAndCompletes2SecondsLater) {
    // A collection's reload: its photos left the waiting list at creation, so
    // the reload ends with an empty source.
    auto source = MockPhotoSource::initWithTypeTitlePhotosPhotos2(0, "T", photos(1, 3), std::nullopt);
    auto heard = observe(source);
    source->load(platform::toolkit::CachePolicyNetwork, false);
    EXPECT_EQ(heard->notices, std::vector<std::string>{"start"});
    EXPECT_TRUE(source->isLoading());
    EXPECT_FALSE(source->isLoaded());
    EXPECT_EQ(source->numberOfPhotos(), 0);
    EXPECT_EQ(source->maxPhotoIndex(), -1);
    EXPECT_EQ(source->photoAtIndex(0), nullptr);

    // 1.99 s is just short of the delay. The further 0.01 s reaches the due time, at which the
    // load has to complete.
    advance(1.99);
    EXPECT_TRUE(source->isLoading());
    advance(0.01);
    EXPECT_EQ(heard->notices, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(source->isLoading());
    // Loaded and empty are different things: completion sets a list again, even with no photos to
    // put in it.
    EXPECT_TRUE(source->isLoaded());
    EXPECT_EQ(source->numberOfPhotos(), 0);
}

TEST_F(MockPhotoSourceTest, OnlyPoliciesWithTheNetworkBitLoad) {
    struct Case {
        int policy;
        bool more;
        bool loads;
    };
    // Only bit 4 of the policy decides: 7 & 4 and 4 & 4 are not zero, 3 & 4 and 0 & 4 are. The
    // more flag takes both values on either side and changes nothing.
    for (const Case& c : {Case{7, true, true}, Case{4, false, true}, Case{3, false, false}, Case{0, true, false}}) {
        SCOPED_TRACE(c.policy);
        auto source = MockPhotoSource::initWithTypeTitlePhotosPhotos2(0, "T", photos(1, 2), std::nullopt);
        auto heard = observe(source);
        source->load(c.policy, c.more);
        EXPECT_EQ(source->isLoading(), c.loads);
        // A refused load leaves the two photos in place. An accepted one drops them at once, and
        // none wait to be counted instead.
        EXPECT_EQ(source->numberOfPhotos(), c.loads ? 0 : 2);
        EXPECT_EQ(heard->notices.size(), c.loads ? 1u : 0u);
    }
}

TEST_F(MockPhotoSourceTest, WaitingPhotosArriveWithTheCompletedLoad) {
    struct Case {
        const char* name;
        int type;
        bool secondList;
        // Read between load() and the timer: the loaded list is gone then, so only waiting photos
        // can count.
        int countWhileLoading;
        int countAfter;
    };
    const Case cases[] = {
        // Type 1: the first list waits and arrives.
        {"type 1", 1, false, 3, 3},
        // Type 3: nothing counts until the load has completed.
        {"type 3", 3, false, 0, 3},
        // Two lists: the load drops the loaded ones; the second list arrives.
        {"two lists", 0, true, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = photos(1, 3), second = photos(20, 2);
        auto source = MockPhotoSource::initWithTypeTitlePhotosPhotos2(
            c.type, "T", first, c.secondList ? std::optional(second) : std::nullopt);
        auto heard = observe(source);
        // The default policy has to contain the network bit, or no notice would follow.
        source->load(platform::toolkit::CachePolicyDefault, false);
        EXPECT_EQ(source->numberOfPhotos(), c.countWhileLoading);
        advance(2.0);
        EXPECT_EQ(heard->notices, (std::vector<std::string>{"start", "finish"}));
        EXPECT_TRUE(source->isLoaded());
        ASSERT_EQ(source->numberOfPhotos(), c.countAfter);
        // With two lists the photos of the first do not come back after the load, so index 0
        // belongs to the second list.
        auto& arrived = c.secondList ? second : first;
        EXPECT_EQ(source->photoAtIndex(0), arrived[0]);
        expectPlaced(*source);
        // Nothing waits any more: a second load ends empty.
        source->load(platform::toolkit::CachePolicyNetwork, false);
        advance(2.0);
        EXPECT_EQ(source->numberOfPhotos(), 0);
    }
}

// Creation has already failed once, before the recorder was attached, so a single failure is
// heard. After creation the source still counted as loaded, with its empty list; load() dropped
// that list and a failure sets no new one, so now it is unloaded.
TEST_F(MockPhotoSourceTest, Type4LoadsFailWithoutAnErrorObjectAndLeaveTheSourceUnloaded) {
    auto source = MockPhotoSource::initWithTypeTitlePhotosPhotos2(4, "T", photos(1, 3), std::nullopt);
    auto heard = observe(source);
    source->load(platform::toolkit::CachePolicyNetwork, false);
    advance(2.0);
    EXPECT_EQ(heard->notices, (std::vector<std::string>{"start", "fail"}));
    EXPECT_FALSE(heard->errorObject);
    EXPECT_FALSE(source->isLoading());
    EXPECT_FALSE(source->isLoaded());
    // The photos still wait.
    EXPECT_EQ(source->numberOfPhotos(), 3);
}

// Cancelling does not bring back the photos that load() dropped, which leaves the source neither
// loading nor loaded.
TEST_F(MockPhotoSourceTest, CancelStopsTheLoadSilently) {
    auto source = MockPhotoSource::initWithTypeTitlePhotosPhotos2(0, "T", photos(1, 3), std::nullopt);
    auto heard = observe(source);
    source->load(platform::toolkit::CachePolicyNetwork, false);
    source->cancel();
    EXPECT_FALSE(source->isLoading());
    EXPECT_FALSE(source->isLoaded());
    // Goes well past the 2.0 s at which the load would have ended.
    advance(5.0);
    EXPECT_EQ(heard->notices, std::vector<std::string>{"start"});
    // The timer is gone from the run loop, not merely without effect.
    EXPECT_EQ(platform::base::RunLoop::main().pendingTimerCount(), 0u);
}

// The loads start at 0 and 1 s and are due at 2 and 3 s. The second load() moves the first timer
// to the earlier ones, so that its end is still reported.
TEST_F(MockPhotoSourceTest, EveryStartedLoadEndsWithItsOwnNotice) {
    auto source = MockPhotoSource::initWithTypeTitlePhotosPhotos2(1, "T", photos(1, 3), std::nullopt);
    auto heard = observe(source);
    source->load(platform::toolkit::CachePolicyNetwork, false);
    advance(1.0);
    source->load(platform::toolkit::CachePolicyNetwork, false);
    advance(1.0);
    // The first has ended; the second still runs.
    EXPECT_EQ(heard->notices, (std::vector<std::string>{"start", "start", "finish"}));
    EXPECT_TRUE(source->isLoading());
    // The first completion has brought in the three waiting photos while the second load is still
    // pending.
    EXPECT_EQ(source->numberOfPhotos(), 3);
    advance(1.0);
    EXPECT_EQ(heard->notices, (std::vector<std::string>{"start", "start", "finish", "finish"}));
    EXPECT_FALSE(source->isLoading());
    // Nothing waits for the second completion, but no load() has dropped the list in between, so
    // it carries the three photos over.
    EXPECT_EQ(source->numberOfPhotos(), 3);
}

TEST_F(MockPhotoSourceTest, APendingLoadKeepsItsSourceAlive) {
    auto source = MockPhotoSource::initWithTypeTitlePhotosPhotos2(1, "T", photos(1, 2), std::nullopt);
    auto heard = observe(source);
    // Watches the source's lifetime without extending it.
    std::weak_ptr<MockPhotoSource> weak = source;
    source->load(platform::toolkit::CachePolicyNetwork, false);
    // From here the timer's callback holds the source. The photos do not, as they refer to it
    // weakly.
    source.reset();
    ASSERT_FALSE(weak.expired());
    advance(2.0);
    EXPECT_EQ(heard->notices, (std::vector<std::string>{"start", "finish"}));
    // The timer runs once, so after firing it lets go of the source and nothing else owns it.
    EXPECT_TRUE(weak.expired());
}

// Type 0 with no lists completes its first load during creation: nothing is added to an empty
// list, which still counts as loaded.
TEST_F(MockPhotoSourceTest, PlainInitIsAnEmptyLoadedSource) {
    auto source = MockPhotoSource::init();
    EXPECT_TRUE(source->isLoaded());
    EXPECT_EQ(source->numberOfPhotos(), 0);
    EXPECT_EQ(source->maxPhotoIndex(), -1);
    EXPECT_EQ(source->title(), "");
    source->setTitle("New");
    EXPECT_EQ(source->title(), "New");
}

// Versions 1 and 2 share the full address, 3 and 4 the small one. The numbers just outside, 0 and
// 5, and a negative one give no address.
TEST(MockPhotoTest, VersionsAnswerTheFullOrTheSmallAddress) {
    MockPhoto p("bundle://5.jpg", "bundle://5.small.jpg", {320, 480});
    struct Case {
        int version;
        std::optional<std::string> url;
    };
    for (const Case& c :
         {Case{0, std::nullopt}, Case{1, "bundle://5.jpg"}, Case{2, "bundle://5.jpg"}, Case{3, "bundle://5.small.jpg"},
          Case{4, "bundle://5.small.jpg"}, Case{5, std::nullopt}, Case{-1, std::nullopt}})
        EXPECT_EQ(p.URLForVersion(c.version), c.url) << c.version;
    // This photo was never placed in a source, so its index and source still have their initial
    // values.
    EXPECT_EQ(p.index(), platform::toolkit::kPhotoNoIndex);
    EXPECT_EQ(p.photoSource(), nullptr);
    EXPECT_EQ(p.caption(), std::nullopt);
    EXPECT_EQ(p.size().width, 320);
    MockPhoto captioned("a", "b", {1, 2}, std::string("Hello"));
    EXPECT_EQ(captioned.caption(), "Hello");
}

}  // namespace
