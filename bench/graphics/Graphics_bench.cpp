// Costs the renderer and the generator pay per frame or per file.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"
#include "resources/ResourceGenerator.h"

using namespace platform::graphics;

// The picture is drawn and encoded once before the loop, so the time holds nothing but the
// decoding.
static void DecodeFullPictureJpeg(benchmark::State& state) {
    auto jpeg = resources::makePicture(10001, false)->encodeJPEG(70);
    for (auto _ : state) benchmark::DoNotOptimize(Image::decode(jpeg));
}
BENCHMARK(DecodeFullPictureJpeg)->Unit(benchmark::kMicrosecond);

static void EncodeSnapshotPng(benchmark::State& state) {
    float scale = float(state.range(0));
    // The size is in points and the scale sets the pixels: 320 x 480 at scale 1 and 640 x 960 at
    // scale 2, so the second run encodes four times as many.
    auto ctx = DrawingContext::forSize({320, 480}, scale);
    ctx->drawImage(*resources::makePicture(201, false), {0, 0, 320, 480});
    auto img = ctx->makeImage();
    for (auto _ : state) benchmark::DoNotOptimize(img->encodePNG());
}
BENCHMARK(EncodeSnapshotPng)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A full screen: tiled background, a picture, bars, ten labels, drawn into a
// frame kept from one frame to the next as the renderer keeps its own.
static void DrawScreenOfPrimitives(benchmark::State& state) {
    float scale = float(state.range(0));
    auto background = std::make_shared<const Image>(*resources::makeBackground());
    auto picture = resources::makePicture(10001, false);
    const Font title = Font::boldSystemFont(20), row = Font::systemFont(kStandardLabelFontSize);
    // Unlike the drawing calls below, which stay in points, the image is sized in pixels, so the
    // scale is multiplied in here and also handed over.
    Image frame(int(320 * scale), int(480 * scale), scale);
    for (auto _ : state) {
        // The frame still holds the last iteration's pixels. Clearing stride times height covers
        // whole rows, including any padding at their ends.
        std::memset(frame.mutableData(), 0, std::size_t(frame.stride()) * frame.pixelHeight());
        auto ctx = std::make_unique<DrawingContext>(frame);
        ctx->setFillColor(Color::fromPatternImage(background));
        ctx->fillRect({0, 0, 320, 480});
        ctx->drawImage(*picture, {0, 20, 320, 460});
        ctx->drawLinearGradient({{0, Color::fromWhite(0.4f, 0.8f)}, {1, Color::fromWhite(0.1f, 0.8f)}}, {0, 20}, {0, 64});
        drawText(*ctx, "1 of 210", {0, 30, 320, 24}, {title, Color::white(), TextAlignment::Center, LineBreakMode::TailTruncation, 1});
        for (int i = 0; i < 10; ++i) {
            ctx->setFillColor(Color::white());
            ctx->fillRoundedRect({10, 80 + i * 38.0f, 300, 34}, 8);
            drawText(*ctx, "Vorl images, row " + std::to_string(i), {20, 86 + i * 38.0f, 280, 22},
                     {row, Color::black(), TextAlignment::Left, LineBreakMode::TailTruncation, 1});
        }
        // The context ends before the frame's data is read, and inside the timed loop, so whatever
        // it does on closing is counted as part of the frame.
        ctx.reset();
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(DrawScreenOfPrimitives)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

static void MeasureWrappedLabel(benchmark::State& state) {
    const Font f = Font::withName("Arial", 13);
    int i = 0;
    // The rising number makes each text a new one, so the layout cache cannot answer; building the
    // string is timed too.
    for (auto _ : state)
        benchmark::DoNotOptimize(measureText("An ad text of a few words, number " + std::to_string(i++), f, 230, 20,
                                             LineBreakMode::TailTruncation));
}
BENCHMARK(MeasureWrappedLabel)->Unit(benchmark::kMicrosecond);

static void GenerateOnePictureWithSmallVersion(benchmark::State& state) {
    int n = 201;
    for (auto _ : state) {
        benchmark::DoNotOptimize(resources::makePicture(n, false)->encodeJPEG(70));
        benchmark::DoNotOptimize(resources::makePicture(n, true)->encodeJPEG(70));
        // The numbers run from 201 to 1000 and start over, so 800 pictures pass before one
        // repeats.
        n = n == 1000 ? 201 : n + 1;
    }
}
BENCHMARK(GenerateOnePictureWithSmallVersion)->Unit(benchmark::kMillisecond);

// A word of N characters without a space, wrapped to an alert's width: laid
// out once (a new text each time, so nothing comes from the layout cache).
static void WrapOneLongWord(benchmark::State& state) {
    const Font f = Font::systemFont(16);
    int i = 0;
    for (auto _ : state) {
        // The counter in front makes the word unique and adds its digits to the length: with 4000
        // asked for, round 12 measures 4002 characters.
        std::string word = std::to_string(i++) + std::string(std::size_t(state.range(0)), 'w');
        benchmark::DoNotOptimize(measureText(word, f, 260, 0, LineBreakMode::WordWrap));
    }
}
// The first three lengths grow fourfold, so a linear layout takes about four times as long at each
// step and a quadratic one about sixteen times.
BENCHMARK(WrapOneLongWord)->Arg(4000)->Arg(16000)->Arg(64000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same text measured again, as layout and drawing do on every frame.
static void MeasureTheSameLongTextAgain(benchmark::State& state) {
    const Font f = Font::systemFont(16);
    std::string text;
    // The words repeat after word96, giving 2,000 words and 13,790 characters with the spaces.
    for (int i = 0; i < 2000; ++i) text += "word" + std::to_string(i % 97) + " ";
    // This untimed call lays the text out first, so that every timed call is a repeat.
    measureText(text, f, 260, 0, LineBreakMode::WordWrap);
    for (auto _ : state) benchmark::DoNotOptimize(measureText(text, f, 260, 0, LineBreakMode::WordWrap));
}
BENCHMARK(MeasureTheSameLongTextAgain)->Unit(benchmark::kMicrosecond);
