/*
 * Shows rows in sections by asking a data source for counts, titles and cells, and a delegate for
 * heights. Changes only mark the cached geometry as out of date and ask for a layout; the layout
 * then rebuilds the geometry if needed, drops cells that left the screen and requests those that
 * came on. Cells are subviews, while section headers are painted by drawRect. Touches that do not
 * belong to a scroll drag highlight a row and may select it. All positions are in content
 * coordinates, with the bounds' origin as the scroll offset.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Label.h"

namespace platform::ui {

using graphics::DrawingContext;
using graphics::Font;

namespace {
constexpr float kGroupedInset = 10;
constexpr float kGroupedGap = 10;
constexpr float kGroupedTitleHeight = 28;
}  // namespace

// A grouped table is left without a background colour, which is what makes drawRect paint the
// stripes.
TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), _style(style) {
    if (style == TableViewStyle::Plain) setBackgroundColor(Color::white());
    else setBackgroundColor(std::nullopt);
}

void TableView::setDataSource(WeakRef<TableViewDataSource> dataSource) {
    _dataSource = std::move(dataSource);
    _geometryValid = false;
    setNeedsLayout();
}

// The delegate is kept twice: the base class sends it the scroll notices, and the table asks it
// for heights and tells it of selections. New heights may follow, so the geometry is rebuilt.
void TableView::setDelegate(WeakRef<TableViewDelegate> delegate) {
    _tableDelegate = delegate;
    ScrollView::setDelegate(WeakRef<ScrollViewDelegate>(delegate));
    _geometryValid = false;
    setNeedsLayout();
}

void TableView::setRowHeight(float height) {
    _rowHeight = height;
    _geometryValid = false;
    setNeedsLayout();
}

// Also drops the selection, without telling the delegate. Nothing is requested here; the cells
// come with the next layout.
void TableView::reloadData() {
    _loaded = true;
    for (auto& [ip, cell] : _cells) cell->removeFromSuperview();
    _cells.clear();
    _selected.reset();
    _geometryValid = false;
    setNeedsLayout();
}

// Works out where every header and row lies, top to bottom, and sets the content size from it. A
// grouped section with a title and two rows of 44 has its header at 10 to 38, rows at 38 and 82,
// and its bottom at 136, after the closing gap.
void TableView::ensureGeometry() {
    if (_geometryValid) return;
    // Set before the data source is asked: if it calls back into numberOfSections or the like, it
    // gets what is built so far instead of starting this all over again.
    _geometryValid = true;
    _sections.clear();
    auto ds = _dataSource.lock();
    auto dl = _tableDelegate.lock();
    bool grouped = _style == TableViewStyle::Grouped;
    float y = 0;
    if (ds) {
        int n = std::max(0, ds->numberOfSectionsInTableView(*this));
        for (int s = 0; s < n; ++s) {
            SectionGeometry g;
            auto title = ds->tableViewTitleForHeaderInSection(*this, s);
            // An empty title counts as none, so it takes no header height by default.
            if (title && !title->empty()) g.title = title;
            // A height from the delegate wins even for a section without a title, which then gets
            // blank space above its rows.
            std::optional<float> custom = dl ? dl->tableViewHeightForHeaderInSection(*this, s) : std::nullopt;
            if (grouped) {
                y += kGroupedGap;
                g.headerTop = y;
                g.headerHeight = custom.value_or(g.title ? kGroupedTitleHeight : 0);
            } else {
                g.headerTop = y;
                g.headerHeight = custom.value_or(g.title ? _headerHeight : 0);
            }
            y += g.headerHeight;
            g.rowsTop = y;
            int rows = std::max(0, ds->tableViewNumberOfRowsInSection(*this, s));
            for (int r = 0; r < rows; ++r) {
                float h = _rowHeight;
                if (dl)
                    if (auto hh = dl->tableViewHeightForRowAtIndexPath(*this, {s, r})) h = *hh;
                g.rowTops.push_back(y);
                g.rowHeights.push_back(h);
                y += h;
            }
            if (grouped) y += kGroupedGap;
            g.bottom = y;
            _sections.push_back(std::move(g));
        }
    }
    setContentSize({bounds().width(), y});
}

int TableView::numberOfSections() {
    ensureGeometry();
    return int(_sections.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= int(_sections.size())) return 0;
    return int(_sections[section].rowTops.size());
}

std::optional<std::string> TableView::headerTitleForSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= int(_sections.size())) return std::nullopt;
    return _sections[section].title;
}

// An index path outside the table gives an empty rectangle. Grouped rows are inset on both sides:
// in a table 320 wide they start at x 10 and are 300 wide.
Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) {
    ensureGeometry();
    if (ip.section < 0 || ip.section >= int(_sections.size())) return {};
    auto& g = _sections[ip.section];
    if (ip.row < 0 || ip.row >= int(g.rowTops.size())) return {};
    float w = bounds().width();
    if (_style == TableViewStyle::Grouped) return {kGroupedInset, g.rowTops[ip.row], w - 2 * kGroupedInset, g.rowHeights[ip.row]};
    return {0, g.rowTops[ip.row], w, g.rowHeights[ip.row]};
}

std::optional<IndexPath> TableView::rowAtContentPoint(Point p) {
    ensureGeometry();
    for (int s = 0; s < int(_sections.size()); ++s) {
        auto& g = _sections[s];
        for (int r = 0; r < int(g.rowTops.size()); ++r)
            if (p.y >= g.rowTops[r] && p.y < g.rowTops[r] + g.rowHeights[r]) {
                Rect rr = rectForRowAtIndexPath({s, r});
                // The margins beside grouped rows belong to no row.
                if (p.x >= rr.x() && p.x < rr.maxX()) return IndexPath{s, r};
                return std::nullopt;
            }
    }
    return std::nullopt;
}

// Knows only the cells placed by the last layout; a row that has just scrolled into view has none
// until the next one.
TableViewCellRef TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
    for (auto& [p, c] : _cells)
        if (p == ip) return c;
    return nullptr;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [p, c] : _cells) out.push_back(p);
    // Cells are stored in the order they arrived, so after scrolling up the order must be restored
    // here.
    std::sort(out.begin(), out.end());
    return out;
}

// The path must exist in the current geometry, since it is used as an index unchecked. The first
// and last flags are set anew each time, because inserted rows can change them for a cell that
// stays.
void TableView::placeCell(const IndexPath& ip, const TableViewCellRef& cell) {
    auto& g = _sections[ip.section];
    cell->_grouped = _style == TableViewStyle::Grouped;
    cell->_firstInSection = ip.row == 0;
    cell->_lastInSection = ip.row == int(g.rowTops.size()) - 1;
    cell->setFrame(rectForRowAtIndexPath(ip));
    cell->setNeedsLayout();
    cell->setNeedsDisplay();
}

// Brings the cells in line with the rows on screen. Rows that stay keep their cell and are only
// placed again; the data source is asked just for the new ones. Needs the geometry to be up to
// date.
void TableView::updateVisibleCells() {
    auto ds = _dataSource.lock();
    Rect b = bounds();
    float top = b.y(), bottom = b.maxY();
    std::vector<IndexPath> wanted;
    for (int s = 0; s < int(_sections.size()); ++s) {
        auto& g = _sections[s];
        if (g.bottom <= top || g.rowsTop >= bottom) continue;
        for (int r = 0; r < int(g.rowTops.size()); ++r) {
            float y0 = g.rowTops[r], y1 = y0 + g.rowHeights[r];
            // A row that merely touches the edge of the screen does not count, and a row of no
            // height never requests a cell.
            if (y1 > top && y0 < bottom && g.rowHeights[r] > 0) wanted.push_back({s, r});
        }
    }
    // Rows that left the screen go.
    for (auto it = _cells.begin(); it != _cells.end();) {
        if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
            it->second->removeFromSuperview();
            it = _cells.erase(it);
        } else {
            placeCell(it->first, it->second);
            ++it;
        }
    }
    if (!ds) return;
    // The kept cells come first among the subviews, so their number is the index for the next new
    // one. Inserting there keeps rows beneath any other subviews.
    int below = int(_cells.size());
    for (auto& ip : wanted) {
        if (cellForRowAtIndexPath(ip)) continue;
        // Noted before the call, so a request answered with no cell is recorded as well.
        _cellRequests.push_back({ip, detail::now()});
        auto cell = ds->tableViewCellForRowAtIndexPath(*this, ip);
        // The data source may have changed the table meanwhile.
        if (!_geometryValid || ip.section >= int(_sections.size()) ||
            ip.row >= int(_sections[ip.section].rowTops.size()))
            return;
        if (!cell) continue;
        // Takes the cell out of any view it still sits in before it is put into the table.
        cell->removeFromSuperview();
        // Rows lie below the table's other subviews.
        insertSubviewAtIndex(cell, below++);
        _cells.emplace_back(ip, cell);
        placeCell(ip, cell);
        // The selection belongs to the row, so a row that scrolls back with a new cell looks
        // selected again.
        if (_selected && *_selected == ip) cell->setSelected(true);
    }
}

void TableView::layoutSubviews() {
    // The first layout counts as the first load, so a table shows its rows without a call to
    // reloadData.
    if (!_loaded) {
        _loaded = true;
        _geometryValid = false;
    }
    ensureGeometry();
    updateVisibleCells();
    // The data source changed the table while cells were being requested; another layout finishes
    // the work with new geometry.
    if (!_geometryValid) setNeedsLayout();
}

// Row widths and the content width come from the bounds, so the cached geometry no longer fits.
void TableView::boundsSizeChanged(Size) {
    _geometryValid = false;
    setNeedsLayout();
}

// Each scroll step needs a layout, since that is where rows come and go.
void TableView::contentOffsetChanged() { setNeedsLayout(); }

// Headers lie at their place in the content and scroll away with it. A section without a title or
// with no header height is left out.
std::vector<TableView::HeaderSlot> TableView::visibleHeaders() const {
    std::vector<HeaderSlot> out;
    Rect b = bounds();
    for (int s = 0; s < int(_sections.size()); ++s) {
        auto& g = _sections[s];
        if (!g.title || g.headerHeight <= 0) continue;
        Rect r{0, g.headerTop, b.width(), g.headerHeight};
        if (r.maxY() > b.y() && r.y() < b.maxY()) out.push_back({s, *g.title, r});
    }
    return out;
}

void TableView::drawRect(const Rect&) {
    auto* ctx = DrawingContext::current();
    if (!ctx) return;
    Rect b = bounds();
    bool grouped = _style == TableViewStyle::Grouped;
    if (grouped && !backgroundColor()) {
        ctx->setFillColor(draw::hex(0xc5ccd4));
        ctx->fillRect(b);
        ctx->setFillColor(draw::hex(0xcbd2d8));
        // Starts at a multiple of 7 at or left of the visible edge, so the stripes stay fixed to
        // the content: from x 10 the first is drawn at 7.
        for (float x = std::floor(b.x() / 7) * 7; x < b.maxX(); x += 7) ctx->fillRect({x, b.y(), 3, b.height()});
    }
    static const Font groupedFont = Font::boldSystemFont(17);
    static const Font plainFont = Font::boldSystemFont(18);
    for (auto& h : visibleHeaders()) {
        if (grouped) {
            Rect t{h.frame.x() + 20, h.frame.y(), h.frame.width() - 40, h.frame.height()};
            // A pale copy one point lower, drawn first, so the title on top of it looks engraved.
            draw::text(*ctx, h.title, t.offsetBy(0, 1), groupedFont, Color::fromWhite(1, 0.8f), TextAlignment::Left);
            draw::text(*ctx, h.title, t, groupedFont, draw::hex(0x4c566c), TextAlignment::Left);
        } else {
            draw::verticalGradient(*ctx, h.frame, draw::hex(0x90a4b6), draw::hex(0xb8c4d0));
            draw::text(*ctx, h.title, {h.frame.x() + 12, h.frame.y(), h.frame.width() - 24, h.frame.height()}, plainFont,
                       Color::white(), TextAlignment::Left);
        }
    }
}

// The selection is stored before the delegate is told, so a delegate that asks for the selected
// row or deselects it at once finds it. Choosing the row that is already selected sends the notice
// again.
void TableView::selectFromTouch(const IndexPath& ip) {
    if (_selected && *_selected != ip)
        if (auto old = cellForRowAtIndexPath(*_selected)) old->setSelected(false);
    _selected = ip;
    if (auto cell = cellForRowAtIndexPath(ip)) {
        cell->setHighlightedAnimated(false, false);
        cell->setSelected(true);
    }
    if (auto d = _tableDelegate.lock()) d->tableViewDidSelectRowAtIndexPath(*this, ip);
}

void TableView::tapRowAtIndexPath(const IndexPath& ip) {
    // Makes sure that the row's cell exists if it is on screen. A valid row off screen is selected
    // too, just without a cell to mark.
    layoutIfNeeded();
    if (ip.section < 0 || ip.section >= numberOfSections() || ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section))
        return;
    selectFromTouch(ip);
}

void TableView::touchesBeganWithEvent(const TouchSet& touches, const Event& event) {
    if (isDragTouch(touches)) return ScrollView::touchesBeganWithEvent(touches, event);
    // Remembers the row under the finger; the touch can later select only this one.
    _touchRow = rowAtContentPoint(touches.front()->locationInView(this));
    if (_touchRow)
        if (auto cell = cellForRowAtIndexPath(*_touchRow)) cell->setHighlightedAnimated(true, false);
}

void TableView::touchesEndedWithEvent(const TouchSet& touches, const Event& event) {
    if (isDragTouch(touches)) return ScrollView::touchesEndedWithEvent(touches, event);
    // Taken out and cleared before the delegate can run, so nothing it does to the table meets a
    // row left over from this touch.
    auto row = std::move(_touchRow);
    _touchRow.reset();
    if (!row) return;
    auto cell = cellForRowAtIndexPath(*row);
    if (cell) cell->setHighlightedAnimated(false, false);
    auto now = rowAtContentPoint(touches.front()->locationInView(this));
    // Selects only if the finger lifts over the row it went down on; sliding to another row
    // selects nothing.
    if (now && *now == *row) selectFromTouch(*row);
}

// A cancelled touch removes the highlight and selects nothing.
void TableView::touchesCancelledWithEvent(const TouchSet& touches, const Event& event) {
    if (isDragTouch(touches)) return ScrollView::touchesCancelledWithEvent(touches, event);
    if (_touchRow)
        if (auto cell = cellForRowAtIndexPath(*_touchRow)) cell->setHighlightedAnimated(false, false);
    _touchRow.reset();
}

// The stored selection is cleared only if it is this row, but the row's cell is unmarked either
// way. The delegate is not told.
void TableView::deselectRowAtIndexPathAnimated(const IndexPath& ip, bool animated) {
    if (_selected && *_selected == ip) _selected.reset();
    if (auto cell = cellForRowAtIndexPath(ip)) cell->setSelectedAnimated(false, animated);
}

void TableView::insertRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& ips, TableViewRowAnimation) {
    auto sorted = ips;
    // Paths count rows as they are after the insertion, so they must be applied in ascending
    // order. Inserting rows 1 and 3 moves a cell at row 2 to 3 and then to 4; the other way round
    // it would stop at 3, the place of a new row.
    std::sort(sorted.begin(), sorted.end());
    for (auto& ip : sorted) {
        for (auto& [p, c] : _cells)
            if (p.section == ip.section && p.row >= ip.row) p.row++;
        // The selection moves with its row, so the same content stays selected.
        if (_selected && _selected->section == ip.section && _selected->row >= ip.row) _selected->row++;
    }
    _geometryValid = false;
    setNeedsLayout();
}

}  // namespace platform::ui
