#include "platform/graphics/Text.h"

#include <cmath>
#include <cstring>
#include <list>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/ProcessWide.h"
#include "platform/base/ResetRegistry.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/DrawingLibrary.h"

namespace platform::graphics {

namespace {

// The font files text is drawn with. Only these are given to the text layer,
// so other fonts on the machine never change a measurement. Liberation Sans
// has the advance widths of the phone's system font, so labels laid out for
// it fit; DejaVu draws what it lacks, and the serif and fixed-width names.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
};

inline float ceilPoints(double v) { return float(std::ceil(v - 1e-3)); }

// Truncation modes put an ellipsis where text is left out.
PangoEllipsizeMode ellipsizeFor(LineBreakMode mode) {
    switch (mode) {
        case LineBreakMode::HeadTruncation: return PANGO_ELLIPSIZE_START;
        case LineBreakMode::MiddleTruncation: return PANGO_ELLIPSIZE_MIDDLE;
        case LineBreakMode::TailTruncation: return PANGO_ELLIPSIZE_END;
        default: return PANGO_ELLIPSIZE_NONE;
    }
}

// A word wider than the line: Pango breaks such a word in time quadratic in
// its length, so the word gets a zero-width space between its characters and
// breaks there, in one pass, like a character wrap.
constexpr const char* kBreakHere = "\xE2\x80\x8B";  // U+200B
constexpr std::size_t kBreakHereBytes = 3;

// A guess at the narrowest advance of a character that takes room, in ems:
// with it, how much of a long text a few lines can show. Only a guess: the
// part laid out is checked to reach beyond the lines kept.
constexpr double kNarrowestAdvance = 0.1;

// The byte offset after the first `count` code points; the text's size when
// it has no more.
std::size_t afterCodePoints(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (; i < text.size() && count > 0; --count) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        i = std::min(text.size(), i + n);
    }
    return i;
}

// The byte offset of the `count`th code point before `end`; 0 when there
// are fewer.
std::size_t beforeCodePoints(std::string_view text, std::size_t end, std::size_t count) {
    std::size_t i = end;
    for (; i > 0 && count > 0; --count) {
        --i;
        while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) --i;
    }
    return i;
}

// Where the paragraph that holds the byte at `from` ends: at the first
// paragraph separator from there on (as the text layer breaks paragraphs:
// line feed, carriage return, U+2029), else at the text's end.
std::size_t paragraphEnd(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r') return i;
        if (c == '\xE2' && text.substr(i, 3) == "\xE2\x80\xA9") return i;
    }
    return text.size();
}

// Layouts kept for reuse: enough for every text of a few screens, and a
// bound on the bytes of text they hold (a long alert message is one).
constexpr std::size_t kCachedLayouts = 256;
constexpr std::size_t kCachedTextBytes = 512 * 1024;

struct LayoutKey {
    std::string text;
    int family = 0;
    bool bold = false;
    float size = 0;
    int width = -1;  // Pango units; -1 when the layout does not wrap
    int lines = 0;   // only where it changes the layout (ellipsis height)
    int mode = 0;
    bool operator==(const LayoutKey&) const = default;
};

struct LayoutKeyHash {
    std::size_t operator()(const LayoutKey& k) const {
        std::size_t h = std::hash<std::string>()(k.text);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(std::size_t(k.family));
        mix(k.bold);
        mix(std::hash<float>()(k.size));
        mix(std::size_t(k.width));
        mix(std::size_t(k.lines));
        mix(std::size_t(k.mode));
        return h;
    }
};

// A laid-out text: the layout, where zero-width spaces went into its text
// (byte offsets there, ascending), and the extents measured so far.
struct LaidOut {
    PangoLayout* layout = nullptr;
    std::vector<int> inserted;
    std::map<int, Size> extents;  // by number of lines kept
    ~LaidOut() {
        if (layout) drawing().g_object_unref(layout);
    }
};

// Pango is not safe to share between threads; one lock guards all of it.
class PangoTextMetrics : public TextMetrics {
public:
    PangoTextMetrics() {
        FcConfig* config = drawing().FcConfigCreate();
        int added = 0;
        for (const char* path : kFontFiles) {
            std::error_code ec;
            if (std::filesystem::exists(path, ec) &&
                drawing().FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path)))
                ++added;
        }
        // The text layer's own start-up thread loads the machine's whole font
        // configuration, and the first layout waits for it; with ours current it
        // has nothing to load.
        if (added > 0) drawing().FcConfigSetCurrent(config);
        _map = drawing().pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (added > 0) {
            drawing().pango_fc_font_map_set_config(reinterpret_cast<PangoFcFontMap*>(_map), config);
        } else {
            base::log("Text: the Liberation and DejaVu font files are missing; using the machine's fonts");
        }
        drawing().FcConfigDestroy(config);
        _context = drawing().pango_font_map_create_context(_map);
        cairo_font_options_t* options = drawing().cairo_font_options_create();
        drawing().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        drawing().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        drawing().cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        drawing().pango_cairo_context_set_font_options(_context, options);
        drawing().cairo_font_options_destroy(options);
        drawing().pango_context_set_round_glyph_positions(_context, FALSE);
    }

    Size measure(std::string_view text, const Font& font, float maxWidth, int numberOfLines,
                 LineBreakMode mode) override {
        std::lock_guard lock(_mutex);
        if (text.empty()) return {0, 0};
        Held held = layoutFor(text, font, maxWidth, numberOfLines, mode);
        int kept = std::max(0, numberOfLines);
        Size size;
        if (auto it = held->extents.find(kept); it != held->extents.end()) {
            size = it->second;
        } else {
            size = keptExtent(held->layout, kept);
            held->extents[kept] = size;
        }
        if (maxWidth > 0) size.width = std::min(size.width, maxWidth);
        return size;
    }

    float lineHeight(const Font& font) override {
        std::lock_guard lock(_mutex);
        return lineHeightLocked(font);
    }

    std::string firstLines(std::string_view text, const Font& font, float maxWidth, int numberOfLines) override {
        std::lock_guard lock(_mutex);
        if (text.empty() || numberOfLines <= 0) return {};
        Held held = layoutFor(text, font, maxWidth, 0, LineBreakMode::WordWrap);
        const char* laid = drawing().pango_layout_get_text(held->layout);
        int end = int(std::strlen(laid));
        if (drawing().pango_layout_get_line_count(held->layout) > numberOfLines) {
            PangoLayoutLine* line = drawing().pango_layout_get_line_readonly(held->layout, numberOfLines - 1);
            end = line->start_index + line->length;
        }
        // The text as laid out, without the break points put in.
        std::string out;
        out.reserve(std::size_t(end));
        int from = 0;
        for (int at : held->inserted) {
            if (at >= end) break;
            out.append(laid + from, laid + at);
            from = at + int(kBreakHereBytes);
        }
        if (from < end) out.append(laid + from, laid + end);
        return out;
    }

    void draw(DrawingContext& ctx, std::string_view text, Rect rect, const TextStyle& style) override {
        if (text.empty() || rect.width() <= 0 || rect.height() <= 0) return;
        std::lock_guard lock(_mutex);
        float lh = lineHeightLocked(style.font);
        int fit = lh > 0 ? std::max(1, int(std::floor((rect.height() + 0.01f) / lh))) : 1;
        int lines = style.numberOfLines > 0 ? std::min(style.numberOfLines, fit) : fit;
        Held held = layoutFor(text, style.font, rect.width(), lines, style.lineBreakMode);
        PangoLayout* layout = held->layout;
        bool laidOutToWidth = drawing().pango_layout_get_width(layout) >= 0;
        cairo_t* cr = ctx.cairo();
        cairo_path_t* parked = drawing().cairo_has_current_point(cr) ? drawing().cairo_copy_path(cr) : nullptr;
        drawing().cairo_save(cr);
        drawing().cairo_new_path(cr);
        drawing().cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        drawing().cairo_clip(cr);
        // Only the lines inside the area being drawn (a long text in a
        // scrolling view shows a few of its lines).
        double clipTop, clipBottom, unused;
        drawing().cairo_clip_extents(cr, &unused, &clipTop, &unused, &clipBottom);
        Rgba c = style.color.rgba();
        drawing().cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * ctx.alpha());
        PangoLayoutIter* iter = drawing().pango_layout_get_iter(layout);
        int index = 0;
        do {
            if (index++ >= lines) break;
            PangoRectangle logical;
            drawing().pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            double top = rect.y() + logical.y / double(PANGO_SCALE);
            double bottom = top + logical.height / double(PANGO_SCALE);
            if (top > clipBottom) break;
            if (bottom < clipTop) continue;
            double baseline = drawing().pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE);
            double w = logical.width / double(PANGO_SCALE);
            // Laid out left-aligned (a right-to-left line Pango puts at the
            // right); centring and right alignment go by the line's width.
            double x = laidOutToWidth ? logical.x / double(PANGO_SCALE) : 0;
            if (style.alignment == TextAlignment::Center) x = (rect.width() - w) / 2;
            if (style.alignment == TextAlignment::Right) x = rect.width() - w;
            drawing().cairo_move_to(cr, rect.x() + x, rect.y() + baseline);
            drawing().pango_cairo_show_layout_line(cr, drawing().pango_layout_iter_get_line_readonly(iter));
        } while (drawing().pango_layout_iter_next_line(iter));
        drawing().pango_layout_iter_free(iter);
        drawing().cairo_restore(cr);
        drawing().cairo_new_path(cr);
        if (parked) {
            drawing().cairo_append_path(cr, parked);
            drawing().cairo_path_destroy(parked);
        }
    }

    std::size_t cachedLayoutCount() override {
        std::lock_guard lock(_mutex);
        return _lru.size();
    }

private:
    using Held = std::shared_ptr<LaidOut>;
    using Lru = std::list<std::pair<LayoutKey, Held>>;

    PangoFontDescription* describe(const Font& font) {
        PangoFontDescription* d = drawing().pango_font_description_new();
        drawing().pango_font_description_set_family(d, font.familyName());
        drawing().pango_font_description_set_weight(d, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        drawing().pango_font_description_set_absolute_size(d, double(font.pointSize()) * PANGO_SCALE);
        return d;
    }

    static bool wraps(float maxWidth, int numberOfLines, LineBreakMode mode) {
        // Clip on one line: no wrapping at all, the drawing clips.
        return maxWidth > 0 && !(numberOfLines == 1 && mode == LineBreakMode::Clip);
    }

    // The cached layout of the text, made when there is none. What the
    // layout does not depend on is left out of the key, so a measure and a
    // draw of the same text share one.
    Held layoutFor(std::string_view text, const Font& font, float maxWidth, int numberOfLines, LineBreakMode mode) {
        std::string joined;
        text = partShown(text, font, maxWidth, numberOfLines, mode, joined);
        LayoutKey key;
        key.text.assign(text);
        key.family = int(font.family());
        key.bold = font.isBold();
        key.size = font.pointSize();
        bool wrapping = wraps(maxWidth, numberOfLines, mode);
        key.width = wrapping ? int(std::lround(maxWidth * PANGO_SCALE)) : -1;
        key.lines = wrapping && ellipsizeFor(mode) != PANGO_ELLIPSIZE_NONE ? std::max(0, numberOfLines) : 0;
        key.mode = wrapping ? int(mode) : -1;
        if (auto it = _index.find(key); it != _index.end()) {
            _lru.splice(_lru.begin(), _lru, it->second);
            return it->second->second;
        }
        auto held = std::make_shared<LaidOut>();
        held->layout = makeLayout(text, font, maxWidth, numberOfLines, mode, held->inserted);
        if (text.size() <= kCachedTextBytes) {
            _cachedBytes += text.size();
            _lru.emplace_front(std::move(key), held);
            _index.emplace(_lru.front().first, _lru.begin());
            while (_lru.size() > kCachedLayouts || _cachedBytes > kCachedTextBytes) {
                _cachedBytes -= _lru.back().first.text.size();
                _index.erase(_lru.back().first);
                _lru.pop_back();
            }
        }
        return held;
    }

    // The part of the text that the first numberOfLines lines are made of: a
    // text far longer than they can show (an ad answer's million characters
    // in two lines) is laid out only a little beyond them, and the lines kept
    // come out as for the whole text. A layout without a line limit takes the
    // whole text. Truncation at the head or in the middle ends the last line
    // with the end of its paragraph: that end is kept too, and what lies
    // between the two, which no line shows, is left out (`storage` holds the
    // joined text then).
    std::string_view partShown(std::string_view text, const Font& font, float maxWidth, int numberOfLines,
                               LineBreakMode mode, std::string& storage) {
        if (numberOfLines <= 0 || !wraps(maxWidth, numberOfLines, mode)) return text;
        double perLine = std::max(16.0, std::ceil(maxWidth / (kNarrowestAdvance * std::max(1.0f, font.pointSize()))));
        std::size_t cut = firstLinesEnd(text, font, maxWidth, numberOfLines, mode, perLine);
        if (cut >= text.size()) return text;
        if (mode != LineBreakMode::HeadTruncation && mode != LineBreakMode::MiddleTruncation)
            return text.substr(0, cut);
        // Paragraphs after the one the cut falls in come after the last line.
        std::size_t end = paragraphEnd(text, cut);
        // More than a line of the paragraph's end, however narrow its characters.
        std::size_t from = beforeCodePoints(text, end, static_cast<std::size_t>(2 * perLine));
        if (from <= cut) return text.substr(0, end);
        storage.assign(text.substr(0, cut));
        storage.append(text.substr(from, end - from));
        return storage;
    }

    // Where the part of the text ends whose lines up to the one after the
    // last kept are whole; the text's size when it is all needed.
    std::size_t firstLinesEnd(std::string_view text, const Font& font, float maxWidth, int numberOfLines,
                              LineBreakMode mode, double perLine) {
        auto want = static_cast<std::size_t>(double(numberOfLines + 2) * perLine);
        LineBreakMode wrap = mode == LineBreakMode::CharacterWrap ? mode : LineBreakMode::WordWrap;
        for (;;) {
            std::size_t cut = afterCodePoints(text, want);
            if (cut >= text.size()) return text.size();
            // Lines up to the one after the last kept are whole: what comes
            // after the cut cannot move their breaks.
            std::vector<int> unused;
            PangoLayout* probe = makeLayout(text.substr(0, cut), font, maxWidth, 0, wrap, unused);
            int lines = drawing().pango_layout_get_line_count(probe);
            drawing().g_object_unref(probe);
            if (lines > numberOfLines + 1) return cut;
            want *= 2;
        }
    }

    PangoLayout* makeLayout(std::string_view text, const Font& font, float maxWidth, int numberOfLines,
                            LineBreakMode mode, std::vector<int>& inserted) {
        PangoLayout* layout = drawing().pango_layout_new(_context);
        PangoFontDescription* d = describe(font);
        drawing().pango_layout_set_font_description(layout, d);
        // Pango wants valid UTF-8; broken bytes become replacement characters.
        gchar* valid = drawing().g_utf8_make_valid(text.data(), gssize(text.size()));
        bool wrapping = wraps(maxWidth, numberOfLines, mode);
        if (wrapping && mode != LineBreakMode::CharacterWrap) {
            std::string prepared = breakLongWords(valid, d, maxWidth, inserted);
            drawing().pango_layout_set_text(layout, prepared.c_str(), int(prepared.size()));
        } else {
            drawing().pango_layout_set_text(layout, valid, -1);
        }
        drawing().g_free(valid);
        drawing().pango_font_description_free(d);
        if (wrapping) {
            drawing().pango_layout_set_width(layout, int(std::lround(maxWidth * PANGO_SCALE)));
            drawing().pango_layout_set_wrap(
                layout, mode == LineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
            PangoEllipsizeMode e = ellipsizeFor(mode);
            drawing().pango_layout_set_ellipsize(layout, e);
            if (e != PANGO_ELLIPSIZE_NONE)
                drawing().pango_layout_set_height(layout, numberOfLines > 0 ? -numberOfLines : G_MAXINT);
        }
        return layout;
    }

    // The text with a zero-width space between the characters of every word
    // wider than maxWidth; `inserted` gets their byte offsets. A character
    // that joins the one before it (a mark, a joiner) stays with it.
    std::string breakLongWords(const char* valid, const PangoFontDescription* font, float maxWidth,
                               std::vector<int>& inserted) {
        std::string out;
        std::string_view all(valid);
        // No character is wider than this many ems: shorter words fit.
        float widest = 1.5f * float(drawing().pango_font_description_get_size(font)) / PANGO_SCALE;
        std::size_t i = 0;
        while (i < all.size()) {
            const char* at = all.data() + i;
            gunichar c = drawing().g_utf8_get_char(at);
            std::size_t n = std::size_t(nextUtf8Char(at) - at);
            if (drawing().g_unichar_isspace(c)) {
                out.append(at, n);
                i += n;
                continue;
            }
            std::size_t start = i, count = 0;
            while (i < all.size()) {
                const char* p = all.data() + i;
                gunichar w = drawing().g_utf8_get_char(p);
                if (drawing().g_unichar_isspace(w)) break;
                i += std::size_t(nextUtf8Char(p) - p);
                ++count;
            }
            std::string_view word = all.substr(start, i - start);
            if (float(count) * widest <= maxWidth || singleLineWidth(word, font) <= maxWidth) {
                out.append(word);
                continue;
            }
            gunichar previous = 0;
            for (std::size_t k = 0; k < word.size();) {
                const char* p = word.data() + k;
                gunichar w = drawing().g_utf8_get_char(p);
                std::size_t len = std::size_t(nextUtf8Char(p) - p);
                bool joins =
                    drawing().g_unichar_ismark(w) || w == 0x200D || previous == 0x200D || (w >= 0xFE00 && w <= 0xFE0F);
                if (k > 0 && !joins) {
                    inserted.push_back(int(out.size()));
                    out.append(kBreakHere, kBreakHereBytes);
                }
                out.append(p, len);
                previous = w;
                k += len;
            }
        }
        return out;
    }

    float singleLineWidth(std::string_view word, const PangoFontDescription* font) {
        PangoLayout* layout = drawing().pango_layout_new(_context);
        drawing().pango_layout_set_font_description(layout, font);
        drawing().pango_layout_set_text(layout, word.data(), int(word.size()));
        PangoRectangle logical;
        drawing().pango_layout_get_extents(layout, nullptr, &logical);
        drawing().g_object_unref(layout);
        return float(logical.width) / PANGO_SCALE;
    }

    // Extent of the first numberOfLines lines (all when 0), rounded up.
    Size keptExtent(PangoLayout* layout, int numberOfLines) {
        auto [w, h] = keptExtentExact(layout, numberOfLines);
        return {ceilPoints(w), ceilPoints(h)};
    }

    std::pair<double, double> keptExtentExact(PangoLayout* layout, int numberOfLines) {
        PangoLayoutIter* iter = drawing().pango_layout_get_iter(layout);
        double width = 0, bottom = 0;
        int index = 0;
        do {
            if (numberOfLines > 0 && index >= numberOfLines) break;
            ++index;
            PangoRectangle logical;
            drawing().pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            width = std::max(width, logical.width / double(PANGO_SCALE));
            bottom = (logical.y + logical.height) / double(PANGO_SCALE);
        } while (drawing().pango_layout_iter_next_line(iter));
        drawing().pango_layout_iter_free(iter);
        return {width, bottom};
    }

    float lineHeightLocked(const Font& font) {
        auto key = std::make_tuple(int(font.family()), font.isBold(), font.pointSize());
        auto it = _lineHeights.find(key);
        if (it != _lineHeights.end()) return it->second;
        std::vector<int> unused;
        PangoLayout* layout = makeLayout("Mg", font, 0, 1, LineBreakMode::Clip, unused);
        float h = float(keptExtentExact(layout, 1).second);
        drawing().g_object_unref(layout);
        _lineHeights[key] = h;
        return h;
    }

    std::mutex _mutex;
    PangoFontMap* _map = nullptr;
    PangoContext* _context = nullptr;
    std::map<std::tuple<int, bool, float>, float> _lineHeights;
    Lru _lru;
    std::unordered_map<LayoutKey, Lru::iterator, LayoutKeyHash> _index;
    std::size_t _cachedBytes = 0;
};

std::mutex gProviderMutex;
TextMetrics* gProvider = nullptr;
[[maybe_unused]] const bool kReset = base::ResetRegistry::add(base::ResetLayer::Graphics, "text metrics", [] {
    std::lock_guard lock(gProviderMutex);
    gProvider = nullptr;
});
// Providers ever installed stay alive: a thread may still be measuring with
// the previous one while another installs a new one.
std::vector<std::shared_ptr<TextMetrics>>& keptProviders() {
    return base::sharedNeverReset<std::vector<std::shared_ptr<TextMetrics>>>(
        [] { return new std::vector<std::shared_ptr<TextMetrics>>(); });
}

// Never reset: its fonts are the machine's, and what it caches measures the
// same in every run.
TextMetrics& defaultProvider() {
    return base::sharedNeverReset<PangoTextMetrics>([] { return new PangoTextMetrics(); });
}

// Code points of a UTF-8 text (broken bytes count one each).
std::vector<std::string_view> codePoints(std::string_view s) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + n > s.size()) n = 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

TextMetrics& TextMetrics::current() {
    std::lock_guard lock(gProviderMutex);
    return gProvider ? *gProvider : defaultProvider();
}

void TextMetrics::setCurrent(std::shared_ptr<TextMetrics> metrics) {
    std::lock_guard lock(gProviderMutex);
    gProvider = metrics.get();
    if (metrics) keptProviders().push_back(std::move(metrics));
}

namespace {

// Greedy line breaking for the fixed metrics: lines of code points.
// `ends` (if given) gets where each line ends in the text.
std::vector<std::vector<std::string_view>> fixedLines(std::string_view text, float charWidth, float maxWidth,
                                                      int numberOfLines, std::vector<size_t>* ends = nullptr) {
    std::vector<std::vector<std::string_view>> lines;
    bool wrap = maxWidth > 0 && numberOfLines != 1;
    size_t perLine = wrap && charWidth > 0 ? std::max<size_t>(1, size_t(std::floor(maxWidth / charWidth + 1e-4))) : SIZE_MAX;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view para = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        auto cps = codePoints(para);
        size_t i = 0;
        do {
            size_t take = std::min(perLine, cps.size() - i);
            if (i + take < cps.size()) {
                // Break after the last space that fits, if any.
                size_t j = take;
                while (j > 0 && cps[i + j - 1] != " ") --j;
                if (j > 0) take = j;
            }
            std::vector<std::string_view> line(cps.begin() + i, cps.begin() + i + take);
            if (ends) ends->push_back(take > 0 ? size_t(cps[i + take - 1].data() + cps[i + take - 1].size() - text.data()) : start);
            while (!line.empty() && line.back() == " " && i + take < cps.size()) line.pop_back();
            lines.push_back(std::move(line));
            i += take;
        } while (i < cps.size());
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (numberOfLines > 0 && int(lines.size()) > numberOfLines) lines.resize(numberOfLines);
    if (ends && numberOfLines > 0 && int(ends->size()) > numberOfLines) ends->resize(numberOfLines);
    return lines;
}

}  // namespace

Size FixedTextMetrics::measure(std::string_view text, const Font& font, float maxWidth, int numberOfLines,
                               LineBreakMode) {
    if (text.empty()) return {0, 0};
    float cw = _advance * font.pointSize();
    auto lines = fixedLines(text, cw, maxWidth, numberOfLines);
    float width = 0;
    for (const auto& l : lines) width = std::max(width, l.size() * cw);
    if (maxWidth > 0) width = std::min(width, maxWidth);
    return {ceilPoints(width), ceilPoints(lines.size() * _lineHeight)};
}

std::string FixedTextMetrics::firstLines(std::string_view text, const Font& font, float maxWidth, int numberOfLines) {
    if (text.empty() || numberOfLines <= 0) return {};
    std::vector<size_t> ends;
    auto lines = fixedLines(text, _advance * font.pointSize(), maxWidth, numberOfLines + 1, &ends);
    if (int(lines.size()) <= numberOfLines) return std::string(text);
    return std::string(text.substr(0, ends[numberOfLines - 1]));
}

void FixedTextMetrics::draw(DrawingContext& ctx, std::string_view text, Rect rect, const TextStyle& style) {
    if (text.empty() || rect.width() <= 0 || rect.height() <= 0) return;
    float cw = _advance * style.font.pointSize();
    int fit = std::max(1, int(std::floor((rect.height() + 0.01f) / _lineHeight)));
    int limit = style.numberOfLines > 0 ? std::min(style.numberOfLines, fit) : fit;
    auto lines = fixedLines(text, cw, rect.width(), limit);
    ctx.saveState();
    ctx.clipToRect(rect);
    ctx.setFillColor(style.color);
    for (size_t li = 0; li < lines.size(); ++li) {
        float w = lines[li].size() * cw;
        float x = rect.x();
        if (style.alignment == TextAlignment::Center) x += (rect.width() - w) / 2;
        if (style.alignment == TextAlignment::Right) x += rect.width() - w;
        float y = rect.y() + li * _lineHeight;
        for (size_t i = 0; i < lines[li].size(); ++i)
            if (lines[li][i] != " ") ctx.fillRect({x + i * cw + cw * 0.1f, y + _lineHeight * 0.2f, cw * 0.8f, _lineHeight * 0.6f});
    }
    ctx.restoreState();
}

}  // namespace platform::graphics

