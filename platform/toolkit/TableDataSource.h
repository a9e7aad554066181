#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/toolkit/Model.h"
#include "platform/ui/TableView.h"

namespace platform::toolkit {

// A row of a toolkit table.
class TableItem {
public:
    virtual ~TableItem() = default;
};

// A row that shows a text and, when it has one, opens a URL on a tap.
class TableTextItem : public TableItem {
public:
    TableTextItem(std::string text, std::optional<std::string> URL = std::nullopt)
        : _text(std::move(text)), _URL(std::move(URL)) {}
    static std::shared_ptr<TableTextItem> itemWithText(std::string text, std::optional<std::string> URL = {}) {
        return std::make_shared<TableTextItem>(std::move(text), std::move(URL));
    }
    const std::string& text() const { return _text; }
    const std::optional<std::string>& URL() const { return _URL; }

private:
    std::string _text;
    std::optional<std::string> _URL;
};

// The data of a toolkit table screen: a table data source with items and a
// model (a placeholder that counts as loaded, for data that is all there).
class TableViewDataSource : public ui::TableViewDataSource {
public:
    virtual std::shared_ptr<TableItem> itemAtIndexPath(const IndexPath& indexPath) const = 0;
    virtual std::shared_ptr<Model> model();
    // A cell for an item; text items get their text and, with a URL, a
    // disclosure mark.
    virtual ui::TableViewCellRef cellForItem(const TableItem& item);

    ui::TableViewCellRef tableViewCellForRowAtIndexPath(ui::TableView& table, const IndexPath& indexPath) override;

private:
    std::shared_ptr<Model> _model;
};

// Items in sections, built from a list in which a text opens a new section
// with that header ("" for none) and an item becomes a row of the current one.
class SectionedDataSource : public TableViewDataSource {
public:
    using Entry = std::variant<std::string, std::shared_ptr<TableItem>>;
    static std::shared_ptr<SectionedDataSource> dataSourceWithObjects(const std::vector<Entry>& objects);

    int numberOfSections() const { return static_cast<int>(_sections.size()); }
    // None for a section without header.
    std::optional<std::string> headerOfSection(int section) const;
    int numberOfItemsInSection(int section) const;
    std::shared_ptr<TableItem> itemAtIndexPath(const IndexPath& indexPath) const override;

    int numberOfSectionsInTableView(ui::TableView&) override { return numberOfSections(); }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override { return numberOfItemsInSection(section); }
    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int section) override {
        return headerOfSection(section);
    }

private:
    struct Section {
        std::string header;
        std::vector<std::shared_ptr<TableItem>> items;
    };
    std::vector<Section> _sections;
};

}  // namespace platform::toolkit
