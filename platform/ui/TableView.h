#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {

class TableView;

enum class TableViewStyle : int { Plain = 0, Grouped = 1 };
enum class TableViewRowAnimation : int { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5 };

// What a table shows. Sections default to one.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0;
    virtual TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath& indexPath) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int /*section*/) {
        return std::nullopt;
    }
};

// Optional answers and notices of a table.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<float> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) { return std::nullopt; }
    virtual std::optional<float> tableViewHeightForHeaderInSection(TableView&, int) { return std::nullopt; }
    virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) {}
};

// A scrolling list of rows in sections, plain or grouped (rounded sections on
// a striped background). Cells are asked for only for the rows that lie on
// screen, when they first come on screen and again after a reload; cells
// that leave the screen are dropped (never reused). Other subviews added to
// the table stay above the rows.
class TableView : public ScrollView {
public:
    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    std::string className() const override { return "TableView"; }

    TableViewStyle style() const { return _style; }
    void setDataSource(WeakRef<TableViewDataSource> dataSource);
    void setDelegate(WeakRef<TableViewDelegate> delegate);
    std::shared_ptr<TableViewDataSource> dataSource() const { return _dataSource.lock(); }

    void setRowHeight(float height);

    // Forgets every cell and asks the data source again at the next layout.
    void reloadData();
    int numberOfSections();
    int numberOfRowsInSection(int section);

    // The cell of a row on screen, none otherwise.
    TableViewCellRef cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // In the table's content coordinates.
    Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    std::optional<std::string> headerTitleForSection(int section);

    void deselectRowAtIndexPathAnimated(const IndexPath& indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const { return _selected; }
    // New rows come from the data source at the next layout; rows after them
    // move down.
    void insertRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& indexPaths,
                                                TableViewRowAnimation animation);

    // Every cell request so far: which row and when (monotonic seconds).
    struct CellRequest {
        IndexPath indexPath;
        double time;
    };
    const std::vector<CellRequest>& cellRequests() const { return _cellRequests; }
    void clearCellRequests() { _cellRequests.clear(); }

    // A tap on a row as a finger would do it (highlight, select, did-select).
    void tapRowAtIndexPath(const IndexPath& indexPath);

    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;
    void touchesBeganWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesEndedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesCancelledWithEvent(const TouchSet& touches, const Event& event) override;

    // Section headers on screen, for the inspector: title and frame in the
    // table's content coordinates.
    struct HeaderSlot {
        int section;
        std::string title;
        Rect frame;
    };
    std::vector<HeaderSlot> visibleHeaders() const;

protected:
    void boundsSizeChanged(Size oldSize) override;
    void contentOffsetChanged() override;

private:
    struct SectionGeometry {
        float headerTop = 0;
        float headerHeight = 0;
        std::optional<std::string> title;
        float rowsTop = 0;
        std::vector<float> rowTops;
        std::vector<float> rowHeights;
        float bottom = 0;
    };
    void ensureGeometry();
    void updateVisibleCells();
    void placeCell(const IndexPath& ip, const TableViewCellRef& cell);
    std::optional<IndexPath> rowAtContentPoint(Point p);
    void selectFromTouch(const IndexPath& ip);

    TableViewStyle _style;
    WeakRef<TableViewDataSource> _dataSource;
    WeakRef<TableViewDelegate> _tableDelegate;
    float _rowHeight = kDefaultRowHeight;
    float _headerHeight = 22;
    bool _geometryValid = false;
    std::vector<SectionGeometry> _sections;
    std::vector<std::pair<IndexPath, TableViewCellRef>> _cells;
    std::vector<CellRequest> _cellRequests;
    std::optional<IndexPath> _selected;
    std::optional<IndexPath> _touchRow;
    bool _loaded = false;
};

using TableViewRef = std::shared_ptr<TableView>;

}  // namespace platform::ui
