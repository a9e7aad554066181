#include "platform/web/FrameGrabber.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform::web {
namespace {

using Taken = FrameGrabber::Taken;

const char* nameOf(Taken taken) {
    switch (taken) {
    case Taken::GivenUp: return "given up";
    case Taken::Done: return "done";
    case Taken::Again: return "again";
    }
    return "?";
}

// What each sequence of wants, answers, loads and paints leaves: the answers'
// fates, the frame shown (by its width, 0 for none) and what is on its way.
// "want" asks for a capture (taking it when the grabber says so, as capture
// 1, 2, ...); "answer N" is capture N's answer, a frame N pixels wide; "load"
// is a load beginning; "gone" the window going; "paint" the engine's own frame.
TEST(FrameGrabberTest, OneCaptureAtATimeAndNoneFromBeforeALoadIsShown) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::vector<std::string> fates;  // of each answer, in order
        int shown;                       // the frame's width
        int captures;                    // captures taken
        bool onItsWay;                   // giveUp() at the end finds one on its way
    } cases[] = {
        {"a capture is taken and shown", {"want", "answer 1"}, {"done"}, 1, 1, false},
        {"one wanted on its way follows it", {"want", "want", "answer 1"}, {"again"}, 1, 1, false},
        {"and is taken then", {"want", "want", "answer 1", "want", "answer 2"}, {"again", "done"}, 2, 2, false},
        {"wants on its way are one", {"want", "want", "want", "answer 1", "want", "answer 2"}, {"again", "done"}, 2, 2,
         false},
        {"a capture on its way when a load begins is not shown", {"want", "load", "answer 1"}, {"given up"}, 0, 1,
         false},
        {"nor one wanted again", {"want", "want", "load", "answer 1"}, {"given up"}, 0, 1, false},
        {"the next capture after the load is", {"want", "load", "answer 1", "want", "answer 2"}, {"given up", "done"},
         2, 2, false},
        {"an answer from before the load after the next capture began", {"want", "load", "want", "answer 1", "answer 2"},
         {"given up", "done"}, 2, 2, false},
        {"a load with none on its way gives up nothing", {"want", "answer 1", "load"}, {"done"}, 1, 1, false},
        {"a capture from before the window went is not shown", {"want", "gone", "answer 1"}, {"given up"}, 0, 1,
         false},
        {"a failed capture keeps the frame", {"want", "answer 1", "want", "answer 0"}, {"done", "done"}, 1, 2, false},
        {"a painted frame is shown", {"want", "answer 1", "paint"}, {"done"}, 7, 1, false},
        {"a capture on its way is found", {"want", "answer 1", "want"}, {"done"}, 1, 2, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameGrabber frames;
        std::vector<std::uint64_t> taken;  // the numbers the grabber gave, in order
        std::vector<std::string> fates;
        for (const auto& step : c.steps) {
            if (step == "want") {
                if (auto number = frames.want()) taken.push_back(*number);
            } else if (step == "load") {
                frames.giveUp();
            } else if (step == "gone") {
                frames.forget();
            } else if (step == "paint") {
                frames.painted(std::make_shared<graphics::Image>(7, 5), 7);
            } else if (step.rfind("answer ", 0) == 0) {
                int width = std::stoi(step.substr(7));
                // Answer N belongs to the capture taken Nth; 0 is a failed answer of the last one.
                std::size_t index = width > 0 ? std::size_t(width - 1) : taken.size() - 1;
                ASSERT_LT(index, taken.size());
                auto image = width > 0 ? std::make_shared<graphics::Image>(width, 1) : nullptr;
                fates.push_back(nameOf(frames.taken(taken[index], image, 1)));
            }
        }
        EXPECT_EQ(fates, c.fates);
        EXPECT_EQ(frames.frame() ? frames.frame()->pixelWidth() : 0, c.shown);
        EXPECT_EQ(int(taken.size()), c.captures);
        EXPECT_EQ(frames.giveUp(), c.onItsWay);
    }
}

}  // namespace
}  // namespace platform::web
