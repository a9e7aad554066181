/*
 * Declares a table row that owns its content view from construction and its labels and image from
 * their first use. Selection and highlight are two separate flags that share one look, and the
 * selection style decides whether that look appears at all. The table tells the row its place in
 * the section through public flags, which matter only when the row is drawn.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

class Label;
class ImageView;

// Default gives the title a larger font. Subtitle stacks title and detail; the other styles set
// them side by side.
enum class TableViewCellStyle : int { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellSelectionStyle : int { None = 0, Blue = 1, Gray = 2 };
enum class TableViewCellAccessoryType : int { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };

inline constexpr float kDefaultRowHeight = 44;

// One row of a table: a content view for the row's own views, a text label
// made on first use, an accessory at the right, and a selection style.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    TableViewCell(const Rect& frame, std::string reuseIdentifier);
    std::string className() const override { return "TableViewCell"; }
    void didInit() override;

    TableViewCellStyle style() const { return _style; }
    const std::string& reuseIdentifier() const { return _reuseIdentifier; }
    // A row's own views belong in here rather than in the cell: this view shrinks to make room for
    // the accessory, and highlighting reaches only the labels below it.
    View& contentView() { return *_contentView; }
    Label& textLabel();
    Label& detailTextLabel();
    ImageView& imageView();

    TableViewCellAccessoryType accessoryType() const { return _accessory; }
    void setAccessoryType(TableViewCellAccessoryType type);
    void setSelectionStyle(TableViewCellSelectionStyle style) { _selectionStyle = style; }
    bool isSelected() const { return _selected; }
    // Goes through the virtual method, so a subclass that overrides setSelectedAnimated sees both
    // kinds of call.
    void setSelected(bool selected) { setSelectedAnimated(selected, false); }
    virtual void setSelectedAnimated(bool selected, bool animated);
    bool isHighlighted() const { return _highlighted; }
    virtual void setHighlightedAnimated(bool highlighted, bool animated);

    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;
    std::string visibleText() const override;

    // Set by the table: where the row lies in its section, for the grouped look.
    bool _firstInSection = false;
    bool _lastInSection = false;
    // While false, the two flags above have no effect and the row is drawn flat with a separator.
    bool _grouped = false;

private:
    void applyHighlight(bool on);
    TableViewCellStyle _style;
    std::string _reuseIdentifier;
    std::shared_ptr<View> _contentView;
    // Null until the accessor is first called; layoutSubviews tests the pointers so that it does
    // not create the views itself.
    std::shared_ptr<Label> _textLabel;
    std::shared_ptr<Label> _detailTextLabel;
    std::shared_ptr<ImageView> _imageView;
    TableViewCellAccessoryType _accessory = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle _selectionStyle = TableViewCellSelectionStyle::Blue;
    bool _selected = false;
    bool _highlighted = false;
};

using TableViewCellRef = std::shared_ptr<TableViewCell>;

}  // namespace platform::ui
