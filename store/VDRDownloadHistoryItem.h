#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Value.h"
#include "platform/net/DownloadRequest.h"

class VDRProduct;
class VDRDownloadsTableViewCell;

// One entry of the download history; it also receives a running download's
// progress and passes it to the store manager for its product.
class VDRDownloadHistoryItem : public platform::net::ProgressReceiver {
public:
    // An empty entry dated now.
    VDRDownloadHistoryItem();
    // Dated now; title and product id are the product's id; not finished.
    explicit VDRDownloadHistoryItem(const VDRProduct& product);
    // From a history file's entry: the four texts (values of other kinds
    // count as absent); finished.
    explicit VDRDownloadHistoryItem(const platform::base::Dictionary& dict);

    // _order ("yyyyMMddHHmmssAA") and _dateDisplay ("yyyy-MM-dd HH:mm:ss")
    // from the current moment, in the device's time zone.
    void initDateFields();
    // The entry's file form; absent fields leave their keys out.
    platform::base::Dictionary toDict() const;

    // The download's progress, on the main thread: the manager's progress
    // notice for the product the table holds under this entry's id.
    void setProgress(float progress) override;

    const std::optional<std::string>& title() const { return _title; }
    void setTitle(std::optional<std::string> v) { _title = std::move(v); }
    const std::optional<std::string>& productId() const { return _productId; }
    void setProductId(std::optional<std::string> v) { _productId = std::move(v); }
    bool finished() const { return _finished; }
    void setFinished(bool v) { _finished = v; }
    std::shared_ptr<VDRDownloadsTableViewCell> progressDelegate() const { return _progressDelegate.lock(); }
    void setProgressDelegate(std::weak_ptr<VDRDownloadsTableViewCell> v) { _progressDelegate = std::move(v); }
    const std::optional<std::string>& order() const { return _order; }
    void setOrder(std::optional<std::string> v) { _order = std::move(v); }
    const std::optional<std::string>& dateDisplay() const { return _dateDisplay; }
    void setDateDisplay(std::optional<std::string> v) { _dateDisplay = std::move(v); }

private:
    std::optional<std::string> _title;
    std::optional<std::string> _productId;
    bool _finished = false;
    std::weak_ptr<VDRDownloadsTableViewCell> _progressDelegate;
    std::optional<std::string> _order;
    std::optional<std::string> _dateDisplay;
};
