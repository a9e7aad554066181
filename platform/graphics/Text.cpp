#include "platform/graphics/Text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/graphics/DrawingContext.h"

namespace platform::graphics {

namespace {

// The font files text is drawn with. Only these are given to the text layer,
// so other fonts on the machine never change a measurement.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFontFiles[] = {
    "DejaVuSans.ttf",      "DejaVuSans-Bold.ttf",      "DejaVuSerif.ttf",
    "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf",       "DejaVuSansMono-Bold.ttf",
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

// Pango is not safe to share between threads; one lock guards all of it.
class PangoTextMetrics : public TextMetrics {
public:
    PangoTextMetrics() {
        FcConfig* config = FcConfigCreate();
        int added = 0;
        for (const char* file : kFontFiles) {
            std::string path = std::string(kFontDir) + file;
            if (std::filesystem::exists(path) &&
                FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())))
                ++added;
        }
        // The text layer's own start-up thread loads the machine's whole font
        // configuration, and the first layout waits for it; with ours current it
        // has nothing to load.
        if (added > 0) FcConfigSetCurrent(config);
        _map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (added > 0) {
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(_map), config);
        } else {
            base::log("Text: the DejaVu font files are missing; using the machine's fonts");
        }
        FcConfigDestroy(config);
        _context = pango_font_map_create_context(_map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(_context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(_context, FALSE);
    }

    Size measure(std::string_view text, const Font& font, float maxWidth, int numberOfLines,
                 LineBreakMode mode) override {
        std::lock_guard lock(_mutex);
        if (text.empty()) return {0, 0};
        PangoLayout* layout = makeLayout(text, font, maxWidth, numberOfLines, mode);
        Size size = keptExtent(layout, numberOfLines);
        g_object_unref(layout);
        if (maxWidth > 0) size.width = std::min(size.width, maxWidth);
        return size;
    }

    float lineHeight(const Font& font) override {
        std::lock_guard lock(_mutex);
        return lineHeightLocked(font);
    }

    void draw(DrawingContext& ctx, std::string_view text, Rect rect, const TextStyle& style) override {
        if (text.empty() || rect.width() <= 0 || rect.height() <= 0) return;
        std::lock_guard lock(_mutex);
        float lh = lineHeightLocked(style.font);
        int fit = lh > 0 ? std::max(1, int(std::floor((rect.height() + 0.01f) / lh))) : 1;
        int lines = style.numberOfLines > 0 ? std::min(style.numberOfLines, fit) : fit;
        PangoLayout* layout = makeLayout(text, style.font, rect.width(), lines, style.lineBreakMode);
        bool laidOutToWidth = pango_layout_get_width(layout) >= 0;
        if (laidOutToWidth) {
            pango_layout_set_alignment(layout, style.alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                               : style.alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                                         : PANGO_ALIGN_LEFT);
        }
        cairo_t* cr = ctx.cairo();
        cairo_path_t* parked = cairo_has_current_point(cr) ? cairo_copy_path(cr) : nullptr;
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_clip(cr);
        Rgba c = style.color.rgba();
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * ctx.alpha());
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        int index = 0;
        do {
            if (index++ >= lines) break;
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            double baseline = pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE);
            double x = logical.x / double(PANGO_SCALE);
            if (!laidOutToWidth) {
                double w = logical.width / double(PANGO_SCALE);
                if (style.alignment == TextAlignment::Center) x = (rect.width() - w) / 2;
                if (style.alignment == TextAlignment::Right) x = rect.width() - w;
            }
            cairo_move_to(cr, rect.x() + x, rect.y() + baseline);
            pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        cairo_restore(cr);
        cairo_new_path(cr);
        if (parked) {
            cairo_append_path(cr, parked);
            cairo_path_destroy(parked);
        }
        g_object_unref(layout);
    }

private:
    PangoFontDescription* describe(const Font& font) {
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, font.familyName());
        pango_font_description_set_weight(d, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_absolute_size(d, double(font.pointSize()) * PANGO_SCALE);
        return d;
    }

    PangoLayout* makeLayout(std::string_view text, const Font& font, float maxWidth, int numberOfLines,
                            LineBreakMode mode) {
        PangoLayout* layout = pango_layout_new(_context);
        // Pango wants valid UTF-8; broken bytes become replacement characters.
        gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
        pango_layout_set_text(layout, valid, -1);
        g_free(valid);
        PangoFontDescription* d = describe(font);
        pango_layout_set_font_description(layout, d);
        pango_font_description_free(d);
        bool oneLine = numberOfLines == 1;
        // Clip on one line: no wrapping at all, the drawing clips.
        if (maxWidth > 0 && !(oneLine && mode == LineBreakMode::Clip)) {
            pango_layout_set_width(layout, int(std::lround(maxWidth * PANGO_SCALE)));
            pango_layout_set_wrap(layout, mode == LineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
            PangoEllipsizeMode e = ellipsizeFor(mode);
            pango_layout_set_ellipsize(layout, e);
            if (e != PANGO_ELLIPSIZE_NONE) pango_layout_set_height(layout, numberOfLines > 0 ? -numberOfLines : G_MAXINT);
        }
        return layout;
    }

    // Extent of the first numberOfLines lines (all when 0), rounded up.
    Size keptExtent(PangoLayout* layout, int numberOfLines) {
        auto [w, h] = keptExtentExact(layout, numberOfLines);
        return {ceilPoints(w), ceilPoints(h)};
    }

    std::pair<double, double> keptExtentExact(PangoLayout* layout, int numberOfLines) {
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        double width = 0, bottom = 0;
        int index = 0;
        do {
            if (numberOfLines > 0 && index >= numberOfLines) break;
            ++index;
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            width = std::max(width, logical.width / double(PANGO_SCALE));
            bottom = (logical.y + logical.height) / double(PANGO_SCALE);
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        return {width, bottom};
    }

    float lineHeightLocked(const Font& font) {
        auto key = std::make_tuple(int(font.family()), font.isBold(), font.pointSize());
        auto it = _lineHeights.find(key);
        if (it != _lineHeights.end()) return it->second;
        PangoLayout* layout = makeLayout("Mg", font, 0, 1, LineBreakMode::Clip);
        float h = float(keptExtentExact(layout, 1).second);
        g_object_unref(layout);
        _lineHeights[key] = h;
        return h;
    }

    std::mutex _mutex;
    PangoFontMap* _map = nullptr;
    PangoContext* _context = nullptr;
    std::map<std::tuple<int, bool, float>, float> _lineHeights;
};

std::mutex gProviderMutex;
TextMetrics* gProvider = nullptr;
// Providers ever installed stay alive: a thread may still be measuring with
// the previous one while another installs a new one.
std::vector<std::shared_ptr<TextMetrics>>& keptProviders() {
    static auto* kept = new std::vector<std::shared_ptr<TextMetrics>>();
    return *kept;
}

TextMetrics& defaultProvider() {
    static auto* provider = new PangoTextMetrics();
    return *provider;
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
    [[maybe_unused]] static const bool registered =
        base::ResetRegistry::add(base::ResetLayer::Graphics, "text metrics", [] { setCurrent(nullptr); });
    std::lock_guard lock(gProviderMutex);
    gProvider = metrics.get();
    if (metrics) keptProviders().push_back(std::move(metrics));
}

namespace {

// Greedy line breaking for the fixed metrics: lines of code points.
std::vector<std::vector<std::string_view>> fixedLines(std::string_view text, float charWidth, float maxWidth,
                                                      int numberOfLines) {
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
            while (!line.empty() && line.back() == " " && i + take < cps.size()) line.pop_back();
            lines.push_back(std::move(line));
            i += take;
        } while (i < cps.size());
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (numberOfLines > 0 && int(lines.size()) > numberOfLines) lines.resize(numberOfLines);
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

