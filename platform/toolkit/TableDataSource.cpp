/*
 * Turns a flat list of header texts and items into sections, and answers a table's questions about
 * counts, headers and cells from them. A cell request looks up the item by index path and passes
 * it to cellForItem, which a subclass can override for its own item types. Positions outside the
 * sections or rows give zero, null or no value instead of failing.
 */
#include "platform/toolkit/TableDataSource.h"

#include "platform/ui/Label.h"

namespace platform::toolkit {

// Made on the first call and kept, so later calls return the same object.
std::shared_ptr<Model> TableViewDataSource::model() {
    if (!_model) _model = std::make_shared<Model>();
    return _model;
}

ui::TableViewCellRef TableViewDataSource::cellForItem(const TableItem& item) {
    auto cell = ui::make<ui::TableViewCell>(ui::TableViewCellStyle::Default);
    if (auto text = dynamic_cast<const TableTextItem*>(&item)) {
        cell->textLabel().setText(text->text());
        if (text->URL()) cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        else cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    return cell;
}

ui::TableViewCellRef TableViewDataSource::tableViewCellForRowAtIndexPath(ui::TableView&, const IndexPath& indexPath) {
    auto item = itemAtIndexPath(indexPath);
    if (!item) return ui::make<ui::TableViewCell>();
    return cellForItem(*item);
}

// A null item pointer adds nothing, not even a section.
std::shared_ptr<SectionedDataSource> SectionedDataSource::dataSourceWithObjects(const std::vector<Entry>& objects) {
    auto ds = std::make_shared<SectionedDataSource>();
    for (auto& entry : objects) {
        if (auto header = std::get_if<std::string>(&entry)) {
            ds->_sections.push_back({*header, {}});
        } else if (auto item = std::get<std::shared_ptr<TableItem>>(entry)) {
            // Items ahead of the first text need a section too: item A, "X", item B gives a
            // headerless section with A, then X with B.
            if (ds->_sections.empty()) ds->_sections.push_back({"", {}});
            ds->_sections.back().items.push_back(item);
        }
    }
    return ds;
}

std::optional<std::string> SectionedDataSource::headerOfSection(int section) const {
    if (section < 0 || section >= numberOfSections() || _sections[section].header.empty()) return std::nullopt;
    return _sections[section].header;
}

int SectionedDataSource::numberOfItemsInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) return 0;
    return static_cast<int>(_sections[section].items.size());
}

std::shared_ptr<TableItem> SectionedDataSource::itemAtIndexPath(const IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= numberOfSections()) return nullptr;
    auto& items = _sections[ip.section].items;
    if (ip.row < 0 || ip.row >= static_cast<int>(items.size())) return nullptr;
    return items[ip.row];
}

}  // namespace platform::toolkit
